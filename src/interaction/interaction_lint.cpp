// InteractionManager: lint warnings for the story references and objective prompts that the
// objects of a level call for. The manager reaches a named interaction only when the level has
// an object of that name or tag; each such interaction needs its references set.
#include "interaction/interaction_manager.h"
#include "interaction/story_objects.h"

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

void InteractionManager::lint(InteractionManager& m, const std::vector<SceneObject*>& scene, Warnings& out) {
    const SceneIndex ix(scene);
    int highestPrompt = -1;
    std::string promptWhy;
    auto prompt = [&](int n, const std::string& why) {
        if (n > highestPrompt) highestPrompt = n, promptWhy = why;
    };
    auto need = [&](bool set, const std::string& field, const std::string& why) {
        if (!set) out.emplace_back(field, "not set, but " + why + " needs it");
    };
    auto refNeed = [&](const RefBase& r, const std::string& field, const std::string& why) { need(r.exists(), field, why); };

    const bool interactable = !scene.empty();
    if (interactable) refNeed(m.myAudio, "myAudio", "every interaction");
    examinationLightWarning(scene, out);

    // The story objects the level holds, row by row (story_objects.cpp).
    for (const StoryObject& row : storyObjects()) {
        using K = StoryObject::Kind;
        const std::string name(row.name);
        if (row.kind == K::Tag) {
            if (!ix.tagged(name)) continue;
        } else {
            const SceneObject* o = ix.named(name);
            if (!o || (row.kind == K::Door && !o->getComponent<Door>())) continue;
        }
        const std::string why = std::string(row.what) + " \"" + name + "\"";
        for (const StoryNeed& n : row.needs) need(n.isSet(m), std::string(n.field), why);
        if (row.spark) refNeed(m.*(row.spark), std::string(row.sparkField), why);
        if (row.gate && !row.gate(m)) continue;
        for (const StoryNeed& n : row.gatedNeeds) need(n.isSet(m), std::string(n.field), why);
        if (!row.with.empty()) {
            if (!ix.named(std::string(row.with))) continue;
            const std::string both = "the items \"" + std::string(row.with) + "\" and \"" + name + "\"";
            if (row.prompt >= 0) prompt(row.prompt, both);
            continue;
        }
        for (int n : row.morePrompts) prompt(n, why);
        if (row.prompt >= 0) prompt(row.prompt, why);
    }
    if (m.SecondKey) {
        refNeed(m.HUDTrigger02, "HUDTrigger02", "the second key (SecondKey)");
        refNeed(m.ThirdKey, "ThirdKey", "the second key (SecondKey)");
    }
    if (m.PoliceGun && m.PoliceGunOnce) refNeed(m.prisoner, "prisoner", "the police gun (PoliceGun)");
    if (m.Level07) refNeed(m.c4, "c4", "Level07");
    if (highestPrompt >= 0 && static_cast<int>(m.objective.size()) <= highestPrompt)
        out.emplace_back("objective", std::to_string(m.objective.size()) + " prompts, but prompt " +
                                          std::to_string(highestPrompt) + " is shown for " + promptWhy);
}

}  // namespace nl
