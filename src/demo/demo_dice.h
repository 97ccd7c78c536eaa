#pragma once
// A demo behaviour for replays: rolls the world's seeded die on a repeating delayed call and
// answers the "Interact" button, so the same seed and input script give the same log.
#include "platform/world.h"

namespace nl::demo {

class DemoDice : public Behaviour {
    NL_BINDING(DemoDice)
public:
    float every = 0.5f;  ///< seconds of game time between rolls; > 0
    int sides = 6;       ///< the die has faces 1..sides

    void Start() override;
    void Update() override;
    void Roll();
};

}  // namespace nl::demo
