// Recording a front end's input as an input script, and the script's header: the replay must
// give every frame the same input as the recorded play had, to the frame.
#include "engine/input_recorder.h"
#include "engine/input_script.h"
#include "engine/scene_loader.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

namespace nl::test {
namespace {

/// What the game can read of the input in one frame.
std::string snapshot(const Input& in) {
    std::ostringstream s;
    s << "buttons";
    for (const auto& b : in.buttonsHeld()) s << " " << b << (in.getButtonDown(b) ? "!" : "");
    s << " keys";
    for (const auto& k : in.keysHeld()) s << " " << k << (in.getKeyDown(k) ? "!" : "");
    s << " move " << in.moveAxis().x << "," << in.moveAxis().y << " look " << in.lookDelta().x << ","
      << in.lookDelta().y;
    if (in.pointerDown()) s << " tap " << in.pointerPosition().x << "," << in.pointerPosition().y;
    for (const Touch& t : in.touches())
        if (t.index > 0 && t.phase == TouchPhase::Began) s << " touch " << t.index;
    return s.str();
}

const char* kEmpty = R"({"objects": [{"name": "A"}]})";

TEST(InputRecorder, ItsReplayGivesEveryFrameTheInputThePlayHad) {
    // A front end's events by frame, as the desktop game feeds them: held buttons and keys of
    // one, two and many frames, moves that change without stopping, looks, a tap, a finger.
    using Feed = std::function<void(Input&)>;
    const std::multimap<int, Feed> events = {
        {3, [](Input& in) { in.setButtonHeld("Interact", true); }},
        {4, [](Input& in) { in.setButtonHeld("Interact", false); }},  // one frame: a press
        {10, [](Input& in) { in.setButtonHeld("Run", true); }},
        {12, [](Input& in) { in.setButtonHeld("Run", false); }},
        {20, [](Input& in) { in.setKeyHeld("Space", true); }},
        {21, [](Input& in) { in.setKeyHeld("Space", false); }},
        {30, [](Input& in) { in.setKeyHeld("F", true); }},
        {95, [](Input& in) { in.setKeyHeld("F", false); }},
        {5, [](Input& in) { in.setMove({0, 1}); }},
        {65, [](Input& in) { in.setMove({0.5f, -1}); }},
        {66, [](Input& in) { in.setMove({0, 0}); }},
        {300, [](Input& in) { in.setMove({-1, 0}); }},
        {40, [](Input& in) { in.addLook({0.36f, -0.12f}); }},
        {41, [](Input& in) { in.addLook({1.2f, 0}); }},
        {41, [](Input& in) { in.addLook({0.12f, 0.24f}); }},
        {50, [](Input& in) {
             in.setPointer({1230, 40}, true);
             in.setTouch(Touch{0, TouchPhase::Began, {1230, 40}});
         }},
        {52, [](Input& in) { in.setPointer({1230, 40}, false); }},
        {70, [](Input& in) { in.setTouch(Touch{2, TouchPhase::Began, {100, 600}}); }},
        {400, [](Input& in) { in.setButtonHeld("Zoom", true); }},  // still held when it ends
    };
    const int frames = 480;

    TestWorld played;
    played.load(kEmpty);
    InputRecorder recorder(RecordingHeader{});
    std::vector<std::string> seen;
    int frame = 0;
    played->inputSource = [&](World& w) {
        ++frame;
        auto [from, to] = events.equal_range(frame);
        for (auto it = from; it != to; ++it) it->second(w.input());
        recorder.observe(w);
        seen.push_back(snapshot(w.input()));
    };
    played.step(frames);
    const std::string script = recorder.text(played->unscaledTime());

    TestWorld replayed;
    replayed.load(kEmpty);
    InputScript s = InputScript::parse(script, "recording.txt");
    std::vector<std::string> replay;
    replayed->inputSource = [&](World& w) {
        s.apply(w);
        replay.push_back(snapshot(w.input()));
    };
    for (int f = 0; f < frames && !replayed->quitRequested(); ++f) replayed.step();
    ASSERT_EQ(replay.size(), seen.size()) << script;
    for (size_t f = 0; f < seen.size(); ++f) EXPECT_EQ(replay[f], seen[f]) << "frame " << f + 1 << "\n" << script;
    EXPECT_TRUE(s.quitSeen());
    // the forms a reader meets: one frame is a press, longer a hold or a key with its seconds
    EXPECT_NE(script.find("at 0.0500 press Interact\n"), std::string::npos) << script;
    EXPECT_NE(script.find(" key F 1.0833\n"), std::string::npos) << script;
    EXPECT_NE(script.find(" key Space\n"), std::string::npos) << script;
    EXPECT_NE(script.find("at 8.0000 quit\n"), std::string::npos) << script;
}

TEST(InputScript, ItsHeaderSaysHowItWasRecorded) {
    const InputScript s = InputScript::parse("# A play of the House.\n"
                                             "# seed them all\n"  // prose: more than a name and a value
                                             "# seed 42\n# scene 1\n# dt 0.02\n# screen 800x600\n"
                                             "# ads never\n# ad-result skipped\n"
                                             "at 1 key Escape\n# seed 7\n",  // after the first command: prose
                                             "rec.txt");
    const ScriptHeader& h = s.header();
    EXPECT_EQ(h.seed, 42u);
    EXPECT_EQ(h.scene, "1");
    EXPECT_EQ(h.dt, 0.02);
    EXPECT_EQ(h.width, 800);
    EXPECT_EQ(h.height, 600);
    EXPECT_EQ(h.ads, "never");
    EXPECT_EQ(h.adResult, "skipped");
    EXPECT_FALSE(InputScript::parse("at 1 quit\n", "plain.txt").header().seed);

    struct Case {
        const char* text;
        const char* error;
    };
    const Case bad[] = {
        {"# seed -3\n", "rec.txt:1: '-3' is not a seed"},
        {"\n# dt 0\n", "rec.txt:2: '0' is not a frame time"},
        {"# screen 800\n", "rec.txt:1: '800' is not a screen size"},
        {"# ads maybe\n", "rec.txt:1: ads are 'ready' or 'never'"},
        {"# ad-result lost\n", "rec.txt:1: an ad result is"},
        {"at 1 key F soon\n", "rec.txt:1: expected a number, not 'soon'"},
    };
    for (const Case& c : bad) {
        try {
            InputScript::parse(c.text, "rec.txt");
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace nl::test
