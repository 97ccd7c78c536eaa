#include "platform/doors.h"

#include "kits/kit_common.h"
#include "platform/physics.h"

#include <algorithm>

namespace nl {

namespace {

const std::vector<std::string> kLockNames = {"Open", "Locked", "Jammed"};

// A side object's occupancy, as its DoorSide volume tells it. No object or no side volume on
// it: no answer.
bool readSide(const Ref<SceneObject>& side, bool first, bool& out) {
    SceneObject* o = side.get();
    if (!o) return false;
    const DoorSide* s = o->getComponent<DoorSide>();
    if (!s) return false;
    out = first ? s->occupiedAsFirstSide() : s->occupiedAsSecondSide();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- Openable

NL_REGISTER_ABSTRACT(Openable, Behaviour)

void Openable::bind(Binder<Openable>& b) {
    b.enumField("lockState", &Openable::lockState, kLockNames);
    b.field("isOpen", &Openable::isOpen);
    b.field("isMoving", &Openable::isMoving);
    b.field("animationTime", &Openable::animationTime).unit("s of game time").range(0, 30);
    b.field("openSound", &Openable::openSound);
    b.field("closeSound", &Openable::closeSound);
    b.field("unlockSound", &Openable::unlockSound);
    b.method("UnlockDoor", &Openable::UnlockDoor);
    b.method("PlayAudioClip", &Openable::PlayAudioClip);
}

void Openable::move(std::function<void(float)> pose) {
    if (motion_) world().stopRoutine(motion_);  // the new motion starts from where it stands
    pose_ = std::move(pose);
    motion_ = world().startRoutine(*this, Motion());
}

Routine Openable::Motion() {
    isMoving = true;
    float t = 0;
    while (t < animationTime) {
        pose_(t / animationTime);
        co_await nextFrame();
        t += world().deltaTime();
    }
    pose_(1);
    isMoving = false;
    motion_ = {};
}

void Openable::OnDisable() {
    // The motion's routine dies with the object's activity: finish it, or it would stay
    // "moving" for good and never take another use.
    if (isMoving) {
        pose_(1);
        isMoving = false;
        motion_ = {};
    }
}

void Openable::UnlockDoor() {
    if (lockState != LockState::Locked) return;
    lockState = LockState::Open;
    PlayAudioClip(unlockSound);
    unlocked();
}

void Openable::PlayAudioClip(std::string clip) {
    if (clip.empty()) return;
    lastClip_ = clip;
    kitsPlayClip(object(), clip);
}

// ---------------------------------------------------------------- Door

NL_REGISTER(Door, Openable)

void Door::bind(Binder<Door>& b) {
    b.field("Trigger1", &Door::Trigger1);
    b.field("Trigger2", &Door::Trigger2);
    b.field("openAngles1", &Door::openAngles1).unit("local Euler degrees");
    b.field("closedAngles1", &Door::closedAngles1).unit("local Euler degrees");
    b.field("openAngles2", &Door::openAngles2).unit("local Euler degrees");
    b.field("closedAngles2", &Door::closedAngles2).unit("local Euler degrees");
    b.field("barricadeCount", &Door::barricadeCount).range(0, 100);
    b.field("swingOnUnlock", &Door::swingOnUnlock);
    b.method("PerformAction", &Door::PerformAction);
    b.method("SwingOpen", &Door::SwingOpen);
}

// The rule the game relies on: the side volumes say who stands where. Exactly one occupied
// side moves the door, toward that side's open or closed orientation; both, neither, or a
// side object that is missing (or lacks its side script) leave it as it is. The lock state
// is the sender's business: the interaction manager only sends this to an open door.
void Door::PerformAction() {
    bool side1 = false, side2 = false;
    if (!readSide(Trigger1, true, side1)) return;
    if (!readSide(Trigger2, false, side2)) return;
    if (side1 == side2) return;
    int side = side1 ? 1 : 2;
    const Vec3& angles = isOpen ? (side == 1 ? closedAngles1 : closedAngles2)
                                : (side == 1 ? openAngles1 : openAngles2);
    PlayAudioClip(isOpen ? closeSound : openSound);
    isOpen = !isOpen;
    lastSide_ = side;
    const Quat from = transform().localRotation(), to = math::euler(angles);
    move([this, from, to](float f) { transform().setLocalRotation(f >= 1 ? to : math::slerp(from, to, f)); });
}

// A door the key swings open: the player who used the key stands on a side, so the door opens
// toward him then and there, as a held use would (no side, or both: it stays shut, unlocked).
void Door::unlocked() {
    if (swingOnUnlock && !isOpen && !isMoving) PerformAction();
}

void Door::Shut() {
    if (!isOpen) return;
    PlayAudioClip(closeSound);
    isOpen = false;
    const Quat from = transform().localRotation(), to = math::euler(lastSide_ == 2 ? closedAngles2 : closedAngles1);
    move([this, from, to](float f) { transform().setLocalRotation(f >= 1 ? to : math::slerp(from, to, f)); });
}

void Door::SwingOpen() {
    if (isOpen || isMoving) return;
    PlayAudioClip(openSound);
    isOpen = true;
    lastSide_ = 1;
    const Quat from = transform().localRotation(), to = math::euler(openAngles1);
    move([this, from, to](float f) { transform().setLocalRotation(f >= 1 ? to : math::slerp(from, to, f)); });
}

// ---------------------------------------------------------------- Drawer

NL_REGISTER(Drawer, Openable)

void Drawer::bind(Binder<Drawer>& b) {
    b.field("openOffset", &Drawer::openOffset).unit("world units, local");
    b.method("PerformAction", &Drawer::PerformAction);
}

void Drawer::Awake() {
    closed_ = transform().localPosition();
    if (isOpen) transform().setLocalPosition(closed_ + openOffset);
}

void Drawer::PerformAction() {
    const Vec3 from = transform().localPosition(), to = isOpen ? closed_ : closed_ + openOffset;
    PlayAudioClip(isOpen ? closeSound : openSound);
    isOpen = !isOpen;
    move([this, from, to](float f) { transform().setLocalPosition(f >= 1 ? to : math::lerp(from, to, f)); });
}

// ---------------------------------------------------------------- DraggableDoor

NL_REGISTER(DraggableDoor, Behaviour)

void DraggableDoor::bind(Binder<DraggableDoor>& b) {
    b.field("minAngle", &DraggableDoor::minAngle).unit("degrees");
    b.field("maxAngle", &DraggableDoor::maxAngle).unit("degrees");
    b.field("dragSpeed", &DraggableDoor::dragSpeed).unit("hinge degrees per look degree").range(0, 100);
    b.field("grabDistance", &DraggableDoor::grabDistance).unit("world units").range(0, 100);
    b.field("angle", &DraggableDoor::angle).unit("degrees");
    b.method("Drag", &DraggableDoor::Drag);
}

void DraggableDoor::Start() {
    restYaw_ = transform().localEulerAngles().y;
    angle = std::clamp(angle, minAngle, maxAngle);
    Drag(0);
}

void DraggableDoor::Update() {
    // Grabbed while "Interact" is held and the view is close enough; the horizontal look
    // and the forward move push the door round its hinge.
    const Input& in = world().input();
    if (!in.getButton("Interact")) {
        grabbed_ = false;
        return;
    }
    if (!grabbed_) {
        // Taken hold of only where the view aims at it, within reach.
        SceneObject* view = kitsView(world());
        if (!view) return;
        RaycastHit hit;
        if (!Physics::of(world()).raycast(view->transform().position(), view->transform().forward(), hit, grabDistance))
            return;
        bool mine = false;
        for (SceneObject* o = hit.object.get(); o; o = o->parentObject())
            if (o == &object()) mine = true;
        if (!mine) return;
        grabbed_ = true;
    }
    float push = in.lookDelta().x + in.moveAxis().y * 60.0f * world().deltaTime();
    Drag(push * dragSpeed);
}

void DraggableDoor::Drag(float degrees) {
    angle = std::clamp(angle + degrees, minAngle, maxAngle);
    Vec3 e = transform().localEulerAngles();
    e.y = restYaw_ + angle;
    transform().setLocalEulerAngles(e);
}

// ---------------------------------------------------------------- Barricade

NL_REGISTER(Barricade, Behaviour)

void Barricade::bind(Binder<Barricade>& b) {
    b.field("door", &Barricade::door);
    b.field("health", &Barricade::health).unit("damage points").range(0, 1e6f);
    b.field("fallen", &Barricade::fallen);
    b.field("fallTime", &Barricade::fallTime).unit("s of game time").range(0, 30);
    b.method("Damage", &Barricade::Damage);
    b.method("TakeDamage", &Barricade::TakeDamage);
    b.field("onFall", &Barricade::onFall);
    b.field("onHit", &Barricade::onHit);
}

// Each standing barricade counts itself on its door when it is created.
void Barricade::Awake() {
    if (Door* d = door.get(); d && !fallen) ++d->barricadeCount;
}

void Barricade::Damage(int amount) { TakeDamage(static_cast<float>(amount)); }

void Barricade::TakeDamage(float amount) {
    if (fallen) return;
    health -= amount;
    if (health > 0) {
        if (amount > 0) onHit.invoke(world());
        return;
    }
    fallen = true;
    if (Door* d = door.get()) {
        d->barricadeCount = std::max(0, d->barricadeCount - 1);
        // The last plank gone frees a jammed door: it can be used like any open door.
        if (d->barricadeCount == 0 && d->lockState == LockState::Jammed) d->lockState = LockState::Open;
    }
    world().startRoutine(*this, Fall());
    onFall.invoke(world());
}

Routine Barricade::Fall() {
    Vec3 start = transform().position();
    float t = 0;
    while (t < fallTime) {
        transform().setPosition(start - Vec3{0, 1.5f * (t / fallTime) * (t / fallTime), 0});
        co_await nextFrame();
        t += world().deltaTime();
    }
    object().setActive(false);
}

}  // namespace nl
