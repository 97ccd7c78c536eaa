// The player's footsteps (a step per stride, walking or running, by the ground's name) and the
// heartbeat that rises as the monster nears.
#include "platform/footsteps.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// Moves a player, or a monster, through one small scene and checks what the two sound components
// do about it. Both tests load the same text into their own world, place objects by hand, step,
// and then read the component or its audio source. Floor covers z -20 to 20 and Yard z 20 to 40,
// so a start z picks the ground underfoot.
constexpr const char* kScene = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 40]}]},
  {"name": "Yard", "position": [0, -0.5, 30], "components": [{"type": "BoxCollider", "size": [10, 1, 20]}]},
  {"name": "Player", "position": [0, 0, 0], "components": [
     {"type": "Footsteps", "source": "Player/Feet", "surfaces": ["Yard=step_grass"]},
     {"type": "Heartbeat", "source": "Player/Heart", "range": 14, "fastWithin": 6}],
   "children": [{"name": "Feet", "components": [{"type": "AudioSource", "spatialBlend": 1}]},
                {"name": "Heart", "components": [{"type": "AudioSource", "loop": true}]}]},
  {"name": "Monster", "tag": "Enemy", "position": [0, 0, -30]}
]})";

TEST(Footsteps, AStepAStrideWalkingOrRunningByTheGround) {
    struct Case {
        float speed, z;
        const char* clip;
        int steps;  // in 3 s
    };
    // At 2 m/s the player covers 6 m in 3 s, and 8 steps means about 0.75 m a stride; at 4 m/s it
    // is 12 m and 10 steps, about 1.2 m. The third case walks from z 25 to 31 and so stays on
    // Yard.
    const Case cases[] = {{2, 0, "step_walk", 8}, {4, 0, "step_run", 10}, {2, 25, "step_grass", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        TestWorld w;
        w.load(kScene);
        Transform& t = w.obj("Player").transform();
        t.setPosition({0, 0, c.z});
        w.step();
        for (int f = 0; f < 180; ++f) {
            t.setPosition(t.position() + Vec3(0, 0, c.speed / 60));
            w.step();
        }
        const Footsteps& steps = w.get<Footsteps>("Player");
        EXPECT_NEAR(steps.steps(), c.steps, 1);
        EXPECT_EQ(steps.lastClip(), c.clip);
    }
}

TEST(Heartbeat, SilentFarSlowThenFastAsTheMonsterNears) {
    TestWorld w;
    w.load(kScene);
    w.step(2);
    AudioSource& heart = w.get<AudioSource>("Player/Heart");
    EXPECT_FALSE(heart.isPlaying()) << "30 m away";
    // 10 m lies inside the range of 14 but outside fastWithin, 6; the later 3 m is inside both.
    w.obj("Monster").transform().setPosition({0, 0, -10});
    w.step(2);
    EXPECT_TRUE(heart.isPlaying());
    EXPECT_EQ(heart.clip, "heartbeat_slow");
    const float far = heart.volume;
    w.obj("Monster").transform().setPosition({0, 0, -3});
    w.step(2);
    EXPECT_EQ(heart.clip, "heartbeat_fast");
    EXPECT_GT(heart.volume, far);
}

}  // namespace
}  // namespace nl::test
