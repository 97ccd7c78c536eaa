// Guards of the runtime that nothing in a level shows when they go: a reused object slot's new
// generation, a delay of 0 asked inside the delayed-call step, the prefab nesting limit, lint's
// warning for an empty required list, and a failed settings save waiting before it tries again.
#include "engine/lint.h"
#include "platform/settings.h"
#include "probes.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace nl;
using namespace nl::test;

namespace {

/// A behaviour with a required list, and one that asks for a delayed call of 0 from a delayed call.
class GuardProbe : public Behaviour {
    NL_BINDING(GuardProbe)
public:
    std::vector<Ref<SceneObject>> doors;
    int firstCalls = 0, secondCalls = 0;
    void First() {
        ++firstCalls;
        world().invoke(*this, &GuardProbe::Second, 0.0f);  // asked during the delayed-call step
    }
    void Second() { ++secondCalls; }
};
NL_REGISTER(GuardProbe, Behaviour)
void GuardProbe::bind(Binder<GuardProbe>& b) {
    b.field("doors", &GuardProbe::doors).require();
    b.method("First", &GuardProbe::First);
    b.method("Second", &GuardProbe::Second);
}

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

TEST(Handles, AReusedSlotGetsANewGenerationSoAnOldRefTestsFalse) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "Old"}]})");
    w.step();
    Ref<SceneObject> old(&w.obj("Old"));
    const uint32_t slot = old.slot();
    w->destroy(w.obj("Old"));
    w.step();
    EXPECT_FALSE(old.exists());
    // New objects until one takes the freed slot.
    SceneObject* reuser = nullptr;
    for (int i = 0; i < 8 && !reuser; ++i) {
        SceneObject* o = w->createObject("New" + std::to_string(i));
        if (Ref<SceneObject>(o).slot() == slot) reuser = o;
    }
    ASSERT_NE(reuser, nullptr) << "the freed slot is taken again";
    EXPECT_FALSE(old.exists()) << "the old handle does not reach the new object";
    EXPECT_EQ(old.get(), nullptr);
}

TEST(DelayedCalls, ADelayOfZeroAskedDuringTheStepFiresNextFrame) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "A", "components": [{"type": "GuardProbe", "doors": ["A"]}]}]})");
    w.step();
    GuardProbe& p = w.get<GuardProbe>("A");
    w->invoke(p, &GuardProbe::First, 0.0f);
    w.step();
    EXPECT_EQ(p.firstCalls, 1);
    EXPECT_EQ(p.secondCalls, 0) << "not in the same pass";
    w.step();
    EXPECT_EQ(p.secondCalls, 1);
}

TEST(Prefabs, NestingDeeperThan16IsRefused) {
    TempDir dir;
    // nest/p0.json holds p1 ... p(n-1); the last holds nothing.
    auto chain = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const std::string inner = i + 1 < n ? R"(, "children": [{"name": "C", "prefab": "nest/p)" + std::to_string(i + 1) + R"(.json"}])" : "";
            writeFile(dir.path + "/nest/p" + std::to_string(i) + ".json", R"({"name": "P)" + std::to_string(i) + "\"" + inner + "}");
        }
    };
    WorldOptions o;
    o.contentDir = dir.path;
    chain(16);
    {
        TestWorld w(1, "", o);
        EXPECT_NO_THROW(w->loadSceneText(R"({"objects": [{"name": "Top", "prefab": "nest/p0.json"}]})", "ok.json"));
    }
    chain(40);
    TestWorld w(1, "", o);
    try {
        w->loadSceneText(R"({"objects": [{"name": "Top", "prefab": "nest/p0.json"}]})", "deep.json");
        ADD_FAILURE() << "a 40-deep prefab chain loaded";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("prefabs nest more than 16 deep"), std::string::npos) << e.what();
    }
}

TEST(Lint, ARequiredListLeftEmptyOrUnsetIsWarned) {
    struct Case {
        const char* what;
        const char* fields;
        bool warned;
    };
    const Case cases[] = {
        {"unset", "", true},
        {"empty", R"(, "doors": [])", true},
        {"set", R"(, "doors": ["A"])", false},
    };
    for (const Case& c : cases) {
        TestWorld w;
        const auto problems = lintText(w.world(),
            std::string(R"({"objects": [{"name": "A", "components": [{"type": "GuardProbe")") + c.fields + "}]}]}", "list.json");
        bool warned = false;
        for (const Problem& p : problems)
            if (p.warning && p.text().find("GuardProbe.doors: required reference is not set") != std::string::npos) warned = true;
        EXPECT_EQ(warned, c.warned) << c.what << ": " << problems.size() << " problems";
    }
}

// A cutscene event's method is checked against the components of its target, as an animation
// event's is: a receiver left out (or a misspelt name) is a warning naming both.
TEST(Lint, CutsceneEventsNeedAReceiver) {
    struct Case {
        const char* what;
        const char* player;  // the "Player" object, or "" for none
        const char* warning; // "" for none
    };
    const Case cases[] = {
        {"both receivers", R"(, {"name": "Player", "components": [{"type": "TextDisplay"}, {"type": "PlayerHealth"}]})", ""},
        {"no health", R"(, {"name": "Player", "components": [{"type": "TextDisplay"}]})",
         "event 'Blow' of 'GuardCaught' calls TakeDamage, which no component of Player has"},
        {"no player", "", "event 'Grab' of 'GuardCaught' sends ShowTextInfo to Player, which is not in the scene"},
    };
    for (const Case& c : cases) {
        TestWorld w;
        const auto problems = lintText(w.world(),
            std::string(R"({"objects": [{"name": "Scene", "components": [{"type": "CutscenePlayer", "cutscene": "GuardCaught"}]})") +
                c.player + "]}", "cut.json");
        bool warned = false, other = false;
        for (const Problem& p : problems) {
            if (p.component != "CutscenePlayer") continue;
            if (*c.warning && p.warning && p.text().find(c.warning) != std::string::npos) warned = true;
            if (!*c.warning) other = true;  // a scene with every receiver gets no such line
        }
        EXPECT_EQ(warned, *c.warning != 0) << c.what;
        EXPECT_FALSE(other) << c.what;
    }
}

TEST(Settings, AFailedSaveTriesAgainOnlyAfterTheDelay) {
    TempDir dir;
    const std::string data = dir.path + "/data";
    writeFile(data, "a file where the data folder should be");  // every write fails
    TestWorld w(1, data);
    Settings& s = w->settings();
    s.setInt("x", 1);
    double savedAt = -1;
    for (int frame = 0; frame <= 60 * 5 && savedAt < 0; ++frame) {
        const double now = frame / 60.0;
        if (frame == 150) {  // 2.5 s: the folder can be written from now on
            std::filesystem::remove(data);
            std::filesystem::create_directories(data);
        }
        s.saveIfDue(now, 2.0);
        if (!s.dirty()) savedAt = now;
    }
    // changed at 0, the try at 2 s failed: the next try is 2 s after it, not the next frame
    EXPECT_NEAR(savedAt, 4.0, 1.0 / 60.0 + 1e-9);
    EXPECT_TRUE(std::filesystem::exists(data + "/settings.json"));
}

}  // namespace
