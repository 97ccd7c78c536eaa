#pragma once
// Traps and item-use zones.
//
//   BombScript              counts the placed C4 charges (class-wide), offers the detonate
//                           control from the third on; detonation wrecks the generators, opens
//                           the laser door and makes its blast volume lethal for 0.3 s
//   BrokenFloorsHandler     a floor tile that breaks under the player on the level's drawn floor
//                           numbers; children: 0 intact floor, 1 broken floor, 2 audio source
//   BoolCheckTrigger        item-use zones: raise the class-wide `...Unlock` flags while the
//                           player stands inside (the inventory's item-use rule reads them)
//   PlayTheDangerousSound   a noisy object: sounds when bumped, and once when it leaves the ground
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

class ScriptforEvents;

/// One count of placed charges for every bomb set-up of the world (a new level starts at 0).
struct BombState {
    int bombCount = 0;
};

class BombScript : public Behaviour {
    NL_BINDING(BombScript)
public:
    static constexpr float kBlastDamage = 100000;
    static constexpr float kBlastSeconds = 0.3f;

    Ref<SceneObject> DetonateButton;            ///< shown from the third charge on
    Ref<SceneObject> ExplosionParticle;         ///< shown on detonation
    std::vector<Ref<SceneObject>> genrators;    ///< each with a Renderer; given genmaterial
    std::string genmaterial;                    ///< material asset: the wrecked look
    Ref<SceneObject> LaserDoor;                 ///< hidden on detonation
    std::vector<Ref<SceneObject>> c4Bombs;      ///< the placed charges, hidden on detonation

    /// The class-wide count of charges placed so far (0 again with every level load).
    static int& bombCount(World& w);
    bool detonated() const { return detonate; }

    void BombIncrement();
    void Detonate();
    void DetonationRadiusOff();
    void OnTriggerStay(Collider& other) override;

private:
    bool detonate = false;
};

class BrokenFloorsHandler : public Behaviour {
    NL_BINDING(BrokenFloorsHandler)
public:
    static constexpr float kDamage = 1000;
    int Number1 = 0, Number2 = 0;       ///< the floor numbers (1..8) on which this tile breaks
    Ref<SceneObject> Myplayer;          ///< runtime: "Player", found on the first frame
    Ref<AudioSource> Audiosource1;      ///< runtime: child 2's audio source, taken at the break
    std::string FloorBrokenSound;       ///< clip: the crack
    std::string FallImpactSound;        ///< clip: the landing
    Ref<Text> Text1;                    ///< shows "Floor Cracked"
    Ref<ScriptforEvents> EventScript;   ///< runtime: the level's, found on the first frame

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void PlaySound();
    void Delay();
};

/// The class-wide zone flags: true while the player stands in a zone of that item.
struct ZoneFlags {
    bool mainDorKeyUnlock = false, UpperDorKeyUnlock = false, GarageDorKeyUnlock = false,
         BackDorKeyUnlock = false, LighterrUnlock = false, waterBottleUnlock = false, JackUnlock = false,
         TyreUnlock = false, Bomb1Unlock = false, Bomb2Unlock = false, Bomb3Unlock = false,
         Bomb4Unlock = false, BarricadeObjectUnlock = false;
};

class BoolCheckTrigger : public Behaviour {
    NL_BINDING(BoolCheckTrigger)
public:
    // This volume is a zone of these items (the level sets them).
    bool mainDorKey = false, UpperDorKey = false, GarageDorKey = false, BackDorKey = false, Lighterr = false,
         waterBottle = false, Jack = false, Tyre = false, Bomb1 = false, Bomb2 = false, Bomb3 = false,
         Bomb4 = false, BarricadeObject = false;

    /// The world's flags, shared by every zone volume (all clear again with every level load).
    static ZoneFlags& flags(World& w);

    /// Installs the zones' item-use rule (useItemInZone) for the inventories of this world.
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void setFlags(bool on, bool entering);
};

class PlayTheDangerousSound : public Behaviour {
    NL_BINDING(PlayTheDangerousSound)
public:
    static constexpr float kSettleSeconds = 0.7f;
    Ref<AudioSource> audiosource;  ///< runtime: its own, taken on the first frame
    bool HasPlayed = false;        ///< the leaving-the-ground sound has played
    bool Istime = false;           ///< settled: it may now sound for leaving the ground

    void Start() override;
    void ChangeIsTime();
    void OnCollisionEnter(const Collision& c) override;
    void OnCollisionExit(const Collision& c) override;
};

}  // namespace nl
