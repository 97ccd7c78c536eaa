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
#include <optional>

namespace fs = std::filesystem;
using namespace nl;

namespace {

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
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/nightlatch-run-XXXXXX";
        if (char* p = ::mkdtemp(tmpl)) path = p;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

int run(RunOptions o) {
    std::optional<InputScript> script;
    try {
        if (!o.input.empty()) script = InputScript::load(o.input);
    } catch (const LoadError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    // A recorded script says how it was played: what the command line leaves open comes from it.
    const ScriptHeader header = script ? script->header() : ScriptHeader{};
    if (o.scene.empty()) o.scene = header.scene;
    if (o.scene.empty()) {
        std::cerr << "run: name a scene (a scene file or a build index)" << (o.input.empty() ? "" : "; " + o.input + " names none") << "\n";
        return 2;
    }
    if (!header.scene.empty() && header.scene != o.scene)
        std::cerr << "run: note: " << o.input << " was recorded in scene " << header.scene << ", not " << o.scene << "\n";
    if (!o.dtGiven && header.dt) o.dt = *header.dt;
    if (o.adsGiven == false && !header.ads.empty()) o.ads = header.ads;
    if (o.adResultGiven == false && !header.adResult.empty()) o.adResult = header.adResult;
    TempDir temp;
    WorldOptions wo;
    wo.seed = o.seed ? *o.seed : header.seed.value_or(0);
    wo.contentDir = o.content;
    wo.dataDir = o.dataDir.empty() ? temp.path : o.dataDir;
    wo.logSink = [](const World& w, std::string_view line) {
        std::printf("[f=%lld t=%.3f] %.*s\n", static_cast<long long>(w.frameCount()), w.time(),
                    static_cast<int>(line.size()), line.data());
    };
    wo.ads = o.ads;
    wo.adResult = o.adResult;
    World world(wo);
    if (header.width) world.service<Screen>().setSize(*header.width, *header.height);

    // A build index or a scene file.
    int index = -1;
    std::string file = o.scene;
    if (!o.scene.empty() && o.scene.find_first_not_of("0123456789") == std::string::npos) {
        index = std::stoi(o.scene);
        std::vector<BuildEntry> build;
        try {
            build = readBuildList(o.content);
        } catch (const LoadError& e) {
            std::cerr << e.what() << "\n";
            return 2;
        }
        if (index >= static_cast<int>(build.size()) || build[static_cast<size_t>(index)].file.empty()) {
            std::cerr << "build index " << index << " is out of range: the build list has " << build.size()
                      << " scenes\n";
            return 2;
        }
        file = build[static_cast<size_t>(index)].file;
    } else {
        // A scene file given by path: find its build index, if the build list names it.
        try {
            auto build = readBuildList(o.content);
            const auto want = fs::weakly_canonical(resolveContentPath(o.content, file));
            for (size_t i = 0; i < build.size(); ++i)
                if (fs::weakly_canonical(resolveContentPath(o.content, build[i].file)) == want)
                    index = static_cast<int>(i);
        } catch (const LoadError&) {
        }
    }
    try {
        world.loadSceneFile(file, index);
    } catch (const LoadError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    if (script)
        world.inputSource = [&](World& w) {
            script->apply(w);
            // `key Escape` presses the level's pause button, as the Escape key does in the desktop
            // game (not while an ad covers the buttons)
            const Ads* ads = w.findService<Ads>();
            if (w.input().getKeyDown("Escape") && !(ads && ads->showing()))
                if (FrontEndHooks* hooks = frontEndHooks(w)) hooks->pressEscape();
        };
    std::fflush(stdout);
    const double limit = o.seconds ? *o.seconds : 600.0;
    const float dt = static_cast<float>(o.dt);
    for (int64_t f = 0;; ++f) {
        if (o.frames && f >= *o.frames) break;
        if (!o.frames && world.unscaledTime() + 1e-9 >= limit) break;
        if (world.quitRequested()) break;
        world.step(dt);
    }
    world.settings().save();
    std::fflush(stdout);
    return 0;
}

// Bakes the navmesh of each scene given, or of every scene under <content>/scenes/.
int bake(std::vector<std::string> files, const std::string& content, bool keepGoing) {
    if (files.empty()) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(content) / "scenes", ec))
            if (e.path().extension() == ".json") files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
    }
    int failed = 0;
    for (const std::string& f : files) {
        std::string message;
        const bool ok = nl::bakeSceneNavMesh(content, f, message);
        std::printf("%s: %s\n", f.c_str(), message.c_str());
        failed += !ok;
    }
    return failed && !keepGoing ? 1 : 0;
}

int lint(const std::vector<std::string>& files, const std::string& content) {
    WorldOptions wo;
    wo.contentDir = content;
    wo.logSink = [](const World&, std::string_view) {};
    World world(wo);
    int errors = 0, warnings = 0;
    for (const std::string& f : files) {
        for (const Problem& p : lintFile(world, f)) {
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
    runCmd->add_option_function<double>("--dt", [&](double dt) { ro.dt = dt; ro.dtGiven = dt; },
                                        "Frame time in seconds (default: the input script's, else 1/60)")
        ->check(CLI::PositiveNumber);
    runCmd->add_option("--input", ro.input, "Input script");
    runCmd->add_option("--data-dir", ro.dataDir, "Folder of the stored settings (default: a fresh temporary one)");
    auto* adsOpt = runCmd->add_option("--ads", ro.ads, "Whether ads are ready")->check(CLI::IsMember({"ready", "never"}));
    auto* adResultOpt = runCmd->add_option("--ad-result", ro.adResult, "How a rewarded video ends")
        ->check(CLI::IsMember({"finished", "skipped", "failed"}));
    runCmd->add_option("--content", ro.content, "The content folder");

    std::vector<std::string> files;
    std::string lintContent = NIGHTLATCH_CONTENT_DIR;
    auto* lintCmd = app.add_subcommand("lint", "Check level files and list every problem");
    lintCmd->add_option("files", files, "Level files")->required();
    lintCmd->add_option("--content", lintContent, "The content folder");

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
        ro.adsGiven = adsOpt->count() > 0;
        ro.adResultGiven = adResultOpt->count() > 0;
        return run(ro);
    }
    if (*bakeCmd) return bake(bakeFiles, bakeContent, bakeKeepGoing);
    return lint(files, lintContent);
}
