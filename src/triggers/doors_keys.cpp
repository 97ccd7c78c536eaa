/*
 * Trigger volumes that react to the tag of whatever enters or leaves them, and one door that turns
 * by itself. The trigger handlers filter on the tag first, then change flags, a door's lock or a
 * cutscene. DoorOpener works on the kit door from outside: it writes lockState and then sends
 * PerformAction by name, and its exit step relies on the flag its enter step stored. DoorClose
 * counts arrivals and shuts the door directly. SwingDoorOpener splits its work: PerformAction
 * picks a target angle once, and Update turns towards it frame by frame.
 */
#include "triggers/doors_keys.h"

#include "levelflow/gamecontroller.h"
#include "platform/doors.h"
#include "platform/markers.h"
#include "platform/navigation.h"

#include <algorithm>

namespace nl {

namespace {
// Shared by enter and exit, so the objects that can set a side are the same ones that can clear
// it.
bool isDoorUser(const SceneObject& o) { return o.compareTag("Player") || o.compareTag("EnemyD"); }
}  // namespace

// ---------------------------------------------------------------- TriggerDoorScript

NL_REGISTER(TriggerDoorScript, Behaviour)

void TriggerDoorScript::bind(Binder<TriggerDoorScript>& b) {
    b.field("IsTrigger1", &TriggerDoorScript::IsTrigger1);
    b.field("IsTrigger2", &TriggerDoorScript::IsTrigger2);
}

void TriggerDoorScript::OnTriggerEnter(Collider& other) {
    if (!isDoorUser(other.object())) return;
    // The volume's own tag picks the side, not the visitor's. Both flags are written together, so
    // at most one is true; a volume with neither tag leaves them alone.
    if (compareTag("Trigger1")) {
        IsTrigger1 = true;
        IsTrigger2 = false;
        world().log("Trigger1");
    }
    if (compareTag("Trigger2")) {
        IsTrigger1 = false;
        IsTrigger2 = true;
        world().log("Trigger2");
    }
}

// No count of occupants: the first one out clears the side, even with another still inside.
void TriggerDoorScript::OnTriggerExit(Collider& other) {
    if (!isDoorUser(other.object())) return;
    if (!compareTag("Trigger1") && !compareTag("Trigger2")) return;
    IsTrigger1 = false;
    IsTrigger2 = false;
    world().log(object().tag);
}

// ---------------------------------------------------------------- DoorOpener

NL_REGISTER(DoorOpener, Behaviour)

void DoorOpener::bind(Binder<DoorOpener>& b) {
    b.field("door", &DoorOpener::door).require();
    b.field("ISLockedDoor", &DoorOpener::ISLockedDoor).runtime();
}

void DoorOpener::OnTriggerEnter(Collider& other) {
    if (!other.object().compareTag("EnemyD")) return;
    SceneObject& d = door.need("door");
    Door& kitDoor = nl::require<Door>(d);
    if (kitDoor.lockState == LockState::Locked) {
        ISLockedDoor = true;
        // Written before the message goes out, so whatever answers PerformAction already finds the
        // door unlocked.
        kitDoor.lockState = LockState::Open;
        world().log("i am open");
        d.sendMessage("PerformAction");
    } else {
        d.sendMessage("PerformAction");
        ISLockedDoor = false;
    }
}

// A jammed door counts as not locked: after an enemy passes, it is open.
void DoorOpener::OnTriggerExit(Collider& other) {
    if (!other.object().compareTag("EnemyD")) return;
    SceneObject& d = door.need("door");
    // The lock state is put back before the message here too, so PerformAction is answered with
    // the final state in place.
    nl::require<Door>(d).lockState = ISLockedDoor ? LockState::Locked : LockState::Open;
    d.sendMessage("PerformAction");
}

// ---------------------------------------------------------------- DoorClose

NL_REGISTER(DoorClose, Behaviour)

void DoorClose::bind(Binder<DoorClose>& b) {
    b.field("door", &DoorClose::door).require();
    b.field("count", &DoorClose::count).unit("prisoners still to arrive");
    b.field("CloseDoorAlarm", &DoorClose::CloseDoorAlarm).require();
    b.field("Prisoners", &DoorClose::Prisoners).require();
}

// The count never goes back up: every prisoner after the last one repeats the shutting steps.
void DoorClose::OnTriggerEnter(Collider& other) {
    SceneObject& prisoner = other.object();
    if (!prisoner.compareTag("Prisoner")) return;
    // With count 3 the arrivals bring it to 2, 1 and 0, and the third goes on to the shutting
    // steps. An authored count of 0 gives -1 on the first arrival, which goes on as well.
    --count;
    // Comes before the count test, so early arrivals also stand idle while the rest are on their
    // way.
    nl::require<Animator>(prisoner).play("Idle");
    if (count > 0) return;
    SceneObject& d = door.need("door");
    Door& kitDoor = nl::require<Door>(d);
    // Shutting, locking and the alarm go together: a door that is already shut skips all three.
    if (kitDoor.isOpen) {
        world().log("i am open");
        kitDoor.Shut();  // nobody need stand at it: the player is usually far away
        kitDoor.lockState = LockState::Locked;
        CloseDoorAlarm.need("CloseDoorAlarm").play();
    }
    // Outside the test above, so the agents are switched off even when the door was already shut.
    // The authored list decides who stops, not who has arrived.
    for (auto& p : Prisoners) nl::require<NavMeshAgent>(p.need("Prisoners")).setEnabled(false);
}

// ---------------------------------------------------------------- SwingDoorOpener

NL_REGISTER(SwingDoorOpener, Behaviour)

void SwingDoorOpener::bind(Binder<SwingDoorOpener>& b) {
    using S = SwingDoorOpener;
    b.field("speed", &S::speed).unit("degrees per second").range(0, 100000);
    b.field("OpenAngle", &S::OpenAngle).unit("degrees");
    b.field("CurAngle", &S::CurAngle).unit("Euler degrees").runtime();
    b.field("StartAngle", &S::StartAngle).unit("degrees").runtime();
    b.field("TargetAngle", &S::TargetAngle).unit("degrees").runtime();
    b.enumField("actionState", &S::actionState, {"Closed", "OPen", "Closing", "Opening"}).runtime();
    b.method("PerformAction", &S::PerformAction);
}

// Must run before PerformAction, which measures from StartAngle. Target and current angle start
// out equal, so Update holds the door still until it is used.
void SwingDoorOpener::Start() {
    CurAngle = transform().eulerAngles();
    StartAngle = CurAngle.y;
    TargetAngle = StartAngle;
}

void SwingDoorOpener::Update() {
    // Never past the target, whatever the frame time: the swing lasts OpenAngle / speed.
    CurAngle.y = math::moveTowards(CurAngle.y, TargetAngle, speed * world().deltaTime());
    // CurAngle is the master copy and is never read back from the transform: a swing from 300 to
    // 390 degrees passes 360 without wrapping. A rotation set by other code is overwritten on the
    // next Update.
    transform().setEulerAngles(CurAngle);
}

void SwingDoorOpener::PerformAction(Vec3 PlayerPosition) {
    if (actionState != ActionState::Closed) return;
    // Points from the player to the door. With the door at the origin, its right axis +x and the
    // player at x = -2, d is (2, 0, 0), the dot product is 2 and the target is StartAngle +
    // OpenAngle; from x = 2 it is StartAngle - OpenAngle.
    const Vec3 d = transform().position() - PlayerPosition;
    // Exactly in the door's plane (0) counts as the far side.
    TargetAngle = glm::dot(d, transform().right()) > 0 ? StartAngle + OpenAngle : StartAngle - OpenAngle;
    actionState = ActionState::OPen;  // it never closes again
}

// ---------------------------------------------------------------- KeyColliderScript

NL_REGISTER(KeyColliderScript, Behaviour)

void KeyColliderScript::bind(Binder<KeyColliderScript>& b) {
    using K = KeyColliderScript;
    b.field("PrisonerWithKey", &K::PrisonerWithKey).require();
    b.field("AfterCellKey", &K::AfterCellKey).require();
    b.field("Gaurd", &K::Gaurd).require();
    b.field("FirstCellKey", &K::FirstCellKey).require();
    b.field("LevelUpTrigger", &K::LevelUpTrigger);
    b.field("cutSceneTrigger", &K::cutSceneTrigger).require();
}

void KeyColliderScript::Start() {
    PlayScene = true;
    PlayScene2 = true;
    nl::require<HudIndicator>(LevelUpTrigger.need("LevelUpTrigger")).hide();
}

void KeyColliderScript::Update() {
    // The key is polled each frame, since its disappearance is the only sign that it was taken.
    if (FirstCellKey.exists() || !PlayScene2) return;  // the key still lies there
    AfterCellKey.need("AfterCellKey").play();
    // The prisoner's scene may still be running from OnTriggerEnter when the key goes. PlayScene2
    // then keeps both calls from repeating every frame.
    PrisonerWithKey.need("PrisonerWithKey").skip();
    PlayScene2 = false;
}

void KeyColliderScript::OnTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    cutSceneTrigger.need("cutSceneTrigger").setActive(true);
    if (LevelUpTrigger) nl::require<HudIndicator>(Gaurd.need("Gaurd")).hide();
    // Only the scene is limited to the first visit; the steps above run again on each entry of the
    // player.
    if (PlayScene) {
        PrisonerWithKey.need("PrisonerWithKey").play();
        PlayScene = false;
    }
}

// ---------------------------------------------------------------- KeyFailled

NL_REGISTER(KeyFailled, Behaviour)

void KeyFailled::bind(Binder<KeyFailled>& b) { b.field("gamecontroller", &KeyFailled::gamecontroller).runtime(); }

// Looked up once and not checked here, so a missing controller first matters when the player
// enters. The nl:: is needed because the member of the same name hides the class.
void KeyFailled::Start() { gamecontroller = world().findObjectOfType<nl::gamecontroller>(); }

void KeyFailled::OnTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    world().log("Key Failed");
    gamecontroller.need("gamecontroller").GameOver();
}

// ---------------------------------------------------------------- colliderScript

NL_REGISTER(colliderScript, Behaviour)

void colliderScript::bind(Binder<colliderScript>&) {}

void colliderScript::OnTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    world().log("i AM Player");
    world().log("i AM Player");
}

}  // namespace nl
