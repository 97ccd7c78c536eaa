// InteractionManager: creation steps, examining, taking and the named pick-up operations.
#include "interaction/interaction_manager.h"

namespace nl {

void InteractionManager::creationSteps() {}
bool InteractionManager::pickUpFlagSet() const { return false; }
void InteractionManager::examineStep() {}
void InteractionManager::takeStep() {}
void InteractionManager::endExamining() {}
void InteractionManager::revealSound() {}
void InteractionManager::pickupSound() {}
bool InteractionManager::takeButtonItem(const char*) { return false; }
SceneObject* InteractionManager::aimedObject() const { return nullptr; }
void InteractionManager::FirstKey() {}
void InteractionManager::Key() {}
void InteractionManager::C4() {}
void InteractionManager::Health() {}
void InteractionManager::Food() {}
void InteractionManager::FlashLightBattery() {}
void InteractionManager::Lighter() {}
void InteractionManager::Ammo() {}
void InteractionManager::Gun() {}
void InteractionManager::FlashLight() {}
void InteractionManager::Gun05() {}
void InteractionManager::timee() {}
void InteractionManager::leve2() {}
void InteractionManager::level6() {}
void InteractionManager::LevelClearWithDelay() {}

}  // namespace nl
