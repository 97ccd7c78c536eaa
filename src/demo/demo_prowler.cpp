/*
 * Update first moves the object one step along its points, then searches from the position just
 * reached; the search runs on its own clock, so it goes on even when the list is empty.
 */
#include "demo/demo_prowler.h"

namespace nl {

NL_REGISTER(DemoProwler, Behaviour)

void DemoProwler::bind(Binder<DemoProwler>& b) {
    b.field("points", &DemoProwler::points).require();
    b.field("speed", &DemoProwler::speed).unit("m/s").range(0, 50);
    b.field("sightRange", &DemoProwler::sightRange).unit("m").range(0, 1000);
    b.field("lookSeconds", &DemoProwler::lookSeconds).unit("s").range(0.02f, 60);
}

void DemoProwler::Update() {
    const float dt = world().deltaTime();
    if (!points.empty()) {
        Transform& t = transform();
        const Vec3 to = points[next_].need("points").transform().position();
        Vec3 d = to - t.position();
        d.y = 0;
        const float step = speed * dt;
        // A point within one step is reached exactly instead of overshot, and since a zero length
        // lands here too, glm::normalize below gets no zero vector.
        if (glm::length(d) <= step) {
            t.setPosition({to.x, t.position().y, to.z});
            world().log("prowler: at " + points[next_]->name);
            if (points.size() > 1) {
                // With three points next_ runs 0, 1, 2, 1, 0: at 2 the sum 3 is out of range, so
                // dir_ turns before the step.
                if (next_ + dir_ < 0 || next_ + dir_ >= static_cast<int>(points.size())) dir_ = -dir_;
                next_ += dir_;
            }
        } else {
            t.setPosition(t.position() + glm::normalize(d) * step);
            t.setRotation(math::lookRotation(glm::normalize(d)));
        }
    }
    clock_ += dt;
    if (clock_ < lookSeconds) return;
    clock_ = 0;
    SceneObject* p = world().findWithTag("Player");
    const int seen = p && glm::distance(p->transform().position(), transform().position()) <= sightRange ? 1 : 0;
    if (seen != seen_) world().log(seen ? "prowler: sees the player" : "prowler: nobody here");
    seen_ = seen;
}

}  // namespace nl
