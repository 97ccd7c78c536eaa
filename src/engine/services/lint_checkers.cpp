// `nightlatch lint` for the services' own files: animation sets, clip tables, cutscenes,
// quality levels and the build config. Each is checked by the parser the game reads it with.
#include "engine/scene_loader.h"
#include "engine/services/asset_files.h"
#include "platform/animation.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/rendering.h"

#include <cstdio>
#include <filesystem>

namespace nl {
namespace {

std::string stem(const std::string& file) { return std::filesystem::path(file).stem().string(); }

// A message "<file>:<line>:<column>: why" or "<file>: why" as a problem of the file.
AssetProblem problemOf(std::string why, const std::string& file) {
    AssetProblem p;
    if (why.rfind(file + ":", 0) == 0) why = why.substr(file.size() + 1);
    if (int l = 0, c = 0, n = 0; std::sscanf(why.c_str(), "%d:%d: %n", &l, &c, &n) == 2 && n > 0) {
        p.line = l;
        p.column = c;
        why = why.substr(static_cast<size_t>(n));
    }
    if (why.rfind(" ", 0) == 0) why = why.substr(1);
    p.message = std::move(why);
    return p;
}

template <class F>
std::vector<AssetProblem> check(const std::string& file, F&& f) {
    try {
        f();
        return {};
    } catch (const std::exception& e) {
        return {problemOf(e.what(), file)};
    }
}

const bool registered = [] {
    registerAssetChecker("animset", [](World&, std::string_view text, const std::string& file) {
        return check(file, [&] { AnimationService::parseSet(text, stem(file), file); });
    });
    registerAssetChecker("cutscene", [](World&, std::string_view text, const std::string& file) {
        return check(file, [&] { Cutscenes::parse(text, stem(file), file); });
    });
    // Two clip tables: the legacy animation clips (animsets/clips.json) and the sounds.
    registerAssetChecker("clips", [](World&, std::string_view text, const std::string& file) {
        return check(file, [&] {
            if (std::filesystem::path(file).parent_path().filename() == "animsets") AnimationService::parseClips(text, file);
            else Audio::parseClips(text, file);
        });
    });
    registerAssetChecker("quality", [](World& w, std::string_view text, const std::string& file) {
        return check(file, [&] {
            Rendering r(w);
            r.loadQualityText(text, file);
        });
    });
    registerAssetChecker("config", [](World&, std::string_view text, const std::string& file) {
        return check(file, [&] { Application::parseConfig(text, file); });
    });
    return true;
}();

}  // namespace
}  // namespace nl
