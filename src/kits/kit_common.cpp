#include "kits/kit_common.h"

#include "platform/audio.h"
#include "platform/player.h"

namespace nl {

void kitsPlayClip(SceneObject& o, const std::string& clip) {
    if (clip.empty()) return;
    if (AudioSource* a = o.getComponent<AudioSource>()) a->playOneShot(clip);
}

SceneObject* kitsView(World& w) { return w.findWithTag("MainCamera"); }

}  // namespace nl

namespace nl {

std::optional<Vec3> FallGuard::update(double time, const Vec3& position, bool grounded) {
    if (grounded) {
        airSince_ = -1;
        if (samples_.empty() || time - samples_.back().first >= 0.5) {
            samples_.emplace_back(time, position);
            if (samples_.size() > 6) samples_.pop_front();
        }
        return std::nullopt;
    }
    if (airSince_ < 0) airSince_ = time;
    if (samples_.empty() || time - airSince_ < kAirSeconds) return std::nullopt;
    if (position.y > samples_.back().second.y - kDrop) return std::nullopt;
    // Not the very edge it went over: the place a second or more before it, where it stood
    // with room round it.
    Vec3 safe = samples_.front().second;
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it)
        if (samples_.back().first - it->first >= 1.0) {
            safe = it->second;
            break;
        }
    forget();
    return safe;
}

}  // namespace nl
