// The door's "PerformAction" rule and "UnlockDoor".
#include "platform/doors.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// The side objects carry the game's own side volume, "TriggerDoorScript" (the door reads its
// two bound fields by name); the flags are set straight from the level here, with no one
// walking in.
std::string doorScene(const std::string& side1, const std::string& side2, bool link1, bool link2) {
    return R"({"objects": [
      {"name": "Side1", "tag": "Trigger1", "components": [)" + side1 + R"(]},
      {"name": "Side2", "tag": "Trigger2", "components": [)" + side2 + R"(]},
      {"name": "Door", "tag": "Door", "components": [
        {"type": "Door", "animationTime": 0.5, "openSound": "open", "closeSound": "close",
         "unlockSound": "unlock",
         "openAngles1": [0, 90, 0], "closedAngles1": [0, 0, 0],
         "openAngles2": [0, -90, 0], "closedAngles2": [0, 5, 0])" +
           std::string(link1 ? R"(, "Trigger1": "Side1")" : "") +
           std::string(link2 ? R"(, "Trigger2": "Side2")" : "") + R"(}]}]})";
}

std::string side(bool t1, bool t2) {
    return R"({"type": "TriggerDoorScript", "IsTrigger1": )" + std::string(t1 ? "true" : "false") +
           R"(, "IsTrigger2": )" + std::string(t2 ? "true" : "false") + "}";
}

float yaw(SceneObject& o) { return math::deltaAngle(0, o.transform().localEulerAngles().y); }

struct RuleCase {
    const char* what;
    std::string side1, side2;
    bool link1, link2;
    int movedSide;  // 0: the door stays shut
    float openYaw, closedYaw;
};

TEST(DoorPerformAction, OnlyOneOccupiedSideMovesTheDoor) {
    const std::vector<RuleCase> cases = {
        {"first side only", side(true, false), side(false, false), true, true, 1, 90, 0},
        {"second side only", side(false, false), side(false, true), true, true, 2, -90, 5},
        {"both sides", side(true, false), side(false, true), true, true, 0, 0, 0},
        {"neither side", side(false, false), side(false, false), true, true, 0, 0, 0},
        // The door asks each side for its own flag only.
        {"flags on the wrong sides", side(false, true), side(true, false), true, true, 0, 0, 0},
        {"second side object missing", side(true, false), side(false, false), true, false, 0, 0, 0},
        {"first side object missing", side(false, false), side(false, true), false, true, 0, 0, 0},
        {"side without its script", side(true, false), "", true, true, 0, 0, 0},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        w.load(doorScene(c.side1, c.side2, c.link1, c.link2));
        w.step();
        Door& door = w.get<Door>("Door");
        EXPECT_EQ(w.obj("Door").sendMessage("PerformAction"), 1);
        if (c.movedSide == 0) {
            EXPECT_FALSE(door.isOpen);
            EXPECT_FALSE(door.isMoving);
            EXPECT_EQ(door.lastClip(), "");
            w.step(40);
            EXPECT_NEAR(yaw(w.obj("Door")), 0, 1e-3);
            continue;
        }
        EXPECT_TRUE(door.isOpen);
        EXPECT_TRUE(door.isMoving);
        EXPECT_EQ(door.lastClip(), "open");
        EXPECT_EQ(door.lastSide(), c.movedSide);
        w.step(10);  // part way through the swing
        EXPECT_TRUE(door.isMoving);
        w.step(30);  // past 0.5 s of game time
        EXPECT_FALSE(door.isMoving);
        EXPECT_NEAR(yaw(w.obj("Door")), c.openYaw, 1e-2);
        // The same side shuts it again, to that side's closed orientation.
        door.PerformAction();
        EXPECT_FALSE(door.isOpen);
        EXPECT_EQ(door.lastClip(), "close");
        w.step(40);
        EXPECT_NEAR(yaw(w.obj("Door")), c.closedYaw, 1e-2);
    }
}

TEST(DoorUnlock, OnlyALockedDoorOpens) {
    struct Case {
        LockState before, after;
        const char* clip;
    };
    for (const Case& c : {Case{LockState::Locked, LockState::Open, "unlock"},
                          Case{LockState::Open, LockState::Open, ""},
                          Case{LockState::Jammed, LockState::Jammed, ""}}) {
        SCOPED_TRACE(static_cast<int>(c.before));
        TestWorld w;
        w.load(doorScene(side(false, false), side(false, false), true, true));
        w.step();
        Door& door = w.get<Door>("Door");
        door.lockState = c.before;
        w.obj("Door").sendMessage("UnlockDoor");
        EXPECT_EQ(door.lockState, c.after);
        EXPECT_EQ(door.lastClip(), c.clip);
        EXPECT_FALSE(door.isOpen);  // unlocking does not swing it
    }
}

}  // namespace
}  // namespace nl::test
