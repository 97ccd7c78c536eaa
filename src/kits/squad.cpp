/*
 * Keeps followers in rows behind a captain. Each frame a follower looks up its index in the
 * captain's list, has it turned into a world position and sends its NavMeshAgent there once that
 * position has moved far enough. The list is the captain's own or one lent through shareMembers,
 * and the lint check looks for both arrangements.
 */
#include "platform/shooter.h"

#include "platform/navigation.h"

#include <algorithm>

namespace nl {

// ---------------------------------------------------------------- squads

NL_REGISTER(SquadCaptain, Behaviour)

void SquadCaptain::bind(Binder<SquadCaptain>& b) {
    b.field("members", &SquadCaptain::members);
    b.field("spacing", &SquadCaptain::spacing).unit("world units").range(0.1f, 100);
    b.field("columns", &SquadCaptain::columns).range(1, 16);
}

// Fills rows from the captain's left to right, the first one spacing behind him, each centred on
// him; columns must be at least 1. With 3 columns and spacing 2, index 5 is row 2, column 2: 4
// units back and 2 to the right.
Vec3 SquadCaptain::placeOf(int index) const {
    int row = index / columns + 1;
    int col = index % columns;
    float side = (col - (columns - 1) * 0.5f) * spacing;
    const Transform& t = transform();
    return t.position() - t.forward() * (row * spacing) + t.right() * side;
}

// Keeps the list's address, not a copy, so the owner's later changes count at once. The vector
// itself must stay in place while its owner lives.
void SquadCaptain::shareMembers(const Component& owner, std::vector<Ref<FormationFollower>>& list) {
    sharedOwner_ = &owner;
    shared_ = &list;
}

const std::vector<Ref<FormationFollower>>& SquadCaptain::memberList() const {
    // The owner's ref tests false once it is destroyed, before its list goes away.
    return shared_ && sharedOwner_ ? *shared_ : members;
}

int SquadCaptain::indexOf(const FormationFollower& f) const {
    const auto& list = memberList();
    // Empty entries keep their index, so a lost member leaves a gap and the others hold their
    // places.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &f) return static_cast<int>(i);
    return -1;
}

NL_REGISTER(FormationFollower, Behaviour)

void FormationFollower::bind(Binder<FormationFollower>& b) {
    b.field("captain", &FormationFollower::captain);
    b.field("repathDistance", &FormationFollower::repathDistance).unit("world units").range(0, 100);
    b.field("speed", &FormationFollower::speed).unit("m/s").range(0, 50);
    b.lintWarnings([](FormationFollower& f, const std::vector<SceneObject*>& scene,
                      std::vector<std::pair<std::string, std::string>>& out) {
        const SquadCaptain* c = f.captain.get();
        if (!c || listedFor(*c, f, scene)) return;
        out.emplace_back("captain", "follows " + c->object().path() + ", whose SquadCaptain does not list " +
                                        f.object().path() + ": it never takes a place in the formation");
    });
}

bool FormationFollower::listedFor(const SquadCaptain& c, const FormationFollower& f, const std::vector<SceneObject*>& scene) {
    auto holds = [&](const std::vector<RefBase>& list) {
        return std::any_of(list.begin(), list.end(), [&](const RefBase& r) { return r.raw() == &f; });
    };
    if (std::any_of(c.members.begin(), c.members.end(), [&](const Ref<FormationFollower>& r) { return r.get() == &f; }))
        return true;
    // The list may be another component's, handed over with shareMembers when the level starts:
    // a component whose binding names this captain and lists followers (a squad setter) counts.
    const ClassBinding& captainClass = SquadCaptain::staticBinding();
    const ClassBinding& followerClass = FormationFollower::staticBinding();
    for (const SceneObject* o : scene)
        for (const auto& comp : o->components()) {
            // Both must be found on the same component; one naming the captain and another listing
            // the follower do not add up.
            bool namesCaptain = false, lists = false;
            for (const FieldInfo* field : comp->binding().fields()) {
                if (!field->refType) continue;
                if (field->kind == FieldKind::Component && field->refType->isA(captainClass))
                    namesCaptain = namesCaptain || static_cast<RefBase*>(field->addr(comp.get()))->raw() == &c;
                else if (field->kind == FieldKind::ComponentList && field->refType->isA(followerClass))
                    lists = lists || holds(field->getRefs(comp.get()));
            }
            if (namesCaptain && lists) return true;
        }
    return false;
}

void FormationFollower::Update() {
    SquadCaptain* c = captain.get();
    if (!c) return;
    int i = c->indexOf(*this);
    if (i < 0) return;
    auto* agent = getComponent<NavMeshAgent>();
    // Leaves before lastGoal_ is stored, so an agent enabled later still gets its destination.
    if (!agent || !agent->enabled()) return;
    Vec3 goal = c->placeOf(i);
    // Compared with the last goal sent, not last frame's, so slow movement adds up: at 0.1 per
    // frame and a repathDistance of 0.5, about every fifth frame asks for a new path.
    if (math::distance(goal, lastGoal_) < repathDistance) return;
    lastGoal_ = goal;
    agent->speed = speed;
    agent->setDestination(goal);
}

}  // namespace nl
