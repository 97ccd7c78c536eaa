// Character bodies: the rig is made only when a front end draws, a walking body's planted foot
// stays where it was put down, and the animator's state shows on the body.
#include "platform/animation.h"
#include "platform/character_body.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nl::test {
namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "Walker", "components": [
     {"type": "Animator", "animationSet": "mechanic"},
     {"type": "CharacterBody", "build": "Monster", "standIn": "Walker/Body"}],
   "children": [{"name": "Body", "components": [{"type": "Renderer", "shape": "Capsule"}]}]},
  {"name": "Wolf", "position": [5, 0, 0], "components": [
     {"type": "Animator", "animationSet": "wolf"},
     {"type": "CharacterBody", "build": "Wolf"}]}
]})";

TEST(CharacterBody, NothingIsMadeWhileNothingDraws) {
    TestWorld w;
    w.load(kScene);
    w.step(10);
    EXPECT_FALSE(w.get<CharacterBody>("Walker").built());
    EXPECT_TRUE(w.get<Renderer>("Walker/Body").enabled());
    w->service<Rendering>().setDrawing(true);
    w.step();
    EXPECT_TRUE(w.get<CharacterBody>("Walker").built());
    EXPECT_FALSE(w.get<Renderer>("Walker/Body").enabled()) << "the stand-in capsule gives way to the rig";
    EXPECT_NE(w.get<CharacterBody>("Walker").part("Pelvis/HipL/KneeL/FootL"), nullptr);
}

// Walked and run at a steady speed, each body's lowest foot is the planted one: while it stays
// the lowest it must not move over the floor, and it touches the floor.
TEST(CharacterBody, PlantedFeetDoNotSlide) {
    for (const char* who : {"Walker", "Wolf"}) {
        for (float speed : {1.2f, 3.5f}) {
            SCOPED_TRACE(std::string(who) + " at " + std::to_string(speed));
            TestWorld w;
            w.load(kScene);
            w->service<Rendering>().setDrawing(true);
            Transform& t = w.obj(who).transform();
            CharacterBody& body = w.get<CharacterBody>(who);
            const float dt = 1.0f / 60.0f;
            const int feet = std::string(who) == "Wolf" ? 4 : 2;
            int planted = -1, frames = 0;
            Vec3 at{0};
            float worst = 0, highest = 0;
            for (int f = 0; f < 240; ++f) {
                t.setPosition(t.position() + Vec3(0, 0, speed * dt));
                w.step(1, dt);
                if (f < 30) continue;  // the speed estimate settles
                int low = 0;
                for (int i = 1; i < feet; ++i)
                    if (body.footPosition(i).y < body.footPosition(low).y) low = i;
                const Vec3 p = body.footPosition(low);
                highest = std::max(highest, std::abs(p.y));
                if (low != planted) {
                    planted = low, at = p, frames = 0;
                    continue;
                }
                if (++frames < 3) continue;  // the hand-over between two feet on the floor
                worst = std::max(worst, glm::length(Vec3(p.x - at.x, 0, p.z - at.z)));
            }
            EXPECT_GT(body.phase() + 1, 0.0f);
            EXPECT_LT(worst, 0.06f) << "the planted foot slid";
            EXPECT_LT(highest, 0.03f) << "the planted foot is off the floor";
        }
    }
}

TEST(CharacterBody, TheStateShowsOnTheBody) {
    TestWorld w;
    w.load(kScene);
    w->service<Rendering>().setDrawing(true);
    w.step(5);
    CharacterBody& body = w.get<CharacterBody>("Walker");
    SceneObject* arm = body.part("Pelvis/Torso/ShoulderR");
    ASSERT_NE(arm, nullptr);
    const Quat idle = arm->transform().localRotation();
    EXPECT_EQ(body.currentPose(), CharacterBody::Pose::Idle);
    w.get<Animator>("Walker").play("Attack");
    w.step(40);  // into the swing, past the cross-fade
    EXPECT_EQ(body.currentPose(), CharacterBody::Pose::Attack);
    EXPECT_LT(std::abs(glm::dot(idle, arm->transform().localRotation())), 0.9f) << "the arms went up";
}

}  // namespace
}  // namespace nl::test
