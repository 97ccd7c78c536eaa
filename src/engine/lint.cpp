#include "engine/lint.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace nl {

namespace {
using Checker = std::function<std::vector<Problem>(World&, std::string_view, const std::string&)>;
std::map<std::string, Checker>& checkers() {
    static std::map<std::string, Checker> c;
    return c;
}

// In the order they stand in the file (the loader finds structure before field values).
using SceneCheck = std::function<void(World&, std::string_view, const std::string&, std::vector<Problem>&)>;
std::vector<SceneCheck>& sceneChecks() {
    static std::vector<SceneCheck> c;
    return c;
}

std::vector<Problem> sorted(std::vector<Problem> p) {
    std::stable_sort(p.begin(), p.end(), [](const Problem& a, const Problem& b) {
        if (a.file != b.file) return a.file < b.file;
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return p;
}

std::vector<Problem> lintBuildList(World& world, const jdom::Value& root, std::string_view text, const std::string& file) {
    std::vector<Problem> out;
    const jdom::Value* scenes = root.get("scenes");
    if (!scenes || scenes->type != jdom::Value::Type::Array) {
        out.push_back(Problem{file, 1, 1, "", "", "scenes", "expected a list of scene files", false});
        return out;
    }
    const std::string dir = std::filesystem::path(file).parent_path().string();
    for (const jdom::Value& v : scenes->items) {
        auto [l, c] = jdom::lineColumn(text, v.offset);
        if (v.type == jdom::Value::Type::Null) continue;  // no scene at this index
        const jdom::Value* f = v.type == jdom::Value::Type::String ? &v : v.get("file");
        if (!f || f->type != jdom::Value::Type::String) {
            out.push_back(Problem{file, l, c, "", "", "scenes", "a build entry is a scene file", false});
            continue;
        }
        std::string text2;
        const std::string path = resolveContentPath(dir.empty() ? world.options().contentDir : dir, f->s);
        if (!readFile(path, text2))
            out.push_back(Problem{file, l, c, "", "", "scenes", "missing scene file '" + f->s + "'", false});
    }
    return out;
}
}  // namespace

void registerLintChecker(const std::string& key, Checker check) { checkers()[key] = std::move(check); }
void registerSceneLintCheck(SceneCheck check) { sceneChecks().push_back(std::move(check)); }

std::vector<Problem> lintText(World& world, std::string_view text, const std::string& file) {
    jdom::Value root;
    jdom::ParseError pe;
    if (!jdom::parse(text, root, pe)) {
        auto [l, c] = jdom::lineColumn(text, pe.offset);
        return {Problem{file, l, c, "", "", "", pe.message, false}};
    }
    if (root.type == jdom::Value::Type::Object) {
        if (root.get("scenes")) return lintBuildList(world, root, text, file);
        for (auto& [key, check] : checkers())
            if (root.get(key)) return check(world, text, file);
    }
    SceneLoader loader(world, LoadMode::Collect);
    loader.setCheckRequired(true);
    if (root.type == jdom::Value::Type::Object && !root.get("objects") && root.get("name")) {
        // a prefab: one object; load it as a scene of one object
        StagedScene s = loader.loadPrefab(file);
        world.discardStaged(s.objects);
        return sorted(loader.problems());
    }
    StagedScene s = loader.load(text, file);
    world.discardStaged(s.objects);
    std::vector<Problem> out = loader.problems();
    for (const SceneCheck& check : sceneChecks()) check(world, text, file, out);
    return sorted(std::move(out));
}

std::vector<Problem> lintFile(World& world, const std::string& file) {
    std::string text;
    if (!readFile(file, text)) return {Problem{file, 0, 0, "", "", "", "cannot read the file", false}};
    return lintText(world, text, file);
}

}  // namespace nl
