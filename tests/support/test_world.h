#pragma once
// A small world for tests: built from an inline scene, stepped at a fixed frame time, with
// its log kept for assertions.
#include "platform/world.h"

#include <memory>
#include <string>
#include <vector>

namespace nl::test {

class TestWorld {
public:
    explicit TestWorld(uint64_t seed = 1, std::string dataDir = "", WorldOptions extra = {});
    /// Loads an inline scene at once; fails the test on a load error.
    void load(std::string_view json, int buildIndex = 1);
    /// A scene from content/, by build index.
    void loadBuild(int buildIndex);
    void step(int frames = 1, float dt = 1.0f / 60.0f);
    /// Steps until `seconds` of unscaled time have passed.
    void run(double seconds, float dt = 1.0f / 60.0f);

    World& world() { return *world_; }
    World* operator->() { return world_.get(); }
    SceneObject& obj(std::string_view path);
    template <class T>
    T& get(std::string_view path) {
        T* c = obj(path).getComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + std::string(path));
        return *c;
    }

    const std::vector<std::string>& log() const { return *log_; }
    bool logged(std::string_view text) const;
    int countLogged(std::string_view text) const;
    void clearLog() { log_->clear(); }
    std::string logText() const;

private:
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<World> world_;
};

/// A fresh temporary folder removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
};

}  // namespace nl::test
