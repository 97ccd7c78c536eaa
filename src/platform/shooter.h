#pragma once
// The tactical shooter kit: bullets and squads.
//
//   Bullet            on a bullet template: flies along its forward at `speed` from where it is
//                     made (the muzzle), sends "Damage" with `damage` to the first thing it
//                     hits, once, and disappears; it also disappears after `lifetime`.
//                     Bullet::fire copies a template at a muzzle.
//   SquadCaptain      leads a squad: its list of formation followers.
//   FormationFollower walks (on its agent) to its place in the captain's formation.
#include "platform/physics.h"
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

private:
    Vec3 lastGoal_{1e9f};
};

}  // namespace nl
