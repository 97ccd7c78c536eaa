#pragma once
// The cutscene player. Cutscenes are files, content/cutscenes/<name>.json:
//   {"length": 6.0,
//    "camera": [{"time": 0, "position": [0, 2, -4], "rotation": [10, 0, 0]}, ...],
//    "events": [{"time": 2.5, "name": "Roar", "target": "Mechanic", "method": "PlaySound",
//                "arg": 1}, ...]}
// An event fires once when the play head passes its time; with a target object (a scene path)
// and a method it sends that message to the object, without them it is a named mark the game
// may listen for. The end ("time" = length, or "atEnd": true) fires when the cutscene ends
// or is skipped. The camera path is sampled on the player's `camera` object while it plays.
// Cutscenes run on game time: they stand still at time scale 0.
#include "platform/binding.h"
#include "platform/asset_cache.h"
#include "platform/world.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nl {

struct CutsceneKey {
    float time = 0;
    Vec3 position{0};
    Vec3 rotation{0};  ///< Euler degrees
};

struct CutsceneEvent {
    float time = 0;
    std::string name;
    std::string target;  ///< scene path; "" none
    std::string method;  ///< message sent to the target
    Arg arg;
    bool atEnd = false;  ///< fires when the cutscene ends, skipped or not
};

struct Cutscene {
    std::string name;
    float length = 1;
    std::vector<CutsceneKey> camera;   ///< sorted by time; may be empty
    std::vector<CutsceneEvent> events; ///< sorted by time
};

/// Loads cutscene files; registers asset kind "cutscene"; advances playing cutscenes.
class Cutscenes : public Service {
public:
    explicit Cutscenes(World& w);
    const Cutscene* get(const std::string& name);
    /// Parses a cutscene's file (`file` names it in messages; default "cutscenes/<name>.json");
    /// throws std::runtime_error "file:line:column: entry: field: why".
    static Cutscene parse(std::string_view json, const std::string& name, const std::string& file = "");
    void afterUpdate() override;

    void add(class CutscenePlayer* p);
    void remove(class CutscenePlayer* p);

private:
    World& world_;
    AssetCache<Cutscene> cache_{{"cutscenes", "cutscene", false}};
    std::vector<class CutscenePlayer*> players_;
};

/// {"type": "CutscenePlayer", "cutscene": "SchoolGirlEnd", "camera": "Main Camera"}
class CutscenePlayer : public Component {
    NL_BINDING(CutscenePlayer)
public:
    std::string cutscene;  ///< asset "cutscene"
    Ref<SceneObject> camera;  ///< moved along the camera path while playing; may be unset
    bool playOnAwake = false;

    /// Starts from the beginning; a playing cutscene is restarted. Logs "cutscene: play <name>".
    void play();
    /// Jumps to the end: fires every event not yet fired, in time order (the end's included),
    /// leaves the camera at the path's last key, and stops. Nothing when not playing.
    void skip();
    void stop();  ///< stops where it is, firing nothing
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    const Cutscene* asset() const { return asset_; }
    /// Called for every event fired, named ones included (the game's hook; tests).
    std::function<void(const CutsceneEvent&)> onEvent;

    void advance(float dt);
    void Awake() override;
    void Start() override;
    ~CutscenePlayer() override;

    // bound for authored events
    void Play() { play(); }
    void Skip() { skip(); }

private:
    void fireUpTo(float t, bool includeEnd);
    void finish();
    void poseCamera();
    const Cutscene* asset_ = nullptr;
    float time_ = 0;
    size_t next_ = 0;
    bool playing_ = false;
    bool registered_ = false;
};

}  // namespace nl
