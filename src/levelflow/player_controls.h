#pragma once
// The player's controls as the level flow hands them back: the first-person controller and
// mouse-look on the player, and the mouse-look on the view object.
#include "platform/player.h"

namespace nl {

/// The mouse-look on the player is on (its enabled flag).
inline bool playerLookOn(const SceneObject& player) {
    MouseLook* look = player.getComponent<MouseLook>();
    if (!look) throw MissingReference(player.path() + " has no MouseLook");
    return look->enabled();
}

/// Switches the player's controller, his mouse-look and the view's mouse-look on or off, in
/// that order; a missing one ends the step there.
inline void setPlayerControls(SceneObject& player, SceneObject& view, bool on) {
    FirstPersonController* move = player.getComponent<FirstPersonController>();
    if (!move) throw MissingReference(player.path() + " has no FirstPersonController");
    move->setEnabled(on);
    MouseLook* look = player.getComponent<MouseLook>();
    if (!look) throw MissingReference(player.path() + " has no MouseLook");
    look->setEnabled(on);
    MouseLook* viewLook = view.getComponent<MouseLook>();
    if (!viewLook) throw MissingReference(view.path() + " has no MouseLook");
    viewLook->setEnabled(on);
}

}  // namespace nl
