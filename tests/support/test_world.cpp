/*
 * Builds a world for a test, steps it, finds its objects and keeps its log lines for assertions.
 * The constructor routes the log into a shared list, which the log queries search by substring.
 * Temporary folders are made and removed here too.
 */
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

namespace nl::test {

TestWorld::TestWorld(uint64_t seed, std::string dataDir, WorldOptions extra) {
    WorldOptions o = std::move(extra);
    o.seed = seed;
    o.dataDir = std::move(dataDir);
    // The sink holds its own reference to the list and not to this object, so it can still log
    // while the world is being destroyed.
    auto log = log_;
    o.logSink = [log](const World&, std::string_view line) { log->emplace_back(line); };
    world_ = std::make_unique<World>(std::move(o));
}

void TestWorld::load(std::string_view json, int buildIndex) {
    try {
        world_->loadSceneText(json, "<test>", buildIndex);
    } catch (const LoadError& e) {
        ADD_FAILURE() << "scene did not load: " << e.what();
        // Thrown on after the failure is recorded, so the test does not go on with a scene that
        // did not load.
        throw;
    }
}

void TestWorld::loadBuild(int buildIndex) {
    const auto& build = world_->buildList();
    world_->loadSceneFile(build.at(static_cast<size_t>(buildIndex)).file, buildIndex);
}

void TestWorld::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) world_->step(dt);
}

void TestWorld::run(double seconds, float dt) {
    // The small margin keeps a rounding shortfall in the summed time from costing one extra step.
    const double end = world_->unscaledTime() + seconds - 1e-9;
    while (world_->unscaledTime() < end) world_->step(dt);
}

SceneObject& TestWorld::obj(std::string_view path) {
    SceneObject* o = world_->findByPath(path);
    if (!o) throw std::runtime_error("no object " + std::string(path));
    return *o;
}

bool TestWorld::logged(std::string_view text) const { return countLogged(text) > 0; }

int TestWorld::countLogged(std::string_view text) const {
    int n = 0;
    for (auto& l : *log_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

std::string TestWorld::logText() const {
    std::string s;
    for (auto& l : *log_) s += l + "\n";
    return s;
}

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "nightlatch-test-XXXXXX").string();
    if (char* p = ::mkdtemp(tmpl.data())) path = p;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace nl::test
