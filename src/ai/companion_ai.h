#pragma once
// CompanionAI: the friendly prisoner who follows the player by distance bands and, sent by a
// PrisonerAIState volume, runs to his hiding place (`runPoint`) and waits there until a
// PrisonerAIState2 volume brings him back to following.
//
// Bands of the distance d to the player (NormalAI):
//   d > 12       waits: turns to the player, stands, shows his HUD marker
//   7 < d < 12   runs at 3.5 once `runTime` has run out (refilled to 1.5 on walking frames)
//   2 < d < 7    walks at 1.5 once `walkTime` has run out (refilled to 1 on standing frames)
//   0 < d < 2    stands by the player
// At exactly 12, 7, 2 or 0 nothing happens that frame: he keeps his last speed and animation.
#include "interaction/companion.h"
#include "platform/animation.h"
#include "platform/navigation.h"
#include "platform/world.h"

namespace nl {

class CompanionAI : public Behaviour, public Companion {
    NL_BINDING(CompanionAI)
public:
    /// The interaction code's switch: following is this behaviour running.
    void setFollowing(bool on) override { setEnabled(on); }

    enum class AiState : int { NormalAI = 0, tempAI = 1 };

    AiState currentState = AiState::NormalAI;
    float walkTime = 0;                ///< seconds before walking after the player
    float runTime = 0;                 ///< seconds before running after the player
    Ref<SceneObject> runPoint;         ///< the hiding place of tempAI
    Ref<SceneObject> player;           ///< the object tagged "Player", found on the first frame
    Ref<NavMeshAgent> navmesh;         ///< own agent, taken on the first frame
    Ref<SceneObject> playerTransform;  ///< the transform of `player`
    float Timeleft = 5;                ///< seconds; read by nothing
    int rotationSpeed = 3;             ///< turning toward the player, slerp factor per second
    Ref<Animator> anim;                ///< own controller, taken on the first frame

    static constexpr float kFar = 12, kRunBand = 7, kNear = 2;  ///< world units
    static constexpr float kRunSpeed = 3.5f, kWalkSpeed = 1.5f;  ///< m/s
    static constexpr float kWalkDelay = 1, kRunDelay = 1.5f;     ///< seconds
    static constexpr float kArrived = 1;                         ///< world units from runPoint

    void Start() override;
    void Update() override;
    void navmeshTrue();

private:
    void hide(float dt);
    void follow(float dt);
    void facePlayer(float dt);
    void marker(bool shown);
};

}  // namespace nl
