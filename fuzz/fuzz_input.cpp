// Fuzzes the runner's input-script reader: any text given as a script must be refused with
// one short "file:line: reason", or read into commands in time order whose numbers are finite
// and whose header stays inside its bounds (a frame time the clock can step, a scene inside the
// content folder); a script read must then play a few seconds of a small scene without a crash.
#include "engine/input_script.h"
#include "engine/scene_loader.h"
#include "platform/asset_file.h"
#include "platform/world.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

using namespace nl;

namespace {
// What a script's `call`, `set`, `print` and `click` reach.
class InputProbe : public Behaviour, public Clickable {
    NL_BINDING(InputProbe)
public:
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    Vec3 v{0.0f};
    Ref<SceneObject> target;
    std::vector<float> fl;
    void click() override { ++i; }
    void Ping() {}
    void Take(int n) { i = n; }
    void Scale(float x) { f = x; }
    void Aim(Ref<SceneObject> o) { target = o; }
    void Move(Vec3 p) { v = p; }
};
NL_REGISTER(InputProbe, Behaviour)
void InputProbe::bind(Binder<InputProbe>& bd) {
    bd.field("i", &InputProbe::i).range(-100, 100);
    bd.field("f", &InputProbe::f);
    bd.field("b", &InputProbe::b);
    bd.field("s", &InputProbe::s);
    bd.field("v", &InputProbe::v);
    bd.field("target", &InputProbe::target);
    bd.field("fl", &InputProbe::fl);
    bd.method("Ping", &InputProbe::Ping);
    bd.method("Take", &InputProbe::Take);
    bd.method("Scale", &InputProbe::Scale);
    bd.method("Aim", &InputProbe::Aim);
    bd.method("Move", &InputProbe::Move);
}

constexpr std::string_view kScene = R"({"objects": [
  {"name": "Player", "tag": "Player", "components": [{"type": "InputProbe"}]},
  {"name": "B", "children": [{"name": "C", "components": [{"type": "InputProbe", "i": 3}]}]}
]})";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<InputScript> script;
    try {
        script = InputScript::parse(text, "fuzz.txt");
    } catch (const LoadError& e) {
        const std::string_view m = e.what();
        if (m.rfind("fuzz.txt:", 0) != 0) std::abort();  // names the file, then the line
        if (m.size() > 1000) std::abort();                // a long value is quoted cut short
        return 0;
    }
    double last = 0;
    for (const ScriptCommand& c : script->commands()) {
        if (!std::isfinite(c.at) || c.at < last || c.line <= 0) std::abort();
        last = c.at;
        for (float n : c.numbers)
            if (!std::isfinite(n)) std::abort();
    }
    const ScriptHeader& h = script->header();
    if (h.dt && !(*h.dt >= kMinFrameTime && *h.dt <= kMaxFrameTime)) std::abort();
    if (!h.scene.empty() && h.scene.find_first_not_of("0123456789") != std::string::npos && !validContentPath(h.scene))
        std::abort();  // a script's scene stays inside the content folder

    // A few seconds of play.
    WorldOptions o;
    o.contentDir = NIGHTLATCH_FUZZ_CONTENT;
    o.logSink = [](const World&, std::string_view) {};
    World world(o);
    world.loadSceneText(kScene, "input.json", -1);
    world.inputSource = [&](World& w) { script->apply(w); };
    const float dt = static_cast<float>(h.dt.value_or(1.0 / 30.0));
    for (int i = 0; i < 120 && !world.quitRequested() && !script->finished(); ++i) world.step(dt);
    return 0;
}
