// InteractionManager: story checks, named interactions and the interactions by aim flag.
#include "interaction/interaction_manager.h"

namespace nl {

void InteractionManager::storyChecks() {}
void InteractionManager::namedInteractions() {}
void InteractionManager::interactByFlag() {}
void InteractionManager::paper() {}
void InteractionManager::lamp() {}
void InteractionManager::playAudioObject() {}
void InteractionManager::securityCam() {}
void InteractionManager::doorOrDrawer() {}
void InteractionManager::normalDoor(Door&) {}
void InteractionManager::drawer(Drawer&) {}
void InteractionManager::ClosePaper() {}

}  // namespace nl
