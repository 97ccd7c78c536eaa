#pragma once
// The player as the level flow sees it: the controls it takes and hands back (the first-person
// controller and mouse-look on the player, the mouse-look on the view object), and two small
// interfaces for the player's own behaviours.
//
// The arrow goes player/ -> levelflow/: the player's behaviours call the level controller
// (the death calls GameOver), so the level flow names no class of player/. It reaches them
// through `PlayerHealthPart` and `CameraLook`, which player/PlayerHealth and
// player/lookAtTarget implement; triggers/, ai/ and interaction/ may include both.
#include "platform/player.h"

#include <string>

namespace nl {

/// The player's health as the level flow calls it (player/PlayerHealth).
class PlayerHealthPart {
public:
    static constexpr const char* kRequiredName = "PlayerHealth";
    virtual ~PlayerHealthPart() = default;
    virtual float health() const = 0;
    /// Any damage kills (see PlayerHealth).
    virtual void TakeDamage(float damage) = 0;
    /// The enemy whose blow comes next: the death screen names it and the dead body's view
    /// turns to it. Without a note the player's health finds the enemy that hunted him.
    virtual void noteKiller(SceneObject& /*enemy*/) {}
    /// What kills the player with the next damage when it is no enemy ("Caught in the blast",
    /// "Fell through the floor"): the death screen's line, in place of the nearest enemy's.
    virtual void noteCause(const std::string& /*cause*/) {}
    /// What the death screen says killed the player ("Caught by the monster"); "" when
    /// nothing is known.
    virtual std::string deathCause() const { return {}; }
};

/// A look-at that turns its object to face a target, switched on and off by the level flow
/// (player/lookAtTarget; its enabled flag).
class CameraLook {
public:
    static constexpr const char* kRequiredName = "lookAtTarget";
    virtual ~CameraLook() = default;
    virtual void setLooking(bool on) = 0;
};

/// The mouse-look on the player is on (its enabled flag).
inline bool playerLookOn(const SceneObject& player) { return require<MouseLook>(player).enabled(); }

/// Switches the player's controller, his mouse-look and the view's mouse-look on or off, in
/// that order; a missing one ends the step there.
inline void setPlayerControls(SceneObject& player, SceneObject& view, bool on) {
    require<FirstPersonController>(player).setEnabled(on);
    require<MouseLook>(player).setEnabled(on);
    require<MouseLook>(view).setEnabled(on);
}

/// Gives the controls back after a kill sequence or a continue: the camera's look-at off, the
/// controls on, the camera straight ahead of its parent. A missing part ends the step there.
inline void giveControlsBack(SceneObject& player, SceneObject& view, SceneObject& camera) {
    require<CameraLook>(camera).setLooking(false);
    setPlayerControls(player, view, true);
    camera.transform().setLocalRotation(Quat(1, 0, 0, 0));
}

}  // namespace nl
