#pragma once
// The runner's input script: one command a line, `#` comments (a `#` that starts a word; one
// inside a word is part of it), each line
//   at <seconds since the run began, unscaled> <command>
// Commands: press, hold, move, look, key, tap, touch, click, call, set, teleport, print, quit.
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

struct ScriptCommand {
    int line = 0;
    double at = 0;
    std::string verb;
    std::vector<std::string> args;
    std::vector<float> numbers;  ///< the numeric arguments, checked at parse (by index of args; 0 elsewhere)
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

private:
    void run(World& world, const ScriptCommand& c);
    struct Hold {
        std::string button;
        double until;
    };
    std::vector<ScriptCommand> commands_;
    size_t next_ = 0;
    std::vector<Hold> holds_;
    double moveUntil_ = -1;
    Vec2 move_{0};
    bool quit_ = false;
    std::string file_;
};

}  // namespace nl
