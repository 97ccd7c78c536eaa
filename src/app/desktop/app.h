#pragma once
// The desktop game: one SDL2 window with an OpenGL 3.3 core context, the world stepped once
// per drawn frame, the scene drawn in first person, the screens over it, and sound.
#include <cstdint>
#include <functional>
#include <string>

namespace nl {
class World;
}

namespace nl::desktop {

struct PlayOptions {
    int scene = 0;            ///< build index to start in
    std::string sceneFile;    ///< a scene file to start in instead (a test range, a demo)
    std::string dataDir;      ///< the player's data folder (stored settings)
    std::string content;      ///< the content folder
    int width = 1280, height = 720;
    bool windowed = false;    ///< --windowed given: a window of that size (else the same size, resizable)
    bool fullscreen = false;
    bool highDpi = true;      ///< draw at the display's pixels (the browser: at its CSS pixels unless asked)
    std::string screenshot;   ///< write a PNG after `frames` frames, then exit
    int64_t frames = 0;
    std::string input;        ///< an input script, as the runner reads it
    std::string record;       ///< write what the player does to this input script (fixed frame time)
    std::string picturesDir;  ///< where F12's pictures and F9's recordings go ("" the working folder)
    bool stats = false;       ///< print logic and drawing time per frame
    bool keyHints = true;     ///< the keys that press the on-screen buttons, on their faces (not on a phone)
    bool sound = true;
    bool shadows = true;  ///< false: no shadow maps whatever the quality level (--no-shadows, to measure)
    bool debugDraw = false;   ///< start with the F3 view (colliders, casts, navmesh)
    int quality = 0;          ///< 1 Low, 2 Medium, 3 High: set and stored as the menu's presets do; 0 as it is
    uint64_t seed = 0;        ///< 0: a fresh seed each run (a fixed one with --screenshot)
    std::string ads = "ready";
    std::string adResult = "finished";
    /// Fixed frame time (the runner's 1/60 s) and this many world steps per drawn frame,
    /// whatever the clock says: a replay in the browser runs as the runner does (0: the clock).
    int fixedSteps = 0;
    /// Front-end hooks of the browser build: the world once made, the end of every frame, and
    /// a line to show on top of the screens ("" none).
    std::function<void(World&)> onWorld, onFrame;
    std::function<std::string()> notice;
};

/// What run() came to. SaveLost: played to the end, but the last save of the settings failed.
enum class PlayResult { Done, NoDisplay, Failed, SaveLost };

/// Plays until the window closes (or the screenshot is taken). With no display to open a
/// window on, returns NoDisplay having printed one line saying so. In the browser the frames
/// run from its animation frame: play() returns once the first frame is scheduled.
PlayResult play(const PlayOptions& options);

/// The running game's last screen layout, one line per box: "control|text x0 y0 x1 y1 name", in
/// window pixels ("" with no game running). The browser build's tests read it to find buttons.
std::string screenLayout();

}  // namespace nl::desktop
