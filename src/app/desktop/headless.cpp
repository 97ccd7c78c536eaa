/*
 * Plays a fixed scenario through a World with no window: it fills the world's options from the
 * play options, loads the input script and the scene from the content folder, then steps the world
 * at 1/60 s until one of several ends is reached and saves the settings. Load errors are caught
 * here and become exit code 2, a failed save becomes 3, and 0 means it ran through.
 */
#include "app/desktop/headless.h"

#include "engine/input_script.h"
#include "engine/scene_loader.h"
#include "platform/world.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace nl::desktop {

int playHeadless(const PlayOptions& o) {
    WorldOptions wo;
    wo.seed = o.seed;
    if (!o.content.empty()) wo.contentDir = o.content;
    // A replay: a fresh data folder unless one was asked for, so the player's progress is
    // neither read nor changed by the demonstration.
    std::string temp;
    if (o.dataDir.empty()) {
        char tmpl[] = "/tmp/nightlatch-play-XXXXXX";
        // mkdtemp fills in the six X in place; if it fails, temp stays empty, the world gets an
        // empty data folder name and nothing is removed at the end.
        if (char* p = ::mkdtemp(tmpl)) temp = p;
        wo.dataDir = temp;
    } else {
        wo.dataDir = o.dataDir;
    }
    wo.ads = o.ads;
    wo.adResult = o.adResult;
    wo.logSink = [](const World& w, std::string_view line) {
        std::printf("[f=%lld t=%.3f] %.*s\n", static_cast<long long>(w.frameCount()), w.time(),
                    static_cast<int>(line.size()), line.data());
    };
    int code = 0;
    {
        // The world lives in this inner block so that it is destroyed before its temporary folder
        // is deleted below.
        World world(wo);
        std::optional<InputScript> script;
        try {
            const std::string scenario = resolveContentPath(world.options().contentDir, kHouseScenario);
            if (fs::exists(scenario)) script = InputScript::load(scenario);
            else std::printf("nightlatch: %s is missing; playing the House without input\n", scenario.c_str());
            const auto build = readBuildList(world.options().contentDir);
            if (kHouseScene >= static_cast<int>(build.size()) || build[kHouseScene].file.empty())
                throw LoadError("the build list has no House (build index 1)");
            world.loadSceneFile(build[kHouseScene].file, kHouseScene);
        } catch (const LoadError& e) {
            std::fprintf(stderr, "nightlatch: %s\n", e.what());
            code = 2;
        }
        if (code == 0) {
            if (script) world.inputSource = [&](World& w) { script->apply(w); };
            std::fflush(stdout);
            const float dt = 1.0f / 60.0f;
            double finishedAt = -1;
            // At 1/60 s a step the cap of 600 s is about 36000 steps. It stops a script that
            // neither quits nor finishes; without a script the run ends at 60 s.
            while (!world.quitRequested() && world.unscaledTime() < 600.0) {
                world.step(dt);
                if (script && script->quitSeen()) break;
                // a scenario without `quit` ends a few seconds after its last command
                if (script && script->finished()) {
                    if (finishedAt < 0) finishedAt = world.unscaledTime();
                    else if (world.unscaledTime() - finishedAt >= 5.0) break;
                }
                if (!script && world.unscaledTime() >= 60.0) break;
            }
            world.settings().save();
            if (world.settings().saveFailing()) {  // exit 3, as the runner's
                std::fprintf(stderr, "nightlatch: settings were not saved: %s (%s)\n", world.settings().path().c_str(), world.settings().saveFailure().c_str());
                code = 3;
            }
        }
        std::fflush(stdout);
    }
    if (!temp.empty()) {
        std::error_code ec;
        fs::remove_all(temp, ec);
    }
    return code;
}

}  // namespace nl::desktop
