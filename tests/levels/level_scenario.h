#pragma once
// A level played headless from one of its scenario scripts, as
// `nightlatch run <index> --seed N --input content/scenarios/<script>` does, in this process.
#include "engine/input_script.h"
#include "support/test_world.h"

#include <string>

namespace nl::test {

/// Loads build index `buildIndex`, feeds `script` (a file under content/scenarios/) and steps
/// at 1/60 s until the script quits or `maxSeconds` of unscaled time have passed.
inline void playScenario(TestWorld& w, int buildIndex, const std::string& script, double maxSeconds = 120) {
    InputScript s = InputScript::load(std::string(NIGHTLATCH_CONTENT_DIR) + "/scenarios/" + script);
    w.loadBuild(buildIndex);
    w->inputSource = [&s](World& world) { s.apply(world); };
    while (!w->quitRequested() && w->unscaledTime() < maxSeconds) w.step(1, 1.0f / 60.0f);
    w->inputSource = nullptr;
}

/// The first fault line of the run, or "" when there was none.
inline std::string firstFault(const TestWorld& w) {
    for (const auto& line : w.log())
        if (line.rfind("fault: ", 0) == 0) return line;
    return {};
}

}  // namespace nl::test
