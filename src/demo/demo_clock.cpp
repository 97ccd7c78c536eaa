/*
 * Start sets a delayed Pause, a delayed Quit and the Tick routine going. Pause stops game time,
 * which holds back the ticks and the quit as well, and starts ResumeLater, whose wait on real time
 * is what lets the game go on.
 */
#include "demo/demo_clock.h"

namespace nl::demo {

NL_REGISTER(DemoClock, Behaviour)

void DemoClock::bind(Binder<DemoClock>& b) {
    b.field("pauseAt", &DemoClock::pauseAt).unit("s of game time").range(0, 1e6f);
    b.field("pauseFor", &DemoClock::pauseFor).unit("s of unscaled time").range(0, 1e6f);
    b.field("quitAfter", &DemoClock::quitAfter).unit("s of game time").range(0, 1e6f);
    b.method("Pause", &DemoClock::Pause);
    b.method("Resume", &DemoClock::Resume);
    b.method("Quit", &DemoClock::Quit);
    b.method("Tick", &DemoClock::Tick);
}

void DemoClock::Start() {
    world().log("demo: started");
    world().invoke(*this, &DemoClock::Pause, pauseAt);
    // Counted in game time, so the pause puts the quit off by pauseFor real seconds.
    if (quitAfter > 0) world().invoke(*this, &DemoClock::Quit, quitAfter);
    world().startRoutine(*this, Tick());
}

Routine DemoClock::Tick() {
    for (;;) {
        // Logs before waiting, so tick 1 comes at once.
        world().log("demo: tick " + std::to_string(++ticks));
        co_await waitSeconds(1.0f);
    }
}

void DemoClock::Pause() {
    world().log("demo: pause (time scale 0)");
    world().setTimeScale(0);
    world().startRoutine(*this, ResumeLater());
}

Routine DemoClock::ResumeLater() {
    co_await waitRealtime(pauseFor);  // game time stands still: wait on real time
    Resume();
}

void DemoClock::Resume() {
    world().log("demo: resume (time scale 1)");
    world().setTimeScale(1);
}

void DemoClock::Quit() {
    world().log("demo: done after " + std::to_string(ticks) + " ticks");
    world().quit();
}

}  // namespace nl::demo
