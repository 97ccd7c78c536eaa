#pragma once
// The horror kit's doors and drawers.
//
//   Openable       what doors and drawers share: lock state, open and moving flags, the
//                  sounds, "UnlockDoor" and "PlayAudioClip", and the timed motion.
//   Door           a swinging door: lock state, open flag, moving flag, its two side volumes,
//                  an open and a closed orientation per side; answers "PerformAction",
//                  "UnlockDoor" and "PlayAudioClip"; counts the barricades still on it.
//   Drawer         a sliding drawer: lock state, open flag, moving flag; "PerformAction",
//                  "UnlockDoor", "PlayAudioClip".
//   DraggableDoor  a door the player pushes round its hinge by hand while holding "Interact".
//   Barricade      planks on a jammed door: health, "Damage"; falling lowers the door's count.
//
// The door reads its sides through `DoorSide`, the small interface the game's side volumes
// implement, so the kit does not know their class.
#include "platform/world.h"

#include <functional>
#include <string>

namespace nl {

/// A volume on one side of a door, as the door asks it: is someone standing in it, as the
/// door's first side (`IsTrigger1`) or its second (`IsTrigger2`)?
class DoorSide {
public:
    virtual ~DoorSide() = default;
    virtual bool occupiedAsFirstSide() const = 0;
    virtual bool occupiedAsSecondSide() const = 0;
};


/// How the player grabs doors and props by hand (the interaction manager keeps one).
struct DoorGrabSettings {
    float pickupRange = 2;      ///< world units
    float throwStrength = 10;   ///< impulse when a held prop is thrown
    float distance = 2;         ///< world units a held prop floats before the view
    float maxGrab = 3;          ///< world units beyond which a grab lets go
    std::string lockedSound;    ///< clip sent with "PlayAudioClip" to locked doors
};

/// Lock state of doors and drawers: open 0, locked 1, jammed 2.
enum class LockState : int { Open = 0, Locked = 1, Jammed = 2 };

/// The common part of `Door` and `Drawer` (abstract: levels place one of those). Its motion
/// runs for `animationTime` of game time; a new one replaces a running one from where it
/// stands, and an object switched off mid-motion ends at the motion's end pose at once.
class Openable : public Behaviour {
    NL_BINDING(Openable)
public:
    LockState lockState = LockState::Open;
    bool isOpen = false;            ///< true while it stands open
    bool isMoving = false;          ///< true while a motion runs
    float animationTime = 1.0f;     ///< seconds of game time a motion takes [0, 30]
    std::string openSound, closeSound, unlockSound;  ///< clip names, optional

    /// "UnlockDoor": a locked one becomes open and plays its unlock sound.
    void UnlockDoor();
    /// "PlayAudioClip": plays a clip on the object's audio source.
    void PlayAudioClip(std::string clip);
    /// The last clip it asked to play (for tests and the debug overlay).
    const std::string& lastClip() const { return lastClip_; }

    void OnDisable() override;

protected:
    /// Runs when "UnlockDoor" has just unlocked it.
    virtual void unlocked() {}
    /// Starts a motion: `pose(f)` each frame with f rising from 0 below 1, then `pose(1)`.
    void move(std::function<void(float)> pose);

private:
    Routine Motion();
    std::function<void(float)> pose_;
    RoutineId motion_;
    std::string lastClip_;
};

class Door : public Openable {
    NL_BINDING(Door)
public:
    Ref<SceneObject> Trigger1;      ///< side volume tagged "Trigger1"
    Ref<SceneObject> Trigger2;      ///< side volume tagged "Trigger2"
    Vec3 openAngles1{0, 90, 0};     ///< local Euler degrees, opened from side 1
    Vec3 closedAngles1{0, 0, 0};    ///< local Euler degrees, closed from side 1
    Vec3 openAngles2{0, -90, 0};    ///< local Euler degrees, opened from side 2
    Vec3 closedAngles2{0, 0, 0};    ///< local Euler degrees, closed from side 2
    int barricadeCount = 0;         ///< barricades still standing: each counts itself at creation
    bool swingOnUnlock = false;     ///< unlocked by its key, it swings open for whoever stands by it

    /// "PerformAction": exactly one occupied side swings the door; see the .cpp.
    void PerformAction();
    /// Swings an open door shut whoever stands by it (an alarm shutting it from afar), to the
    /// closed orientation of the side that opened it last (side 1 when it never moved).
    void Shut();
    /// Swings a shut door open whoever stands by it (its lock shot off from afar), to the open
    /// orientation of side 1; an open or moving door is left as it is.
    void SwingOpen();
    /// Which side moved it last: 1, 2, or 0 when it never moved.
    int lastSide() const { return lastSide_; }

protected:
    void unlocked() override;

private:
    int lastSide_ = 0;
};

class Drawer : public Openable {
    NL_BINDING(Drawer)
public:
    Drawer() { animationTime = 0.5f; }
    Vec3 openOffset{0, 0, 0.4f};    ///< local offset of the opened drawer, world units

    void Awake() override;
    /// "PerformAction": slides it open or shut.
    void PerformAction();

private:
    Vec3 closed_{0};
};

class DraggableDoor : public Behaviour {
    NL_BINDING(DraggableDoor)
public:
    float minAngle = 0;          ///< degrees about the hinge (local yaw)
    float maxAngle = 100;        ///< degrees
    float dragSpeed = 1.5f;      ///< degrees of hinge turn per degree of look or per move unit
    float grabDistance = 2.0f;   ///< world units from the view
    float angle = 0;             ///< current hinge angle, degrees

    void Start() override;
    void Update() override;
    /// Turns the door by `degrees` about its hinge, within its limits.
    void Drag(float degrees);
    bool grabbed() const { return grabbed_; }

private:
    bool grabbed_ = false;
    float restYaw_ = 0;
};

class Barricade : public Behaviour {
    NL_BINDING(Barricade)
public:
    Ref<Door> door;               ///< the door it blocks
    float health = 30;            ///< damage points it takes before it falls
    bool fallen = false;
    float fallTime = 0.6f;        ///< seconds of game time it takes to drop before it is gone
    /// The level's calls when it falls (a message, the next objective, the door swinging open).
    Event onFall;
    /// The level's calls on each hit that leaves it standing (a message, a mark on it).
    Event onHit;

    void Awake() override;
    /// "Damage" with an amount; at 0 health the barricade falls once.
    void Damage(int amount);
    void TakeDamage(float amount);

private:
    Routine Fall();
};

}  // namespace nl
