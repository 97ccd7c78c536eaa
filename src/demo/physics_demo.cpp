/*
 * Two behaviours that show their results as lines in the world's log. The walker hands its agent
 * one goal in Start and its Update only measures and reports; the eye does its looking in Update.
 * Both keep a next due time on the world's clock and move it on by a fixed amount, so a late frame
 * does not shift the reports after it.
 */
#include "demo/physics_demo.h"

#include <cmath>
#include <cstdio>

namespace nl::demo {

namespace {
std::string fmt(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}
std::string fmt(const Vec3& v) {
    char b[96];
    std::snprintf(b, sizeof b, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return b;
}
}  // namespace

NL_REGISTER(NavDemoWalker, Behaviour)
void NavDemoWalker::bind(Binder<NavDemoWalker>& b) {
    b.field("target", &NavDemoWalker::target).require();
    b.field("arriveWithin", &NavDemoWalker::arriveWithin).unit("m").range(0, 1e6f);
}

void NavDemoWalker::Start() {
    agent_ = getComponent<NavMeshAgent>();
    const Vec3 goal = target->transform().position();
    if (!agent_ || !agent_->setDestination(goal)) {
        world().log("nav demo: " + name() + " has no way to " + target->name);
        return;
    }
    world().log("nav demo: " + name() + " heads for " + target->name + " at " + fmt(goal) + ", " +
                fmt(agent_->remainingDistance()) + " m along the path (" +
                fmt(math::distance(transform().position(), goal)) + " m straight)");
    nextReport_ = world().time() + 1;
}

void NavDemoWalker::Update() {
    // Without an agent there is nothing to report, and after the arrival arrived_ keeps its
    // message from being logged again each frame.
    if (!agent_ || arrived_) return;
    const Vec3 p = transform().position();
    // Taken before the arrival test, so the last position counts too.
    widest_ = std::max(widest_, std::fabs(p.x));
    const float d = math::distance(p, target->transform().position());
    if (d <= arriveWithin) {
        arrived_ = true;
        world().log("nav demo: " + name() + " reached " + target->name + " after " + fmt(float(world().time())) +
                    " s, going round the wall (widest |x| " + fmt(widest_) + " m)");
        return;
    }
    if (world().time() >= nextReport_) {
        nextReport_ += 1;
        world().log("nav demo: " + name() + " at " + fmt(p) + ", " + fmt(agent_->remainingDistance()) +
                    " m to go, speed " + fmt(glm::length(agent_->velocity())));
    }
}

NL_REGISTER(SightDemo, Behaviour)
void SightDemo::bind(Binder<SightDemo>& b) {
    b.field("target", &SightDemo::target).require();
    b.field("distance", &SightDemo::distance).unit("m").range(0, 1e6f);
    b.field("interval", &SightDemo::interval).unit("s").range(0.01f, 1e6f);
    b.field("quitAfter", &SightDemo::quitAfter).unit("s of game time").range(0, 1e6f);
}

// Due at once, so the first Update looks without waiting an interval.
void SightDemo::Start() { next_ = world().time(); }

void SightDemo::Update() {
    if (quitAfter > 0 && world().time() >= quitAfter) {
        world().log("sight demo: done");
        world().quit();
        // Zero turns the test off, so later frames do not log and quit again; this frame still
        // goes on to the look below.
        quitAfter = 0;
    }
    if (world().time() < next_) return;
    next_ += interval;
    const Vec3 eye = transform().position();
    Vec3 dir = target->transform().position() + Vec3(0, 1, 0) - eye;  // at the target's middle
    RaycastHit hit;
    std::string seen, key;
    // Subtracting a negative offset puts the first end at x + 0.05, and the second lies at x -
    // 0.22. Both are along the world's x axis and do not turn with the object.
    if (!Physics::of(world()).capsuleCast(eye - Vec3(-0.05f, 0, 0), eye + Vec3(-0.22f, 0, 0), 0.14f, dir, hit,
                                          distance))
        seen = "nothing within " + fmt(distance) + " m", key = "-";
    else if (hit.object.get() == target.get())
        seen = "sees " + target->name + " at " + fmt(hit.distance) + " m", key = "+";
    else
        seen = "cannot see " + target->name + ": " + hit.object->name + " is in the way at " + fmt(hit.distance) + " m",
        key = hit.object->name;
    // The key leaves the distance out, so a target that only comes nearer while in sight logs
    // nothing new.
    if (key != last_) {  // what it sees changed
        last_ = key;
        world().log("sight demo: " + name() + " " + seen);
    }
}

}  // namespace nl::demo
