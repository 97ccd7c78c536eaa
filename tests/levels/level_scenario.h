#pragma once
// A level played headless from one of its scenario scripts, as
// `nightlatch run <index> --seed N --input content/scenarios/<script>` does, in this process.
#include "engine/input_script.h"
#include "platform/navigation.h"
#include "platform/ui.h"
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

/// Plays an input script given inline (the scenario files' syntax) from the level's start.
inline void playText(TestWorld& w, int buildIndex, const std::string& text, double maxSeconds = 120) {
    InputScript s = InputScript::parse(text, "inline");
    w.loadBuild(buildIndex);
    w->inputSource = [&s](World& world) { s.apply(world); };
    while (!w->quitRequested() && w->unscaledTime() < maxSeconds) w.step(1, 1.0f / 60.0f);
    w->inputSource = nullptr;
}

/// Plays a scenario as playScenario does, but stops at the first frame after the player's death
/// ("DIEEEEEEEEEEE"); false when he lived through the script.
inline bool playUntilDeath(TestWorld& w, int buildIndex, const std::string& script, double maxSeconds = 150) {
    InputScript s = InputScript::load(std::string(NIGHTLATCH_CONTENT_DIR) + "/scenarios/" + script);
    w.loadBuild(buildIndex);
    w->inputSource = [&s](World& world) { s.apply(world); };
    bool died = false;
    while (!w->quitRequested() && w->unscaledTime() < maxSeconds && !(died = w.logged("DIEEEEEEEEEEE")))
        w.step(1, 1.0f / 60.0f);
    w->inputSource = nullptr;
    return died;
}

/// Plays a scenario as playScenario does and returns the objective prompts' texts as the screen
/// showed them, in order: one entry each time the shown prompt (or its words) changed, "" while
/// none shows.
inline std::vector<std::string> playObjectives(TestWorld& w, int buildIndex, const std::string& script, double maxSeconds = 150) {
    InputScript s = InputScript::load(std::string(NIGHTLATCH_CONTENT_DIR) + "/scenarios/" + script);
    w.loadBuild(buildIndex);
    w->inputSource = [&s](World& world) { s.apply(world); };
    std::vector<std::string> shown{""};
    while (!w->quitRequested() && w->unscaledTime() < maxSeconds && !w.logged("levelclear")) {
        w.step(1, 1.0f / 60.0f);
        std::string now;
        if (SceneObject* list = w->findByPath("Canvas/Objectives"))
            for (Transform* c : list->transform().children())
                if (c->object().activeInHierarchy())
                    if (const Text* t = c->object().getComponent<Text>()) now += (now.empty() ? "" : " | ") + t->text;
        if (now != shown.back()) shown.push_back(now);
    }
    w->inputSource = nullptr;
    return shown;
}

/// Ground distance between two scene objects.
inline float groundDistance(TestWorld& w, std::string_view a, std::string_view b) {
    const Vec3 p = w.obj(a).transform().position(), q = w.obj(b).transform().position();
    return length(Vec3{p.x - q.x, 0, p.z - q.z});
}

/// The first fault line of the run, or "" when there was none.
inline std::string firstFault(const TestWorld& w) {
    for (const auto& line : w.log())
        if (line.rfind("fault: ", 0) == 0) return line;
    return {};
}

/// Where an enemy standing at `from` cannot walk to `to` on the level's navmesh: "" when the
/// path's end lies within `slack` of the point, else what is wrong (off the mesh, or the
/// nearest reachable end and how far from the point it stays).
inline std::string walkProblem(TestWorld& w, const Vec3& from, const Vec3& to, float slack = 0.6f) {
    Navigation& nav = Navigation::of(w.world());
    Vec3 on;
    if (!nav.samplePosition(to, on, 1.0f)) return "off the navmesh";
    std::vector<Vec3> corners;
    if (!nav.calculatePath(from, to, corners) || corners.empty()) return "no path";
    const Vec3 end = corners.back();
    const float gap = length(Vec3{end.x - to.x, 0, end.z - to.z});
    if (gap <= slack) return "";
    return "the path ends at (" + std::to_string(end.x) + ", " + std::to_string(end.z) + "), " +
           std::to_string(gap) + " m short";
}

}  // namespace nl::test
