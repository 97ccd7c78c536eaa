#pragma once
// RandomNumberGenerator: the level run's floor number, which decides which breakable floor
// pieces give way. One per level; the floors find it by type and read RandomNumber after the
// first frame.
#include "platform/world.h"

namespace nl {

class RandomNumberGenerator : public Behaviour {
    NL_BINDING(RandomNumberGenerator)
public:
    int RandomNumber = 0;  ///< 1 to 8 after the first frame (8 one time in nine, 1..7 8/63 each)

    void Awake() override;
    void Start() override;
};

}  // namespace nl
