// Fuzzes the scene loader: any text given as a level file must be refused with a problem or
// loaded; never a crash, a hang or a leak. Lint (collect every problem) and load (stop at the
// first) must agree on whether a file is good, and a good file must survive a few frames.
#include "engine/lint.h"
#include "engine/scene_loader.h"
#include "platform/world.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace nl;

namespace {
// A class with a field of every kind, so the fuzzer reaches every branch of field reading.
enum class Mood { Calm, Alert, Chasing };
class FuzzProbe : public Behaviour {
    NL_BINDING(FuzzProbe)
public:
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    std::string clip;
    std::string name;
    Vec3 v{0.0f};
    Color c{};
    Mood mood = Mood::Calm;
    Ref<SceneObject> target;
    Ref<FuzzProbe> peer;
    std::vector<Ref<SceneObject>> points;
    std::vector<Ref<FuzzProbe>> peers;
    Event onDone;
    std::vector<float> fl;
    std::vector<int> il;
    std::vector<std::string> sl;
    void Update() override { onDone.invoke(world()); }
    void Ping() {}
    void Take(int) {}
    void Aim(Ref<SceneObject>) {}
};
NL_REGISTER(FuzzProbe, Behaviour)
void FuzzProbe::bind(Binder<FuzzProbe>& bd) {
    bd.field("b", &FuzzProbe::b);
    bd.field("i", &FuzzProbe::i).range(-100, 100);
    bd.field("f", &FuzzProbe::f);
    bd.field("s", &FuzzProbe::s);
    bd.assetField("clip", &FuzzProbe::clip, "clip");
    bd.field("name", &FuzzProbe::name).require();  // a required name: "" is refused
    bd.field("v", &FuzzProbe::v);
    bd.field("c", &FuzzProbe::c);
    bd.enumField("mood", &FuzzProbe::mood, {"Calm", "Alert", "Chasing"});
    bd.field("target", &FuzzProbe::target).require();
    bd.field("peer", &FuzzProbe::peer);
    bd.field("points", &FuzzProbe::points);
    bd.field("peers", &FuzzProbe::peers);
    bd.field("onDone", &FuzzProbe::onDone);
    bd.field("fl", &FuzzProbe::fl).range(-1000, 1000);
    bd.field("il", &FuzzProbe::il).range(-100, 100);
    bd.field("sl", &FuzzProbe::sl);
    bd.method("Ping", &FuzzProbe::Ping);
    bd.method("Take", &FuzzProbe::Take);
    bd.method("Aim", &FuzzProbe::Aim);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    WorldOptions o;
    o.contentDir = NIGHTLATCH_FUZZ_CONTENT;  // a build list and prefabs of the fuzzer's own
    o.logSink = [](const World&, std::string_view) {};
    World world(o);

    // Through the same entries `lint` and `run` use.
    bool lintClean = true;
    for (const Problem& p : lintText(world, text, "fuzz.json", FileKind::Scene)) {
        if (p.file.empty() || p.line <= 0) std::abort();  // every problem names a file and a line
        if (!p.warning) lintClean = false;
    }
    bool loaded = true;
    try {
        world.loadSceneText(text, "fuzz.json", -1);
    } catch (const LoadError&) {
        loaded = false;
    }
    if (loaded != lintClean) std::abort();  // load and lint disagree about this file
    if (!loaded && !world.roots().empty()) std::abort();  // a refused file left objects behind
    for (int i = 0; i < 3 && !world.quitRequested(); ++i) world.step(1.0f / 60.0f);
    return 0;
}
