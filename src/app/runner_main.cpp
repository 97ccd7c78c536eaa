// nl-run: the headless runner (`run`) and the level checker (`lint`).
#include "engine/input_script.h"
#include "engine/lint.h"
#include "engine/navigation/navmesh_bake.h"
#include "engine/scene_loader.h"
#include "platform/ads.h"
#include "platform/front_end.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <memory>
#include <optional>
#include <random>

namespace fs = std::filesystem;
using namespace nl;

namespace {

// Exit statuses: 0 done, 1 lint found errors, 2 bad input (arguments, level, input script),
// 3 the run ended but its settings could not be written (docs/BAD_INPUT.md).
constexpr int kExitSaveLost = 3;

// What the command line asked for. The optional fields and the Given flags tell a value the user
// typed from a default, because run lets an input script's header replace defaults but not typed
// values.
struct RunOptions {
    std::string scene;
    std::optional<uint64_t> seed;  ///< else the input script's header's, else 0
    std::optional<double> dtGiven;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    double dt = 1.0 / 60.0;
    std::string input;
    std::string dataDir;
    std::string ads = "ready";
    std::string adResult = "finished";
    bool adsGiven = false, adResultGiven = false;
    std::string content = NIGHTLATCH_CONTENT_DIR;
};

// A run without --data-dir gets a fresh folder, removed afterwards, so a run is a replay.
struct TempDir {
    // Stays empty when the folder could not be made, and the destructor then removes nothing.
    std::string path;
    TempDir() {
        // mkdtemp writes the final name over the X's, so it needs a string it may modify.
        std::string tmpl = (fs::temp_directory_path() / "nightlatch-run-XXXXXX").string();  // honours TMPDIR
        if (char* p = ::mkdtemp(tmpl.data())) path = p;
    }
    ~TempDir() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// The scene a run plays: a file, and its build index (-1 when the build list does not name it).
struct SceneChoice {
    std::string file;
    int index = -1;
};

bool isBuildIndex(const std::string& scene) {
    return !scene.empty() && scene.size() <= 9 && scene.find_first_not_of("0123456789") == std::string::npos;
}

// A build index, or a scene file; a scene an input script names is a file under the content
// folder, never one beside it. False with `error` (the build list's line for a missing entry).
bool chooseScene(const std::string& scene, const std::string& content, const std::string& namedBy, SceneChoice& out,
                 std::string& error) {
    out = SceneChoice{scene, -1};
    if (isBuildIndex(scene)) {
        out.index = std::stoi(scene);
        std::vector<BuildEntry> build;
        try {
            build = readBuildList(content);
        } catch (const LoadError& e) {
            error = e.what();
            return false;
        }
        if (out.index >= static_cast<int>(build.size()) || build[static_cast<size_t>(out.index)].file.empty()) {
            error = "build index " + scene + " is out of range: the build list has " + std::to_string(build.size()) + " scenes";
            return false;
        }
        out.file = build[static_cast<size_t>(out.index)].file;
        error = buildEntryProblem(content, out.index);
        return error.empty();
    }
    std::error_code ec;
    if (!namedBy.empty() && !fs::is_regular_file(fs::path(content) / scene, ec)) {
        error = namedBy + ": scene '" + scene + "' is not a file under " + content;
        return false;
    }
    // A scene file given by path: its build index, if the build list names it.
    try {
        auto build = readBuildList(content);
        const auto want = fs::weakly_canonical(resolveContentPath(content, scene), ec);
        for (size_t i = 0; i < build.size(); ++i)
            if (fs::weakly_canonical(resolveContentPath(content, build[i].file), ec) == want) out.index = static_cast<int>(i);
    } catch (const LoadError&) {
    }
    return true;
}

// What the command line leaves open comes from a recorded script's header: the scene, the
// frame time, the ads. Returns false (exit 2) when no scene is named.
bool fillFromHeader(RunOptions& o, const ScriptHeader& header) {
    if (o.scene.empty()) o.scene = header.scene;
    if (o.scene.empty()) {
        std::cerr << "run: name a scene (a scene file or a build index)" << (o.input.empty() ? "" : "; " + o.input + " names none") << "\n";
        return false;
    }
    if (!header.scene.empty() && header.scene != o.scene)
        std::cerr << "run: note: " << o.input << " was recorded in scene " << header.scene << ", not " << o.scene << "\n";
    if (!o.dtGiven && header.dt) o.dt = *header.dt;
    if (!o.adsGiven && !header.ads.empty()) o.ads = header.ads;
    if (!o.adResultGiven && !header.adResult.empty()) o.adResult = header.adResult;
    return true;
}

WorldOptions worldOptions(const RunOptions& o, const ScriptHeader& header, const std::string& tempDir) {
    WorldOptions wo;
    wo.seed = o.seed ? *o.seed : header.seed.value_or(0);
    wo.contentDir = o.content;
    wo.dataDir = o.dataDir.empty() ? tempDir : o.dataDir;
    wo.logSink = [](const World& w, std::string_view line) {
        std::printf("[f=%lld t=%.3f] %.*s\n", static_cast<long long>(w.frameCount()), w.time(),
                    static_cast<int>(line.size()), line.data());
    };
    wo.ads = o.ads;
    wo.adResult = o.adResult;
    return wo;
}

// The script feeds each frame's input; `key Escape` presses the level's pause button, as the
// Escape key does in the desktop game (not while an ad covers the buttons).
void feedScript(World& world, InputScript& script) {
    world.inputSource = [&script](World& w) {
        script.apply(w);
        const Ads* ads = w.findService<Ads>();
        if (w.input().getKeyDown("Escape") && !(ads && ads->showing()))
            if (FrontEndHooks* hooks = frontEndHooks(w)) hooks->pressEscape();
    };
}

// Frames until --frames, --seconds (600 s by default) or a quit.
void playFrames(World& world, const RunOptions& o) {
    const double limit = o.seconds ? *o.seconds : 600.0;
    const float dt = static_cast<float>(o.dt);
    for (int64_t f = 0;; ++f) {
        if (o.frames && f >= *o.frames) break;
        if (!o.frames && world.unscaledTime() + 1e-9 >= limit) break;
        if (world.quitRequested()) break;
        world.step(dt);
    }
}

// The last save, and the exit status it gives: 3 when the settings could not be written.
int saveAtEnd(World& world) {
    world.settings().save();
    if (std::string w = world.settings().takeSaveWarning(); !w.empty()) world.log("warning: " + w);
    std::fflush(stdout);
    if (world.settings().saveFailing()) {
        std::cerr << "settings were not saved: " << world.settings().path() << "\n";
        return kExitSaveLost;
    }
    return 0;
}

int run(RunOptions o) {
    if (auto problems = registryProblems(); !problems.empty()) {
        for (const Problem& p : problems) std::cerr << p.text() << "\n";
        return 2;
    }
    std::optional<InputScript> script;
    try {
        if (!o.input.empty()) script = InputScript::load(o.input);
    } catch (const LoadError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    const ScriptHeader header = script ? script->header() : ScriptHeader{};
    const bool sceneFromScript = o.scene.empty();
    if (!fillFromHeader(o, header)) return 2;
    SceneChoice scene;
    std::string error;
    if (!chooseScene(o.scene, o.content, sceneFromScript ? o.input : "", scene, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    TempDir temp;
    World world(worldOptions(o, header, temp.path));
    if (header.width) world.service<Screen>().setSize(*header.width, *header.height);
    try {
        world.loadSceneFile(scene.file, scene.index);
    } catch (const LoadError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    if (script) feedScript(world, *script);
    std::fflush(stdout);
    playFrames(world, o);
    return saveAtEnd(world);
}

// Resident memory in kB, from /proc (0 where there is none).
long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    // atol skips the blanks after the label and stops at the unit, so "VmRSS:   10240 kB" gives
    // 10240.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Gathers the enabled Clickable components at and below o, parents before children. An inactive
// object ends the descent, which leaves out its whole subtree. Each button is paired with a Ref to
// its object, so the caller can check that the object still exists before using the raw pointer.
void collectButtons(SceneObject& o, std::vector<std::pair<Ref<SceneObject>, Clickable*>>& out) {
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components())
        if (auto* b = dynamic_cast<Clickable*>(c.get()); b && c->isActiveAndEnabled()) out.emplace_back(Ref<SceneObject>(&o), b);
    for (size_t i = 0; i < o.transform().childCount(); ++i) collectButtons(o.transform().child(i).object(), out);
}

// The soak's random player: walks, looks round, interacts, pauses, clicks buttons.
class RandomPlayer {
public:
    explicit RandomPlayer(uint64_t seed) : rng_(seed ^ 0x5eedu) {}
    void restart() { moveUntil_ = 0; }
    /// This frame's input; `now` counts the time of every world played so far.
    void play(World& world, double now) {
        Input& in = world.input();
        if (now >= moveUntil_ && chance(0.05)) {
            in.setMove(chance(0.2) ? Vec2(0) : Vec2(between(-1, 1), between(-1, 1)));
            moveUntil_ = now + between(0.2f, 2.0f);
        }
        if (chance(0.3)) in.addLook({between(-20, 20), between(-10, 10)});
        if (chance(0.02)) in.pressButton("Interact");
        if (chance(0.01)) in.pressButton("Submit2");
        if (chance(0.004)) in.pressKey("Escape");  // pause, and resume the next time
        if (chance(0.01)) clickAButton(world);
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    float between(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    void clickAButton(World& world) {
        std::vector<std::pair<Ref<SceneObject>, Clickable*>> buttons;
        for (SceneObject* r : world.roots()) collectButtons(*r, buttons);
        if (buttons.empty()) return;
        auto& [o, b] = buttons[std::uniform_int_distribution<size_t>(0, buttons.size() - 1)(rng_)];
        if (o) b->click();
    }
    std::mt19937_64 rng_;
    double moveUntil_ = 0;
};

// Resident memory over a soak: once warmed up, then at the end. Growth beyond a quarter and
// 64 MB over the warmed-up level is a leak, not a cache filling. Under AddressSanitizer freed
// memory is held back on purpose, and LeakSanitizer checks leaks at exit instead.
class MemoryWatch {
public:
    explicit MemoryWatch(double seconds) : warmUp_(std::min(30.0, seconds / 4)) {}
    void sample(double now) {
        if (now > warmUp_ && afterWarmUp_ == 0) afterWarmUp_ = residentKb();
    }
    long afterWarmUp() const { return afterWarmUp_; }
    bool grew(long atEnd) const {
#if defined(__SANITIZE_ADDRESS__)
        (void)atEnd;
        return false;
#else
        return afterWarmUp_ > 0 && atEnd > afterWarmUp_ + std::max(65536L, afterWarmUp_ / 4);
#endif
    }

private:
    double warmUp_;
    long afterWarmUp_ = 0;
};

// `soak`: the level played headless with random input for `seconds` of game time. Fails (1)
// on a `fault:` or `error:` line or on memory that keeps growing; a crash fails by itself.
int soak(const std::string& scene, double seconds, uint64_t seed, const std::string& content) {
    SceneChoice choice;
    std::string error;
    if (!chooseScene(scene, content, "", choice, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    TempDir temp;
    WorldOptions wo;
    wo.seed = seed;
    wo.contentDir = content;
    wo.dataDir = temp.path;
    int bad = 0;
    wo.logSink = [&](const World& w, std::string_view line) {
        if ((line.rfind("fault:", 0) == 0 || line.rfind("error:", 0) == 0) && ++bad <= 20)
            std::printf("[f=%lld t=%.3f] %.*s\n", static_cast<long long>(w.frameCount()), w.time(),
                        static_cast<int>(line.size()), line.data());
    };
    auto worldPtr = std::make_unique<World>(wo);
    try {
        worldPtr->loadSceneFile(choice.file, choice.index);
    } catch (const LoadError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    RandomPlayer player(seed);
    MemoryWatch memory(seconds);
    int reloads = 0;
    double before = 0;  // time played in worlds already left through a Quit button
    for (int64_t f = 0; before + worldPtr->unscaledTime() < seconds; ++f) {
        const double now = before + worldPtr->unscaledTime();
        player.play(*worldPtr, now);
        worldPtr->step(1.0f / 60.0f);
        if (worldPtr->quitRequested()) {  // a Quit button: a new world on the level, and go on
            before += worldPtr->unscaledTime();
            player.restart();
            worldPtr.reset();
            worldPtr = std::make_unique<World>(wo);
            worldPtr->loadSceneFile(choice.file, choice.index);  // it loaded once already
            ++reloads;
        }
        if (f % 600 == 0) memory.sample(now);
    }
    const long rssEnd = residentKb();
    std::printf("soak: %s for %.0f s (seed %llu): %d fault or error lines, %d restarts, memory %ld kB after warm-up, %ld kB at the end\n",
                choice.file.c_str(), seconds, static_cast<unsigned long long>(seed), bad, reloads, memory.afterWarmUp(), rssEnd);
    const bool grew = memory.grew(rssEnd);
    if (grew) std::printf("soak: memory kept growing\n");
    std::fflush(stdout);
    return bad || grew ? 1 : 0;
}

// Bakes the navmesh of each scene given, or of every scene under <content>/scenes/.
int bake(std::vector<std::string> files, const std::string& content, bool keepGoing) {
    if (files.empty()) {
        std::error_code ec;
        // With the error code, a scenes folder that cannot be opened gives an empty list instead
        // of an exception.
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(content) / "scenes", ec))
            if (e.path().extension() == ".json") files.push_back(e.path().string());
        // Directory order is unspecified; sorting keeps the output the same from run to run.
        std::sort(files.begin(), files.end());
    }
    int failed = 0;
    for (const std::string& f : files) {
        std::string message;
        const bool ok = nl::bakeSceneNavMesh(content, f, message);
        std::printf("%s: %s\n", f.c_str(), message.c_str());
        // A failed scene is counted and the rest are still baked. keepGoing changes only the exit
        // status.
        failed += !ok;
    }
    return failed && !keepGoing ? 1 : 0;
}

// Checks all files against one world and prints each problem as it is found. Warnings are counted
// but do not affect the status; a single error makes it 1.
int lint(const std::vector<std::string>& files, const std::string& content, FileKind kind) {
    WorldOptions wo;
    wo.contentDir = content;
    // Drops the world's own log, so that stdout holds only problems and the summary.
    wo.logSink = [](const World&, std::string_view) {};
    World world(wo);
    int errors = 0, warnings = 0;
    // Problems in the class registry count as errors even when every file is fine.
    for (const Problem& p : registryProblems()) {
        std::cout << p.text() << "\n";
        ++errors;
    }
    for (const std::string& f : files) {
        for (const Problem& p : lintFile(world, f, kind)) {
            std::cout << p.text() << "\n";
            (p.warning ? warnings : errors)++;
        }
    }
    std::cout << files.size() << " files: " << errors << " errors, " << warnings << " warnings\n";
    return errors ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Nightlatch headless runner and level checker"};
    app.require_subcommand(1);
    RunOptions ro;
    auto* runCmd = app.add_subcommand("run", "Play a scene headless and print its log");
    runCmd->add_option("scene", ro.scene, "A scene file or a build index (default: the one an input script was recorded in)");
    runCmd->add_option_function<uint64_t>("--seed", [&](uint64_t s) { ro.seed = s; },
                                          "Seed of the world's generator (default: the input script's, else 0)");
    auto* framesOpt = runCmd->add_option_function<int64_t>("--frames", [&](int64_t n) { ro.frames = n; }, "Frames to run");
    runCmd->add_option_function<double>("--seconds", [&](double s) { ro.seconds = s; }, "Unscaled seconds to run")
        ->excludes(framesOpt);
    std::string dtText;
    auto* dtOpt = runCmd->add_option("--dt", dtText, "Frame time in seconds, 0.0001 to 1 (default: the input script's, else 1/60)");
    runCmd->add_option("--input", ro.input, "Input script");
    runCmd->add_option("--data-dir", ro.dataDir, "Folder of the stored settings (default: a fresh temporary one)");
    auto* adsOpt = runCmd->add_option("--ads", ro.ads, "Whether ads are ready")->check(CLI::IsMember({"ready", "never"}));
    auto* adResultOpt = runCmd->add_option("--ad-result", ro.adResult, "How a rewarded video ends")
        ->check(CLI::IsMember({"finished", "skipped", "failed"}));
    runCmd->add_option("--content", ro.content, "The content folder");

    std::vector<std::string> files;
    std::string lintContent = NIGHTLATCH_CONTENT_DIR;
    auto* lintCmd = app.add_subcommand("lint", "Check level files and list every problem");
    bool listClasses = false;
    lintCmd->add_option("files", files, "Level files");
    lintCmd->add_flag("--classes", listClasses, "List every class with its fields, units, ranges and operations");
    lintCmd->add_option("--content", lintContent, "The content folder");
    std::string kindName = "auto";
    lintCmd->add_option("--kind", kindName, "What the files are (default: by their folder under content/)")
        ->check(CLI::IsMember({"auto", "scene", "prefab", "build", "tree", "animset", "cutscene", "clips", "quality", "config"}));

    std::string soakScene;
    double soakSeconds = 60;
    uint64_t soakSeed = 1;
    std::string soakContent = NIGHTLATCH_CONTENT_DIR;
    auto* soakCmd = app.add_subcommand("soak", "Play a level with random input; fail on a fault, an error or growing memory");
    soakCmd->add_option("scene", soakScene, "A scene file or a build index")->required();
    soakCmd->add_option("seconds", soakSeconds, "Seconds of play")->required()->check(CLI::PositiveNumber);
    soakCmd->add_option("--seed", soakSeed, "Seed of the input and the world");
    soakCmd->add_option("--content", soakContent, "The content folder");

    std::vector<std::string> bakeFiles;
    std::string bakeContent = NIGHTLATCH_CONTENT_DIR;
    auto* bakeCmd = app.add_subcommand("bake", "Bake the navigation mesh of each scene next to it");
    bakeCmd->add_option("files", bakeFiles, "Scene files (default: every scene of the content folder)");
    bakeCmd->add_option("--content", bakeContent, "The content folder");
    bool bakeKeepGoing = false;
    bakeCmd->add_flag("--keep-going", bakeKeepGoing,
                      "Exit 0 even when a scene cannot be baked (the build's bake: its load will say why)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (*runCmd) {
        if (dtOpt->count() > 0) {
            double dt = 0;
            std::string why;
            if (!checkFrameTime(dtText, dt, why)) {
                std::cerr << "--dt: " << why << "\n";
                return 2;
            }
            ro.dt = dt;
            ro.dtGiven = dt;
        }
        ro.adsGiven = adsOpt->count() > 0;
        ro.adResultGiven = adResultOpt->count() > 0;
        return run(ro);
    }
    if (*bakeCmd) return bake(bakeFiles, bakeContent, bakeKeepGoing);
    if (*soakCmd) return soak(soakScene, soakSeconds, soakSeed, soakContent);
    if (listClasses) {
        std::cout << classListing();
        return registryProblems().empty() ? 0 : 1;
    }
    if (files.empty()) {
        std::cerr << "lint: name the files to check (or --classes)\n";
        return 2;
    }
    return lint(files, lintContent, fileKindNamed(kindName));
}
