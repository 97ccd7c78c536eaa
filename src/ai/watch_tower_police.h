#pragma once
// WatchTowerPolice: a tower guard who walks a loop of waypoints without a navigation agent,
// turning slowly toward the next point and stepping along his own forward. He stands until the
// player is out of his sight (10 or more away, or 30 degrees or more off his head's forward);
// from then on he walks the loop for the rest of the level, whatever the player does.
#include "platform/animation.h"
#include "platform/front_end.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

class WatchTowerPolice : public Behaviour, public PlayerHunter {
    NL_BINDING(WatchTowerPolice)
public:
    Ref<SceneObject> Player;             ///< the player's transform
    Ref<Animator> anim;                  ///< own animation controller, taken on the first frame
    Ref<SceneObject> head;               ///< its forward is the guard's line of sight
    std::string state = "state";         ///< "state" before the round, "Patrol" once it started
    std::vector<Ref<SceneObject>> WayPoints;
    int CurrentWP = 0;                   ///< index of the waypoint he walks to
    float RotSpeed = 0.2f;               ///< slerp factor per second
    float Speed = 1.5f;                  ///< world units per second along his forward
    float accuracyWP = 5;                ///< world units: a waypoint this near counts as reached

    static constexpr float kSightDistance = 10;  ///< world units
    static constexpr float kSightAngle = 30;     ///< degrees off the head's forward

    void Start() override;
    void Update() override;
    /// He never hunts: his round walks into the player (the level's grab volume on him); only
    /// his nearness warns.
    bool huntingPlayer() const override { return false; }
    bool canHurtPlayer() const override { return isActiveAndEnabled(); }

private:
    void walk(float dt);
};

}  // namespace nl
