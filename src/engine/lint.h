#pragma once
// `nightlatch lint`: every problem of every level file, not just the first.
#include "engine/scene_loader.h"

#include <string>
#include <vector>

namespace nl {

/// Problems (errors and warnings) of one file: a scene, a prefab or the build list. Other
/// kinds of file (animation sets, cutscenes) register their own checkers.
std::vector<Problem> lintFile(World& world, const std::string& file);
std::vector<Problem> lintText(World& world, std::string_view text, const std::string& file);

/// A checker for files whose top-level JSON object has `key`; returns its problems.
void registerLintChecker(const std::string& key,
                         std::function<std::vector<Problem>(World&, std::string_view, const std::string&)> check);

/// An extra check run on every scene file lint reads (the baked navmesh's age); it appends
/// its problems to `out`.
void registerSceneLintCheck(
    std::function<void(World&, std::string_view text, const std::string& file, std::vector<Problem>& out)> check);

}  // namespace nl
