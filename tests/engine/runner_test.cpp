// The headless runner and lint, through the real nl-run program: replays, exit codes and the
// messages a level author reads.
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace nl::test {
namespace {

namespace fs = std::filesystem;

// What one run of the program left behind. A code of -1 matches no exit status, so a run that did
// not end by itself fails every check on the code.
struct Result {
    int code = -1;
    std::string out, err;
};

// Reads a whole file. One that cannot be opened gives an empty string, not an error, so callers
// that edit or search the text must check that it holds what they expect.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Arguments are ours (fixed words and temporary paths), never outside input.
Result nlRun(const std::string& args) {
    // A folder for each call keeps the output of one run apart from the next, even when two calls
    // stand in one declaration.
    TempDir dir;
    // The two streams go to separate files because the tests check them separately: the world's
    // log on stdout, refusals on stderr.
    const std::string cmd = std::string(NL_RUN_BINARY) + " " + args + " >" + dir.path + "/out 2>" + dir.path + "/err";
    const int status = std::system(cmd.c_str());
    Result r;
    // std::system returns a wait status, not the exit code. WEXITSTATUS means something only after
    // a normal exit, so a run killed by a signal keeps -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(dir.path + "/out");
    r.err = slurp(dir.path + "/err");
    return r;
}

const std::string kDemo = std::string(NIGHTLATCH_CONTENT_DIR) + "/scenes/demo.json";

TEST(Runner, PlaysTheDemoSceneAndPrintsItsLog) {
    // The scene path alone is no command: it must exit with 2, the code for bad arguments.
    const Result r = nlRun(kDemo);
    ASSERT_EQ(r.code, 2) << "no sub-command";
    const Result run = nlRun("run " + kDemo);
    EXPECT_EQ(run.code, 0) << run.err;
    // rfind with position 0 can match only at the start, so this asks that the log begins with the
    // line.
    EXPECT_EQ(run.out.rfind("[f=1 t=0.017] demo: started\n", 0), 0u) << run.out;
    // Frame 1 stands at 0.017 s, so a frame is 1/60 s. 211 such frames would make 3.517 s, yet the
    // clock shows 2.517: it stood still for 60 of them. The two lines are matched as one string,
    // so nothing else may be logged during the pause.
    EXPECT_NE(run.out.find("] demo: pause (time scale 0)\n[f=211 t=2.517] demo: resume"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("demo: done after 6 ticks"), std::string::npos);
}

// The world-trigger demo: a locked door opened by its key in its zone (refused outside it),
// then three charges placed and set off.
TEST(Runner, PlaysTheTriggersDemoThroughItsScenario) {
    const std::string content = std::string(NIGHTLATCH_CONTENT_DIR);
    const Result lint = nlRun("lint " + content + "/scenes/triggers_demo.json");
    EXPECT_EQ(lint.code, 0) << lint.out;
    EXPECT_NE(lint.out.find("0 errors, 0 warnings"), std::string::npos) << lint.out;
    const Result r = nlRun("run " + content + "/scenes/triggers_demo.json --input " + content +
                           "/scenarios/triggers-demo.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    // Events that must appear in this order; other lines may stand between them. The repeated
    // Locked entry stands for two separate log lines, one on each side of the refusal message.
    const std::vector<std::string> inOrder = {
        "] UpperRoomDoor Door.lockState=Locked",  "] Hud/Message Text.text=YOU CAN'T USE IT HERE",
        "] UpperRoomDoor Door.lockState=Locked",  "] UpperRoomDoor Door.lockState=Open",
        "] UpperRoomDoor Door.isOpen=true",       "] Charges/Placed1 active=true",
        "] Hud/Detonate active=false",            "] Player Inventory.count=0",
        "] Hud/Detonate active=true",             "] ui: click Hud/Detonate",
        "] LaserDoor active=false",               "] Explosion active=true",
        "] Generator Renderer.material=generator_wrecked", "] Blast active=false"};
    size_t at = 0;
    for (const std::string& line : inOrder) {
        at = r.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << r.out;
        // Steps past the start of the match, so that the next search cannot find the same line
        // again. Without it, an entry repeated in the list could be met by a single log line.
        ++at;
    }
    EXPECT_EQ(r.out.find("fault:"), std::string::npos) << r.out;
}

// Compares whole logs, so a single differing time, value or order of events fails it.
TEST(Runner, SameSeedAndInputGiveTheSameLog) {
    TempDir dir;
    const std::string script = dir.path + "/input.txt";
    std::ofstream(script) << "# press the button twice, then stop\n"
                             "at 0.5 press Interact\n"
                             "at 3.2 press Interact\n"
                             "at 3.3 print Dice\n"
                             "at 5 quit\n";
    // At 1/60 s a frame, 400 frames are about 6.7 s, so the script's quit at 5 s is reached before
    // the cap.
    const std::string args = "run " + kDemo + " --input " + script + " --frames 400 --seed ";
    const Result a = nlRun(args + "11"), b = nlRun(args + "11"), other = nlRun(args + "12");
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, other.out) << "the seed drives the die";
    // Another seed may change what the lines say but not how many there are: the die's values
    // differ, the course of the demo does not.
    EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), std::count(other.out.begin(), other.out.end(), '\n'));
    std::istringstream lines(a.out);
    int interacts = 0;
    // Adds 1 for each line that holds the text, so it counts lines and not occurrences.
    for (std::string l; std::getline(lines, l);) interacts += l.find("demo: interact") != std::string::npos;
    EXPECT_EQ(interacts, 2) << a.out;
    EXPECT_NE(a.out.find("Dice"), std::string::npos) << a.out;

    // The same in one process: two worlds, same seed, same input, same log.
    auto play = [&](uint64_t seed) {
        TestWorld w(seed);
        w->loadSceneFile("scenes/demo.json");
        for (int f = 0; f < 400 && !w->quitRequested(); ++f) {
            // Pressed before the step, so the frame that follows can see it.
            if (f == 30) w->input().pressButton("Interact");
            w.step(1);
        }
        return w.log();
    };
    // The second world runs in a process the first has already used, so state kept outside the
    // world would make the logs differ. Separate program runs cannot show that.
    EXPECT_EQ(play(5), play(5));
}

TEST(Runner, ABrokenDemoExitsTwoNamingFileLineAndField) {
    TempDir dir;
    std::string text = slurp(kDemo);
    const std::string good = "\"pauseAt\": 2.5";
    // Must hold before the replace below, which would throw on npos if the demo no longer had this
    // text.
    ASSERT_NE(text.find(good), std::string::npos);
    text.replace(text.find(good), good.size(), "\"pauseAt\": \"soon\"");
    const std::string broken = dir.path + "/demo.json";
    std::ofstream(broken) << text;
    const Result r = nlRun("run " + broken);
    EXPECT_EQ(r.code, 2);
    // The whole file is checked before the world runs, so no log line may come out ahead of the
    // refusal.
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err.rfind(broken + ":7:", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Clock: DemoClock.pauseAt: expected a number, not a string"), std::string::npos) << r.err;
}

TEST(Runner, BadArgumentsAndInputScriptsExitTwo) {
    TempDir dir;
    const std::string script = dir.path + "/bad.txt";
    std::ofstream(script) << "at 1 press Interact\n\nat 2 jump high\n";
    struct Case {
        std::string args, inErr;
    };
    const Case cases[] = {
        {"run 99", "build index 99 is out of range"},
        {"run " + dir.path + "/none.json", "cannot read the file"},
        {"run " + kDemo + " --input " + script, "bad.txt:3: unknown command 'jump'"},
        {"run " + kDemo + " --input " + dir.path + "/none.txt", "cannot read the input script"},
        {"run " + kDemo + " --dt -1", "--dt"},
        // a frame time a float clock cannot step (a run that never ends), or that skips events
        {"run " + kDemo + " --dt 1e-46", "--dt: '1e-46' is not a frame time in seconds (0.0001 to 1)"},
        {"run " + kDemo + " --dt 5", "--dt: '5' is not a frame time in seconds"},
    };
    for (const Case& c : cases) {
        const Result r = nlRun(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST(Runner, ARecordingsHeaderGivesTheSeedAndSceneTheCommandLineLeavesOpen) {
    // The House draws its start from the seed, and says so in its first lines.
    TempDir dir;
    const std::string rec = dir.path + "/rec.txt";
    std::ofstream(rec) << "# seed 3\n# scene 1\nat 0.1 quit\n";
    // Scene 1, seed 3 and 0.1 s are the same three facts the recording holds in its two header
    // lines and its quit, so the logs can be compared whole.
    const Result bySeed = nlRun("run 1 --seed 3 --seconds 0.1");
    const Result byHeader = nlRun("run --input " + rec);
    ASSERT_EQ(byHeader.code, 0) << byHeader.err;
    EXPECT_EQ(byHeader.out, bySeed.out);
    EXPECT_NE(nlRun("run 1 --seed 4 --input " + rec).out, bySeed.out);  // --seed wins
    // a scene other than the recording's is played, with a note saying so
    const Result other = nlRun("run " + kDemo + " --input " + rec);
    EXPECT_EQ(other.code, 0);
    EXPECT_NE(other.err.find("was recorded in scene 1"), std::string::npos) << other.err;
    // With no scene on the command line the recording has to name one, so an unreadable recording
    // ends the run with 2.
    EXPECT_EQ(nlRun("run --input " + dir.path + "/none.txt").code, 2);
}

// Every numeric argument is checked against the float it lands in, names are checked, and a
// '#' inside a word is part of the word. Refused at once, before the run starts.
TEST(Runner, InputScriptLinesAreCheckedBeforeTheRun) {
    TempDir dir;
    struct Case {
        const char* line;
        const char* inErr;  // empty: the script is accepted
    };
    const Case cases[] = {
        {"at 5.5 move 1e-310 0 1", ""},  // a subnormal is as good as 0
        {"at 1 look 1e39 0", "s.txt:1: value 1e+39 is too large for a float"},
        {"at 1 move 0 1e400 1", "s.txt:1: expected a finite number"},
        {"at 1e39 quit", "s.txt:1: '1e39' is not a time in seconds"},
        {"at 1 teleport Player nan 0 0", "s.txt:1: expected a number, not 'nan'"},
        {"at 1e-310 press Interact", ""},  // a time a float cannot tell from 0 is 0
        {"at 4.9e-324 quit", ""},
        {"at 1 hold Interact -5", "s.txt:1: 'hold' holds for '-5' seconds: a time held is 0 or more"},
        {"at 1 move 0 1 -0.5", "s.txt:1: 'move' holds for '-0.5' seconds"},
        {"at 1 key W -1", "s.txt:1: 'key' holds for '-1' seconds"},
        {"at 1 hold Interact 0", ""},
        {"# dt 1e-310", "s.txt:1: '1e-310' is not a frame time in seconds (0.0001 to 1)"},
        {"# dt 2", "s.txt:1: '2' is not a frame time in seconds"},
        {"# dt 0.0001", ""},
        // a script's scene stays inside the content folder
        {"# scene ../../etc/passwd", "s.txt:1: '../../etc/passwd' is not a scene: a build index or a scene file under content/"},
        {"# scene /etc/passwd", "s.txt:1: '/etc/passwd' is not a scene"},
        {"at 1 touch 99999999999 1 1", "s.txt:1: a touch index is a whole number from 0 to 9"},
        {"at 1 press Jump", "s.txt:1: unknown button 'Jump'"},
        {"at 1 key Escap", "s.txt:1: unknown key 'Escap'"},
        {"at 1 print Panel#2 # a comment", ""},
    };
    for (const Case& c : cases) {
        const std::string script = dir.path + "/s.txt";
        std::ofstream(script) << c.line << "\n";
        const Result r = nlRun("run " + kDemo + " --frames 2 --input " + script);
        if (!*c.inErr) {
            EXPECT_EQ(r.code, 0) << c.line << ": " << r.err;
            continue;
        }
        EXPECT_EQ(r.code, 2) << c.line;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.line << ": " << r.err;
    }
}

// A long value in a script is quoted cut short, with its length; a scene a script names is
// looked for under the content folder only; a build-list scene that is missing is named by the
// list's line, as lint names it.
TEST(Runner, BadInputIsNamedShortAndInItsPlace) {
    TempDir dir;
    const std::string script = dir.path + "/long.txt";
    std::ofstream(script) << "at 0 press " << std::string(1000000, 'x') << "\n";
    const Result r = nlRun("run " + kDemo + " --input " + script);
    EXPECT_EQ(r.code, 2);
    EXPECT_LT(r.err.size(), 600u);
    EXPECT_NE(r.err.find("long.txt:1: unknown button 'xxxx"), std::string::npos) << r.err.substr(0, 600);
    EXPECT_NE(r.err.find("...' (1000000 characters)"), std::string::npos) << r.err.substr(0, 600);

    // scenes/demo.json stands beside the script too, but only content/ is looked in
    fs::create_directories(dir.path + "/scenes");
    fs::copy_file(kDemo, dir.path + "/scenes/elsewhere.json");
    std::ofstream(dir.path + "/elsewhere.txt") << "# scene scenes/elsewhere.json\nat 0.1 quit\n";
    const std::string cmd = "cd " + dir.path + " && " + std::string(NL_RUN_BINARY) + " run --input elsewhere.txt >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    std::ofstream(dir.path + "/demo.txt") << "# scene scenes/demo.json\nat 0.1 quit\n";
    EXPECT_EQ(nlRun("run --input " + dir.path + "/demo.txt").code, 0);

    TempDir content;
    std::ofstream(content.path + "/build.json") << "{\"scenes\": [\n  \"scenes/gone.json\"\n]}\n";
    const Result missing = nlRun("run 0 --content " + content.path);
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find(content.path + "/build.json:2:3: scenes: missing scene file 'scenes/gone.json'"), std::string::npos)
        << missing.err;
    const Result linted = nlRun("lint " + content.path + "/build.json");
    EXPECT_NE(linted.out.find(content.path + "/build.json:2:3: scenes: missing scene file 'scenes/gone.json'"), std::string::npos)
        << linted.out;
}

// A run whose settings could not be written ends with its own status and a warning line.
TEST(Runner, ALostSaveExitsThree) {
    // The folder exists, but procfs lets no one create files in it, not even root, so the save
    // fails whichever user runs the tests.
    const Result r = nlRun("run 1 --seconds 3 --data-dir /proc/self");
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("warning: settings not saved in /proc/self"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("settings were not saved"), std::string::npos) << r.err;
    // The same run without that folder ends with 0, which ties the 3 to the lost save.
    EXPECT_EQ(nlRun("run 1 --seconds 3").code, 0);
}

// `lint --classes` lists every class for level authors: fields with their kind, unit, range
// and marks, then the operations.
TEST(Runner, LintListsTheClasses) {
    const Result r = nlRun("lint --classes");
    EXPECT_EQ(r.code, 0) << r.err;
    for (const char* line : {"\nDoor : ", "\n  speed: a number; m/s", "\n  PlayerPlacer: an integer; player start draw; 0 to 5; runtime state",
                             "\n  animationSet: an asset name (animset); required", "\n  TakeDamage(a float)", "\nBehaviourTreeRunner : "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(Runner, LintListsEveryProblemOfEveryFile) {
    TempDir dir;
    const std::string many = dir.path + "/many.json";
    // Each faulty object has a line of its own, so the line number in a message tells which of
    // them it is about: A is on 2, D on 5.
    std::ofstream(many) << "{\"objects\": [\n"
                           "  {\"name\": \"A\", \"components\": [{\"type\": \"Nope\"}]},\n"
                           "  {\"name\": \"B\", \"components\": [{\"type\": \"DemoClock\", \"pauseAt\": true}]},\n"
                           "  {\"name\": \"C\", \"components\": [{\"type\": \"DemoDice\", \"sides\": 0}]},\n"
                           "  {\"name\": \"D\", \"prefab\": \"prefabs/none.json\"}\n"
                           "]}\n";
    const std::string cut = dir.path + "/cut.json";
    std::ofstream(cut) << "{\"objects\": [\n";
    const Result r = nlRun("lint " + many + " " + cut + " " + kDemo);
    // Lint ends with 1 when it finds errors; 2 is kept for a command that could not be carried
    // out.
    EXPECT_EQ(r.code, 1);
    for (const std::string& line : {many + ":2:", many + ":3:", many + ":4:", many + ":5:", cut + ":2:"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("B: DemoClock.pauseAt: expected a number, not a boolean"), std::string::npos) << r.out;
    // Four errors from the first file, one from the cut one and none from the demo. A file that
    // cannot be parsed does not stop the files after it.
    EXPECT_NE(r.out.find("3 files: 5 errors, 0 warnings"), std::string::npos) << r.out;

    const Result clean = nlRun("lint " + kDemo + " " + std::string(NIGHTLATCH_CONTENT_DIR) + "/build.json");
    // The build list may name scenes that are not in the content folder. The expected code
    // therefore follows from the output: 1 if lint reports a missing scene file, otherwise 0.
    EXPECT_EQ(clean.code, clean.out.find("missing scene file") == std::string::npos ? 0 : 1) << clean.out;
}

}  // namespace
}  // namespace nl::test
