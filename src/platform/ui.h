#pragma once
// The user interface as components on scene objects: screens, buttons, notices and markers are
// objects switched on and off. The desktop front end draws what these hold; the runner's
// `click` command presses a Button.
//
// Screen coordinates are pixels with the origin at the top left, x right, y down. A
// RectTransform places its object's rectangle inside its parent's (the nearest parent with a
// RectTransform, else the whole screen): anchors are fractions of the parent rectangle (0,0 top
// left, 1,1 bottom right); with both anchors equal the rectangle has `size` and its pivot sits
// `position` pixels from the anchor; with anchors apart it spans them, grown by `size`.
//
// Screens are authored at one reference resolution: a CanvasScaler on a screen's root object
// turns its reference pixels into window pixels (`position` and `size` of every RectTransform
// under it, and the front end scales text and drawing with it). Anchors stay fractions, so an
// object anchored to a corner or an edge keeps to it at any window shape. A SafeArea object
// keeps its children inside the screen's safe rectangle, by a margin of reference pixels.
//
// Time: FadeGroup fades run on unscaled time, so a pause screen fades in while the game stands
// still. Nothing else here depends on time.
#include "platform/binding.h"
#include "platform/world.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nl {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// {"type": "RectTransform", "anchorMin": [0.5, 0.5, 0], "anchorMax": [0.5, 0.5, 0],
///  "position": [0, 0, 0], "size": [160, 30, 0], "pivot": [0.5, 0.5, 0]} (z unused)
class RectTransform : public Component {
    NL_BINDING(RectTransform)
public:
    Vec3 anchorMin{0.5f, 0.5f, 0};
    Vec3 anchorMax{0.5f, 0.5f, 0};
    Vec3 position{0};  ///< pixels from the anchors to the pivot
    Vec3 size{100, 30, 0};
    Vec3 pivot{0.5f, 0.5f, 0};
    /// The rectangle on screen now.
    Rect screenRect() const;
};

/// The rectangle a UI component covers: its RectTransform's, else its parent's, else the
/// screen's; a SafeArea on the object insets it.
Rect screenRectOf(const SceneObject& o);

/// Draws a screen authored at `referenceResolution` scaled to the window.
/// {"type": "CanvasScaler", "referenceResolution": [1280, 720, 0], "screenMatchMode": "Expand"}
/// - MatchWidthOrHeight: the scale follows the window's width (`matchWidthOrHeight` 0), its
///   height (1), or between them (a blend in log space);
/// - Expand: the smaller of the two, so the whole reference rectangle always fits (the
///   shipped screens: landscape windows and tall phones alike);
/// - Shrink: the larger of the two.
class CanvasScaler : public Component {
    NL_BINDING(CanvasScaler)
public:
    enum class Mode { MatchWidthOrHeight, Expand, Shrink };
    Vec3 referenceResolution{1280, 720, 0};
    Mode screenMatchMode = Mode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;  ///< 0 width .. 1 height
    /// Window pixels per reference pixel for a window of w x h.
    float scaleFactor(int w, int h) const;
};

/// Window pixels per reference pixel for o: the scale of the nearest CanvasScaler on it or
/// its parents, 1 when there is none.
float uiScaleOf(const SceneObject& o);

/// Its object's rectangle is its parent's, cut to the screen's safe rectangle
/// (Screen::safeInsets) and inset by `margin` reference pixels: the place for corner and edge
/// controls. {"type": "SafeArea", "margin": 16}
class SafeArea : public Component {
    NL_BINDING(SafeArea)
public:
    float margin = 0;  ///< reference pixels
};

/// Everything drawn: a colour and whether it catches the pointer.
class Graphic : public Component {
    NL_BINDING(Graphic)
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    /// Alpha after every FadeGroup above it (its own object included).
    float groupAlpha() const;
};

/// A plain coloured rectangle (a screen's background).
class Panel : public Graphic {
    NL_BINDING(Panel)
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
    NL_BINDING(Text)
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    void setText(std::string t) { text = std::move(t); }
};

/// A picture by sprite name; `fillAmount` 0..1 for bars.
class Image : public Graphic {
    NL_BINDING(Image)
public:
    std::string sprite;
    float fillAmount = 1;
    void setSprite(std::string s) { sprite = std::move(s); }
};

/// Runs an event whose calls without an authored argument get `value` (a slider's value, a
/// drop-down's index), as a control's value-changed event does.
void invokeWithValue(const Event& e, World& w, const Arg& value);

/// Something the player can operate: greyed out and deaf when not interactable, or when a
/// FadeGroup above it does not let it interact.
class Selectable : public Graphic {
    NL_BINDING(Selectable)
public:
    bool interactable = true;
    /// Interactable, active and enabled, and every FadeGroup above allows it.
    bool isInteractable() const;
};

class Button : public Selectable, public Clickable {
    NL_BINDING(Button)
public:
    Event onClick;
    Event onPointerEnter;  ///< the front end fires it when the pointer comes over the button
    Event onPointerExit;   ///< and this when the pointer leaves it
    std::string label;     ///< drawn on the button when it has no Text child
    /// Fires onClick when the button can be pressed; logs "ui: click <path>" either way, and
    /// "(not interactable)" when it could not.
    void click() override;
    void clickByName() { click(); }  ///< bound as "Click"
    void pointerEnter();
    void pointerExit();
};

class Slider : public Selectable {
    NL_BINDING(Slider)
public:
    float value = 0;  ///< minValue..maxValue
    float minValue = 0, maxValue = 1;
    Event onValueChanged;
    /// Clamps; fires onValueChanged when the value changes.
    void setValue(float v);
    /// The level's own value without the event (loading saved settings).
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
};

class Toggle : public Selectable, public Clickable {
    NL_BINDING(Toggle)
public:
    bool isOn = false;
    Event onValueChanged;
    void setIsOn(bool on);  ///< fires onValueChanged when it changes
    void click() override { if (isInteractable()) setIsOn(!isOn); }
};

class Dropdown : public Selectable {
    NL_BINDING(Dropdown)
public:
    std::vector<std::string> options;
    int value = 0;  ///< index into options
    Event onValueChanged;
    /// Clamps to the options; fires onValueChanged when it changes.
    void setValue(int v);
    std::string selectedText() const;
};

/// Alpha for an object and its children that fades in and out over unscaled time.
/// {"type": "FadeGroup", "alpha": 0, "fadeSeconds": 0.5}
class FadeGroup : public Component {
    NL_BINDING(FadeGroup)
public:
    float alpha = 1;  ///< 0..1
    float fadeSeconds = 0.5f;
    bool interactable = true;
    bool blocksRaycasts = true;
    /// Fades to 1 or 0 over fadeSeconds of unscaled time (at once when fadeSeconds is 0).
    void fadeIn();
    void fadeOut();
    void fadeTo(float target, float seconds);
    /// A fade is under way (writing `alpha` directly does not start one).
    bool fading() const { return active_; }
    float target() const { return target_; }

    void advance(float unscaledDt);
    void Awake() override;
    ~FadeGroup() override;

private:
    float target_ = 1;
    float rate_ = 0;  // alpha per second
    bool active_ = false;
    bool registered_ = false;
};

/// One picture drawn by the immediate-mode screen pass.
struct GuiDraw {
    Rect rect;
    std::string texture;
    Color tint{1, 1, 1, 1};  ///< the picture's own transparency times this
};

/// The screen: size, cursor, and the immediate-mode pass. Also advances fades.
class Screen : public Service {
public:
    explicit Screen(World& w) : world_(w) {}
    int width() const { return width_; }
    int height() const { return height_; }
    /// The front end reports the window's size.
    void setSize(int w, int h);
    /// Pixels at each edge the system keeps (a phone's notch, rounded corners); 0 on desktops.
    struct Insets {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    Insets safeInsets() const { return insets_; }
    void setSafeInsets(Insets i) { insets_ = i; }

    bool cursorVisible() const { return cursorVisible_; }
    bool cursorLocked() const { return cursorLocked_; }
    void setCursorVisible(bool v) { cursorVisible_ = v; }
    void setCursorLocked(bool l) { cursorLocked_ = l; }

    /// Immediate-mode pass: call from OnGUI. The pictures of a frame are kept until the next
    /// frame's pass begins, for the front end to draw over everything else.
    void drawTexture(const Rect& r, std::string texture, Color tint = {1, 1, 1, 1});
    const std::vector<GuiDraw>& guiDraws() const { return draws_; }

    /// The topmost interactable Button or Toggle under a screen point, for pointers.
    Clickable* hit(Vec2 point) const;
    /// What a press at p reaches, as a finger's does: the topmost graphic under it that catches
    /// the pointer (no FadeGroup above it letting rays through), then the first button, toggle,
    /// slider or drop-down on it or its parents. A screen's panel thus keeps the buttons under
    /// it from being pressed. Null when that graphic belongs to no control, or nothing is there.
    Component* controlAt(Vec2 p) const;
    /// The same, passing over the graphics of objects for which `passOver` is true (the play
    /// screen's interface a front end does not draw under a screen that stops the game).
    Component* controlAt(Vec2 p, const std::function<bool(const SceneObject&)>& passOver) const;
    /// Whether the pointer could press c now: c is shown and interactable and a press at the
    /// middle of its rectangle reaches it. Keys that press on-screen buttons ask this.
    bool reachable(const Component& c) const;
    /// The first shown (active, interactable) Button, in scene order, whose click calls
    /// `method` on `receiver` (with the int `arg` when one is given), or null.
    Button* shownButtonCalling(const Component& receiver, std::string_view method,
                               std::optional<int> arg = std::nullopt) const;

    void afterUpdate() override;
    void onSceneUnloading() override;

    // engine side
    void add(FadeGroup* f);
    void remove(FadeGroup* f);

private:
    World& world_;
    int width_ = 1280, height_ = 720;
    Insets insets_;
    bool cursorVisible_ = true, cursorLocked_ = false;
    std::vector<GuiDraw> draws_;
    std::vector<FadeGroup*> fades_;
};

}  // namespace nl
