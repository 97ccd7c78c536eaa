/*
 * Two triggers steer the companion by writing its `currentState`. The player's entry into the
 * first sets tempAI and switches on an officer; a "Prisoner" entering the second sets NormalAI
 * after a delay. They share nothing but that companion, which each finds by type in Start, so the
 * later write wins.
 */
#include "ai/prisoner_triggers.h"

#include "ai/police_ai.h"

namespace nl {

NL_REGISTER(PrisonerAIState, Behaviour)

void PrisonerAIState::bind(Binder<PrisonerAIState>& b) {
    b.field("CompanionState", &PrisonerAIState::CompanionState).runtime();
    b.field("Police", &PrisonerAIState::Police).require();
    // OnTriggerEnter needs a PoliceAI on the officer, so the lint names one without it. An empty
    // Police is passed over here, as `require` covers it.
    b.lintWarnings([](PrisonerAIState& p, const std::vector<SceneObject*>&, std::vector<std::pair<std::string, std::string>>& out) {
        if (SceneObject* police = p.Police.get(); police && !police->getComponent<PoliceAI>())
            out.emplace_back("Police", police->path() + " carries no PoliceAI");
    });
}

void PrisonerAIState::Start() { CompanionState = world().findObjectOfType<CompanionAI>(); }

void PrisonerAIState::OnTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    CompanionState.need("CompanionState").currentState = CompanionAI::AiState::tempAI;
    // Enables the PoliceAI component, not the scene object that carries it.
    nl::require<PoliceAI>(Police.need("Police")).setEnabled(true);
}

NL_REGISTER(PrisonerAIState2, Behaviour)

void PrisonerAIState2::bind(Binder<PrisonerAIState2>& b) {
    b.field("CompanionState2", &PrisonerAIState2::CompanionState2).runtime();
    b.method("StateConversion", &PrisonerAIState2::StateConversion);
}

void PrisonerAIState2::Start() { CompanionState2 = world().findObjectOfType<CompanionAI>(); }

void PrisonerAIState2::OnTriggerEnter(Collider& other) {
    if (!other.compareTag("Prisoner")) return;
    world().log("prisoner Collide");
    world().invoke(*this, &PrisonerAIState2::StateConversion, kDelay);  // one more per entry
}

void PrisonerAIState2::StateConversion() {
    CompanionState2.need("CompanionState2").currentState = CompanionAI::AiState::NormalAI;
}

}  // namespace nl
