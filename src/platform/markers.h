#pragma once
// The on-screen marker kit: a HUD indicator on a scene object that the front end projects over
// the object, with the distance in metres from the camera when asked.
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
    /// in degrees, screen size): pixel position (origin top left) and distance in metres, or
    /// nothing when hidden or behind the view.
    struct Projection {
        Vec2 screen;
        float distance;
        std::string label;  ///< "12 m" when showDistance, else ""
    };
    std::optional<Projection> project(const Vec3& viewPos, const Quat& viewRot, float fovDegrees, int width,
                                      int height) const;

    // bound for authored events
    void Show() { show(); }
    void Hide() { hide(); }
};

}  // namespace nl
