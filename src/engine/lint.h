#pragma once
// `nightlatch lint`: every problem of every level file, not just the first.
#include "engine/scene_loader.h"

#include <string>
#include <vector>

namespace nl {

/// The kinds of file lint checks. A file's kind comes from its place under content/ (its
/// folder: scenes/, prefabs/, ai/, animsets/, cutscenes/, audio/, config/; or build.json,
/// quality.json), or from what the caller declares; never from a key inside the file.
enum class FileKind { Auto, Scene, Prefab, BuildList, Tree, AnimationSet, Cutscene, Clips, Quality, BuildConfig };
/// "scene", "prefab", ... as `--kind` takes them; Auto for a name it does not know.
FileKind fileKindNamed(std::string_view name);
const char* fileKindName(FileKind k);
/// The kind of `file` by its place; Auto when its place says nothing (a scene or a prefab,
/// told apart by their shape: a prefab is one object without "objects").
FileKind fileKindOf(const std::string& file);

/// Problems of the program itself, not of a file: a class name registered twice.
std::vector<Problem> registryProblems();

/// `lint --classes`: every class a level may place or call, with its fields (kind, unit, range,
/// required, runtime state) and operations, for level authors.
std::string classListing();

/// Problems (errors and warnings) of one file.
std::vector<Problem> lintFile(World& world, const std::string& file, FileKind kind = FileKind::Auto);
std::vector<Problem> lintText(World& world, std::string_view text, const std::string& file, FileKind kind = FileKind::Auto);

/// An extra check run on every scene file lint reads (the baked navmesh's age); it appends
/// its problems to `out`. Without a world: at static initialisation, a default every world
/// starts with; with one: for that world only (a test's own check).
using SceneCheck = std::function<void(World&, std::string_view text, const std::string& file, std::vector<Problem>& out)>;
void registerSceneLintCheck(SceneCheck check);
void registerSceneLintCheck(World& w, SceneCheck check);

}  // namespace nl
