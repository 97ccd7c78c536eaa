// Doors and keys: side volumes, the enemy door opener, the prisoners' door, the swing door.
#include "interaction/interaction_manager.h"
#include "platform/cutscene.h"
#include "platform/doors.h"
#include "platform/markers.h"
#include "platform/navigation.h"
#include "trigger_scene.h"
#include "triggers/door_trigger.h"
#include "triggers/doors_keys.h"

namespace nl::test {
namespace {

// A door at the origin with its two side volumes (z from -4 to -1 and from 1 to 4) and an
// opener volume from z = -2 to 2, so an enemy walking through is first in a side, then in the
// opener as well.
std::string doorScene(const std::string& lockState) {
    // The opener overlaps each side volume by one unit, so z = -3.5 is in Side1 alone and z = -1.5
    // is in Side1 and the opener. All volumes reach from x = -1 to 1, which leaves room for two
    // movers side by side at x = 0 and 0.5. Both movers start far outside.
    return scene(volume("Side1", "[0, 1, -2.5]", R"(, {"type": "TriggerDoorScript"})", "Trigger1", "[2, 2, 3]") + "," +
                 volume("Side2", "[0, 1, 2.5]", R"(, {"type": "TriggerDoorScript"})", "Trigger2", "[2, 2, 3]") + "," +
                 volume("Opener", "[0, 1, 0]", R"(, {"type": "DoorOpener", "door": "Door"})", "Untagged", "[2, 2, 4]") +
                 R"(, {"name": "Door", "tag": "Door", "position": [0, 1, 0], "components": [{"type": "Door",
                   "lockState": ")" + lockState + R"(", "Trigger1": "Side1", "Trigger2": "Side2", "animationTime": 0.2}]},)" +
                 mover("Wolf", "EnemyD", "[20, 1, 0]") + "," + mover("Player", "Player", "[30, 1, 0]"));
}

TEST(TriggerDoorScript, SidesFollowWhoEntersAndTheFirstToLeaveClearsIt) {
    TestWorld w;
    w.load(doorScene("Open"));
    w.step();
    auto& side1 = w.get<TriggerDoorScript>("Side1");
    moveTo(w, "Player", {0, 1, -3.5f});
    EXPECT_TRUE(side1.IsTrigger1);
    EXPECT_FALSE(side1.IsTrigger2);
    EXPECT_TRUE(w.logged("Trigger1"));
    moveTo(w, "Wolf", {0.5f, 1, -3.5f});
    moveTo(w, "Wolf", {20, 1, 0});  // the enemy leaves, the player is still there
    // The side keeps a flag and not a count of who is inside, so one exit clears it for everybody.
    EXPECT_FALSE(side1.IsTrigger1);
    // The player and an enemy in the two sides at once: the door stays where it is.
    moveTo(w, "Wolf", {0, 1, 3.5f});
    // The player has to leave and enter again, because the wolf's exit cleared the flag and only a
    // new entry sets it.
    moveTo(w, "Player", {20, 1, 10});
    moveTo(w, "Player", {0.5f, 1, -3.5f});
    EXPECT_TRUE(side1.IsTrigger1);
    EXPECT_TRUE(w.get<TriggerDoorScript>("Side2").IsTrigger2);
    // The door is unlocked in this scene, so it is the two occupied sides, and not the lock, that
    // make it refuse to open.
    w.obj("Door").sendMessage("PerformAction");
    EXPECT_FALSE(w.get<Door>("Door").isOpen);
}

TEST(DoorOpener, LetsTheEnemyThroughAndRestoresTheLock) {
    // The during state is read while the wolf is in the opener and the after state once he has
    // left it. Only a locked door is remembered, and only that one is locked again.
    struct Case {
        const char* lock;
        LockState during, after;
        bool remembered;
    };
    // A jammed door counts as not locked: it swings for the enemy and is open behind him.
    for (const Case& c : {Case{"Locked", LockState::Open, LockState::Locked, true},
                          Case{"Open", LockState::Open, LockState::Open, false},
                          Case{"Jammed", LockState::Jammed, LockState::Open, false}}) {
        SCOPED_TRACE(c.lock);
        TestWorld w;
        w.load(doorScene(c.lock));
        w.step();
        Door& door = w.get<Door>("Door");
        moveTo(w, "Wolf", {0, 1, -3.5f});  // in the first side, then in the opener
        moveTo(w, "Wolf", {0, 1, -1.5f});
        EXPECT_TRUE(door.isOpen);
        EXPECT_EQ(door.lockState, c.during);
        EXPECT_EQ(w.get<DoorOpener>("Opener").ISLockedDoor, c.remembered);
        // The log line belongs to the unlocking, so it is absent for a door that was not locked.
        EXPECT_EQ(w.logged("i am open"), c.remembered);
        // Twenty steps of 1/60 s are about 0.33 s, longer than the door's animationTime of 0.2 s,
        // so it has finished opening before the wolf turns back.
        w.step(20);
        moveTo(w, "Wolf", {0, 1, -3.5f});  // out of the opener, still in the first side
        EXPECT_FALSE(door.isOpen);
        EXPECT_EQ(door.lockState, c.after);
    }
}

std::string prisonersScene(bool doorOpen) {
    std::string prisoner = R"(, {"type": "Animator", "animationSet": "prisoner", "state": "Walk"},
                               {"type": "NavMeshAgent"})";
    // The door gets no lockState and no side volumes, and only isOpen changes between the two
    // cases. The prisoners start 10 units apart and outside the cell, so each enters only when the
    // test moves it.
    return scene(volume("Cell", "[0, 1, 0]", R"(, {"type": "DoorClose", "door": "Door", "count": 3,
                          "CloseDoorAlarm": "Alarm", "Prisoners": ["P1", "P2", "P3"]})") +
                 R"(, {"name": "Door", "components": [{"type": "Door", "isOpen": )" + (doorOpen ? "true" : "false") +
                 R"(}]}, {"name": "Alarm", "components": [{"type": "AudioSource", "clip": "alarm"}]},)" +
                 mover("P1", "Prisoner", "[10, 1, 0]", prisoner) + "," + mover("P2", "Prisoner", "[20, 1, 0]", prisoner) +
                 "," + mover("P3", "Prisoner", "[30, 1, 0]", prisoner));
}

TEST(DoorClose, TheThirdPrisonerShutsAndLocksTheOpenDoorAndStopsThemAll) {
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open door" : "closed door");
        TestWorld w;
        w.load(prisonersScene(open));
        w.step();
        Door& door = w.get<Door>("Door");
        // The same prisoner twice counts twice.
        moveTo(w, "P1", {0, 1, 0});
        // Leaving does not change the count. From 3, the first entry of P1 gives 2, his second
        // gives 1 and the entry of P2 gives 0, so P3 never has to come in.
        moveTo(w, "P1", {10, 1, 0});
        moveTo(w, "P1", {0, 1, 0});
        EXPECT_EQ(w.get<Animator>("P1").currentState(), "Idle");
        EXPECT_EQ(w.get<DoorClose>("Cell").count, 1);
        EXPECT_EQ(door.lockState, LockState::Open);
        // Before the count reaches 0 the prisoners who have not entered keep walking; P1 was
        // stopped by his own entry.
        EXPECT_TRUE(w.get<NavMeshAgent>("P2").enabled());
        moveTo(w, "P2", {0.5f, 1, 0});
        EXPECT_EQ(w.get<DoorClose>("Cell").count, 0);
        // A door that is already closed is not locked, and neither the alarm nor the log line
        // follows.
        EXPECT_EQ(door.lockState, open ? LockState::Locked : LockState::Open);
        EXPECT_FALSE(door.isOpen);  // shut with nobody in its side volumes (it has none here)
        EXPECT_EQ(w.get<AudioSource>("Alarm").isPlaying(), open);
        EXPECT_EQ(w.logged("i am open"), open);
        // The agents are stopped whether or not the door was open, including P3, who is still
        // outside the cell.
        for (const char* p : {"P1", "P2", "P3"}) EXPECT_FALSE(w.get<NavMeshAgent>(p).enabled()) << p;
    }
}

// The difference from 0 is signed and lies within half a turn, so a yaw just below zero reads as
// -5 and not 355.
float yaw(TestWorld& w) { return math::deltaAngle(0, w.obj("Swing").transform().eulerAngles().y); }

TEST(SwingDoorOpener, OpensAwayFromThePlayerOnce) {
    struct Case {
        Vec3 player;
        float target;
    };
    // The door faces +z; its right is +x. d = door - player; d.right > 0 opens to +OpenAngle.
    for (const Case& c : {Case{{-1, 0, 0}, 70}, Case{{1, 0, 0}, -70}, Case{{0, 0, -1}, -70}}) {
        TestWorld w;
        w.load(scene(R"({"name": "Swing", "components": [{"type": "SwingDoorOpener", "OpenAngle": 70}]})"));
        w.step();
        auto& s = w.get<SwingDoorOpener>("Swing");
        w->callMethod(s, "PerformAction", Arg{c.player});  // as the level calls it, by name
        EXPECT_EQ(s.TargetAngle, c.target);
        // Called again from the opposite side. In the first two cases a fresh choice would flip
        // the sign, so an unchanged target shows that the first call decided it.
        s.PerformAction(-c.player);
        EXPECT_EQ(s.TargetAngle, c.target);  // it never changes its mind
        EXPECT_EQ(s.actionState, SwingDoorOpener::ActionState::OPen);
    }
}

TEST(SwingDoorOpener, SwingsOneSecondAtNinetyDegreesASecondAtAnyFrameRate) {
    for (float dt : {1.0f / 60, 1.0f / 20, 0.25f}) {
        SCOPED_TRACE(dt);
        TestWorld w;
        w.load(scene(R"({"name": "Swing", "components": [{"type": "SwingDoorOpener", "OpenAngle": 90}]})"));
        w.step(1, dt);
        w.get<SwingDoorOpener>("Swing").PerformAction({-1, 0, 0});
        // The three frame times give 60, 20 and 4 frames. Rounding is needed because 1 / dt in
        // floats may fall just short of the whole number, and a plain cast would lose a frame.
        const int second = static_cast<int>(std::lround(1.0f / dt));
        // Half of the frames, 30, 10 or 2, must turn the door by half of its 90 degrees.
        w.step(second / 2, dt);
        EXPECT_NEAR(yaw(w), 45, 0.5f);
        // Stops one frame before the full second, where the yaw should be 88.5, 85.5 or 67.5
        // degrees. An opener that arrives early, or jumps to its target, fails here.
        w.step(second - second / 2 - 1, dt);
        EXPECT_LT(yaw(w), 90 - 1);
        w.step(1, dt);
        EXPECT_NEAR(yaw(w), 90, 0.05f);
        w.step(5, dt);
        EXPECT_NEAR(yaw(w), 90, 0.05f);  // and no further
    }
}

}  // namespace
}  // namespace nl::test

namespace nl::test {
namespace {

TEST(DoorTrigger, OpensTheTrunkEachTimeAndWithTheMainKeyLightsTheMarksOnce) {
    TestWorld w;
    // The use trigger and both glows start inactive, so finding one active later means that the
    // door trigger switched it on.
    w.load(scene(mover("Player", "Player", "[0, 1, 20]") + "," +
                 volume("Tutorial", "[0, 1, 0]", R"(, {"type": "DoorTrigger", "CastManager": "Manager",
                   "SlotGlow": "SlotGlow", "InventoryGlow": "InventoryGlow", "TrunkTrigger": "TrunkUse", "Trunk": "Trunk"})") +
                 R"(, {"name": "Manager", "components": [{"type": "InteractionManager"}]},
                    {"name": "Trunk", "components": [{"type": "Animator", "animationSet": "trunk"}]},
                    {"name": "TrunkUse", "active": false}, {"name": "SlotGlow", "active": false},
                    {"name": "InventoryGlow", "active": false})"));
    w.step();
    for (int visit = 0; visit < 2; ++visit) {
        moveTo(w, "Player", {0, 1, 0});
        moveTo(w, "Player", {0, 1, 20});
    }
    // Two visits log four lines, so the second visit is handled just like the first.
    EXPECT_EQ(w.countLogged("i AM Player"), 4);
    EXPECT_TRUE(w.obj("TrunkUse").activeSelf());
    EXPECT_EQ(w.get<Animator>("Trunk").currentState(), "TrunkOpen");
    // Without the main key the trunk opens, but the marks stay dark and the trigger object is
    // kept.
    EXPECT_FALSE(w.obj("SlotGlow").activeSelf());
    EXPECT_NE(w->findByPath("Tutorial"), nullptr);  // still there for the next entry
    // The key is given while the player is outside, so it takes a further entry to light the
    // marks. That entry also removes the trigger object, which is why it happens once.
    w.get<InteractionManager>("Manager").HasMainKey = true;
    moveTo(w, "Player", {0, 1, 0});
    EXPECT_TRUE(w.obj("SlotGlow").activeSelf());
    EXPECT_TRUE(w.obj("InventoryGlow").activeSelf());
    EXPECT_TRUE(w.logged("i m button tutorial"));
    EXPECT_EQ(w->findByPath("Tutorial"), nullptr);
}

TEST(KeyColliderScript, TheAfterKeySceneFollowsTheKeyAndThePrisonerSceneStillPlaysOnEntry) {
    TestWorld w;
    w.load(scene(mover("Player", "Player", "[0, 1, 20]") + "," +
                 volume("CellArea", "[0, 1, 0]", R"(, {"type": "KeyColliderScript", "PrisonerWithKey": "Scenes",
                   "AfterCellKey": "Scenes/After", "Gaurd": "Guard", "FirstCellKey": "CellKey",
                   "LevelUpTrigger": "LevelUp", "cutSceneTrigger": "CutTrigger"})") +
                 R"(, {"name": "Scenes", "components": [{"type": "CutscenePlayer", "cutscene": "KeyCarrierDeath"}],
                      "children": [{"name": "After", "components": [{"type": "CutscenePlayer", "cutscene": "AfterGarageKey"}]}]},
                    {"name": "Guard", "components": [{"type": "HudIndicator"}]},
                    {"name": "LevelUp", "components": [{"type": "HudIndicator"}]},
                    {"name": "CellKey"}, {"name": "CutTrigger", "active": false})"));
    w.step();
    // The scene does not set shown, and an indicator is visible by default, so the script itself
    // has hidden it by the first frame.
    EXPECT_FALSE(w.get<HudIndicator>("LevelUp").shown);
    w->destroy(w.obj("CellKey"));  // taken before the player came
    // The frames let the destruction take effect and the script notice that the key is gone. The
    // player is still at z = 20, so the after-key scene starts without any entry.
    w.step(2);
    EXPECT_TRUE(w.get<CutscenePlayer>("Scenes/After").isPlaying());
    moveTo(w, "Player", {0, 1, 0});
    EXPECT_TRUE(w.obj("CutTrigger").activeSelf());
    EXPECT_FALSE(w.get<HudIndicator>("Guard").shown);
    // The entry plays the prisoner scene although the key is already gone, so neither scene
    // depends on the other not having run.
    EXPECT_TRUE(w.get<CutscenePlayer>("Scenes").isPlaying());
}

}  // namespace
}  // namespace nl::test
