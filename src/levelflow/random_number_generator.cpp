#include "levelflow/random_number_generator.h"

#include <string>

namespace nl {

NL_REGISTER(RandomNumberGenerator, Behaviour)

void RandomNumberGenerator::bind(Binder<RandomNumberGenerator>& b) {
    b.field("RandomNumber", &RandomNumberGenerator::RandomNumber).unit("floor number").range(1, 8);
}

void RandomNumberGenerator::Awake() { RandomNumber = world().random().range(0, 9); }

void RandomNumberGenerator::Start() {
    // A first draw of 0 is drawn again from 1..7 only, so 8 is a little rarer than the rest.
    if (RandomNumber == 0) RandomNumber = world().random().range(1, 8);
    world().log("Floor Random Number Generated is " + std::to_string(RandomNumber));
}

}  // namespace nl
