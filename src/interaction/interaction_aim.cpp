// InteractionManager: prompt fades, the aim ray, highlight and the aim flags.
#include "interaction/interaction_manager.h"

namespace nl {

void InteractionManager::fadePrompts() {}
void InteractionManager::aimRay() {}
void InteractionManager::setAimFlags() {}
void InteractionManager::highlight(SceneObject&, bool) {}

}  // namespace nl
