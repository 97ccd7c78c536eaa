// InteractionManager: prompt fades, the aim ray, highlight and the aim flags.
#include "interaction/interaction_manager.h"
#include "interaction/story_objects.h"
#include "platform/rendering.h"

#include "platform/ui.h"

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
    ClassFlags& f = flags(world());
    SceneObject* aimed = hitThisFrame_ ? hit.object.get() : nullptr;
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
