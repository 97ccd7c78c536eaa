#pragma once
// The demo scene's behaviours: they show delayed calls, a timed routine and the time scale.
#include "platform/world.h"

namespace nl::demo {

/// Ticks a routine once a second of game time, pauses the game for `pauseFor` seconds of
/// real time at `pauseAt`, and quits after `quitAfter` seconds of game time.
class DemoClock : public Behaviour {
    NL_BINDING(DemoClock)
public:
    float pauseAt = 2.5f;    ///< seconds of game time
    float pauseFor = 1.0f;   ///< seconds of unscaled time
    float quitAfter = 6.0f;  ///< seconds of game time; 0 never quits
    int ticks = 0;

    void Start() override;
    void Pause();
    void Resume();
    void Quit();
    Routine Tick();

private:
    Routine ResumeLater();
};

}  // namespace nl::demo
