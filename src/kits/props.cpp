/*
 * Switches level props: lamps, readable notes, security monitors and an owned camera. Lamp, note
 * and monitor each keep their own state and mirror it by setting referenced objects active or
 * inactive. A note also runs a fade routine, which goes on only while its reading flag is set.
 */
#include "platform/props.h"

#include "kits/kit_common.h"

#include <algorithm>

namespace nl {

// ---------------------------------------------------------------- Lamp

NL_REGISTER(Lamp, Behaviour)

void Lamp::bind(Binder<Lamp>& b) {
    b.field("isOn", &Lamp::isOn);
    b.field("lightObject", &Lamp::lightObject);
    b.field("switchSound", &Lamp::switchSound);
    b.method("SwitchOn", &Lamp::SwitchOn);
    b.method("SwitchOff", &Lamp::SwitchOff);
}

void Lamp::Awake() {
    // Brings the light in line with the level's isOn, without the click that SwitchOn and
    // SwitchOff play.
    if (lightObject) lightObject->setActive(isOn);
}

void Lamp::SwitchOn() {
    isOn = true;
    if (lightObject) lightObject->setActive(true);
    kitsPlayClip(object(), switchSound);
}

void Lamp::SwitchOff() {
    isOn = false;
    if (lightObject) lightObject->setActive(false);
    kitsPlayClip(object(), switchSound);
}

// ---------------------------------------------------------------- Note

NL_REGISTER(Note, Behaviour)

void Note::bind(Binder<Note>& b) {
    b.field("page", &Note::page);
    b.field("fadeTime", &Note::fadeTime).unit("s of real time").range(0, 10);
    b.method("FadeIn", &Note::FadeIn);
    b.method("ClosePage", &Note::ClosePage);
}

void Note::FadeIn() {
    // Both values are set before the routine starts, because its loop tests them first. A page
    // must be set here, while ClosePage also accepts none.
    reading = true;
    alpha = 0;
    page->setActive(true);
    world().startRoutine(*this, Fade());
}

Routine Note::Fade() {
    // Real time: the page may be read while the game stands still.
    while (reading && alpha < 1) {
        co_await nextFrame();
        // A fadeTime of 0 gives full alpha in one step instead of a division by zero. With 2 s and
        // frames of 0.02 s each step adds 0.01.
        alpha = fadeTime <= 0 ? 1.0f : std::min(1.0f, alpha + world().unscaledDeltaTime() / fadeTime);
    }
}

void Note::ClosePage() {
    // Clearing this is what ends a fade still running.
    reading = false;
    alpha = 0;
    if (page) page->setActive(false);
}

// ---------------------------------------------------------------- SecurityMonitor

NL_REGISTER(SecurityMonitor, Behaviour)

void SecurityMonitor::bind(Binder<SecurityMonitor>& b) {
    b.field("cameras", &SecurityMonitor::cameras);
    b.field("current", &SecurityMonitor::current).range(0, 64);
    b.method("Enter", &SecurityMonitor::Enter);
    b.method("Leave", &SecurityMonitor::Leave);
    b.method("NextCamera", &SecurityMonitor::NextCamera);
}

void SecurityMonitor::Enter() {
    inUse = true;
    // Goes over all cameras, so the one shown before is switched off in the same pass. A current
    // beyond the list leaves them all off.
    for (size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i]) cameras[i]->setActive(static_cast<int>(i) == current);
}

void SecurityMonitor::Leave() {
    inUse = false;
    for (auto& c : cameras)
        if (c) c->setActive(false);
}

void SecurityMonitor::NextCamera() {
    // An empty list would make the modulo below divide by zero.
    if (cameras.empty()) return;
    // Wraps round: with 3 cameras, 2 is followed by 0. While nobody uses the monitor only the
    // number moves, and the next Enter shows it.
    current = (current + 1) % static_cast<int>(cameras.size());
    if (inUse) Enter();
}

// ---------------------------------------------------------------- DigitalCamera

NL_REGISTER(DigitalCamera, Behaviour)

void DigitalCamera::bind(Binder<DigitalCamera>& b) {
    b.field("owned", &DigitalCamera::owned);
    b.method("SetOwned", &DigitalCamera::SetOwned);
}

}  // namespace nl
