#pragma once
// Small behaviours that go with the companion:
//   walkAnimationcontroller  plays "RifleIdle" or "RifleWalk" from its agent's state
//   DetectPlayer             trigger volume: a death cutscene when the player enters it close
//                            to a given enemy (the enemy's distance counts, not the volume's)
//   SquadMemberSetter        hands the shooter kit's squad captain its member list when made
#include "platform/animation.h"
#include "platform/cutscene.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/shooter.h"
#include "platform/world.h"

#include <vector>

namespace nl {

class walkAnimationcontroller : public Behaviour {
    NL_BINDING(walkAnimationcontroller)
public:
    Ref<NavMeshAgent> nav;  ///< own agent, taken on the first frame
    Ref<Animator> anim;     ///< own controller, taken on the first frame

    void Start() override;
    void Update() override;
};

class DetectPlayer : public Behaviour {
    NL_BINDING(DetectPlayer)
public:
    Ref<CutscenePlayer> deathCutscene;
    Ref<SceneObject> player;  ///< the object tagged "Player", found on the first frame
    Ref<SceneObject> Enemy;

    static constexpr float kReach = 2.1f;  ///< world units between the player and Enemy

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

class SquadMemberSetter : public Behaviour {
    NL_BINDING(SquadMemberSetter)
public:
    Ref<SquadCaptain> captain;
    std::vector<Ref<FormationFollower>> squadMembers;  ///< shared with the captain, not copied

    void Awake() override;
};

}  // namespace nl
