// Damaged animation sets, cutscenes, clip tables, quality levels and build configs: the game (when it reads the file) and lint
// (when it checks it) name the same file, line and column, entry and field.
#include "engine/lint.h"
#include "engine/services/asset_files.h"
#include "fixtures.h"
#include "platform/animation.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/rendering.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// One damaged file and the single line that both lint and the game must give for it.
struct Case {
    // Does two jobs: lint is told this path along with the text, and the test picks by it the
    // service that will read the file. That service is asked for the names bad, Fade or roar, so a
    // new row for a set, cutscene or clip has to use them.
    const char* file;  ///< under content/
    const char* text;
    const char* problem;  ///< "file:line:column: entry: field: why" as lint prints it
};

// Lines and columns count from 1. In the row with loop set to "yes", the opening up to the list's
// bracket takes 12 characters and the state's brace and name, with comma and space, another 17, so
// the loop key, where the fault is, stands at column 30. Changing the spacing of a text therefore
// means changing its column. A named entry is given by name (state Walk), an unnamed one by its
// index from 0 (events[0]).
const Case kCases[] = {
    // syntax, duplicate keys, nesting: the reader itself
    {"animsets/bad.json", "{\"states\": [\n  {\"name\": \"Walk\",}\n]}",
     "animsets/bad.json:2:19: syntax error while parsing object key - unexpected '}'; expected string literal"},
    {"animsets/bad.json", R"({"states": [{"name": "Walk", "name": "Run"}]})",
     "animsets/bad.json:1:30: the key \"name\" is given twice in one object"},
    {"animsets/bad.json", R"({"states": [{"name": "Walk", "loop": "yes"}]})",
     "animsets/bad.json:1:30: state Walk: loop: expected true or false, not a string"},
    {"animsets/bad.json", R"({"states": [{"name": "Walk", "layer": 1.5}]})",
     "animsets/bad.json:1:30: state Walk: layer: expected an integer, not 1.5"},
    {"animsets/bad.json", R"({"states": [{"name": "Walk", "events": [{"time": 1e39, "method": "Step"}]}]})",
     "animsets/bad.json:1:42: state Walk: events[0]: time: value 1e+39 is too large for a float (at most about 3.4e38)"},
    {"animsets/bad.json", R"({"states": [{"name": "Walk", "localPosition": [[0, [0, -1e300, 0]]]}]})",
     "animsets/bad.json:1:57: state Walk: localPosition[0]: value -1e+300 is too large for a float (at most about 3.4e38)"},
    {"animsets/bad.json", R"({"states": [{"name": "Walk"}], "transitions": [{"from": "Walk", "to": "Run"}]})",
     "animsets/bad.json:1:65: transition Walk -> Run: to: unknown state 'Run'"},
    {"animsets/clips.json", R"({"clips": {"Fade": {"length": 2, "events": {"time": 0}}}})",
     "animsets/clips.json:1:34: clip Fade: events: expected a list, not an object"},
    {"cutscenes/bad.json", "{\"length\": 2,\n \"events\": [",
     "cutscenes/bad.json:2:13: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
    {"cutscenes/bad.json", R"({"length": 2, "events": [{"name": "A", "time": 1, "time": 2}]})",
     "cutscenes/bad.json:1:51: the key \"time\" is given twice in one object"},
    {"cutscenes/bad.json", R"({"length": 2, "camera": [{"time": 1, "position": [0, 1e39, 0]}]})",
     "cutscenes/bad.json:1:38: camera[0]: position: value 1e+39 is too large for a float (at most about 3.4e38)"},
    {"cutscenes/bad.json", R"({"length": 2, "events": [{"name": "A", "method": "Hit", "arg": 1e39}]})",
     "cutscenes/bad.json:1:57: event A: arg: value 1e+39 is too large for a float (at most about 3.4e38)"},
    {"cutscenes/bad.json", R"({"length": "long"})", "cutscenes/bad.json:1:2: length: expected a number, not a string"},
    {"audio/clips.json", R"({"clips": {"roar": {"length": 1}, "roar": {"length": 2}}})",
     "audio/clips.json:1:35: the key \"roar\" is given twice in one object"},
    {"audio/clips.json", R"({"clips": {"roar": {"length": 1, "synth": {"gain": 1e39}}}})",
     "audio/clips.json:1:44: clip roar: synth: gain: value 1e+39 is too large for a float (at most about 3.4e38)"},
    {"audio/clips.json", R"({"clips": {"roar": {"synth": {"kind": "buzz"}}}})",
     "audio/clips.json:1:31: clip roar: synth: kind: is tone, noise, sweep or pulse, not 'buzz'"},
    // the quality levels and the build config: named as the file, not as a copy of it
    {"quality.json", R"({"levels": [{"name": "Low", "vSyncCount": 1e10}]})",
     "quality.json:1:29: level Low: vSyncCount: value 1e+10 does not fit an integer (-2147483648 to 2147483647)"},
    {"config/build_config.json", R"({"adGameId": 5})", "config/build_config.json:1:2: adGameId: expected a string, not an integer"},
    // a key no parser reads is refused where it stands, with the keys that kind of object has
    {"animsets/bad.json", R"({"states": [{"name": "Walk", "lenght": 2}]})",
     "animsets/bad.json:1:30: state Walk: lenght: unknown key (a state has name, length, loop, layer, next, events, alpha, "
     "localPosition and localEulerAngles)"},
    {"animsets/bad.json", R"({"states": [{"name": "Walk", "events": [{"time": 0, "method": "Step", "args": 1}]}]})",
     "animsets/bad.json:1:71: state Walk: events[0]: args: unknown key (an event has time, method and arg)"},
    {"animsets/bad.json", R"({"states": [{"name": "Walk"}], "transition": []})",
     "animsets/bad.json:1:32: transition: unknown key (an animation set has parameters, states and transitions)"},
    {"animsets/clips.json", R"({"clips": {"Fade": {"length": 2, "loops": true}}})",
     "animsets/clips.json:1:34: clip Fade: loops: unknown key (a clip has length, loop, layer, next, events, alpha, "
     "localPosition and localEulerAngles)"},
    {"cutscenes/bad.json", R"({"lenght": 2})", "cutscenes/bad.json:1:2: lenght: unknown key (a cutscene has length, camera and events)"},
    {"cutscenes/bad.json", R"({"length": 2, "events": [{"name": "A", "method": "Hit", "tagret": "B"}]})",
     "cutscenes/bad.json:1:57: event A: tagret: unknown key (an event has name, atEnd, time, target, method and arg)"},
    {"audio/clips.json", R"({"clips": {"roar": {"length": 1, "synth": {"kind": "tone", "gian": 1}}}})",
     "audio/clips.json:1:60: clip roar: synth: gian: unknown key (a synth has kind, frequency, frequencyEnd, pulseRate, "
     "attack, decay, sustain, release and gain)"},
    {"quality.json", R"({"levels": [{"name": "Low", "vsync": 1}]})",
     "quality.json:1:29: level Low: vsync: unknown key (a quality level has name, textureLimit, antiAliasing, "
     "bonesPerVertex, shadowCascades, vSyncCount and anisotropic)"},
    {"config/build_config.json", R"({"adGameId": "x", "adTestmode": true})",
     "config/build_config.json:1:19: adTestmode: unknown key (the build config has gameStoreUrl, makerStoreUrl, adGameId "
     "and adTestMode)"},
};

TEST(AssetFileErrors, TheGameAndLintNameTheFileLineColumnEntryAndField) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + "\n" + c.text);
        // A fresh folder and a fresh world for every row: rows reuse the same paths, and nothing
        // read or logged for one may answer for the next.
        Content content;
        content.write(c.file, c.text);
        // Built after the file is written, so a service that reads its file at the start already
        // finds the damage.
        TestWorld w(1, "", content.options());

        auto problems = lintText(w.world(), c.text, c.file);
        // Exactly one: a single fault must not bring further messages from the entries around it.
        // An assertion, because problems[0] is read next.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].text(), c.problem);
        EXPECT_FALSE(problems[0].warning);

        // The game reads the same file when something names it, and logs the same place.
        const std::string f = c.file;
        // Set to whether the service got anything out of the file. A refused set, clip or cutscene
        // comes back null, refused quality levels leave the single level Default, and a refused
        // config leaves adGameId empty.
        bool found = true;
        // Tested before the animsets/ prefix, which this path has too: clips.json is a table of
        // clips, and asking for the set named bad would look for another file.
        if (f == "animsets/clips.json") found = w->service<AnimationService>().clip("Fade") != nullptr;
        else if (f.rfind("animsets/", 0) == 0) found = w->service<AnimationService>().set("bad") != nullptr;
        else if (f.rfind("cutscenes/", 0) == 0) found = w->service<Cutscenes>().get("bad") != nullptr;
        else if (f == "quality.json") found = w->service<Rendering>().qualityNames() != std::vector<std::string>{"Default"};
        else if (f.rfind("config/", 0) == 0) found = !w->service<Application>().config().adGameId.empty();
        else found = w->service<Audio>().clip("roar") != nullptr;
        // One bad entry costs the whole file. The row with adTestmode also has the good value "x"
        // for adGameId, and the config must come back without it.
        EXPECT_FALSE(found);
        // The log has to hold the same text that lint gave, down to the column.
        EXPECT_TRUE(w.logged(c.problem)) << w.logText();
    }
}

// A parser reads an object's members through the list of keys it has, so reading a key the list
// lacks is a fault of the code, found the first time any file of that kind is read.
TEST(AssetFileErrors, AFieldCannotBeReadWithoutBeingKnown) {
    const jdom::Document doc = services::parseDocument(R"({"a": 1})", "x.json");
    const services::FileReader r(doc);
    // The first string is how messages speak of this kind of object, as in "a state has name,
    // length"; the list holds the keys that may be read.
    const services::FileReader::Keys keys{"a thing", {"a"}};
    const services::FileReader::Fields f = r.fields(doc.root, keys, "");
    // Gives the 1 from the document, not the 0 handed in with the call.
    EXPECT_EQ(f.number("a", 0, ""), 1.0f);
    // The type matters: std::logic_error is not a std::runtime_error, which the tests of damaged
    // content catch, so a handler for bad files lets this one through and a key missing from the
    // list cannot pass for a fault of the content.
    EXPECT_THROW(f.number("b", 0, ""), std::logic_error);
}

}  // namespace
}  // namespace nl::test
