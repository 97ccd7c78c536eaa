#include "platform/doors.h"

#include "kits/kit_common.h"
#include "platform/physics.h"

#include <algorithm>

namespace nl {

namespace {

const std::vector<std::string> kLockNames = {"Open", "Locked", "Jammed"};

// A side object's occupancy, read through the bound field of its "TriggerDoorScript".
// Missing object, component or field: no answer.
bool readSide(const Ref<SceneObject>& side, const char* fieldName, bool& out) {
    SceneObject* o = side.get();
    if (!o) return false;
    Component* c = o->getComponent("TriggerDoorScript");
    if (!c) return false;
    const FieldInfo* f = c->binding().field(fieldName);
    if (!f || f->kind != FieldKind::Bool) return false;
    out = *static_cast<bool*>(f->addr(c));
    return true;
}

}  // namespace

// ---------------------------------------------------------------- Door

NL_REGISTER(Door, Behaviour)

void Door::bind(Binder<Door>& b) {
    b.enumField("lockState", &Door::lockState, kLockNames);
    b.field("isOpen", &Door::isOpen);
    b.field("isMoving", &Door::isMoving);
    b.field("Trigger1", &Door::Trigger1);
    b.field("Trigger2", &Door::Trigger2);
    b.field("openAngles1", &Door::openAngles1).unit("local Euler degrees");
    b.field("closedAngles1", &Door::closedAngles1).unit("local Euler degrees");
    b.field("openAngles2", &Door::openAngles2).unit("local Euler degrees");
    b.field("closedAngles2", &Door::closedAngles2).unit("local Euler degrees");
    b.field("animationTime", &Door::animationTime).unit("s of game time").range(0, 30);
    b.field("openSound", &Door::openSound);
    b.field("closeSound", &Door::closeSound);
    b.field("unlockSound", &Door::unlockSound);
    b.field("barricadeCount", &Door::barricadeCount).range(0, 100);
    b.method("PerformAction", &Door::PerformAction);
    b.method("UnlockDoor", &Door::UnlockDoor);
    b.method("PlayAudioClip", &Door::PlayAudioClip);
}

// The rule the game relies on: the side volumes say who stands where. Exactly one occupied
// side moves the door, toward that side's open or closed orientation; both, neither, or a
// side object that is missing (or lacks its side script) leave it as it is. The lock state
// is the sender's business: the interaction manager only sends this to an open door.
void Door::PerformAction() {
    bool side1 = false, side2 = false;
    if (!readSide(Trigger1, "IsTrigger1", side1)) return;
    if (!readSide(Trigger2, "IsTrigger2", side2)) return;
    if (side1 == side2) return;
    int side = side1 ? 1 : 2;
    const Vec3& angles = isOpen ? (side == 1 ? closedAngles1 : closedAngles2)
                                : (side == 1 ? openAngles1 : openAngles2);
    playClip(isOpen ? closeSound : openSound);
    isOpen = !isOpen;
    lastSide_ = side;
    if (swing_) world().stopRoutine(swing_);
    swing_ = world().startRoutine(*this, Swing(transform().localRotation(), math::euler(angles)));
}

Routine Door::Swing(Quat from, Quat to) {
    isMoving = true;
    target_ = to;
    float t = 0;
    while (t < animationTime) {
        transform().setLocalRotation(math::slerp(from, to, t / animationTime));
        co_await nextFrame();
        t += world().deltaTime();
    }
    transform().setLocalRotation(to);
    isMoving = false;
    swing_ = {};
}

void Door::OnDisable() {
    // The swing routine dies with the object's activity: finish it, or the door would stay
    // "moving" for good and never take another use.
    if (isMoving) {
        transform().setLocalRotation(target_);
        isMoving = false;
        swing_ = {};
    }
}

void Door::UnlockDoor() {
    if (lockState != LockState::Locked) return;
    lockState = LockState::Open;
    playClip(unlockSound);
}

void Door::PlayAudioClip(std::string clip) { playClip(clip); }

void Door::playClip(const std::string& clip) {
    if (clip.empty()) return;
    lastClip_ = clip;
    kitsPlayClip(object(), clip);
}

// ---------------------------------------------------------------- Drawer

NL_REGISTER(Drawer, Behaviour)

void Drawer::bind(Binder<Drawer>& b) {
    b.enumField("lockState", &Drawer::lockState, kLockNames);
    b.field("isOpen", &Drawer::isOpen);
    b.field("isMoving", &Drawer::isMoving);
    b.field("openOffset", &Drawer::openOffset).unit("world units, local");
    b.field("animationTime", &Drawer::animationTime).unit("s of game time").range(0, 30);
    b.field("openSound", &Drawer::openSound);
    b.field("closeSound", &Drawer::closeSound);
    b.field("unlockSound", &Drawer::unlockSound);
    b.method("PerformAction", &Drawer::PerformAction);
    b.method("UnlockDoor", &Drawer::UnlockDoor);
    b.method("PlayAudioClip", &Drawer::PlayAudioClip);
}

void Drawer::Awake() {
    closed_ = transform().localPosition();
    if (isOpen) transform().setLocalPosition(closed_ + openOffset);
}

void Drawer::PerformAction() {
    Vec3 to = isOpen ? closed_ : closed_ + openOffset;
    PlayAudioClip(isOpen ? closeSound : openSound);
    isOpen = !isOpen;
    world().startRoutine(*this, Slide(transform().localPosition(), to));
}

Routine Drawer::Slide(Vec3 from, Vec3 to) {
    isMoving = true;
    target_ = to;
    float t = 0;
    while (t < animationTime) {
        transform().setLocalPosition(math::lerp(from, to, t / animationTime));
        co_await nextFrame();
        t += world().deltaTime();
    }
    transform().setLocalPosition(to);
    isMoving = false;
}

void Drawer::OnDisable() {
    if (isMoving) {
        transform().setLocalPosition(target_);
        isMoving = false;
    }
}

void Drawer::UnlockDoor() {
    if (lockState != LockState::Locked) return;
    lockState = LockState::Open;
    PlayAudioClip(unlockSound);
}

void Drawer::PlayAudioClip(std::string clip) {
    if (clip.empty()) return;
    lastClip_ = clip;
    kitsPlayClip(object(), clip);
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
}

// Each standing barricade counts itself on its door when it is created.
void Barricade::Awake() {
    if (Door* d = door.get(); d && !fallen) ++d->barricadeCount;
}

void Barricade::Damage(int amount) { TakeDamage(static_cast<float>(amount)); }

void Barricade::TakeDamage(float amount) {
    if (fallen) return;
    health -= amount;
    if (health > 0) return;
    fallen = true;
    if (Door* d = door.get()) {
        d->barricadeCount = std::max(0, d->barricadeCount - 1);
        // The last plank gone frees a jammed door: it can be used like any open door.
        if (d->barricadeCount == 0 && d->lockState == LockState::Jammed) d->lockState = LockState::Open;
    }
    world().startRoutine(*this, Fall());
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
