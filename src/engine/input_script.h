#pragma once
// The runner's input script: one command a line, `#` comments (a `#` that starts a word; one
// inside a word is part of it), each line
//   at <seconds since the run began, unscaled> <command>
// Commands: press, hold, move, look, key, tap, touch, click, call, set, teleport, print, quit.
// Comment lines before the first command may name how the script was recorded (the desktop
// game's --record writes them): `# seed N`, `# scene S`, `# dt SECONDS`, `# screen WxH`,
// `# ads ready|never`, `# ad-result finished|skipped|failed`.
#include "platform/world.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nl {

/// The frame times a run steps at: below the floor a float clock stops (or a run takes
/// forever), above it a frame skips past whole events.
inline constexpr double kMinFrameTime = 1e-4, kMaxFrameTime = 1.0;
/// A frame time given as text (`# dt`, `--dt`), checked against them; false with `why`
/// naming the value.
bool checkFrameTime(std::string_view text, double& dt, std::string& why);

struct ScriptCommand {
    int line = 0;
    double at = 0;
    std::string verb;
    std::vector<std::string> args;
    std::vector<float> numbers;  ///< the numeric arguments, checked at parse (by index of args; 0 elsewhere)
};

/// What a recorded script's header says; each part is empty when the script does not say.
struct ScriptHeader {
    std::optional<uint64_t> seed;
    std::string scene;  ///< a build index or a scene file, as the recording was started
    std::optional<double> dt;
    std::optional<int> width, height;  ///< the screen, pixels
    std::string ads, adResult;
};

class InputScript {
public:
    /// Parses a script; throws LoadError "file:line: reason" on a bad line.
    static InputScript parse(std::string_view text, const std::string& file);
    static InputScript load(const std::string& file);

    /// Feeds the frame's input and runs the commands that are due (called at the input step).
    void apply(World& world);
    bool finished() const { return next_ >= commands_.size() && holds_.empty(); }
    bool quitSeen() const { return quit_; }
    const std::vector<ScriptCommand>& commands() const { return commands_; }
    /// How many commands have run so far (the first ones of commands()).
    size_t ran() const { return next_; }
    const ScriptHeader& header() const { return header_; }

private:
    void run(World& world, const ScriptCommand& c);
    /// A comment before the first command: a header line when it is one (`fail` on a bad value).
    void readHeaderLine(const std::string& comment, const std::function<void(const std::string&)>& fail);
    struct Hold {
        std::string button;
        double until;
        bool key;  ///< a key held by `key <name> <seconds>`, else a virtual button
    };
    std::vector<ScriptCommand> commands_;
    size_t next_ = 0;
    std::vector<Hold> holds_;
    double moveUntil_ = -1;
    Vec2 move_{0};
    bool quit_ = false;
    std::string file_;
    ScriptHeader header_;
};

}  // namespace nl
