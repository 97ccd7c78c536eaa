#include "platform/shooter.h"

#include "platform/navigation.h"

namespace nl {

// ---------------------------------------------------------------- squads

NL_REGISTER(SquadCaptain, Behaviour)

void SquadCaptain::bind(Binder<SquadCaptain>& b) {
    b.field("members", &SquadCaptain::members);
    b.field("spacing", &SquadCaptain::spacing).unit("world units").range(0.1f, 100);
    b.field("columns", &SquadCaptain::columns).range(1, 16);
}

Vec3 SquadCaptain::placeOf(int index) const {
    int row = index / columns + 1;
    int col = index % columns;
    float side = (col - (columns - 1) * 0.5f) * spacing;
    const Transform& t = transform();
    return t.position() - t.forward() * (row * spacing) + t.right() * side;
}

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
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &f) return static_cast<int>(i);
    return -1;
}

NL_REGISTER(FormationFollower, Behaviour)

void FormationFollower::bind(Binder<FormationFollower>& b) {
    b.field("captain", &FormationFollower::captain);
    b.field("repathDistance", &FormationFollower::repathDistance).unit("world units").range(0, 100);
    b.field("speed", &FormationFollower::speed).unit("m/s").range(0, 50);
}

void FormationFollower::Update() {
    SquadCaptain* c = captain.get();
    if (!c) return;
    int i = c->indexOf(*this);
    if (i < 0) return;
    auto* agent = getComponent<NavMeshAgent>();
    if (!agent || !agent->enabled()) return;
    Vec3 goal = c->placeOf(i);
    if (math::distance(goal, lastGoal_) < repathDistance) return;
    lastGoal_ = goal;
    agent->speed = speed;
    agent->setDestination(goal);
}

}  // namespace nl
