/*
 * Logs a die roll from a repeating call and a line for each Interact press.
 */
#include "demo/demo_dice.h"

namespace nl::demo {

NL_REGISTER(DemoDice, Behaviour)

void DemoDice::bind(Binder<DemoDice>& b) {
    b.field("every", &DemoDice::every).unit("s of game time").range(0.01f, 1e6f);
    b.field("sides", &DemoDice::sides).range(1, 1000);
    b.method("Roll", &DemoDice::Roll);
}

// The first roll waits too: with every at 0.5 they come at 0.5, 1.0 and 1.5.
void DemoDice::Start() { world().invokeRepeating(*this, &DemoDice::Roll, every, every); }

void DemoDice::Update() {
    if (world().input().getButtonDown("Interact")) world().log("demo: interact");
}

void DemoDice::Roll() {
    // an integer draw takes an exclusive upper bound: faces 1..sides
    world().log("demo: roll " + std::to_string(world().random().range(1, sides + 1)));
}

}  // namespace nl::demo
