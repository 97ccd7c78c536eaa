// InteractionManager: prompt fades, the aim ray, highlight and the aim flags.
#include "interaction/interaction_manager.h"
#include "interaction/story_objects.h"
#include "platform/doors.h"
#include "platform/player.h"
#include "platform/rendering.h"

#include "platform/ui.h"

#include <cmath>

namespace nl {

namespace {
// Starts a fade only when it would change where the group is heading, so a fade that runs
// over several frames is not restarted every frame. The prompts are found by name at the
// first frame; a level without one simply has no such prompt (no fault every frame).
void fadeTowards(const Ref<SceneObject>& o, bool in) {
    if (!o) return;
    FadeGroup& g = nl::require<FadeGroup>(*o);
    const float target = in ? 1.0f : 0.0f;
    if (g.fading() ? g.target() != target : g.alpha != target) {
        if (in) g.fadeIn();
        else g.fadeOut();
    }
}

// A lock or a plank shot off is no longer a thing to act on, while it falls and after.
bool fallenAway(const SceneObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (const Barricade* b = t->object().getComponent<Barricade>(); b && b->fallen) return true;
    return false;
}

// Cut at once, no fade: the prompt goes with the thing it names.
void cutOff(const Ref<SceneObject>& o) {
    if (o) nl::require<FadeGroup>(*o).fadeTo(0, 0);
}

// A door, a note, a lamp and the rest act on the aim by their tag: a ray on one keeps it.
bool actsOnTag(const std::string& tag) {
    for (const char* t : {"Key", "Flashlight", "FlashlightBattery", "Door", "Paper", "Telecamera", "Lamp", "PlayAudio",
                          "SecurityCamera", "Food", "Weapon", "Ammo", "Examine", "Trunk", "TheLighter", "MedKit", "C4"})
        if (tag == t) return true;
    return false;
}

bool isStoryName(const std::string& n) {
    return n == "Muscle_2_Trunk" || n == "UpLadder" || n == "Hole" || n == "web" || n == "Example_Assembly";
}
}  // namespace

void InteractionManager::fadePrompts() {
    examining = flags(world()).ExaminingObject;
    if (FadeInteractInfoGUI) fadeTowards(ItemNameText, true);
    else if (!examining) fadeTowards(ItemNameText, false);
    fadeTowards(ExamineObjectInfoGUI, ShowExaminingInfoGui);
}

void InteractionManager::highlight(SceneObject& o, bool on) { setAimHighlight(o, on); }

void InteractionManager::aimAtNothing() {
    if (SceneObject* last = raycasted_obj.get()) highlight(*last, false);
    setActive(normal_Crosshair, true);
    setActive(interact_Crosshair, false);
    setActive(InteractButton, false);
    fadeTowards(InteractInfoGui, false);
    FadeInteractInfoGUI = false;
    flags(world()).raycastingObj = false;
}

void InteractionManager::OnDisable() {
    // The view goes (the player gets into the car, hides, dies): its prompts and the aimed
    // item's name go with it instead of standing over the next view.
    aimAtNothing();
    fadeTowards(ItemNameText, false);
    setActive(normal_Crosshair, false);  // the next aim, when the view is back, sets it again
}

void InteractionManager::aimRay() {
    // The view aims: this object's own camera or the first below it (a manager placed on the
    // player's root aims with the view's pitch), else this object itself.
    Camera* eye = object().getComponentInChildren<Camera>();
    Transform& view = eye ? eye->transform() : transform();
    const Vec3 origin = view.parent() ? view.parent()->position() : view.position();
    playerAim = Ray{origin, view.forward()};
    hitThisFrame_ = Physics::of(world()).raycast(playerAim, hit, distance, static_cast<uint32_t>(layerMaskInteract));
    // A forgiving aim: the ray that misses a small item (or meets the table under it) takes the
    // item in reach nearest the crosshair, within aimTolerance degrees.
    const SceneObject* rayHit = hitThisFrame_ ? hit.object.get() : nullptr;
    if (!rayHit || (!rayHit->getComponent<InventoryItem>() && !rayHit->getComponent<InteractText>() &&
                    !actsOnTag(rayHit->tag) && !isStoryName(rayHit->name))) {
        if (SceneObject* near = itemNearAim(playerAim, distance)) {
            hit = RaycastHit{};
            hit.object = near;
            hit.point = near->transform().position();
            hit.distance = glm::distance(origin, hit.point);
            hitThisFrame_ = true;
        }
    }
    if (hitThisFrame_ && hit.object && fallenAway(*hit.object)) hitThisFrame_ = false;
    ClassFlags& f = flags(world());
    SceneObject* aimed = hitThisFrame_ ? hit.object.get() : nullptr;
    // The thing aimed at last frame has gone (shot off, taken, switched off): its name and
    // prompt go now rather than fade over the place where it was.
    if (const SceneObject* last = raycasted_obj.get(); last && last != aimed && (fallenAway(*last) || !last->activeInHierarchy())) {
        cutOff(InteractInfoGui);
        cutOff(ItemNameText);
        FadeInteractInfoGUI = false;
    }
    InventoryItem* item = aimed ? aimed->getComponent<InventoryItem>() : nullptr;
    InteractText* text = aimed ? aimed->getComponent<InteractText>() : nullptr;
    // Nothing, or a wall or a floor (nothing to act on): the prompts go, or the last item's
    // name and the interact crosshair would stay up over the wall.
    if (!item && !text) {
        aimAtNothing();
        return;
    }
    SceneObject& o = *aimed;
    const bool examined = f.ExaminingObject;
    if (o.compareTag(DoorTag) || isStoryName(o.name)) {
        setActive(normal_Crosshair, false);
        setActive(interact_Crosshair, true);
        setActive(InteractButton, true);
    } else {
        setActive(InteractButton, false);
    }
    // The highlight follows the aim: the object aimed at before loses it.
    if (raycasted_obj.get() && raycasted_obj.get() != &o) highlight(*raycasted_obj, false);
    raycasted_obj = &o;
    if (!examined) highlight(o, true);
    setActive(normal_Crosshair, false);
    setActive(interact_Crosshair, true);
    fadeTowards(InteractInfoGui, !examined);
    // A thing with a prompt of its own (a gate opens, it is not taken) says so instead.
    if (Text* keys = InteractInfoGui ? InteractInfoGui->getComponent<Text>() : nullptr) {
        const std::string& want = text && !text->prompt.empty() ? text->prompt : interactPromptText_;
        if (keys->text != want) keys->setText(want);
    }
    f.raycastingObj = true;
    FadeInteractInfoGUI = true;
    Text* label = ItemNameText ? &nl::require<Text>(*ItemNameText) : nullptr;
    auto setLabel = [&](const std::string& t) { if (label) label->setText(t); };
    if (item) {
        if (const StoryObject* row = storyObject(o.name); row && row->interactButton) {
            setActive(interact_Crosshair, true);
            setActive(InteractButton, true);
        }
        if (item->known) {
            setLabel(item->data().name);
            world().log("itemname");
        } else {
            setLabel("");
        }
    } else {
        setLabel(text->text);
    }
}

SceneObject* InteractionManager::itemNearAim(const Ray& aim, float reach) const {
    if (aimTolerance <= 0) return nullptr;
    const float cosTol = std::cos(aimTolerance * math::kDeg2Rad);
    SceneObject* best = nullptr;
    float bestCos = cosTol;
    Physics& physics = Physics::of(world());
    for (InventoryItem* item : world().findObjectsOfType<InventoryItem>()) {
        SceneObject& o = item->object();
        if (!o.activeInHierarchy()) continue;
        const Vec3 to = o.transform().position() - aim.origin;
        const float d = glm::length(to);
        if (d < 1e-3f) continue;
        // in reach by its nearest point, as the ray on its surface is: a long item (the jack)
        // or one lying low has its middle a good way farther than the part the player reaches for
        Vec3 lo, hi;
        const float near = solidBounds(o, lo, hi) ? glm::distance(aim.origin, glm::clamp(aim.origin, lo, hi)) : d;
        if (near > reach) continue;
        const float c = glm::dot(to / d, aim.direction);
        if (c <= bestCos) continue;
        // seen from the eye: the first thing on the line to it is the item (or a part of it)
        RaycastHit seen;
        if (physics.raycast(aim.origin, to / d, seen, d + 0.05f, static_cast<uint32_t>(layerMaskInteract))) {
            bool its = false;
            for (const Transform* t = seen.object ? &seen.object->transform() : nullptr; t; t = t->parent())
                if (&t->object() == &o) its = true;
            if (!its && seen.distance < d - 0.15f) continue;
        }
        best = &o;
        bestCos = c;
    }
    return best;
}

void InteractionManager::tooFar() {
    // Once something is in reach, "TOO FAR" is stale: it never stands beside a live prompt.
    if (hitThisFrame_ && FadeInteractInfoGUI && tooFarUp_) {
        if (TextDisplay* d = Player ? Player->getComponent<TextDisplay>() : nullptr) d->withdraw(kTooFarText);
        tooFarUp_ = false;
    }
    if (hitThisFrame_ || aimTolerance < 0) return;
    Input& in = world().input();
    if (!in.getButtonDown("Interact") && !in.getButtonDown("Submit2")) return;
    if (flags(world()).ExaminingObject || flags(world()).ReadingPaper || PauseManager::paused(world())) return;
    RaycastHit far;
    const SceneObject* o = nullptr;
    if (Physics::of(world()).raycast(playerAim, far, kTooFarReach, static_cast<uint32_t>(layerMaskInteract)) &&
        far.distance > distance) {
        const SceneObject* h = far.object.get();
        if (h && (h->getComponent<InventoryItem>() || h->getComponent<InteractText>() || h->compareTag(DoorTag))) o = h;
    }
    if (!o) o = itemNearAim(playerAim, kTooFarReach);
    if (!o) return;
    showText(kTooFarText);
    tooFarUp_ = true;
}

void InteractionManager::setAimFlags() {
    const bool paused = PauseManager::paused(world());
    SceneObject* o = hitThisFrame_ ? hit.object.get() : nullptr;
    auto on = [&](const std::string& tag) { return o && !paused && o->compareTag(tag); };
    AimFlags& a = aim_;
    a.OnTagKey = on(KeyTag);
    a.OnTagFlashlight = on(FlashlightTag);
    a.OnTagFlashlight = on(LighterTag);  // the later test decides: only "TheLighter" raises it
    a.OnTagC4 = on(BombTag);
    a.OnTagFlashlightBattery = on(FlashlightBatteryTag);
    a.OnTagDoor = on(DoorTag);
    a.OnTagPaper = on(PaperTag);
    if (a.OnTagPaper) targetPaperNote = o->getComponent<Note>();
    a.OnTagTelecamera = on(TelecameraTag);
    a.OnTagLamp = on(LampTag);
    if (a.OnTagLamp) RaycastedLamp = o->getComponent<Lamp>();
    a.OnTagPlayAudio = on(PlayAudioTag);
    a.OnTagSecurityCam = on(SecurityCamTag);
    a.OnTagFood = on(FoodTag);
    a.OnTagFood = on(MedkitTag);  // likewise: only "MedKit" raises the food flag
    a.OnTagWeapon = on(WeaponTag);
    setActive(GunPickButton, a.OnTagWeapon);
    a.OnTagAmmo = on(AmmoTag);
    const InventoryItem* item = o ? o->getComponent<InventoryItem>() : nullptr;
    a.OnTagExamination = on(ExamineTag) && item && item->kind == ItemKind::OnlyExamination;
    // OnTagTrunk, OnTagLighter and OnTagMedKit are never set: the level data reads them as false.
}

}  // namespace nl
