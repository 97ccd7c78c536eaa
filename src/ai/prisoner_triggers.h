#pragma once
// The volumes that drive the companion:
//   PrisonerAIState   the player walking in sends the companion to his run point (tempAI) and
//                     switches on the police officer the level left off
//   PrisonerAIState2  a "Prisoner" walking in brings the companion back to following, 3 s
//                     later; every entry schedules its own StateConversion
#include "ai/companion_ai.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace nl {

class PrisonerAIState : public Behaviour {
    NL_BINDING(PrisonerAIState)
public:
    Ref<CompanionAI> CompanionState;  ///< the first CompanionAI of the scene, found on the first frame
    Ref<SceneObject> Police;          ///< carries the PoliceAI switched on

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

class PrisonerAIState2 : public Behaviour {
    NL_BINDING(PrisonerAIState2)
public:
    Ref<CompanionAI> CompanionState2;  ///< the first CompanionAI of the scene, found on the first frame

    static constexpr float kDelay = 3;  ///< seconds from the entry to StateConversion

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void StateConversion();
};

}  // namespace nl
