// Sound in space: what the listener on the view hears of a source, by the model the desktop
// mixers use: full within 1 m, falling with distance, quieter and duller through a wall, and
// placed to the side it is on.
#include "platform/audio.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "View", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]},
  {"name": "Near", "position": [0, 1.6, 1], "components": [{"type": "AudioSource", "spatialBlend": 1}]},
  {"name": "Far", "position": [0, 1.6, 8], "components": [{"type": "AudioSource", "spatialBlend": 1}]},
  {"name": "Right", "position": [5, 1.6, 0], "components": [{"type": "AudioSource", "spatialBlend": 1}]},
  {"name": "Flat", "position": [0, 1.6, 8], "components": [{"type": "AudioSource"}]},
  {"name": "Behind", "position": [0, 1.6, -8], "components": [{"type": "AudioSource", "spatialBlend": 1}]},
  {"name": "Wall", "position": [0, 1.5, -4], "components": [{"type": "BoxCollider", "size": [6, 3, 0.2]}]},
  {"name": "Below", "position": [0, -1.6, 0], "components": [{"type": "AudioSource", "spatialBlend": 1}]},
  {"name": "Floor", "position": [0, 0, 0], "components": [{"type": "BoxCollider", "size": [20, 0.3, 20]}]}
]})";

TEST(AudioSpace, GainByDistanceWallsAndSide) {
    TestWorld w;
    w.load(kScene);
    w.step();
    Audio& audio = w->service<Audio>();
    struct Case {
        const char* source;
        float gain;
        int walls;
    };
    const Case cases[] = {
        {"Near", 1.0f, 0},              // within the reference distance: full
        {"Far", 0.125f, 0},             // 1 / (1 + 7)
        {"Flat", 1.0f, 0},              // a source in the head does not fall with distance
        {"Behind", 0.125f * kWallGain, 1},  // 8 m and a wall between
        {"Below", distanceGain(3.2f) * kWallGain, 1},  // through the floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Hearing h = audio.hearing(w.get<AudioSource>(c.source));
        EXPECT_NEAR(h.gain, c.gain, 1e-3f);
        EXPECT_EQ(h.walls, c.walls);
        EXPECT_FLOAT_EQ(h.highs, c.walls ? kWallHighs : 1.0f) << "a wall takes the highs (a low-pass)";
    }
    const Hearing right = audio.hearing(w.get<AudioSource>("Right"));
    EXPECT_NEAR(right.local.x, 5, 1e-3f) << "placed on the listener's right";
    // turned round, the same source is on the left
    w.obj("View").transform().setRotation(math::euler(0, 180, 0));
    EXPECT_NEAR(audio.hearing(w.get<AudioSource>("Right")).local.x, -5, 1e-3f);
}

}  // namespace
}  // namespace nl::test
