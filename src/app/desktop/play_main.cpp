// nl-play: the desktop game. Without a display it plays the House escape headless.
#include "app/desktop/app.h"
#include "app/desktop/headless.h"
#include "platform/settings.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace nl::desktop;


// Options are parsed into one PlayOptions, checked, and completed with the player's folders and a
// seed before play() gets them. The exit codes are 0 for a finished game or a printed help text, 1
// when play() failed, 2 for bad arguments or a data folder that cannot be made, and 3 for settings
// lost at the end; the headless fallback returns its own code.
int main(int argc, char** argv) {
    CLI::App app{"Nightlatch: the desktop game"};
    PlayOptions o;
    std::string windowed;
    app.add_option("--scene", o.scene, "Build index to start in (0 is the main menu)")->check(CLI::NonNegativeNumber);
    app.add_option("--scene-file", o.sceneFile, "A scene file to start in instead of a build index")->check(CLI::ExistingFile);
    app.add_option("--data-dir", o.dataDir, "Folder of the stored settings (default: the player's data folder)");
    app.add_option("--windowed", windowed, "Open a window of this size, WxH (default 1280x720)");
    app.add_flag("--fullscreen", o.fullscreen, "Start in full screen (F11 toggles)");
    app.add_option("--screenshot", o.screenshot, "Draw --frames frames, write this PNG (and FILE.txt, the texts drawn), exit");
    app.add_option("--frames", o.frames, "Frames to draw before the screenshot")->check(CLI::PositiveNumber);
    app.add_option("--input", o.input, "An input script, as `nightlatch run` reads it");
    app.add_option("--record", o.record,
                   "Write what you do to this input script, which `nightlatch run` replays (the world runs at 1/60 s "
                   "steps; settings start from the defaults unless --data-dir is given)");
    app.add_flag("--stats", o.stats, "Print the logic and drawing time per frame");
    app.add_flag("--debug-draw", o.debugDraw, "Start with the F3 view: colliders, casts and the navmesh");
    bool mute = false;
    app.add_flag("--no-sound", mute, "Play without opening the sound device");
    bool noShadows = false;
    app.add_flag("--no-shadows", noShadows, "Draw without shadow maps whatever the quality level (to compare costs)");
    app.add_option("--quality", o.quality, "Quality as if chosen in the menu: 1 Low, 2 Medium, 3 High (default: as stored)")
        ->check(CLI::Range(1, 3));
    app.add_option("--seed", o.seed, "Seed of the world's generator (default: a new one each game)");
    app.add_option("--content", o.content, "The content folder");
    app.add_option("--ads", o.ads, "Whether ads are ready")->check(CLI::IsMember({"ready", "never"}));
    app.add_option("--ad-result", o.adResult, "How a rewarded video ends when it is not closed by hand")
        ->check(CLI::IsMember({"finished", "skipped", "failed"}));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the error and gives CLI11's own code; zero (--help) is kept
        // and the others become 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    // The flags are negative on the command line and positive in PlayOptions, so they are turned
    // round here.
    o.sound = !mute;
    o.shadows = !noShadows;
    if (!windowed.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        // Exactly three conversions must succeed. '1280x720' gives 3; '1280' gives 1; '1280x720p'
        // gives 4, because the last %c catches whatever trails the height.
        if (std::sscanf(windowed.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 160 ||
            h < 120 || w > 16384 || h > 16384) {
            std::fprintf(stderr, "--windowed: '%s' is not a size like 1280x720 (160x120 at least)\n", windowed.c_str());
            return 2;
        }
        o.width = w;
        o.height = h;
        o.windowed = true;
    }
    if (!o.screenshot.empty() && o.frames <= 0) o.frames = 1;

    // The copy has to be taken here, before the lines below fill in the data folder and the
    // clock's seed: playHeadless makes a temporary folder just when dataDir is empty.
    PlayOptions headless = o;  // the fallback keeps its own defaults for data and seed
    // F12's pictures and F9's recordings go to the data folder, else the player's own
    o.picturesDir = !o.dataDir.empty() ? o.dataDir : o.screenshot.empty() ? nl::defaultDataDir() : "";
    // A recording starts from the default settings (in memory), as its replay in the runner
    // does; a picture too. Neither reads nor changes the player's progress.
    if (o.dataDir.empty() && o.screenshot.empty() && o.record.empty()) o.dataDir = nl::defaultDataDir();
    // A folder for pictures alone that cannot be made is no reason to stop. When it is the data
    // folder too, the block after this one makes it, and a failure there ends the program with 2.
    if (!o.picturesDir.empty() && o.picturesDir != o.dataDir) {
        std::error_code ec;
        fs::create_directories(o.picturesDir, ec);
        if (ec) o.picturesDir.clear();  // then into the working folder, as without a data folder
    }
    if (!o.dataDir.empty()) {
        std::error_code ec;
        fs::create_directories(o.dataDir, ec);
        if (ec) {
            std::fprintf(stderr, "nightlatch: cannot make the data folder %s: %s\n", o.dataDir.c_str(), ec.message().c_str());
            return 2;
        }
    }
    // Zero stands for no seed given, so the clock supplies one; with --screenshot it is left at 0.
    if (o.seed == 0 && o.screenshot.empty())
        o.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());

    switch (play(o)) {
    case PlayResult::Done: return 0;
    case PlayResult::Failed: return 1;
    case PlayResult::SaveLost: return 3;  // the settings could not be written, as `nightlatch run` exits
    // The fallback runs from the copy taken above, not from the completed options.
    case PlayResult::NoDisplay: return playHeadless(headless);
    }
    return 0;
}
