// The game's own costs, level-sized:
//   - stress_200: the House's monster (agent, animator, behaviour tree, audio, body) 200 times on
//     an arena with walls and patrol points, the player running round it: the logic frame
//     (World::step) in milliseconds (goal: at most 1.5 ms);
//   - stress_scaling: the same with 400 monsters on an arena twice the area (the same crowding)
//     against 200, timed back to back (goal: at most 2.2 times: linear, not quadratic);
//   - level_start: loading the House from its file and running its first frame, against reading
//     and parsing the same text with nlohmann-json alone: the scene file and every prefab file
//     it places, each once, as the loader reads them (goal: at most 3 times);
//   - house_frame: the House played through its caught scenario (content/scenarios/
//     house-caught.txt), the 95th percentile of its logic frames in milliseconds (goal: at most
//     0.1 ms).
// Ends with one goal line per goal (see goal_report.h for how a goal is measured).
#include "engine/input_script.h"
#include "engine/scene_loader.h"
#include "platform/world.h"

#include "goal_report.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <set>
#include <vector>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace nl::bench {

// The House's monster calls these from its animation events (its ScriptforEvents needs the
// House's canvas and player rig, which the arena has not): counted, so the events cost what a
// bound call costs.
class ArenaEvents : public Behaviour {
    NL_BINDING(ArenaEvents)
public:
    int sounds = 0, attacks = 0;
    void PlaySound() { ++sounds; }
    void StartAttack() { ++attacks; }
    void EndAttack() {}
};
NL_REGISTER(ArenaEvents, Behaviour)
void ArenaEvents::bind(Binder<ArenaEvents>& b) {
    b.method("PlaySound", &ArenaEvents::PlaySound);
    b.method("StartAttack", &ArenaEvents::StartAttack);
    b.method("EndAttack", &ArenaEvents::EndAttack);
}

// The player runs round the arena's centre faster than the monsters can.
class ArenaRunner : public Behaviour {
    NL_BINDING(ArenaRunner)
public:
    float radius = 10;
    void Update() override {
        const float a = float(world().time()) * 0.45f;
        transform().setPosition({radius * std::cos(a), 0, radius * std::sin(a)});
    }
};
NL_REGISTER(ArenaRunner, Behaviour)
void ArenaRunner::bind(Binder<ArenaRunner>& b) { b.field("radius", &ArenaRunner::radius); }

WorldOptions quietOptions(uint64_t seed = 1) {
    WorldOptions o;
    o.seed = seed;
    o.logSink = [](const World&, std::string_view) {};
    return o;
}

std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// `monsters` copies of the House's monster on a floor whose area grows with their number, with
// a grid of wall pieces and a ring of patrol points.
std::string arenaText(int monsters) {
    const float side = 60.0f * std::sqrt(float(monsters) / 200.0f);
    const float half = side / 2;
    std::string s = R"({"name": "Arena", "settings": {"navmesh": {"agentRadius": 0.4}}, "objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [)" +
                    num(side) + ", 1, " + num(side) + R"(]}]},
  {"name": "Player", "tag": "Player", "components": [{"type": "CharacterController", "radius": 0.4, "height": 1.8},
                                                      {"type": "ArenaRunner", "radius": 10}]})";
    int walls = 0;
    for (float x = -half + 8; x < half - 4; x += 8)
        for (float z = -half + 8; z < half - 4; z += 8) {
            if (std::abs(x) < 13 && std::abs(z) < 13) continue;  // the player's ring stays open
            const bool along = (walls++ % 2) == 0;
            s += ",\n  {\"name\": \"Wall" + std::to_string(walls) + "\", \"position\": [" + num(x) + ", 1, " + num(z) +
                 "], \"components\": [{\"type\": \"BoxCollider\", \"size\": [" + (along ? "4, 2, 0.4" : "0.4, 2, 4") +
                 "]}]}";
        }
    const int points = 12;
    s += ",\n  {\"name\": \"WalkPoints\", \"children\": [";
    for (int i = 0; i < points; ++i) {
        const float a = float(i) / points * 2 * 3.14159265f;
        const float r = half * 0.7f;
        s += std::string(i ? "," : "") + "\n    {\"name\": \"P" + std::to_string(i) + "\", \"position\": [" +
             num(r * std::cos(a)) + ", 0, " + num(r * std::sin(a)) + "]}";
    }
    s += "]}";
    const int perRow = int(std::ceil(std::sqrt(float(monsters))));
    const float spacing = (side - 6) / float(perRow);
    for (int i = 0; i < monsters; ++i) {
        const float x = -half + 3 + spacing * (float(i % perRow) + 0.5f);
        const float z = -half + 3 + spacing * (float(i / perRow) + 0.5f);
        const int p = i % points;
        s += ",\n  {\"name\": \"Mechanic" + std::to_string(i) + "\", \"tag\": \"Enemy\", \"position\": [" + num(x) +
             ", 0, " + num(z) + R"(], "components": [
    {"type": "NavMeshAgent", "speed": 1.2, "radius": 0.4, "height": 2},
    {"type": "Animator", "animationSet": "mechanic"},
    {"type": "BehaviourTreeRunner", "tree": "mechanic", "WalkPoints": ["WalkPoints/P)" +
             std::to_string(p) + "\", \"WalkPoints/P" + std::to_string((p + 4) % points) + "\", \"WalkPoints/P" +
             std::to_string((p + 8) % points) + R"("],
     "walkSpeed": 1.2, "runSpeed": 3.5, "viewRange": 15, "viewAngle": 120, "attackRange": 1.8},
    {"type": "AudioSource", "clip": "roar", "spatialBlend": 1},
    {"type": "ArenaEvents"}],
   "children": [{"name": "Body", "position": [0, 1, 0], "scale": [0.8, 1, 0.8],
                 "components": [{"type": "Renderer", "shape": "Capsule", "color": [0.5, 0.1, 0.08, 1]}]}]})";
    }
    s += "\n]}\n";
    return s;
}

constexpr float kFrame = 1.0f / 60;

// An arena made afresh for every run: ten seconds of play at a tenth of a second a frame get the
// patrols and chases under way (the same ten seconds every time: the world is deterministic),
// then the measured frames follow. Every run thus times the same frames, so what differs
// between runs is the machine, not the phase of the chases.
struct Arena {
    World world{quietOptions()};
    explicit Arena(int monsters) {
        world.loadSceneText(arenaText(monsters), "arena.json");
        for (int i = 0; i < 100; ++i) world.step(0.1f);
    }
    /// Mean milliseconds of a logic frame over `frames` frames.
    double frameMs(int frames) {
        const double t0 = threadSeconds();
        for (int i = 0; i < frames; ++i) world.step(kFrame);
        return (threadSeconds() - t0) * 1e3 / frames;
    }
};

// ---------------------------------------------------------------- the House


void BM_HouseStart(benchmark::State& state) {
    World w(quietOptions(3));
    for (auto _ : state) {
        w.loadSceneFile("scenes/house.json", 1);  // replaces the last one
        w.step(kFrame);
    }
}
BENCHMARK(BM_HouseStart)->Unit(benchmark::kMillisecond);

// Reads and parses `file` (under content/) and, each once, every prefab file it names, as the
// loader does (it keeps each prefab's document for the rest of the load).
void parseWithPrefabs(const std::string& file, std::set<std::string>& seen) {
    if (!seen.insert(file).second) return;
    std::string text;
    readFile(std::string(NIGHTLATCH_CONTENT_DIR) + "/" + file, text);
    nlohmann::json j = nlohmann::json::parse(text);
    std::vector<const nlohmann::json*> todo{&j};
    while (!todo.empty()) {
        const nlohmann::json* v = todo.back();
        todo.pop_back();
        if (v->is_object()) {
            if (auto it = v->find("prefab"); it != v->end() && it->is_string()) parseWithPrefabs(it->get<std::string>(), seen);
            for (const auto& [key, child] : v->items()) todo.push_back(&child);
        } else if (v->is_array()) {
            for (const auto& child : *v) todo.push_back(&child);
        }
    }
    benchmark::DoNotOptimize(j);
}

void BM_HouseParseWithNlohmann(benchmark::State& state) {
    for (auto _ : state) {
        std::set<std::string> seen;
        parseWithPrefabs("scenes/house.json", seen);
    }
}
BENCHMARK(BM_HouseParseWithNlohmann)->Unit(benchmark::kMillisecond);

// The House through its caught scenario: each logic frame timed; the 95th percentile, in ms.
double houseCaughtP95() {
    InputScript script = InputScript::load(std::string(NIGHTLATCH_CONTENT_DIR) + "/scenarios/house-caught.txt");
    World w(quietOptions(3));
    w.loadSceneFile("scenes/house.json", 1);
    w.inputSource = [&script](World& world) { script.apply(world); };
    std::vector<double> ms;
    while (!w.quitRequested() && w.unscaledTime() < 60) {
        // the wall clock here: a thread's CPU clock costs a system call, a microsecond a read
        const auto t0 = std::chrono::steady_clock::now();
        w.step(kFrame);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    w.inputSource = nullptr;
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
}

}  // namespace nl::bench

int main(int argc, char** argv) {
    using namespace nl::bench;
    GoalRunner run(argc, argv);
    // Each run makes its arena afresh and times the same two seconds of play.
    const int frames = run.quick ? 60 : 120;
    double ms200 = 0, ms400 = 0;
    run.samples("stress_200", [&] { return ms200 = Arena(200).frameMs(frames); }, 1.5, 0.0, run.quick ? 3 : 5);
    // 400 monsters against 200: each repetition makes both arenas afresh and plays them side
    // by side in slices of ten frames, in turns, for twenty seconds of play; its ratio is the
    // 400 arena's time over the 200 arena's. Slices this short put both sides in every spell of
    // a busy machine alike, and both sides play the same twenty seconds every time.
    const int slices = run.quick ? 24 : 128, slice = 10;
    run.repeated(
        "stress_scaling",
        [&] {
            Arena big(400), small(200);
            double a = 0, b = 0;
            for (int k = 0; k < slices; ++k) {
                if (k % 2 == 0) {
                    a += big.frameMs(slice);
                    b += small.frameMs(slice);
                } else {
                    b += small.frameMs(slice);
                    a += big.frameMs(slice);
                }
            }
            ms400 = a / slices;
            return a / b;
        },
        2.2, 2.0);
    run.pair("level_start", "BM_HouseStart", "BM_HouseParseWithNlohmann", 3.0);
    double p95 = 0;
    run.samples("house_frame", [&] { return p95 = houseCaughtP95(); }, 0.1, 0.0, 3);
    run.measure();
    std::printf("\n");
    if (ms200 > 0) std::printf("info arena: %.2f ms a logic frame with 200 monsters, %.2f ms with 400\n", ms200, ms400);
    if (run.pairTimes.count("level_start"))
        std::printf("info House start: %.2f ms to load and run the first frame, %.2f ms to parse with nlohmann\n",
                    run.pairTimes["level_start"].first * 1e3, run.pairTimes["level_start"].second * 1e3);
    if (p95 > 0) std::printf("info House caught scenario: p95 logic frame %.3f ms (last run)\n", p95);
    return run.finish();
}
