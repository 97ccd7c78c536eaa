#pragma once
// Writes what a player did as an input script in the runner's own commands, so that the headless
// runner replays the play exactly (`nightlatch play --record FILE`, F9 in the desktop game).
//
// The front end calls observe() once a frame, at the end of its input step, and the recorder
// notes what changed in the world's input since the frame before: the move axis (`move`), the
// look delta (`look`, one a frame while the view turns), virtual buttons held (`hold`, or `press`
// for one frame), keys (`key`, with the seconds held when longer than a frame), pointer presses
// (`tap`) and fingers (`touch`). What the front end does beyond the input (a click on a screen
// button, an input script's own commands) it hands over with note(). Times are those of the
// world's unscaled clock, so the recording replays only at the frame time it was played at,
// which its header names with the seed, the scene, the screen and the ad stand-in's settings.
#include "platform/world.h"

#include <map>
#include <string>
#include <vector>

namespace nl {

struct RecordingHeader {
    uint64_t seed = 0;
    std::string scene;  ///< a build index or a scene file
    float dt = 1.0f / 60.0f;
    int width = 1280, height = 720;
    std::string ads = "ready", adResult = "finished";
};

class InputRecorder {
public:
    explicit InputRecorder(RecordingHeader header) : header_(std::move(header)) {}

    /// At the end of each frame's input step: what the input does differently from last frame.
    void observe(World& world);
    /// A command the front end ran itself this frame, in the script's words ("click Canvas/Pause").
    void note(const World& world, std::string command);

    /// The script so far, header first. What is still held ends now, and the script quits now
    /// (unless a noted `quit` came before), so its replay stops where the recording did.
    std::string text(double now) const;
    /// Writes text(now) to file through a temporary file renamed over it; false with *error.
    bool save(const std::string& file, double now, std::string* error) const;

private:
    struct Entry {
        double at;            ///< unscaled seconds
        std::string command;  ///< without its duration, for the held ones
        enum Kind { Once, Hold, Key, Move } kind = Once;
        double until = -1;    ///< end of a held one; -1 while still held
    };
    size_t add(double at, std::string command, Entry::Kind kind = Entry::Once);
    std::string render(const Entry& e, double now) const;

    RecordingHeader header_;
    std::vector<Entry> entries_;
    std::map<std::string, size_t, std::less<>> buttons_, keys_;  // held now: their entry
    Vec2 move_{0};
    size_t moveEntry_ = SIZE_MAX;
    bool quitNoted_ = false;
};

}  // namespace nl
