// InteractionManager: lint warnings for the story references and objective prompts that the
// objects of a level call for. The manager reaches a named interaction only when the level has
// an object of that name or tag; each such interaction needs its references set.
#include "interaction/interaction_manager.h"

#include <map>

namespace nl {

namespace {
using Warnings = std::vector<std::pair<std::string, std::string>>;

// Lookup tables built once per lint run, so each story check costs a map search instead of a pass
// over the scene. The pointers are borrowed from the scene list, so an index must not outlive
// those objects, and the list must hold no null entries because the constructor dereferences each
// one.
struct SceneIndex {
    std::map<std::string, const SceneObject*> byName;
    std::map<std::string, const SceneObject*> byTag;
    explicit SceneIndex(const std::vector<SceneObject*>& scene) {
        for (const SceneObject* o : scene) {
            // emplace leaves an existing key alone, so among objects sharing a name the first in
            // scene order is the one named() returns. With two objects called "MainDoor", the
            // checks below look at the first.
            byName.emplace(o->name, o);
            byTag.emplace(o->tag, o);
        }
    }
    // Returns null when no object has the name, so callers that go on to read components test the
    // result first.
    const SceneObject* named(const std::string& n) const {
        auto it = byName.find(n);
        return it == byName.end() ? nullptr : it->second;
    }
    bool tagged(const std::string& t) const { return byTag.count(t) > 0; }
};
// The creation steps take the light of the first active object named "ExaminationLight";
// examining an item switches it on and taking one switches it off, so without it the first
// examine or take faults.
void examinationLightWarning(const std::vector<SceneObject*>& scene, Warnings& out) {
    const SceneObject* found = nullptr;
    for (const SceneObject* o : scene) {
        if (o->name != "ExaminationLight") continue;
        bool active = true;
        // An object counts as active only if it and all its ancestors are: one switched-off parent
        // rules it out even when its own flag is on.
        for (const Transform* t = &o->transform(); t; t = t->parent()) active = active && t->object().activeSelf();
        if (active) {
            // The search ends at the first active match whether or not it has a Light, so a later
            // one with a Light does not prevent the second warning below.
            found = o;
            break;
        }
    }
    const std::string faults = "examining or taking an item faults";
    if (!found)
        out.emplace_back("", "the level has no active object named \"ExaminationLight\" (with a Light): " + faults);
    else if (!found->getComponent<Light>())
        out.emplace_back("", found->path() + ", the first active \"ExaminationLight\", carries no Light: " + faults);
}
}  // namespace

// Appends to out without clearing it. Each entry pairs a field name with a message; the light
// warnings leave the field name empty because they concern the level, not a field of the manager.
void InteractionManager::lint(InteractionManager& m, const std::vector<SceneObject*>& scene, Warnings& out) {
    const SceneIndex ix(scene);
    // -1 means that no prompt has been called for, which switches off the size check at the end.
    int highestPrompt = -1;
    std::string promptWhy;
    auto prompt = [&](int n, const std::string& why) {
        // Only the highest index and its reason are kept. The comparison is strict, so on a tie
        // the earlier reason stays: when both a weapon and a flashlight battery ask for prompt 11,
        // the weapon is named.
        if (n > highestPrompt) highestPrompt = n, promptWhy = why;
    };
    auto need = [&](bool set, const char* field, const std::string& why) {
        if (!set) out.emplace_back(field, "not set, but " + why + " needs it");
    };
    auto refNeed = [&](const RefBase& r, const char* field, const std::string& why) { need(r.exists(), field, why); };

    auto named = [&](const std::string& n) { return ix.named(n) != nullptr; };
    // An empty scene skips the myAudio check, but the light check still runs and reports a missing
    // light.
    const bool interactable = !scene.empty();
    if (interactable) refNeed(m.myAudio, "myAudio", "every interaction");
    examinationLightWarning(scene, out);

    if (named("Muscle_2_Trunk")) {
        refNeed(m.trunk, "trunk", "the object \"Muscle_2_Trunk\"");
        refNeed(m.trunkSpark, "trunkSpark", "the object \"Muscle_2_Trunk\"");
    }
    if (named("Example_Assembly"))
        refNeed(m.FinalScene, "FinalScene", "the car \"Example_Assembly\"");
    if (named("web")) {
        const std::string why = "the spider web \"web\"";
        need(!m.Mat.empty(), "Mat", why);
        refNeed(m.Web, "Web", why);
        refNeed(m.WebBurning, "WebBurning", why);
        // The order of these calls does not matter: 22 wins, and 9 and 8 are covered by it.
        prompt(22, why), prompt(9, why), prompt(8, why);
    }
    if (ix.tagged(m.PlayAudioTag)) {
        refNeed(m.Telephonering, "Telephonering", "an object tagged \"PlayAudio\"");
        refNeed(m.ZombieComing, "ZombieComing", "an object tagged \"PlayAudio\"");
    }
    if (ix.tagged(m.LighterTag)) refNeed(m.Glow, "Glow", "an item tagged \"TheLighter\"");
    if (ix.tagged(m.WeaponTag)) {
        const std::string why = "an item tagged \"Weapon\"";
        refNeed(m.SwitchGunButton, "SwitchGunButton", why);
        refNeed(m.SwitchGlow, "SwitchGlow", why);
        refNeed(m.Telephontrigger, "Telephontrigger", why);
        refNeed(m.phone, "phone", why);
        prompt(11, why);
    }
    if (ix.tagged(m.FlashlightBatteryTag)) prompt(11, "an item tagged \"FlashlightBattery\"");
    // Pairs an object name with the manager field it needs, as a member pointer, so that one loop
    // can serve all six.
    const std::pair<const char*, Ref<SceneObject> InteractionManager::*> sparks[] = {
        {"FirstAIDKit", &InteractionManager::FAKspark}, {"WaterBottle", &InteractionManager::BatterySpark},
        {"Lighter", &InteractionManager::LighterSpark}, {"Tyre", &InteractionManager::TyreSpark},
        {"Jack", &InteractionManager::JackSpark}, {"Drawer", &InteractionManager::DrawrSpark}};
    // Runs parallel to sparks: entry i here is the reported name of field i there, so both lists
    // must be extended or reordered together.
    static const char* sparkFields[] = {"FAKspark", "BatterySpark", "LighterSpark", "TyreSpark", "JackSpark", "DrawrSpark"};
    for (size_t i = 0; i < std::size(sparks); ++i)
        if (named(sparks[i].first))
            refNeed(m.*(sparks[i].second), sparkFields[i], std::string("the item \"") + sparks[i].first + "\"");
    if (named("FirstAIDKit")) prompt(6, "the item \"FirstAIDKit\"");
    if (named("WaterBottle")) prompt(21, "the item \"WaterBottle\"");
    if (named("Lighter")) {
        refNeed(m.InventoryButton, "InventoryButton", "the item \"Lighter\"");
        prompt(19, "the item \"Lighter\"");
    }
    if (named("MainDoorkey")) {
        refNeed(m.InventoryButton, "InventoryButton", "the item \"MainDoorkey\"");
        prompt(4, "the item \"MainDoorkey\"");
    }
    if (named("Flashlight")) prompt(1, "the item \"Flashlight\"");
    // Prompt 16 is counted only when both items are in the level; either one alone still needs its
    // own spark from the table above.
    if (named("Jack") && named("Tyre")) prompt(16, "the items \"Jack\" and \"Tyre\"");
    // Here the item's presence is not enough: the manager's own UpperRoomKey must also test true
    // before the prompt is counted. GarageKey below follows the same rule.
    if (named("upperRoomKey") && m.UpperRoomKey) prompt(13, "the item \"upperRoomKey\"");
    if (named("GarageKey") && m.GarageKey) prompt(14, "the item \"GarageKey\"");
    if (named("BackDoorKey")) {
        const std::string why = "the item \"BackDoorKey\"";
        refNeed(m.Hood, "Hood", why);
        refNeed(m.LDoor, "LDoor", why);
        refNeed(m.RDoor, "RDoor", why);
        // Hood and both doors are needed whenever the item exists; the trigger, LeavingGarage and
        // prompt 17 only when BackDoorKey also tests true.
        if (m.BackDoorKey) {
            refNeed(m.MorningTrigger, "MorningTrigger", why);
            refNeed(m.LeavingGarage, "LeavingGarage", why);
            prompt(17, why);
        }
    }
    // An object with the right name but no Door component is passed over, so scenery called
    // "MainDoor" asks for nothing.
    if (const SceneObject* door = ix.named("MainDoor"); door && door->getComponent<Door>() && m.MainDoorKey)
        prompt(3, "the locked door \"MainDoor\"");
    if (const SceneObject* door = ix.named("Escapedoor"); door && door->getComponent<Door>()) {
        const std::string why = "the jammed door \"Escapedoor\"";
        refNeed(m.prisoner, "prisoner", why);
        refNeed(m.StayHere, "StayHere", why);
        refNeed(m.POLICE, "POLICE", why);
    }
    // From here the checks depend on the manager's own fields alone, whatever objects the level
    // holds.
    if (m.SecondKey) {
        refNeed(m.HUDTrigger02, "HUDTrigger02", "the second key (SecondKey)");
        refNeed(m.ThirdKey, "ThirdKey", "the second key (SecondKey)");
    }
    // Warnings are not merged, so an unset prisoner can be listed twice, once for "Escapedoor" and
    // once for the gun, each with its own reason.
    if (m.PoliceGun && m.PoliceGunOnce) refNeed(m.prisoner, "prisoner", "the police gun (PoliceGun)");
    if (m.Level07) refNeed(m.c4, "c4", "Level07");
    // Prompts are indexed from zero, so prompt n needs n + 1 entries: with prompt 22 the highest,
    // 22 entries give a warning and 23 do not. One warning is enough, since a list long enough for
    // the highest index also holds the lower ones.
    if (highestPrompt >= 0 && static_cast<int>(m.objective.size()) <= highestPrompt)
        out.emplace_back("objective", std::to_string(m.objective.size()) + " prompts, but prompt " +
                                          std::to_string(highestPrompt) + " is shown for " + promptWhy);
}

}  // namespace nl
