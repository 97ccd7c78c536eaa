#pragma once
// What a front end asks of the running level without naming the game's classes, in the way
// `Clickable` lets the pointer press a button it knows nothing of. A game behaviour implements
// it (the level controller does); the front end finds the first one with `frontEndHooks`.
#include "platform/world.h"

#include <string>
#include <string_view>
#include <vector>

namespace nl {

class Button;

class FrontEndHooks {
public:
    virtual ~FrontEndHooks() = default;
    /// The HUD markers over their objects show now (the level's marker layer is on).
    virtual bool hudMarkersShown() const { return true; }
    /// Escape: presses the level's own pause button (or, on the pause screen, its resume).
    /// False when there is none to press now.
    virtual bool pressEscape() { return false; }
    /// Whether the on-screen control a key stands for is shown now, so that the key may reach
    /// the game: "Move" (the touch pad) or a virtual button's name ("Interact", "Submit2",
    /// "Fire", ...). A phone player has no way to move or act before the controls appear.
    virtual bool controlShown(std::string_view /*input*/) const { return true; }
    /// The key that presses this on-screen button, for its face ("H"), or "" for none.
    virtual std::string buttonKey(const Button& /*button*/) const { return {}; }
    /// Whether the play screen's interface (objectives, markers, action buttons) must not be
    /// drawn now: a screen stops the game (pause, continue offer, game over, level clear,
    /// loading) or the player is being killed. When it returns true, `keep` holds the objects
    /// whose interface is still drawn, with all below them (the screens themselves).
    virtual bool hudHidden(std::vector<const SceneObject*>& /*keep*/) const { return false; }
    /// What the screen under an ad is ("You escaped!", "Game over", "Paused"), for a line over
    /// the ad so that one before the clear screen does not read like a death; "" none.
    virtual std::string adCaption() const { return {}; }
};

/// An enemy that says when it hunts the player: has it in sight, chases or strikes it. The
/// front end warns with it a player who hears nothing, from the side the enemy comes.
class PlayerHunter {
public:
    virtual ~PlayerHunter() = default;
    virtual bool huntingPlayer() const = 0;
    /// Alive and about: an enemy that could still kill the player. Its steps close behind him
    /// warn even before it hunts; a dead or switched-off one warns of nothing.
    virtual bool canHurtPlayer() const { return true; }
};

/// The first component of an active object of w that implements the hooks, or null.
inline FrontEndHooks* frontEndHooks(World& w) {
    FrontEndHooks* found = nullptr;
    w.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        for (const auto& c : o.components())
            if (auto* h = dynamic_cast<FrontEndHooks*>(c.get())) {
                found = h;
                return false;
            }
        return true;
    });
    return found;
}

}  // namespace nl
