// The player's capsule in the places players met it stopping: put into a partition or a wall,
// a doorway's jambs and a bed's corner, the sides and foot of a stair ramp, a narrow stair
// between its wall and its rail. Each case holds a walk for a while and asks how far it got.
#include "platform/physics.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace nl {

namespace {

// A floor, the player's capsule (as the level's player: radius 0.4, 1.8 high, step 0.3) and
// whatever the case adds.
std::string scene(const std::string& extra, Vec3 start) {
    return R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
        {"name": "Player", "position": [)" +
           std::to_string(start.x) + ", " + std::to_string(start.y) + ", " + std::to_string(start.z) + R"(],
         "components": [{"type": "CharacterController", "radius": 0.4, "height": 1.8, "stepOffset": 0.3}]})" +
           (extra.empty() ? "" : ",\n" + extra) + "]}";
}

struct Walk {
    const char* what;
    std::string objects;
    Vec3 start;
    Vec3 heading;       // horizontal, unit
    float seconds;
    float atLeast;      // metres along the heading it must cover
    float minHeight;    // the capsule's centre at least this high at the end (climbed onto something)
};

float walk(test::TestWorld& w, const Walk& c, float dt) {
    auto& cc = w.get<CharacterController>("Player");
    Transform& t = w.obj("Player").transform();
    const Vec3 from = t.position();
    float fall = 0;
    for (float s = 0; s < c.seconds; s += dt) {
        // as the player's controller moves it: the walk, and gravity keeping it to the ground
        fall = cc.isGrounded() ? 9.81f * dt : fall + 9.81f * dt;
        cc.move(c.heading * 2.0f * dt + Vec3(0, -fall * dt, 0));
        w.step(1, dt);
    }
    return glm::dot(t.position() - from, c.heading);
}

}  // namespace

TEST(CharacterWalk, GoesOnWhereLevelsStoppedIt) {
    const float s45 = std::sqrt(0.5f);
    const Walk cases[] = {
        // a partition 10 cm thick through the capsule's front: out of it and on along it
        {"capsule started in a thin partition",
         R"({"name": "Partition", "position": [0, 1.1, 0.1], "components": [{"type": "BoxCollider", "size": [1.2, 2.2, 0.1]}]})",
         {0, 0.95f, 0}, {1, 0, 0}, 1.0f, 1.5f, 0},
        // put half into a wall (a continue's return, a hiding spot left): out and along it
        {"capsule started half in a wall",
         R"({"name": "Wall", "position": [0, 1.5, 0.45], "components": [{"type": "BoxCollider", "size": [6, 3, 0.2]}]})",
         {0, 0.95f, 0}, {1, 0, 0}, 1.0f, 1.5f, 0},
        // a 1.2 m doorway met 30 cm off its middle: around the jamb and through
        {"doorway jamb met off its middle",
         R"({"name": "WallW", "position": [-1.3, 1.5, 2], "components": [{"type": "BoxCollider", "size": [1.4, 3, 0.2]}]},
            {"name": "WallE", "position": [1.3, 1.5, 2], "components": [{"type": "BoxCollider", "size": [1.4, 3, 0.2]}]})",
         {-0.3f, 0.95f, 0}, {0, 0, 1}, 2.5f, 3.0f, 0},
        // a bed's corner met at 45 degrees: slides round it
        {"bed corner at 45 degrees",
         R"({"name": "Bed", "position": [1.2, 0.25, 1.2], "components": [{"type": "BoxCollider", "size": [0.9, 0.5, 2.0]}]})",
         {0, 0.95f, 0}, {s45, 0, s45}, 2.0f, 1.5f, 0},
        // a 26 degree ramp (a stair's treads drawn over it) walked onto from its side where it
        // is lower than a step: climbs on
        {"stair ramp from the side, low end",
         R"({"name": "Ramp", "position": [0, 0.95, 4], "rotation": [0, 0, -26.5651],
             "components": [{"type": "BoxCollider", "size": [4.472, 0.3, 1.4]}]})",
         {1.55f, 0.95f, 2.2f}, {0, 0, 1}, 0.9f, 1.2f, 1.0f},
        // the same ramp from its foot
        {"stair ramp from its foot",
         R"({"name": "Ramp", "position": [0, 0.866, 0], "rotation": [0, 0, -26.5651],
             "components": [{"type": "BoxCollider", "size": [4.472, 0.3, 1.4]}]})",
         {3.0f, 0.95f, 0}, {-1, 0, 0}, 2.0f, 2.5f, 1.8f},
        // up a stair 1 m wide between a wall and a rail, at a slant into the rail
        {"narrow stair between wall and rail",
         R"({"name": "Ramp", "position": [0, 0.866, 0], "rotation": [0, 0, -26.5651],
             "components": [{"type": "BoxCollider", "size": [4.472, 0.3, 1.0]}]},
            {"name": "Wall", "position": [0, 1.5, -0.6], "components": [{"type": "BoxCollider", "size": [8, 3, 0.2]}]},
            {"name": "Rail", "position": [0, 1.5, 0.55], "components": [{"type": "BoxCollider", "size": [8, 3, 0.1]}]})",
         {3.0f, 0.95f, 0}, {-0.98f, 0, 0.2f}, 2.0f, 2.3f, 1.6f},
    };
    for (float dt : {1.0f / 60.0f, 0.1f}) {
        for (const Walk& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at dt " + std::to_string(dt));
            test::TestWorld w;
            w.load(scene(c.objects, c.start));
            const float went = walk(w, c, dt);
            EXPECT_GE(went, c.atLeast);
            EXPECT_GE(w.obj("Player").transform().position().y, c.minHeight);
        }
    }
}

}  // namespace nl
