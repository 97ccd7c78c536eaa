/*
 * Checks level files and gathers their problems as lists sorted by position, and also prints the
 * registry's classes as text. The kind of a file, declared or worked out from its path, picks the
 * route: build lists are checked here, asset kinds go to a checker looked up by name, and scenes
 * and prefabs are staged through a collecting loader. For a scene, the staged objects are then
 * compared with the cutscenes, trees and animation sets they name, so they must stay alive until
 * those checks are done. Extra scene checks run last, on the text alone, from a list each world
 * keeps.
 */
#include "engine/lint.h"

#include "platform/animation.h"
#include "platform/asset_file.h"
#include "platform/behaviour_tree.h"
#include "platform/cutscene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace nl {

namespace fs = std::filesystem;

namespace {

// One row joins the name a caller gives, the kind, and the place on disk. `folder` is matched
// against both the file's own name and the names of its parent folders.
struct KindName {
    FileKind kind;
    const char* name;
    const char* folder;  // under content/, or the file's own name
};
// Auto has no row, so a lookup that finds nothing falls through to it. The names are also the keys
// asset checkers are looked up by.
const KindName kKinds[] = {
    {FileKind::Scene, "scene", "scenes"},          {FileKind::Prefab, "prefab", "prefabs"},
    {FileKind::BuildList, "build", "build.json"},  {FileKind::Tree, "tree", "ai"},
    {FileKind::AnimationSet, "animset", "animsets"}, {FileKind::Cutscene, "cutscene", "cutscenes"},
    {FileKind::Clips, "clips", "audio"},
    {FileKind::Quality, "quality", "quality.json"},
    {FileKind::BuildConfig, "config", "config"},
};

// Checks every scene gets beyond the loader's: the defaults are filled at static
// initialisation only; each world copies them on first use and may add its own.
std::vector<SceneCheck>& defaultSceneChecks() {
    // Built on the first call, so a check registered during another file's static initialisation
    // finds the list ready whatever the order of initialisation.
    static std::vector<SceneCheck> c;
    return c;
}
std::vector<SceneCheck>& sceneChecks(World& w) {
    struct PerWorld {
        std::vector<SceneCheck> checks;
        PerWorld() : checks(defaultSceneChecks()) {}
    };
    // A default registered after this world's first use does not reach it, since the world holds
    // its own copy by then.
    return w.classState<PerWorld>().checks;
}

// A warning of lint about a component's field, placed where the field was given (else its
// component's entry, else the file).
Problem fieldWarning(const SceneLoader& loader, const std::string& file, const Component& c, const std::string& field,
                     std::string why) {
    // Line and column start at 0, meaning the file as a whole, until the loader fills in a place.
    // The last value marks a warning; the errors built in this file pass false.
    Problem p{file, 0, 0, c.object().path(), c.binding().name, field, std::move(why), true};
    loader.placeOf(c, field, p);
    return p;
}

// A cutscene's events send their method to a target object by path: one that is not in the
// scene, or none of whose components binds the method, is a warning (a misspelt name, or a
// receiver left out), as for an animation set's events.
void checkCutsceneEvents(World& world, const SceneLoader& loader, const StagedScene& s, const std::string& file,
                         std::vector<Problem>& out) {
    std::map<std::string, SceneObject*> byPath;
    // emplace keeps the first object when two share a path, so events are checked against the
    // earlier one.
    for (const auto& o : s.objects) byPath.emplace(o->path(), o.get());
    for (const auto& o : s.objects)
        for (CutscenePlayer* player : o->getComponents<CutscenePlayer>()) {
            if (player->cutscene.empty()) continue;
            const Cutscene* c = world.service<Cutscenes>().get(player->cutscene);
            if (!c) continue;  // the loader reports a missing cutscene
            for (const CutsceneEvent& e : c->events) {
                if (e.target.empty()) continue;
                auto it = byPath.find(e.target);
                std::string why;
                if (it == byPath.end() || !it->second) {
                    why = "event '" + e.name + "' of '" + c->name + "' sends " + e.method + " to " + e.target +
                          ", which is not in the scene";
                } else {
                    // One component that binds the method is enough, whichever it is on the
                    // target.
                    bool bound = false;
                    for (const auto& comp : it->second->components()) bound = bound || comp->binding().method(e.method);
                    if (!bound)
                        why = "event '" + e.name + "' of '" + c->name + "' calls " + e.method + ", which no component of " +
                              e.target + " has";
                }
                // The warning stands at the player's `cutscene` field in the scene, because `file`
                // is the scene and not the cutscene; the text names the event.
                if (!why.empty()) out.push_back(fieldWarning(loader, file, *player, "cutscene", why));
            }
        }
}

// The states a tree's actions play on the runner's Animator: each text parameter of the
// node's row in the runner's node table, the node's own value or else the runner's field for it.
// The runner skips a state its set lacks (and the attack logs it), so lint says so, as it does
// for an animation set's events.
void checkTreeStates(World& world, const SceneLoader& loader, const StagedScene& s, const std::string& file,
                     std::vector<Problem>& out) {
    for (const auto& o : s.objects)
        for (BehaviourTreeRunner* runner : o->getComponents<BehaviourTreeRunner>()) {
            if (runner->tree.empty()) continue;
            const Animator* anim = o->getComponentInChildren<Animator>(true);
            if (!anim || anim->animationSet.empty()) continue;  // nothing is played
            const AnimationSet* set = world.service<AnimationService>().set(anim->animationSet);
            // The tree is loaded only once the set is found, so the one null test below covers a
            // missing set as well as a missing tree.
            const BehaviourTree* tree = set ? BehaviourTree::load(world, runner->tree) : nullptr;
            if (!tree) continue;  // the loader reports a missing or damaged one
            std::set<std::pair<std::string, std::string>> said;  // (state, field): once each
            // A std::function, because the lambda has to call itself. Children are walked before
            // their parent, which decides the node named when several share a missing state.
            std::function<void(const BtNode&)> walk = [&](const BtNode& n) {
                for (const BtNode& child : n.children) walk(child);
                if (n.kind != BtNode::Kind::Action) return;
                const BtNodeRow* row = BehaviourTreeRunner::nodeRow(n.name);
                // An action without a row gets an empty list. The conditional yields a temporary
                // vector, which the range-for keeps alive for the whole loop.
                for (const BtParamRow& p : row ? row->params : std::vector<BtParamRow>{}) {
                    // Text parameters without a runner field behind them are not taken for states.
                    if (p.kind != BtParamRow::Kind::Text || !p.textField) continue;
                    const std::string key(p.name), fallback(p.textFieldName);
                    const bool own = n.texts.count(key) > 0;
                    // A node's own text wins even when it is empty: the state is then empty and
                    // skipped, with no fall back to the runner's field.
                    const std::string state = own ? n.texts.find(key)->second : runner->*p.textField;
                    if (state.empty() || set->state(state)) continue;
                    const std::string field = own ? "tree" : fallback;
                    // Two nodes that both name a missing state 'Swing' give ("Swing", "tree")
                    // twice, and the second is dropped. The same state coming from a runner field
                    // has another key and is reported too.
                    if (!said.insert({state, field}).second) continue;
                    out.push_back(fieldWarning(
                        loader, file, *runner, field,
                        "animation set '" + anim->animationSet + "' of " + anim->object().path() + " has no state '" + state +
                            "', which " + n.name + " plays (" + (own ? "tree '" + runner->tree + "', " + n.path + "." + key
                                                                     : fallback) + ")"));
                }
            };
            walk(tree->root);
        }
}

// In the order they stand in the file (the loader finds structure before field values).
std::vector<Problem> sorted(std::vector<Problem> p) {
    std::stable_sort(p.begin(), p.end(), [](const Problem& a, const Problem& b) {
        if (a.file != b.file) return a.file < b.file;
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return p;
}

std::vector<Problem> lintBuildList(World& world, std::string_view text, const std::string& file) {
    std::vector<Problem> out;
    // The parser appends its own problems to `out`; the loop below adds the missing files to them.
    const std::vector<BuildEntry> entries = parseBuildList(text, file, &out);
    const std::string dir = fs::path(file).parent_path().string();
    for (const BuildEntry& e : entries) {
        if (e.file.empty()) continue;  // no scene at this index
        auto [l, c] = jdom::lineColumn(text, e.offset);
        std::error_code ec;
        // Scene files are looked up beside the build list. "content/build.json" gives the folder
        // "content"; a bare "build.json" has no parent, so the world's content folder is used.
        const std::string path = resolveContentPath(dir.empty() ? world.options().contentDir : dir, e.file);
        // With the error_code overload a path that cannot be examined does not throw; it counts as
        // missing.
        if (!fs::is_regular_file(path, ec))
            out.push_back(Problem{file, l, c, "", "", "scenes", "missing scene file '" + e.file + "'", false});
    }
    return sorted(std::move(out));
}
}  // namespace

std::vector<Problem> registryProblems() {
    std::vector<Problem> out;
    for (const std::string& name : Registry::instance().duplicates())
        out.push_back(Problem{"nightlatch", 0, 0, "", "", "", "two classes are registered as '" + name +
                              "': a level naming it could mean either", false});
    return out;
}
void registerSceneLintCheck(SceneCheck check) { defaultSceneChecks().push_back(std::move(check)); }
// Asking for the world's list first makes its copy of the defaults, so the added check runs after
// them.
void registerSceneLintCheck(World& w, SceneCheck check) { sceneChecks(w).push_back(std::move(check)); }

std::string classListing() {
    auto classes = Registry::instance().all();
    // Sorts a local copy of the pointers, so the registry's own order is left alone.
    std::sort(classes.begin(), classes.end(), [](const ClassBinding* a, const ClassBinding* b) { return a->name < b->name; });
    std::ostringstream out;
    for (const ClassBinding* c : classes) {
        out << c->name;
        if (c->base) out << " : " << c->base->name;
        if (!c->create) out << "  (not placed by levels)";
        out << "\n";
        // Goes from the class up through its bases: own fields come first, and inherited ones end
        // with the name of the class that declares them.
        for (const ClassBinding* k = c; k; k = k->base) {
            for (const FieldInfo& f : k->ownFields) {
                out << "  " << f.name << ": " << fieldKindName(f.kind);
                if (f.refType) out << " (" << f.refType->name << ")";
                if (!f.assetKind.empty()) out << " (" << f.assetKind << ")";
                if (!f.enumNames.empty()) {
                    out << ":";
                    // The number is the index in the list: names Off and On print as ": 0=Off,
                    // 1=On".
                    for (size_t i = 0; i < f.enumNames.size(); ++i) out << (i ? ", " : " ") << i << "=" << f.enumNames[i];
                }
                if (!f.unitText.empty()) out << "; " << f.unitText;
                // One finite end is enough to print both, so a minimum of 0 without a maximum
                // shows as "0 to inf".
                if (std::isfinite(f.minValue) || std::isfinite(f.maxValue)) out << "; " << f.minValue << " to " << f.maxValue;
                if (f.required) out << "; required";
                if (f.runtimeState) out << "; runtime state, set by the game";
                if (f.unusedField) out << "; unused, the game never reads it";
                if (k != c) out << "  [" << k->name << "]";
                out << "\n";
            }
        }
        // A second walk up the same chain, so that methods follow every field, inherited ones
        // included.
        for (const ClassBinding* k = c; k; k = k->base)
            for (const MethodInfo& m : k->ownMethods) {
                out << "  " << m.name << "(" << (m.arg == ArgKind::None ? "" : argKindName(m.arg)) << ")";
                if (m.routine) out << " routine";
                if (k != c) out << "  [" << k->name << "]";
                out << "\n";
            }
    }
    return out.str();
}

FileKind fileKindNamed(std::string_view name) {
    for (const KindName& k : kKinds)
        if (name == k.name) return k.kind;
    // "auto" and a misspelt name give the same answer, so a caller that must tell them apart has
    // to compare the text itself.
    return FileKind::Auto;
}

const char* fileKindName(FileKind kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind) return k.name;
    return "auto";
}

// The file's own name is tried first, then the clip table's special place, then the folders from
// the nearest outwards.
FileKind fileKindOf(const std::string& file) {
    const fs::path p(file);
    const std::string leaf = p.filename().string();  // build.json, quality.json
    for (const KindName& k : kKinds)
        if (leaf == k.folder) return k.kind;
    // Has to come before the folder search, which would take the file for an animation set because
    // of its folder.
    if (leaf == "clips.json" && p.parent_path().filename() == "animsets") return FileKind::Clips;  // the clip table
    // The nearest folder of content/ the file stands in (prefabs/house/body.json is a prefab).
    for (fs::path dir = p.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        // For content/prefabs/house/body.json, "house" matches no row and "prefabs" then gives
        // Prefab.
        const std::string d = dir.filename().string();
        for (const KindName& k : kKinds)
            if (d == k.folder) return k.kind;
        // Folders above content/ say nothing about the file: audio/content/x.json stays Auto
        // instead of becoming Clips.
        if (d == "content") break;
    }
    return FileKind::Auto;
}

std::vector<Problem> lintText(World& world, std::string_view text, const std::string& file, FileKind kind) {
    if (kind == FileKind::Auto) kind = fileKindOf(file);
    jdom::Value root;
    jdom::ParseError pe;
    // Text that is not valid JSON ends here with a single problem, so the branches below can count
    // on a tree that parsed.
    if (!jdom::parse(text, root, pe)) {
        auto [l, c] = jdom::lineColumn(text, pe.offset);
        return {Problem{file, l, c, "", "", "", pe.message, false}};
    }
    switch (kind) {
    case FileKind::BuildList: return lintBuildList(world, text, file);
    case FileKind::Tree:
    case FileKind::AnimationSet:
    case FileKind::Cutscene:
    case FileKind::Clips:
    case FileKind::Quality:
    case FileKind::BuildConfig: {
        // The checker is found through the kind's name in the table, so it must be registered
        // under that same word. A kind without one is reported as an error instead of passing
        // silently.
        const AssetChecker* check = assetChecker(world, fileKindName(kind));
        if (!check) return {Problem{file, 0, 0, "", "", "", std::string("no checker for ") + fileKindName(kind) + " files", false}};
        std::vector<Problem> out;
        for (AssetProblem& p : (*check)(world, text, file))
            out.push_back(Problem{file, p.line, p.column, "", "", "", std::move(p.message), false});
        return out;
    }
    case FileKind::Auto:
    case FileKind::Scene:
    case FileKind::Prefab: break;
    }
    SceneLoader loader(world, LoadMode::Collect);
    loader.setCheckRequired(true);
    // For an Auto file, {"name": "Door"} is read as a prefab; adding "objects", or having a list
    // at the root, makes it a scene.
    const bool prefab = kind == FileKind::Prefab ||
                        (kind == FileKind::Auto && root.type == jdom::Value::Type::Object && !root.get("objects") && root.get("name"));
    if (prefab) {
        StagedScene s = loader.loadPrefabText(text, file);
        // The problems are held by the loader, so they can still be read once the staged objects
        // are gone.
        world.discardStaged(s.objects);
        return sorted(loader.problems());
    }
    StagedScene s = loader.load(text, file);
    // A copy, which the checks below append to; the loader itself is still needed to place their
    // warnings.
    std::vector<Problem> out = loader.problems();
    checkCutsceneEvents(world, loader, s, file, out);
    checkTreeStates(world, loader, s, file, out);
    // Not earlier: both checks above walk the staged objects. The registered checks below get the
    // text and not the objects.
    world.discardStaged(s.objects);
    // Loops over a copy of the list, so a check that registers another one does not invalidate the
    // loop; the new one runs from the next scene on.
    for (const SceneCheck& check : std::vector<SceneCheck>(sceneChecks(world))) check(world, text, file, out);
    return sorted(std::move(out));
}

std::vector<Problem> lintFile(World& world, const std::string& file, FileKind kind) {
    std::string text;
    // An unreadable file becomes a problem like the others, with no line or column, so a caller
    // going through many files can carry on.
    if (!readFile(file, text)) return {Problem{file, 0, 0, "", "", "", "cannot read the file", false}};
    return lintText(world, text, file, kind);
}

}  // namespace nl
