// The runtime's speed against the work done directly, measured in the same run:
//   - a frame of 10,000 behaviours with a trivial Update, per call, against a plain loop of
//     direct calls over the same objects (goal: at most 1.5 times);
//   - the same with 200 behaviours, a level's worth (goal: at most 1.3 times);
//   - 10,000 delayed calls scheduled and fired, per call;
//   - loading a generated 10,000-object scene against parsing the same text with nlohmann-json
//     alone (goal: at most 3 times).
// Ends with one goal line per goal (see goal_report.h for how a goal is measured).
#include "platform/world.h"

#include "goal_report.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace nl::bench {

class Ticker : public Behaviour {
    NL_BINDING(Ticker)
public:
    int ticks = 0;
    void Update() override { ++ticks; }
    void Ping() { ++ticks; }
};
NL_REGISTER(Ticker, Behaviour)
void Ticker::bind(Binder<Ticker>& b) {
    b.field("ticks", &Ticker::ticks);
    b.method("Ping", &Ticker::Ping);
}

// A typical placed thing: a few tuning values and a reference.
class Prop : public Behaviour {
    NL_BINDING(Prop)
public:
    float speed = 1;
    int count = 0;
    bool open = false;
    std::string label;
    Vec3 offset{0.0f};
    Ref<SceneObject> target;
};
NL_REGISTER(Prop, Behaviour)
void Prop::bind(Binder<Prop>& b) {
    b.field("speed", &Prop::speed);
    b.field("count", &Prop::count);
    b.field("open", &Prop::open);
    b.field("label", &Prop::label);
    b.field("offset", &Prop::offset);
    b.field("target", &Prop::target);
}

constexpr int kCount = 10000;

WorldOptions quietOptions() {
    WorldOptions o;
    o.logSink = [](const World&, std::string_view) {};
    return o;
}

constexpr int kSmall = 200;

struct TickerWorld {
    World world{quietOptions()};
    std::vector<Ticker*> tickers;
    explicit TickerWorld(int count = kCount) {
        for (int i = 0; i < count; ++i)
            tickers.push_back(world.createObject("T" + std::to_string(i))->addComponent<Ticker>());
        world.step(1.0f / 60);  // Start for all
    }
};

TickerWorld& tickerWorld() {
    static TickerWorld w;
    return w;
}

void BM_FrameOfBehaviours(benchmark::State& state) {
    World& w = tickerWorld().world;
    for (auto _ : state) w.step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FrameOfBehaviours);

void BM_DirectCalls(benchmark::State& state) {
    // The same objects, the same virtual Update, called in a plain loop.
    std::vector<Component*> list(tickerWorld().tickers.begin(), tickerWorld().tickers.end());
    for (auto _ : state) {
        for (Component* c : list) c->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DirectCalls);

// The same with 200 behaviours, a level's worth: the frame's fixed costs show here.
TickerWorld& smallWorld() {
    static TickerWorld w(kSmall);
    return w;
}

void BM_FrameOfBehaviours_Small(benchmark::State& state) {
    World& w = smallWorld().world;
    for (auto _ : state) w.step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * kSmall);
}
BENCHMARK(BM_FrameOfBehaviours_Small);

void BM_DirectCalls_Small(benchmark::State& state) {
    std::vector<Component*> list(smallWorld().tickers.begin(), smallWorld().tickers.end());
    for (auto _ : state) {
        for (Component* c : list) c->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSmall);
}
BENCHMARK(BM_DirectCalls_Small);

void BM_DelayedCalls(benchmark::State& state) {
    TickerWorld& tw = tickerWorld();
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) tw.world.invoke(*tw.tickers[static_cast<size_t>(i)], "Ping", 0.001f * static_cast<float>(i % 1000));
        tw.world.step(1.5f);  // all due
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DelayedCalls);

std::string generatedScene() {
    // Rooms of ten props each; every prop names the room's first prop.
    std::string s = "{\"name\": \"Generated\", \"objects\": [\n";
    const int rooms = kCount / 10;
    for (int r = 0; r < rooms; ++r) {
        if (r) s += ",\n";
        s += "{\"name\": \"Room" + std::to_string(r) + "\", \"tag\": \"Untagged\", \"position\": [" + std::to_string(r) +
             ", 0, 0], \"children\": [";
        for (int p = 0; p < 9; ++p) {
            if (p) s += ",";
            s += "\n  {\"name\": \"Prop" + std::to_string(p) + "\", \"layer\": 1, \"position\": [0.5, 1.25, " +
                 std::to_string(p) + "], \"rotation\": [0, 90, 0], \"components\": [{\"type\": \"Prop\", \"speed\": 2.5, "
                 "\"count\": " + std::to_string(p) + ", \"open\": true, \"label\": \"prop number " + std::to_string(p) +
                 "\", \"offset\": [1, 2, 3], \"target\": \"Room" + std::to_string(r) + "\"}]}";
        }
        s += "]}";
    }
    s += "\n]}\n";
    return s;
}

const std::string& sceneText() {
    static const std::string s = generatedScene();
    return s;
}

void BM_ParseSceneWithNlohmann(benchmark::State& state) {
    const std::string& text = sceneText();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSceneWithNlohmann)->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state) {
    const std::string& text = sceneText();
    // A world made afresh for each run; a load lasts longer than a run's minimum, so a run is
    // one load into an empty world (were there more, each would replace the last).
    World w(quietOptions());
    for (auto _ : state) w.loadSceneText(text, "generated.json");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

}  // namespace nl::bench

int main(int argc, char** argv) {
    using nl::bench::kCount;
    nl::bench::GoalRunner run(argc, argv);
    const double delayed = run.info("BM_DelayedCalls");
    run.pair("per_frame_call", "BM_FrameOfBehaviours", "BM_DirectCalls", 1.5);
    run.pair("per_frame_call_small", "BM_FrameOfBehaviours_Small", "BM_DirectCalls_Small", 1.3);
    // A load is one run (55 ms) and the two sides answer this machine's second-long spells a
    // little differently: three times the pairs, so that each repetition meets several spells.
    run.pair("scene_load", "BM_LoadScene", "BM_ParseSceneWithNlohmann", 3.0, 1.0, run.subRuns * 3);
    run.measure();
    std::printf("\n");
    auto& t = run.pairTimes;
    if (t.count("per_frame_call"))
        std::printf("info per-frame call: %.2f ns through the frame loop, %.2f ns direct\n",
                    t["per_frame_call"].first / kCount * 1e9, t["per_frame_call"].second / kCount * 1e9);
    if (delayed > 0) std::printf("info delayed call: %.1f ns per call, scheduled and fired\n", delayed / kCount * 1e9);
    if (t.count("scene_load"))
        std::printf("info scene of %d objects (%zu bytes): load %.2f ms, nlohmann parse %.2f ms\n", kCount,
                    nl::bench::sceneText().size(), t["scene_load"].first * 1e3, t["scene_load"].second * 1e3);
    return run.finish();
}
