/*
 * Registers the test behaviours and binds the names by which level files set their fields and
 * events call their methods. Ranges and marks given here are what the loader and lint check a
 * level against. EarlyProbe and LateProbe differ from Probe by their order number alone, the lower
 * running first. The two routines cover what happens across frames: one logs its steps, the other
 * fails after it is resumed.
 */
#include "probes.h"

namespace nl::test {

NL_REGISTER(Probe, Behaviour)
void Probe::bind(Binder<Probe>& b) {
    b.field("quiet", &Probe::quiet);
    b.field("target", &Probe::target);
    b.field("peer", &Probe::peer);
    b.field("points", &Probe::points);
    b.field("onPoke", &Probe::onPoke);
    b.field("count", &Probe::count).range(0, 10);
    b.field("weights", &Probe::weights).range(0, 1);
    b.field("counts", &Probe::counts).range(0, 10);
    b.field("hits", &Probe::hits).runtime();
    b.method("Fire", &Probe::Fire);
    b.method("PerformAction", &Probe::PerformAction);
    b.method("Hit", &Probe::Hit);
    b.method("Later", &Probe::Later);
    b.method("Repeat", &Probe::Repeat);
    b.method("Poke", &Probe::Poke);
    b.method("Walk", &Probe::Walk);
}

Routine Probe::Walk() {
    note("Walk 1");  // runs inside the call that starts the routine
    ++routineSteps;
    co_await waitSeconds(0.5f);
    note("Walk 2");
    ++routineSteps;
    co_await nextFrame();
    note("Walk 3");
    ++routineSteps;
}

NL_REGISTER(EarlyProbe, Probe)
void EarlyProbe::bind(Binder<EarlyProbe>& b) { b.order(-10); }

NL_REGISTER(LateProbe, Probe)
void LateProbe::bind(Binder<LateProbe>& b) { b.order(10); }

NL_REGISTER(UpdateOnly, Behaviour)
void UpdateOnly::bind(Binder<UpdateOnly>&) {}

NL_REGISTER(Faulty, Behaviour)
void Faulty::bind(Binder<Faulty>& b) {
    b.field("where", &Faulty::where);
    b.field("missing", &Faulty::missing);
    b.method("Boom", &Faulty::Boom);
}

// The missing reference throws after the first suspension, so `before` rises by one and `after`
// does not.
Routine Faulty::Walk() {
    co_await nextFrame();
    ++before;
    (void)missing->name;
    ++after;
}

NL_REGISTER(SelfOff, Behaviour)
void SelfOff::bind(Binder<SelfOff>&) {}

NL_REGISTER(Spawner, Behaviour)
void Spawner::bind(Binder<Spawner>&) {}
void Spawner::Update() {
    // The count keeps later Updates from spawning again.
    if (++updates == 1) world().createObject("Spawned")->addComponent<EarlyProbe>();
}

NL_REGISTER(PoseRecorder, Behaviour)
void PoseRecorder::bind(Binder<PoseRecorder>&) {}

}  // namespace nl::test
