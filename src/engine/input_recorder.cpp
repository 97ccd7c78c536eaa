#include "engine/input_recorder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nl {

namespace {

// A command is due at the first frame whose clock has reached its time, so a time is written
// rounded down (to 0.1 ms, far less than a frame): the replay runs it in the frame it was
// recorded in. A duration is rounded down too, a little below what it was, so that its end
// falls in the same frame as well.
std::string seconds(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", std::floor(t * 1e4) / 1e4);
    return buf;
}
std::string duration(double d) { return seconds(std::max(0.0, d - 1e-7)); }

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));  // exact for a float
    return buf;
}

}  // namespace

size_t InputRecorder::add(double at, std::string command, Entry::Kind kind) {
    entries_.push_back(Entry{at, std::move(command), kind, -1});
    return entries_.size() - 1;
}

void InputRecorder::note(const World& world, std::string command) {
    if (command == "quit") quitNoted_ = true;
    add(world.unscaledTime(), std::move(command));
}

void InputRecorder::observe(World& world) {
    const double now = world.unscaledTime();
    const Input& in = world.input();

    const Vec2 m = in.moveAxis();
    if (m != move_) {
        if (moveEntry_ != SIZE_MAX) entries_[moveEntry_].until = now;
        moveEntry_ = m != Vec2(0) ? add(now, "move " + number(m.x) + " " + number(m.y), Entry::Move) : SIZE_MAX;
        move_ = m;
    }
    if (const Vec2 l = in.lookDelta(); l != Vec2(0)) add(now, "look " + number(l.x) + " " + number(l.y));

    // Held buttons and keys: let go since last frame, then newly held, then down and up again
    // within this frame (a press of one frame).
    auto track = [&](std::map<std::string, size_t, std::less<>>& open, const std::set<std::string, std::less<>>& held,
                     const std::set<std::string, std::less<>>& down, Entry::Kind kind, const char* verb) {
        for (auto it = open.begin(); it != open.end();) {
            if (held.count(it->first)) {
                ++it;
                continue;
            }
            entries_[it->second].until = now;
            it = open.erase(it);
        }
        for (const std::string& name : held)
            if (!open.count(name)) open.emplace(name, add(now, std::string(verb) + " " + name, kind));
        for (const std::string& name : down)
            if (!held.count(name)) add(now, std::string(kind == Entry::Key ? "key " : "press ") + name);
    };
    track(buttons_, in.buttonsHeld(), in.buttonsDown(), Entry::Hold, "hold");
    track(keys_, in.keysHeld(), in.keysDown(), Entry::Key, "key");

    if (in.pointerDown()) add(now, "tap " + number(in.pointerPosition().x) + " " + number(in.pointerPosition().y));
    // Touch 0 is the pointer's (a tap makes it); fingers are 1 and up.
    for (const Touch& t : in.touches())
        if (t.index > 0 && t.phase == TouchPhase::Began)
            add(now, "touch " + std::to_string(t.index) + " " + number(t.position.x) + " " + number(t.position.y));
}

std::string InputRecorder::render(const Entry& e, double now) const {
    // what is still held stays held to the end (the frame at `now` included)
    const double held = (e.until < 0 ? now + static_cast<double>(header_.dt) : e.until) - e.at;
    // held for one frame: the one-frame forms, which let go at the start of the next frame
    const bool oneFrame = held < 1.5 * static_cast<double>(header_.dt);
    switch (e.kind) {
    case Entry::Once: return e.command;
    case Entry::Hold: return oneFrame ? "press" + e.command.substr(4) : e.command + " " + duration(held);
    case Entry::Key: return oneFrame ? e.command : e.command + " " + duration(held);
    case Entry::Move: return e.command + " " + duration(held);
    }
    return e.command;
}

std::string InputRecorder::text(double now) const {
    std::ostringstream out;
    out << "# Nightlatch input recording, written by `nightlatch play --record`.\n"
        << "# Replay it headless: ./nightlatch run " << (header_.scene.empty() ? "<scene>" : header_.scene)
        << " --input <this file>\n"
        << "# seed " << header_.seed << "\n";
    if (!header_.scene.empty() && header_.scene.find_first_of(" \t") == std::string::npos)
        out << "# scene " << header_.scene << "\n";
    out << "# dt " << number(header_.dt) << "\n"
        << "# screen " << header_.width << "x" << header_.height << "\n"
        << "# ads " << header_.ads << "\n"
        << "# ad-result " << header_.adResult << "\n";
    for (const Entry& e : entries_) out << "at " << seconds(e.at) << " " << render(e, now) << "\n";
    if (!quitNoted_) out << "at " << seconds(now) << " quit\n";
    return out.str();
}

bool InputRecorder::save(const std::string& file, double now, std::string* error) const {
    const std::string temp = file + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text(now);
        out.flush();
        if (!out) {
            if (error) *error = "cannot write " + temp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        if (error) *error = "cannot write " + file + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace nl
