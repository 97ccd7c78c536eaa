#pragma once
// The screens, drawn with Dear ImGui's draw lists from the UI components the scene holds:
// panels, texts (with their colour tags), images, buttons, sliders, toggles, drop-downs and
// fade groups, each at its rectangle and in scene order; the HUD markers over their objects;
// the immediate-mode pictures on top; and the ad stand-in over everything while an ad shows.
//
// The pointer (the mouse's left button, or a finger) presses buttons and toggles, drags
// sliders and opens drop-downs. Every text left visible in a frame (not under an opaque panel
// drawn after it) is kept in `drawnTexts()`, which
// --screenshot writes beside the picture.
#include "app/desktop/scene_view.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ImFont;
struct ImDrawList;

namespace nl {
class HudIndicator;
class Clickable;
class Slider;
class Dropdown;
class Button;
}  // namespace nl

namespace nl::desktop {

/// Where a marker projected at p (its icon `half` across each way, its label labelH high and
/// labelW either side below it) is drawn: kept on the window, and moved the shortest way out
/// of every rectangle of `avoid` (the shown buttons) that it would cover.
Vec2 placeMarker(Vec2 p, float half, float labelH, float labelW, const std::vector<Rect>& avoid, int width, int height);

/// Where a HUD marker goes on screen before it is kept clear of the controls: over its
/// object's anchor, or pinned at the edge it lies beyond (at the bottom for one behind).
struct MarkerPlace {
    Vec2 screen{0};
    bool pinned = false;  ///< off the screen or behind the view: at its edge, with an arrowhead
    Vec2 way{0, 1};       ///< the arrowhead's way on screen (down for behind)
    std::string label;    ///< "12 m", "12 m up", "12 m behind"; "behind" alone without distance
};
/// Metres above or below the eyes beyond which a marker's label says "up" or "down".
inline constexpr float kMarkerFloorRise = 2.2f;
MarkerPlace markerPlace(const HudIndicator& marker, const ViewInfo& view, int width, int height);

/// An enemy the hunted warning tells of, as the view sees it.
struct Threat {
    float bearing;   ///< degrees from straight ahead, right positive, +-180 behind
    float distance;  ///< metres from the eye
    bool hunting;    ///< it sees, chases or strikes the player
    float strength;  ///< 0..1: how strong the warning is (nearer is stronger)
};
/// Metres within which an enemy that could hurt the player warns though it does not hunt him.
inline constexpr float kNearThreatMetres = 8;
/// Metres within which one that stands still warns too (farther, only one that moves does).
inline constexpr float kStandingThreatMetres = 5;
/// Metres within which an enemy behind the player shows the steps-behind cue.
inline constexpr float kBehindThreatMetres = 5;
/// Degrees off straight ahead beyond which an enemy counts as behind.
inline constexpr float kBehindDegrees = 110;
/// What the warning means, said once a level the first time an enemy hunts the player.
inline constexpr const char* kHuntedExplainText = "Red at the edge: an enemy has seen you. Get out of his sight!";
/// The words of the steps-behind cue.
inline constexpr const char* kStepsBehindText = "Steps behind you";
/// Every enemy (a PlayerHunter) that hunts the player, or that could hurt him and is within
/// kNearThreatMetres of the eye: a hunter warns from 0.45 (far) to 1 (at hand), a near one
/// from 0.2 to 0.6.
/// `moving`, when given, tells whether an enemy walks or runs: one that stands (asleep, at his
/// post, behind a wall) warns only within kStandingThreatMetres, unless it hunts.
std::vector<Threat> threatsAround(World& world, const Vec3& eye, const Quat& rotation,
                                  const std::function<bool(const SceneObject&)>& moving = {});

class Screens {
public:
    /// Loads the screen font (a system TrueType font when there is one, else ImGui's own).
    void init();
    /// The ad stand-in counts down by the wall clock (true), or by the world's unscaled time
    /// (a picture taken at fixed frame steps, which must come out the same on every machine).
    void setRealClock(bool on) { realClock_ = on; }
    /// Whether a button's face names the key that presses it ("Items [I]"); not where no keyboard is.
    void setKeyHints(bool on) { keyHints_ = on; }
    /// Draws one frame's screens into ImGui's draw lists (call between NewFrame and Render).
    void draw(World& world, const ViewInfo& view, int width, int height);
    /// Pointer events, in screen pixels, at the input step of a frame.
    void pointerDown(World& world, Vec2 p);
    /// Returns the control it clicked, if it clicked one (a recording notes the click).
    Component* pointerUp(World& world, Vec2 p);
    void pointerMove(World& world, Vec2 p);

    const std::vector<std::string>& drawnTexts() const { return texts_; }
    /// What the last frame left visible, for layout checks: each text's extent and each
    /// control's rectangle, in window pixels.
    struct Box {
        bool control;  ///< a button, toggle, slider or drop-down; else a text
        Rect rect;
        std::string name;  ///< the text, or the control's object path
    };
    const std::vector<Box>& drawnBoxes() const { return boxes_; }
    /// Escape: the level's own pause (FrontEndHooks::pressEscape). False when the level has
    /// no hooks or nothing to press now.
    bool pressPause(World& world);

private:
    void drawText(ImDrawList* dl, const std::string& text, float x0, float y0, float x1, float y1, float size,
                  int alignment, const Color& color, float alpha, bool wrap, float k = 1);
    void drawSprite(ImDrawList* dl, const std::string& sprite, float x0, float y0, float x1, float y1,
                    const Color& color, float alpha, float fill);
    void drawAd(World& world, int width, int height);
    void drawHunted(World& world, const ViewInfo& view, ImDrawList* dl, int width, int height);
    void record(const std::string& plain, float x0, float y0, float x1, float y1);
    /// An opaque rectangle drawn now hides the texts drawn before it.
    void cover(float x0, float y0, float x1, float y1);
    struct Drawn {
        std::string text;
        float x0, y0, x1, y1;
        bool hidden;
        bool control = false;
    };
    std::vector<Box> boxes_;
    std::vector<Drawn> drawn_;

    ImFont* font_ = nullptr;
    float backing_ = 0;
    // where each enemy stood a moment ago (unscaled time), to tell one that moves
    struct Seen {
        Vec3 at;
        double time;
        bool moving;
    };
    std::map<const SceneObject*, Seen> seen_;
    std::set<int> explained_;    // levels (build index) whose hunted warning was explained
    double explainUntil_ = -1;   // the explanation shows until then (the screens' clock)  // the next drawText's dark backing (0..1 opacity), 0 none
    std::vector<std::string> texts_;
    // the pointer's state
    Ref<Component> pressedRef_;
    Ref<Component> dragging_;   // a Slider
    Ref<Component> openList_;   // a Dropdown whose list is open
    Ref<Component> hovered_;    // the Button the pointer is over (its enter event fired)
    std::string heldVirtual_;   // "Interact" / "Submit2" held through an on-screen button
    Vec2 pointer_{0};
    // the ad stand-in
    double adShownAt_ = -1;
    bool realClock_ = true;
    bool keyHints_ = true;
    struct AdButton {
        float x0, y0, x1, y1;
        int result;  // 0 finished, 1 skipped
    };
    std::vector<AdButton> adButtons_;
};

}  // namespace nl::desktop
