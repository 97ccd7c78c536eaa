#pragma once
// Shared by the services' tests: a content folder of their own and a behaviour that records the
// messages it receives.
#include "support/test_world.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nl::test {

/// A content folder in a temporary directory; write() adds a file under it.
struct Content {
    TempDir dir;
    Content() { write("build.json", R"({"scenes": [null, null]})"); }
    void write(const std::string& rel, const std::string& text) {
        auto p = std::filesystem::path(dir.path) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    WorldOptions options(WorldOptions o = {}) const {
        o.contentDir = dir.path;
        return o;
    }
};

/// Records every message it gets, with the game time it came at.
class Probe : public Behaviour {
    NL_BINDING(Probe)
public:
    struct Call {
        std::string method;
        double time;
        std::string arg;
    };
    std::vector<Call> calls;
    int count(const std::string& m) const {
        int n = 0;
        for (auto& c : calls) n += c.method == m;
        return n;
    }
    void Step() { calls.push_back({"Step", world().time(), ""}); }
    void Hit(int v) { calls.push_back({"Hit", world().time(), std::to_string(v)}); }
    void Mark(std::string s) { calls.push_back({"Mark", world().time(), s}); }
    void Value(float v) { calls.push_back({"Value", world().time(), std::to_string(v)}); }
    void Index(int v) { calls.push_back({"Index", world().time(), std::to_string(v)}); }
    void Flag(bool v) { calls.push_back({"Flag", world().time(), v ? "1" : "0"}); }
    void Ping() { calls.push_back({"Ping", world().time(), ""}); }
};

}  // namespace nl::test
