#pragma once
// The player's own sounds of fear: footsteps by surface as he walks and runs, and a heartbeat
// that rises as the monster nears. Both on the player:
//   {"type": "Footsteps", "source": "Feet", "surfaces": ["Yard=step_grass", "Stair=step_wood"]}
//   {"type": "Heartbeat", "source": "Heart"}
#include "platform/audio.h"
#include "platform/world.h"

namespace nl {

class Footsteps : public Behaviour {
    NL_BINDING(Footsteps)
public:
    Ref<AudioSource> source;              ///< where the steps are heard from (the feet)
    std::string walkClip = "step_walk";   ///< asset "clip"
    std::string runClip = "step_run";     ///< asset "clip"
    /// "word=clip": a step on ground whose object's path holds `word` plays `clip` (first match).
    std::vector<std::string> surfaces;
    float walkStride = 0.75f;  ///< m between two steps walking
    float runStride = 1.1f;    ///< m between two steps running
    float runFrom = 3.0f;      ///< m/s from which a step is a running one

    void Start() override;
    void Update() override;
    int steps() const { return steps_; }
    const std::string& lastClip() const { return last_; }

private:
    std::string surfaceClip(bool running);
    Vec3 lastPosition_{0};
    float travelled_ = 0;
    int steps_ = 0;
    std::string last_;
};

class Heartbeat : public Behaviour {
    NL_BINDING(Heartbeat)
public:
    Ref<AudioSource> source;                 ///< a source in the head, looping
    std::string slowClip = "heartbeat_slow"; ///< asset "clip"
    std::string fastClip = "heartbeat_fast"; ///< asset "clip"
    std::string enemyTag = "Enemy";
    float range = 14;     ///< m: silent beyond
    float fastWithin = 6; ///< m: the fast beat from here in

    void Update() override;
    void OnDisable() override;
    /// 0 silent .. 1 the monster at hand.
    float fear() const { return fear_; }

private:
    float fear_ = 0;
};

}  // namespace nl
