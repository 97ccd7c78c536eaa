/*
 * Plays a text script of timed commands into a running world. Parsing checks the whole script
 * first and throws LoadError, with the line, at the first fault; header lines before the first
 * command fill in the settings of the recording. Each call of apply() then lets go of holds and
 * moves whose time is up and runs the commands that have come due, in order, through one index
 * that only moves forward. Objects, components and members are looked up when a command runs, and
 * a failed lookup there is logged and the command skipped, so the play goes on.
 */
#include "engine/input_script.h"

#include "engine/scene_loader.h"
#include "engine/value_readers.h"
#include "platform/asset_file.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <sstream>

namespace nl {

namespace {

// What parse() demands of a command before it looks at the words themselves. An empty range such
// as 0, 0 means no argument is a number; `key` has 1, 2 with one argument required, so its seconds
// are checked only when given.
struct Shape {
    const char* verb;
    int minArgs, maxArgs;
    int numbersFrom, numbersTo;  // argument indices that must be numbers [from, to)
};
const Shape kShapes[] = {
    {"press", 1, 1, 0, 0},    {"hold", 2, 2, 1, 2},     {"move", 3, 3, 0, 3},  {"look", 2, 2, 0, 2},
    {"key", 1, 2, 1, 2},      {"tap", 2, 2, 0, 2},      {"touch", 3, 3, 0, 3}, {"click", 1, 1, 0, 0},
    {"call", 2, 3, 0, 0},     {"set", 3, 3, 0, 0},      {"teleport", 4, 4, 1, 4},
    {"print", 1, 2, 0, 0},    {"quit", 0, 0, 0, 0},
};

// The words of a line up to a comment: a `#` at the start of a word.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream ss(line);
    std::string w;
    while (ss >> w) {
        // Matters for header lines, whose own "#" is already removed: " dt 0.02 # slow" still
        // gives the two words "dt" and "0.02".
        if (w[0] == '#') break;
        out.push_back(w);
    }
    return out;
}

}  // namespace

bool checkFrameTime(std::string_view text, double& dt, std::string& why) {
    return readNumber(text, kMinFrameTime, kMaxFrameTime, "a frame time in seconds", dt, why);
}

InputScript InputScript::load(const std::string& file) {
    std::string text;
    if (!readFile(file, text)) throw LoadError(file + ": cannot read the input script");
    return parse(text, file);
}

InputScript InputScript::parse(std::string_view text, const std::string& file) {
    InputScript s;
    s.file_ = file;
    std::istringstream in{std::string(text)};
    std::string line;
    int n = 0;
    double last = 0;
    while (std::getline(in, line)) {
        ++n;
        // Throws, so the checks below can go on as if what they tested holds. It captures n by
        // reference and so names the line being read.
        auto fail = [&](const std::string& why) { throw LoadError(file + ":" + std::to_string(n) + ": " + why); };
        // A comment starts at a `#` that begins a word; before the first command it may be a
        // header line of a recording (seed, scene, frame time).
        for (size_t i = 0; i < line.size(); ++i) {
            // A "#" inside a word is kept, so "click Canvas/Slot#2" reaches its object. The cast
            // is needed because isspace() is undefined for negative char values.
            if (line[i] != '#' || (i > 0 && !std::isspace(static_cast<unsigned char>(line[i - 1])))) continue;
            if (s.commands_.empty()) s.readHeaderLine(line.substr(i + 1), fail);
            line.resize(i);
            break;
        }
        auto w = words(line);
        if (w.empty()) continue;
        if (w[0] != "at" || w.size() < 3) fail("expected 'at <seconds> <command> ...'");
        ScriptCommand c;
        c.line = n;
        {
            std::string why;
            if (!readNumber(w[1], c.at, why) || c.at < 0) fail(quoteValue(w[1]) + " is not a time in seconds");
        }
        // Equal times are allowed and keep their order in the file. apply() stops at the first
        // command not yet due, so an earlier time further down would run late.
        if (c.at < last) fail("commands must be in time order");
        last = c.at;
        c.verb = w[2];
        c.args.assign(w.begin() + 3, w.end());
        const Shape* shape = nullptr;
        for (const Shape& sh : kShapes)
            if (c.verb == sh.verb) shape = &sh;
        if (!shape) fail("unknown command " + quoteValue(c.verb));
        // `call` and `set` take the rest of the line as their last word (a string with spaces)
        if ((c.verb == "call" || c.verb == "set") && static_cast<int>(c.args.size()) > shape->maxArgs) {
            std::string rest;
            // For "call Npc Talk.Say good day all" the five arguments become three: "Npc",
            // "Talk.Say" and "good day all". The words are joined by single spaces, so longer runs
            // of spaces in the script are not kept.
            for (size_t i = static_cast<size_t>(shape->maxArgs) - 1; i < c.args.size(); ++i)
                rest += (rest.empty() ? "" : " ") + c.args[i];
            c.args.resize(static_cast<size_t>(shape->maxArgs) - 1);
            c.args.push_back(rest);
        }
        const int argc = static_cast<int>(c.args.size());
        if (argc < shape->minArgs || argc > shape->maxArgs)
            fail("'" + c.verb + "' takes " + std::to_string(shape->minArgs) +
                 (shape->maxArgs != shape->minArgs ? " to " + std::to_string(shape->maxArgs) : "") + " arguments");
        // Kept the same length as args, with 0 for words that aren't numbers, so run() can read
        // argument i as num(i) without shifting indexes.
        c.numbers.assign(c.args.size(), 0.0f);
        for (int i = shape->numbersFrom; i < shape->numbersTo && i < argc; ++i) {  // an optional number may be left out
            double d = 0;
            std::string why;
            if (!readNumber(c.args[static_cast<size_t>(i)], d, why)) fail(why);
            c.numbers[static_cast<size_t>(i)] = static_cast<float>(d);
        }
        // how long a button, a key or a move is held: no less than nothing
        const int duration = c.verb == "hold" || c.verb == "key" ? 1 : c.verb == "move" ? 2 : -1;
        // The index is that of the seconds within the arguments, or -1 for commands without any. A
        // `key` with no seconds has argc 1, so index 1 is not read.
        if (duration >= 0 && duration < argc && c.numbers[static_cast<size_t>(duration)] < 0)
            fail("'" + c.verb + "' holds for " + quoteValue(c.args[static_cast<size_t>(duration)]) +
                 " seconds: a time held is 0 or more");
        if (c.verb == "press" || c.verb == "hold") {
            // Checked while loading, so a misspelt name stops the script here instead of pressing
            // something nothing reads.
            if (!isButtonName(c.args[0])) fail("unknown button " + quoteValue(c.args[0]));
        }
        if (c.verb == "key" && !isKeyName(c.args[0])) fail("unknown key " + quoteValue(c.args[0]));
        // run() splits this word at its first dot and relies on there being one. A `print` with
        // only an object has no second word to check.
        if ((c.verb == "call" || c.verb == "set" || c.verb == "print") && argc >= 2 &&
            c.args[1].find('.') == std::string::npos)
            fail("expected <Class>.<" + std::string(c.verb == "call" ? "method" : "field") + ">");
        if (c.verb == "touch") {
            // The general pass has already accepted any number here, such as 1.5. Reading the word
            // again as an Int narrows it to a whole number, which a float holds exactly and run()
            // can cast back.
            Arg idx;
            std::string why;
            if (!argFromText(c.args[0], ArgKind::Int, idx, why) || std::get<int>(idx) < 0 || std::get<int>(idx) > 9)
                fail("a touch index is a whole number from 0 to 9");
            c.numbers[0] = static_cast<float>(std::get<int>(idx));
        }
        s.commands_.push_back(std::move(c));
    }
    return s;
}

// Called only until the first command has been stored. fail must not return, since the value is
// stored straight after each check; when a name appears twice, the later line wins.
void InputScript::readHeaderLine(const std::string& comment, const std::function<void(const std::string&)>& fail) {
    // Only `# <name> <value>` with a name below is a header line; any other comment is prose.
    const auto w = words(comment);
    if (w.size() != 2) return;
    const std::string& v = w[1];
    if (w[0] == "seed") {
        uint64_t seed = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), seed);
        // The end pointer is compared as well because from_chars stops quietly at the first
        // character that isn't a digit: "12ab" would otherwise pass as 12.
        if (r.ec != std::errc() || r.ptr != v.data() + v.size()) fail(quoteValue(v) + " is not a seed (a whole number)");
        header_.seed = seed;
    } else if (w[0] == "scene") {
        // a build index, or a scene file under the content folder: a script never reaches
        // outside it
        const bool index = v.size() <= 9 && v.find_first_not_of("0123456789") == std::string::npos;
        // At most nine digits count as an index, so the largest, 999999999, fits an int. A longer
        // run of digits has to pass as a path.
        if (!index && !validContentPath(v))
            fail(quoteValue(v) + " is not a scene: a build index or a scene file under content/ (no \"..\", not absolute)");
        header_.scene = v;
    } else if (w[0] == "dt") {
        double dt = 0;  // kept in double: the replay steps at exactly the recorded frame time
        std::string why;
        if (!checkFrameTime(v, dt, why)) fail(why);
        header_.dt = dt;
    } else if (w[0] == "screen") {
        const auto x = v.find('x');
        Arg width, height;
        std::string why;
        // The order of the tests matters: the halves are cut only once an "x" is found, and the
        // integers are taken out only after both have been read. "1280x720" splits at position 4.
        if (x == std::string::npos || !argFromText(v.substr(0, x), ArgKind::Int, width, why) ||
            !argFromText(v.substr(x + 1), ArgKind::Int, height, why) || std::get<int>(width) <= 0 ||
            std::get<int>(height) <= 0)
            fail(quoteValue(v) + " is not a screen size like 1280x720");
        header_.width = std::get<int>(width);
        header_.height = std::get<int>(height);
    } else if (w[0] == "ads") {
        if (v != "ready" && v != "never") fail("ads are 'ready' or 'never', not " + quoteValue(v));
        header_.ads = v;
    } else if (w[0] == "ad-result") {
        if (v != "finished" && v != "skipped" && v != "failed")
            fail("an ad result is 'finished', 'skipped' or 'failed', not " + quoteValue(v));
        header_.adResult = v;
    }
}

// Call once a frame. Releases come before new commands, so a button whose hold ends in the frame
// where it is held again is let go first and counts as a new press. Due times get a tolerance of
// 1e-9, since a clock summed from frame steps can land a hair below the time written.
void InputScript::apply(World& world) {
    const double now = world.unscaledTime();
    Input& in = world.input();
    for (auto it = holds_.begin(); it != holds_.end();) {
        // A hold ends at the first frame at or past its end time. With frames 0.1 s apart, a hold
        // of 0.25 s begun at 0 covers the frames at 0, 0.1 and 0.2 and is released at 0.3; one of
        // 0 s lasts until the next call.
        if (now >= it->until) {
            if (it->key) in.setKeyHeld(it->button, false);
            else in.setButtonHeld(it->button, false);
            it = holds_.erase(it);
        } else {
            ++it;
        }
    }
    // A negative end time means no move is running. Clearing it after the release keeps later
    // frames from zeroing an axis set by something else.
    if (moveUntil_ >= 0 && now >= moveUntil_) {
        in.setMove(Vec2(0));
        moveUntil_ = -1;
    }
    while (next_ < commands_.size() && commands_[next_].at <= now + 1e-9) run(world, commands_[next_++]);
}

// Trusts parse() for the number of arguments, the numbers and the dot in member names. Whether an
// object or member exists depends on the world at this moment, so that is tested here.
void InputScript::run(World& world, const ScriptCommand& c) {
    Input& in = world.input();
    auto num = [&](size_t i) { return c.numbers[i]; };
    auto object = [&](const std::string& path) -> SceneObject* {
        SceneObject* o = world.findByPath(path);
        if (!o) world.log("input: line " + std::to_string(c.line) + ": no object " + quoteValue(path));
        return o;
    };
    auto member = [&](SceneObject& o, const std::string& what, Component*& comp, std::string& name) {
        auto dot = what.find('.');
        // "Door.locked" gives the component "Door" and the name "locked". Only the first dot
        // splits, so further dots stay in the name.
        comp = o.getComponent(what.substr(0, dot));
        name = what.substr(dot + 1);
        if (!comp) world.log("input: line " + std::to_string(c.line) + ": " + o.path() + " has no " + quoteValue(what.substr(0, dot)));
        return comp != nullptr;
    };
    const double now = world.unscaledTime();
    if (c.verb == "press") {
        in.pressButton(c.args[0]);
    } else if (c.verb == "hold") {
        in.setButtonHeld(c.args[0], true);
        // The end counts from the clock of the frame that runs the command, not from the time
        // written in the script. A 0.5 s hold written for 1.00 but run at 1.01 ends at 1.51.
        // InputRecorder measures its durations between frame clocks too.
        holds_.push_back({c.args[0], now + num(1), false});
    } else if (c.verb == "move") {
        in.setMove({num(0), num(1)});
        // There is one move axis and one end time, so a new move replaces a running one along with
        // its end.
        moveUntil_ = now + num(2);
    } else if (c.verb == "look") {
        in.addLook({num(0), num(1)});
    } else if (c.verb == "key") {
        // a key pressed for one frame, or held for the seconds given
        if (c.args.size() < 2) {
            in.pressKey(c.args[0]);
        } else {
            in.setKeyHeld(c.args[0], true);
            // Buttons and keys share this list; the flag tells apply() which of the two to
            // release.
            holds_.push_back({c.args[0], now + num(1), true});
        }
    } else if (c.verb == "tap") {
        // Down and up in one step: the first call registers the press, which the last call leaves
        // set while clearing the held state, so the pointer reads as pressed this frame but not as
        // held.
        in.setPointer({num(0), num(1)}, true);
        in.setTouch(Touch{0, TouchPhase::Began, {num(0), num(1)}});
        in.setPointer({num(0), num(1)}, false);
    } else if (c.verb == "touch") {
        in.setTouch(Touch{static_cast<int>(num(0)), TouchPhase::Began, {num(1), num(2)}});
    } else if (c.verb == "click") {
        if (SceneObject* o = object(c.args[0])) {
            bool clicked = false;
            // Only the first Clickable on the object is clicked, even if it carries several.
            for (auto& comp : o->components())
                if (auto* b = dynamic_cast<Clickable*>(comp.get())) {
                    world.guarded(comp.get(), "click", [&] { b->click(); });
                    clicked = true;
                    break;
                }
            if (!clicked) world.log("input: line " + std::to_string(c.line) + ": " + o->path() + " has no button");
        }
    } else if (c.verb == "call") {
        SceneObject* o = object(c.args[0]);
        Component* comp;
        std::string name;
        if (!o || !member(*o, c.args[1], comp, name)) return;
        const MethodInfo* m = comp->binding().method(name);
        if (!m) {
            world.log("input: line " + std::to_string(c.line) + ": " + comp->binding().name + " has no method " + quoteValue(name));
            return;
        }
        Arg arg;
        if (c.args.size() > 2) {
            const std::string& a = c.args[2];
            std::string text = a;  // a vector is "x y z" or "x,y,z"
            // Commas become spaces for vectors alone, so "1,2,3" reads as "1 2 3" while commas in
            // a string argument survive.
            if (m->arg == ArgKind::Vec3) std::replace(text.begin(), text.end(), ',', ' ');
            std::string why;
            if (m->arg == ArgKind::Object) {
                // For a method that takes an object the word is a path in the world. object() has
                // already logged a miss, so the call is just dropped.
                SceneObject* t = object(a);
                if (!t) return;
                arg = Ref<SceneObject>(t);
            } else if (!argFromText(text, m->arg, arg, why)) {
                world.log("input: line " + std::to_string(c.line) + ": " + comp->binding().name + "." + name + ": " + why);
                return;
            }
            // Reading can succeed and still leave no value. A method that expects an argument is
            // then not called.
            if (m->arg != ArgKind::None && std::holds_alternative<std::monostate>(arg)) {
                world.log("input: line " + std::to_string(c.line) + ": " + quoteValue(a) + " is not " + argKindName(m->arg));
                return;
            }
        }
        world.callMethod(*comp, name, arg);
    } else if (c.verb == "set") {
        SceneObject* o = object(c.args[0]);
        Component* comp;
        std::string name;
        if (!o || !member(*o, c.args[1], comp, name)) return;
        const FieldInfo* f = comp->binding().field(name);
        std::string error;
        if (!f) error = "no field " + name;
        else SceneLoader::assign(world, *comp, *f, c.args[2], error);
        // An empty error string is the sign of success, so the message from either branch above is
        // logged here, once.
        if (!error.empty()) world.log("input: line " + std::to_string(c.line) + ": " + quoteValue(c.args[1]) + ": " + error);
    } else if (c.verb == "teleport") {
        if (SceneObject* o = object(c.args[0])) o->transform().setPosition({num(1), num(2), num(3)});
    } else if (c.verb == "print") {
        SceneObject* o = object(c.args[0]);
        if (!o) return;
        if (c.args.size() == 1) {
            world.log(o->path() + " active=" + (o->activeInHierarchy() ? "true" : "false") +
                      " position=" + math::toString(o->transform().position()));
            return;
        }
        Component* comp;
        std::string name;
        if (!member(*o, c.args[1], comp, name)) return;
        const FieldInfo* f = comp->binding().field(name);
        if (!f) {
            world.log("input: line " + std::to_string(c.line) + ": " + comp->binding().name + " has no field " + quoteValue(name));
            return;
        }
        world.log(o->path() + " " + c.args[1] + "=" + f->toString(comp));
    } else if (c.verb == "quit") {
        // Sets the script's own flag as well as asking the world to quit. apply() doesn't test the
        // flag, so commands after this one that are due in the same call still run.
        quit_ = true;
        world.quit();
    }
}

}  // namespace nl
