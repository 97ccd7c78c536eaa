#pragma once
// The on-screen marker kit: a HUD indicator on a scene object that the front end projects over
// the object, with the distance in metres from the view (the player's eyes) when asked: along
// the walkable path when the scene has a navigation mesh, in a straight line otherwise.
#include "platform/binding.h"
#include "platform/world.h"

#include <optional>
#include <string>

namespace nl {

class HudIndicator : public Component {
    NL_BINDING(HudIndicator)
public:
    std::string icon = "marker";
    bool showDistance = true;
    bool shown = true;  ///< the game's show / hide
    Color color{1, 1, 1, 1};
    void show() { shown = true; }
    void hide() { shown = false; }
    /// Shown, enabled and on an active object.
    bool visible() const { return shown && isActiveAndEnabled(); }

    /// Where the marker goes on screen from a view (position, rotation, vertical field of view
    /// in degrees, screen size): the anchor's pixel position (origin top left) and distance in
    /// metres, or nothing when hidden or behind the view.
    struct Projection {
        Vec2 screen;
        float distance;     ///< distanceFrom(viewPos)
        std::string label;  ///< "12 m" when showDistance, else ""
    };
    std::optional<Projection> project(const Vec3& viewPos, const Quat& viewRot, float fovDegrees, int width,
                                      int height) const;

    /// Where the marker stands on its object: the middle of the object's solid colliders (its
    /// own and its children's: a door's leaf, not its hinge), else the object's position.
    Vec3 anchor() const;
    /// Straight metres from `from` to the nearest point of those colliders' box (to the
    /// position when there are none): touching a door reads 0, not the distance to its hinge.
    float nearestFrom(const Vec3& from) const;
    /// Within this many metres (straight, to the nearest point) the straight line is the
    /// distance: the walk round a crate or a table does not count so near.
    static constexpr float kNearbyMetres = 3;

    /// Seconds of unscaled time a marker keeps its path length before measuring it again.
    static constexpr double kPathRefresh = 0.25;
    /// How high the view stands over the floor the player walks on (metres).
    static constexpr float kEyeHeight = 1.6f;
    /// Metres from `from` (the player's eyes) to the marker's object. Within kNearbyMetres of
    /// its nearest point, that straight line. Farther, when the scene has a navigation mesh:
    /// the length of the walkable path from the mesh under the eyes to the mesh point nearest
    /// the anchor, measured at most every kPathRefresh seconds (the last measure is kept in
    /// between), and never less than the straight line. Without a mesh, or with no path
    /// between the two, the straight line.
    float distanceFrom(const Vec3& from) const;

    // bound for authored events
    void Show() { show(); }
    void Hide() { hide(); }

private:
    mutable double pathAt_ = -1;      // unscaled time of the last path measure; < 0: none yet
    mutable float pathMetres_ = -1;   // its length; < 0: no path
};

}  // namespace nl
