#pragma once
// Doors and keys: what the game puts around the horror kit's doors.
//
//   TriggerDoorScript   a door's side volume (tagged "Trigger1" or "Trigger2"): tells the door
//                       on which side its user stands; the door reads IsTrigger1 / IsTrigger2
//   DoorOpener          lets door-opening enemies ("EnemyD") through, also a locked door, and
//                       locks it again behind them
//   DoorClose           shuts and locks a door behind the escaping prisoners, sounds the alarm
//   SwingDoorOpener     a simple door that swings open once, away from the player
//   DoorTrigger         the trunk tutorial volume (door_trigger.h)
//   KeyColliderScript   the cutscenes around the first cell key
//   KeyFailled          the key-failure trap: the level's game over
//   colliderScript      writes a log line when the player enters
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/doors.h"
#include "platform/physics.h"
#include "platform/world.h"

#include <vector>

namespace nl {

class gamecontroller;

/// A door side volume. Its own tag says which side it is; "Player" and "EnemyD" count as
/// occupants. The first occupant to leave clears the side (there is no count).
class TriggerDoorScript : public Behaviour, public DoorSide {
    NL_BINDING(TriggerDoorScript)
public:
    bool IsTrigger1 = false;  ///< someone stands here and this is the door's first side
    bool IsTrigger2 = false;  ///< the same for the second side

    bool occupiedAsFirstSide() const override { return IsTrigger1; }
    bool occupiedAsSecondSide() const override { return IsTrigger2; }

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

/// A volume at a door that opens it for enemies tagged "EnemyD", also when locked, and
/// restores the lock behind them.
class DoorOpener : public Behaviour {
    NL_BINDING(DoorOpener)
public:
    Ref<SceneObject> door;      ///< the door (a kit Door)
    bool ISLockedDoor = false;  ///< the door was locked when the enemy came in (shared by all enemies)

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

/// Shuts and locks a door once `count` prisoners have arrived, and stops the prisoners.
class DoorClose : public Behaviour {
    NL_BINDING(DoorClose)
public:
    Ref<SceneObject> door;
    int count = 0;                          ///< prisoners still to arrive before the door shuts
    Ref<AudioSource> CloseDoorAlarm;
    std::vector<Ref<SceneObject>> Prisoners;  ///< their navigation agents are switched off

    void OnTriggerEnter(Collider& other) override;
};

/// A door that swings open once, away from the player, at `speed` degrees a second.
class SwingDoorOpener : public Behaviour {
    NL_BINDING(SwingDoorOpener)
public:
    enum class ActionState : int { Closed, OPen, Closing, Opening };
    float speed = 90;        ///< degrees per second of game time
    float OpenAngle = 0;     ///< degrees either way from the closed angle
    Vec3 CurAngle{0};        ///< runtime: current orientation, Euler degrees
    float StartAngle = 0;    ///< runtime: closed angle about the vertical axis, degrees
    float TargetAngle = 0;   ///< runtime: the angle it turns to, degrees
    ActionState actionState = ActionState::Closed;

    void Start() override;
    void Update() override;
    /// Called by name with the player's position; only the first call does anything.
    void PerformAction(Vec3 PlayerPosition);
};

/// The cell-key cutscenes: the prisoner with the key when the player first arrives, the
/// after-key scene once the first cell key is taken.
class KeyColliderScript : public Behaviour {
    NL_BINDING(KeyColliderScript)
public:
    Ref<CutscenePlayer> PrisonerWithKey;
    Ref<CutscenePlayer> AfterCellKey;
    Ref<SceneObject> Gaurd;           ///< carries a HUD indicator
    Ref<SceneObject> FirstCellKey;    ///< gone once the key is taken
    Ref<SceneObject> LevelUpTrigger;  ///< carries a HUD indicator; optional
    Ref<SceneObject> cutSceneTrigger;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

private:
    bool PlayScene = true;
    bool PlayScene2 = true;
};

/// The key-failure trap: the player who reaches it loses the level.
class KeyFailled : public Behaviour {
    NL_BINDING(KeyFailled)
public:
    Ref<nl::gamecontroller> gamecontroller;  ///< runtime: found on the first frame

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

/// Writes "i AM Player" twice when the player enters.
class colliderScript : public Behaviour {
    NL_BINDING(colliderScript)
public:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace nl
