// The player's footsteps and heartbeat (see platform/footsteps.h).
#include "platform/footsteps.h"

#include "platform/physics.h"

#include <algorithm>

namespace nl {

// Adds up the ground distance covered each frame and plays one step when a stride is full, so the
// pace of the sound follows the actual movement, not the input.
NL_REGISTER(Footsteps, Behaviour)

void Footsteps::bind(Binder<Footsteps>& b) {
    b.field("source", &Footsteps::source).require();
    b.assetField("walkClip", &Footsteps::walkClip, "clip");
    b.assetField("runClip", &Footsteps::runClip, "clip");
    b.field("surfaces", &Footsteps::surfaces);
    b.field("walkStride", &Footsteps::walkStride).unit("m").range(0.1f, 10);
    b.field("runStride", &Footsteps::runStride).unit("m").range(0.1f, 10);
    b.field("runFrom", &Footsteps::runFrom).unit("m/s").range(0, 50);
    // An entry such as "wood=stepWood" passes the format check and its part after the first '=' is
    // checked as a clip; "wood" or "=stepWood" is reported.
    b.validate([](Footsteps& f, World& w, std::vector<std::pair<std::string, std::string>>& out) {
        for (const std::string& s : f.surfaces) {
            const size_t eq = s.find('=');
            if (eq == std::string::npos || eq == 0) {
                out.emplace_back("surfaces", "'" + s + "' is not word=clip");
                continue;
            }
            checkClips(w, {s.substr(eq + 1)}, "surfaces", out);
        }
    });
}

void Footsteps::Start() { lastPosition_ = transform().position(); }

std::string Footsteps::surfaceClip(bool running) {
    RaycastHit hit;
    const Vec3 p = transform().position();
    if (Physics::of(world()).raycast(p + Vec3(0, 0.2f, 0), Vec3(0, -1, 0), hit, 2.5f)) {
        const std::string path = hit.object->path();
        for (const std::string& s : surfaces) {
            const size_t eq = s.find('=');
            if (eq != std::string::npos && path.find(s.substr(0, eq)) != std::string::npos) return s.substr(eq + 1);
        }
    }
    return running ? runClip : walkClip;
}

void Footsteps::Update() {
    const float dt = world().deltaTime();
    const Vec3 p = transform().position();
    Vec3 d = p - lastPosition_;
    d.y = 0;
    lastPosition_ = p;
    const float moved = glm::length(d);
    // lastPosition_ is already updated here, so a jump of more than 2 units is dropped for good.
    // The dt test also protects the division below.
    if (dt <= 0 || moved > 2.0f) return;  // paused, or put somewhere else
    const bool running = moved / dt >= runFrom;
    travelled_ += moved;
    if (travelled_ < (running ? runStride : walkStride)) return;
    // Reset before the source is checked, so a disabled source leaves no step waiting to sound.
    travelled_ = 0;
    AudioSource* s = source.get();
    if (!s || !s->isActiveAndEnabled()) return;
    last_ = surfaceClip(running);
    ++steps_;
    s->playOneShot(last_, running ? 1.0f : 0.55f);
}

NL_REGISTER(Heartbeat, Behaviour)

void Heartbeat::bind(Binder<Heartbeat>& b) {
    b.field("source", &Heartbeat::source).require();
    b.assetField("slowClip", &Heartbeat::slowClip, "clip");
    b.assetField("fastClip", &Heartbeat::fastClip, "clip");
    b.field("enemyTag", &Heartbeat::enemyTag);
    b.field("range", &Heartbeat::range).unit("m").range(0.1f, 1000);
    b.field("fastWithin", &Heartbeat::fastWithin).unit("m").range(0, 1000);
}

void Heartbeat::Update() {
    AudioSource* s = source.get();
    if (!s || !s->isActiveAndEnabled()) return;
    // With no enemy this stays huge, fear_ clamps to 0 and the beat stops.
    float nearest = 1e9f;
    const Vec3 p = transform().position();
    for (SceneObject* e : world().findAllWithTag(enemyTag)) nearest = std::min(nearest, math::distance(p, e->transform().position()));
    fear_ = std::clamp(1 - nearest / range, 0.0f, 1.0f);
    if (fear_ <= 0) {
        if (s->isPlaying()) s->stop();
        return;
    }
    const std::string& want = nearest <= fastWithin ? fastClip : slowClip;
    // Starting only on a change of clip or after a stop keeps the loop from restarting each frame.
    if (s->clip != want || !s->isPlaying()) {
        s->loop = true;
        s->setClip(want);
        s->play();
    }
    // With range 20 and an enemy at 5, fear_ is 0.75 and the volume 0.8.
    s->setVolume(0.2f + 0.8f * fear_);
}

void Heartbeat::OnDisable() {
    // Update no longer runs once disabled, so the loop has to be stopped here.
    if (AudioSource* s = source.get(); s && s->hasWorld()) s->stop();
}

}  // namespace nl
