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
/// The label's metres are the straight line from the eyes to the nearest point of the marked
/// object, as a player judges the way: not a path on the enemies' navigation mesh, which
/// leaves out the stairs and gaps only the player fits through. `at`, when given, is where the
/// marker stands instead of the object's middle (over an enemy's head).
MarkerPlace markerPlace(const HudIndicator& marker, const ViewInfo& view, int width, int height, const Vec3* at = nullptr);

/// Which way an enemy faces, as seen from the eyes: toward the player (within 60 degrees of
/// him), away from him (within 60 degrees of his back to the player), or across.
enum class Facing { Toward, Away, Across };
Facing facingOf(const Vec3& enemy, const Vec3& enemyForward, const Vec3& eye);

/// Enemy markers kept apart on screen: given their places, nearest enemy first, each one's
/// index in the returned list is the marker it is drawn as (its own index when it is drawn,
/// else the nearer drawn one within `radius` pixels, or the nearest drawn one on screen once
/// `most` are drawn). The drawn one shows how many it stands for.
std::vector<size_t> mergeMarkers(const std::vector<Vec2>& places, float radius, size_t most);
/// Enemy markers drawn at once, at most (the rest merge into the nearest drawn one).
inline constexpr size_t kMostEnemyMarkers = 3;
/// Which of the shown guide markers is the goal, given when each came up and how far it is:
/// the one the level put up last (the next step's), the nearest of those that came up within
/// a moment of each other; -1 with none.
int goalMarkerOf(const std::vector<double>& since, const std::vector<float>& metres);
/// A guide marker's colour: the goal's (the one the level put up last) gold when its level
/// left it white, the other guides a quieter grey; a marker with a colour of its own keeps it.
Color goalTint(const Color& own, bool goal);

/// The compass: the view's heading in degrees clockwise from north (0 north, 90 east), where
/// north lies `northDegrees` clockwise from the world's +z (seen from above, +x to the right
/// of +z). A level turns its north with the scene setting kNorthSetting (default 0: +z north,
/// +x east).
float compassHeading(const Quat& rotation, float northDegrees = 0);
/// The bearing of the way from `from` to `to` on the same compass.
float compassBearing(const Vec3& from, const Vec3& to, float northDegrees = 0);
inline constexpr const char* kNorthSetting = "hud.north";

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
inline constexpr const char* kHuntedExplainText = "Red edge and red arrow: an enemy has seen you, that way. Get out of his sight!";
/// ...and the first time one is near without having seen him (the orange arrowhead).
inline constexpr const char* kNearExplainText = "Orange arrow: an enemy is near, that way. Red: he has seen you.";
/// What the markers mean, said once a level the first time one of their kind shows.
inline constexpr const char* kGuideExplainText = "The gold marker shows where to go next; grey ones, other places to find.";
inline constexpr const char* kEnemyMarkerExplainText = "Enemy marker: his arrow shows where he faces, red when he faces you.";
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
    float backing_ = 0;  // the next drawText's dark backing (0..1 opacity), 0 none
    // where each enemy stood a moment ago (unscaled time), to tell one that moves
    struct Seen {
        Vec3 at;
        double time;
        bool moving;
    };
    std::map<const SceneObject*, Seen> seen_;
    // What was explained once a level (build index): the hunted warning, the near warning, the
    // guide marker, the enemy marker; the explanation shown now and until when (the screens' clock).
    enum Explained { kExplainHunted, kExplainNear, kExplainGuide, kExplainEnemy, kExplainKinds };
    std::set<int> explained_[kExplainKinds];
    const char* explaining_ = nullptr;
    double explainUntil_ = -1;
    /// Shows `text` for a few seconds, once a level for its kind (and not over another one).
    void explainOnce(World& world, int kind, const char* text, double now);
    void drawExplanation(int width, int height, double now);
    void drawCompass(World& world, const ViewInfo& view, ImDrawList* dl, const Rect& strip, float ws);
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
    double itemsOpenedAt_ = -1;
    // the orange near-enemy tint on each edge (right, left, ahead, behind), which lingers a
    // moment after he is gone; and the unscaled time it was last brought up to date
    float nearEdge_[4] = {0, 0, 0, 0};
    double nearEdgeAt_ = -1;
    // when each shown guide marker came up (the screens' clock): the newest is the goal
    std::map<const HudIndicator*, double> guideSince_;
    const HudIndicator* goal_ = nullptr;  // this frame's goal marker, drawn apart from the others
    std::vector<const HudIndicator*> guides_;  // this frame's shown guide markers (not enemies'), for the compass  // when the Items screen opened (the screens' clock), -1 while shut
    bool realClock_ = true;
    bool keyHints_ = true;
    struct AdButton {
        float x0, y0, x1, y1;
        int result;  // 0 finished, 1 skipped
    };
    std::vector<AdButton> adButtons_;
};

}  // namespace nl::desktop
