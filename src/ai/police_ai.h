#pragma once
// PoliceAI: the police officer. A soldier (shooting_ai.h) without the follow-object mode or
// the route choice, with one forward sight cast, a warning shout (GetDown) the first time it
// sees the player, a configurable attack distance, an option never to lose the player
// (AlwaysDetected), and real health: each hit wounds it and puts it for 5 s into a hit mode in
// which it hunts the player within 100 or stands and fires within shootingDistance.
//
// A prisoner's trigger may switch on an officer the level placed switched off.
#include "ai/armed_enemy.h"

namespace nl {

class PoliceAI : public SightedEnemy {
    NL_BINDING(PoliceAI)
public:
    enum AiState : int { NormalAi = 0, shootOnly = 1 };

    AiState currentState = NormalAi;  ///< the mode; nothing in the officer changes it
    float AttackDistance = 2;         ///< world units: at or within it attacked, beyond chased
    std::string GetDown;              ///< clip played the first time a sight cast sees the player
    bool clipOnce = true;             ///< GetDown has not been played yet
    bool AlwaysDetected = false;      ///< the far check never clears detected
    /// s of game time: a detected officer whose sight has not found the player for this long
    /// (the player ducked behind a wall, into a cell) gives up and walks his round again from
    /// the leg he was on. 0: only the far check or hiding clears detected.
    float loseSightAfter = 0;
    float unseenFor = 0;              ///< s the sight has not found the player while detected

    void Start() override;
    void Update() override;

    /// A hit: wounds, staggers, sets detected and the 5 s hit mode; at 0 health, Die.
    void Damage(int damage);

protected:
    const ArmedVariant& variant() const override;

private:
    void normalStep();
    void hitModeStep(float d);
    void shootOnlyStep();
    /// Gives up the hunt: not detected, the stare counted again, back on the current leg.
    void backToRound();
    float stareTime = 0;  ///< the level's AttackTime, kept at the first frame
};

}  // namespace nl
