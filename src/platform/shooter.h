#pragma once
// The tactical shooter kit: bullets and squads.
//
//   Bullet            on a bullet template: flies along its forward at `speed` from where it is
//                     made (the muzzle), sends "Damage" with `damage` to the first thing it
//                     hits, once, and disappears; it also disappears after `lifetime`.
//                     Bullet::fire copies a template at a muzzle.
//   SquadCaptain      leads a squad: its list of formation followers.
//   FormationFollower walks (on its agent) to its place in the captain's formation.
//   DamageReceiver    answers "Damage"(amount) by calling a bound operation by name on an
//                     object's behaviours with the amount (the player's body: PlayerHealth.TakeDamage).
//   PlayerGun         the player's gun as the weapons manager hands it out: fires the same
//                     bullets from the view on the "Fire" button while the player has the gun,
//                     with a magazine, spare rounds and a reload ("Reload" button, or by
//                     itself on an empty magazine).
#include "platform/physics.h"
#include "platform/player.h"
#include "platform/world.h"

#include <vector>

namespace nl {

class Bullet : public Behaviour {
    NL_BINDING(Bullet)
public:
    float speed = 60;            ///< m/s along the bullet's forward
    int damage = 10;             ///< the amount "Damage" carries
    float lifetime = 3;          ///< seconds of game time before it disappears unspent
    uint32_t hitMask = Physics::kDefaultRaycastLayers;
    Ref<SceneObject> shooter;    ///< never hit (the one who fired it)
    /// A template copied where the bullet strikes something (a spark that puts itself away);
    /// unset: none.
    Ref<SceneObject> impact;

    void Start() override;
    void Update() override;
    bool spent() const { return spent_; }

    /// A copy of `bulletTemplate` at the muzzle's position, facing along the muzzle.
    static SceneObject* fire(World& w, const SceneObject& bulletTemplate, const Transform& muzzle,
                             SceneObject* shooter = nullptr);

private:
    bool spent_ = false;
    float age_ = 0;
};

class FormationFollower;

class SquadCaptain : public Behaviour {
    NL_BINDING(SquadCaptain)
public:
    std::vector<Ref<FormationFollower>> members;
    float spacing = 1.5f;        ///< world units between places
    int columns = 2;             ///< places side by side in a row

    /// Hands the captain its member list (a copy).
    void setMembers(const std::vector<Ref<FormationFollower>>& list) { members = list; }
    /// Takes `list` itself as the member list, not a copy: later changes to it are the squad's.
    /// `owner` holds the list; once it is destroyed the captain falls back to `members`.
    void shareMembers(const Component& owner, std::vector<Ref<FormationFollower>>& list);
    /// The list in force: the shared one while its owner lives, else `members`.
    const std::vector<Ref<FormationFollower>>& memberList() const;
    /// The world point of place `index` behind the captain.
    Vec3 placeOf(int index) const;
    /// The index of a follower in the list, or -1.
    int indexOf(const FormationFollower& f) const;

private:
    Ref<Component> sharedOwner_;
    std::vector<Ref<FormationFollower>>* shared_ = nullptr;
};

class FormationFollower : public Behaviour {
    NL_BINDING(FormationFollower)
public:
    Ref<SquadCaptain> captain;
    float repathDistance = 0.5f;  ///< the place moved this far before a new path is set
    float speed = 3;              ///< m/s

    void Update() override;
    /// Whether `c` lists `f` among the objects of a level file: in its `members`, or in the
    /// list of a component that names `c` and hands it its followers (lint).
    static bool listedFor(const SquadCaptain& c, const FormationFollower& f, const std::vector<SceneObject*>& scene);

private:
    Vec3 lastGoal_{1e9f};
};

class DamageReceiver : public Behaviour {
    NL_BINDING(DamageReceiver)
public:
    Ref<SceneObject> receiver;  ///< the object whose behaviours take the hit (unset: this one)
    std::string operation;      ///< a bound operation there taking one int or float ("TakeDamage")

    /// Bound as "Damage": calls the operation with the amount on every behaviour of the
    /// receiver that binds it (an int operation gets the amount rounded toward zero).
    void Damage(float amount);
};

class PlayerGun : public Behaviour {
    NL_BINDING(PlayerGun)
public:
    Ref<WeaponsManager> weapons;  ///< the player's; the gun fires only while it has the gun
    Ref<SceneObject> bullet;      ///< bullet template (a Bullet), copied at the muzzle per shot
    Ref<SceneObject> muzzle;      ///< where shots leave, facing along it (unset: this object)
    Ref<SceneObject> shooter;     ///< never hit by its own shots (the player)
    int magazineSize = 12;        ///< rounds a full magazine holds
    int ammunition = 12;          ///< rounds in the magazine
    int spareAmmunition = 36;     ///< rounds left to reload from
    float reloadSeconds = 1.5f;   ///< s of game time
    float fireInterval = 0.2f;    ///< s of game time between shots
    std::string fireButton = "Fire";
    std::string reloadButton = "Reload";
    std::string shotSound;        ///< clip, on the audio source of this object if any
    std::string emptySound;       ///< clip when the trigger is pulled on nothing
    /// A Text that shows the rounds, "7 / 36" (in the magazine / spare; "RELOADING" meanwhile),
    /// kept up to date every frame; unset: none.
    Ref<SceneObject> magazineText;
    /// When the last shot left, in game time (the view's recoil and muzzle flash); < 0 none yet.
    double lastShot() const { return lastShot_; }

    void Update() override;
    /// One shot when the gun is ready (bound as "Fire", the on-screen fire button's call).
    void Fire();
    /// Starts a reload when the magazine is not full and spare rounds are left.
    void Reload();
    void FinishReload();
    bool reloading() const { return reloading_; }

private:
    bool reloading_ = false;
    double nextShot_ = 0;
    int pendingShots_ = 0;  // presses before the gun was ready (three at most): fired as it is
    double lastShot_ = -1;
    void showMagazine();
};

}  // namespace nl
