// KeyFailled: the volume that ends the game when the player reaches it, through the level
// controller's game over (the first one of a run offers the continue, a second one is the
// game-over screen). Anyone else walking in changes nothing.
#include "level_fixture.h"

using namespace nl;
using namespace nl::test;

namespace {

const char* kVolume = R"(,
  {"name": "Failed", "position": [0, 1, 10], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "KeyFailled"}]},
  {"name": "Wolf", "tag": "Enemy", "position": [20, 1, 20], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}]})";

}  // namespace

TEST(KeyFailled, ReachingItEndsTheGameThroughTheControllersGameOver) {
    Level l;
    l.w.load(levelScene("", kVolume));
    l.w.run(5.5);  // past the start-up: playing
    l.w.obj("Wolf").transform().setPosition({0, 1, 10});
    l.w.step(3);
    EXPECT_FALSE(l.w.logged("Key Failed"));
    EXPECT_FALSE(l.on("Ui/WatchAd"));
    EXPECT_EQ(l.w->timeScale(), 1.0f);

    l.w.obj("Player").transform().setPosition({0, 0.2f, 10});
    l.w.step(3);
    EXPECT_EQ(l.w.countLogged("Key Failed"), 1) << l.w.logText();
    EXPECT_TRUE(l.on("Ui/WatchAd"));  // the first game over of the run offers the continue
    EXPECT_EQ(l.w->timeScale(), 0.0f);
    EXPECT_TRUE(l.gc().ForDeadPlayer);
    EXPECT_FALSE(l.w.get<BehaviourTreeRunner>("Mechanic").enabled());
}
