// The level-clear trigger's forms and the morning trigger.
#include "levelflow/level_fixture.h"

#include "platform/sky.h"

using namespace nl;
using namespace nl::test;

namespace {

// Each trigger's event calls HudOFF on the level controller, which empties the goal icon, so the
// tests can see whether the event ran. The extra fields choose the form. The text starts with a
// comma because it is appended to an object list.
std::string triggerAt(const std::string& name, float x, const std::string& fields) {
    return R"(,
  {"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, 1, -30], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2]}, {"type": "HudIndicator"},
    {"type": "levelcleartrigger", "onTriggerEnter": [{"target": "LevelController", "component": "gamecontroller",
     "method": "HudOFF"}])" + fields + "}]}";
}

// The triggers are 2 wide and ten or more apart, so an entrant touches one at a time. Walker and
// Crate wait at z -60 and -90, away from the line at z -30. They are kinematic and without
// gravity, so they stay where a test puts them.
std::string triggers() {
    return triggerAt("Exit", 0, R"(, "IfBLHUD": true)") + triggerAt("Police", 10, R"(, "isPoilce": true)") +
           triggerAt("Gate", 20, R"(, "isGate": true)") +
           R"(,
  {"name": "Walker", "tag": "Enemy", "position": [0, 1, -60], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.4}]},
  {"name": "Crate", "tag": "Player", "position": [0, 1, -90], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.4}]},
  {"name": "Morning", "position": [40, 1, -30], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2]},
    {"type": "MorningTrigger", "ThingsToDisable": ["Decor"], "ThingsToEnable": ["Ui/StartText"]}]})";
}

struct Triggers : ::testing::Test {
    Level l;
    void SetUp() override {
        l.w.load(levelScene("", triggers()));
        l.w.run(5.5);
    }
    // The object is placed directly, without walking; the steps that follow let the trigger notice
    // the overlap.
    void into(const std::string& who, float x) {
        l.w.obj(who).transform().setPosition({x, 1, -30});
        l.w.step(3);
    }
    // A hidden object is still found by its path, so false means the trigger was removed, not just
    // switched off.
    bool there(const std::string& name) { return l.w->findByPath(name) != nullptr; }
};

}  // namespace

// The wrong entrant comes first because the trigger is removed when it goes off and could not be
// tested afterwards.
TEST_F(Triggers, PlayerFormGoesOffOnceForThePlayerOnly) {
    into("Walker", 0);  // an enemy leaves it armed
    EXPECT_TRUE(there("Exit"));
    EXPECT_EQ(l.goal().icon, "goal");
    into("Player", 0);
    EXPECT_FALSE(there("Exit"));
    EXPECT_EQ(l.goal().icon, "");  // its event ran
    // This form leaves the player active, unlike the gate form, which kills him.
    EXPECT_TRUE(l.on("Player"));
}

// The mirror of the player form: here the player is the wrong entrant and the enemy sets it off.
TEST_F(Triggers, PoliceFormGoesOffForEnemiesOnly) {
    into("Player", 10);
    EXPECT_TRUE(there("Police"));
    EXPECT_FALSE(l.w.logged("i am police"));
    into("Walker", 10);
    EXPECT_TRUE(l.w.logged("i am police"));
    EXPECT_FALSE(there("Police"));
    EXPECT_EQ(l.goal().icon, "");
}

// The tag alone admits an entrant, but the kill needs a player health. For the crate the handler
// ends in a logged fault before the gate is removed, so the gate can still catch the real player.
TEST_F(Triggers, GateFormKillsThePlayerAndStaysForAnEntrantWithoutHealth) {
    into("Crate", 20);  // tagged "Player" but without a player health
    EXPECT_TRUE(there("Gate"));
    EXPECT_TRUE(l.w.logged("fault: levelcleartrigger.OnTriggerEnter"));
    // The crate is taken out again so that only the player is in the gate for the second half.
    l.w.obj("Crate").transform().setPosition({0, 1, -90});
    l.w.step(2);
    into("Player", 20);
    EXPECT_TRUE(l.w.logged("DIEEEEEEEEEEE"));
    EXPECT_FALSE(l.on("Player"));
    EXPECT_FALSE(there("Gate"));
}

// The enemy goes in first and must change neither the sky nor the two objects. He is then moved to
// 60, clear of the box at 40, before the player enters.
TEST_F(Triggers, MorningTriggerLightensTheSkyAndSwapsObjects) {
    EXPECT_EQ(l.w->service<Sky>().atmosphereThickness(), 0.0f);
    into("Walker", 40);  // anyone but the player leaves it night
    EXPECT_EQ(l.w->service<Sky>().atmosphereThickness(), 0.0f);
    EXPECT_TRUE(l.on("Decor"));
    EXPECT_FALSE(l.on("Ui/StartText"));
    into("Walker", 60);
    into("Player", 40);
    EXPECT_FLOAT_EQ(l.w->service<Sky>().atmosphereThickness(), 0.49f);
    EXPECT_FALSE(l.on("Decor"));
    EXPECT_TRUE(l.on("Ui/StartText"));
}
