#pragma once
// The horror kit's small props.
//
//   Lamp            "SwitchOn", "SwitchOff", on flag; switches its light object.
//   Note            a paper whose page fades in on the screen; closing it hides the page.
//   SecurityMonitor a screen that shows a security camera's view: enter and leave.
//   DigitalCamera   the player's camera: owned flag.
#include "platform/world.h"

#include <string>
#include <vector>

namespace nl {

class Lamp : public Behaviour {
    NL_BINDING(Lamp)
public:
    bool isOn = false;
    Ref<SceneObject> lightObject;   ///< switched on and off with the lamp
    std::string switchSound;        ///< clip name, optional

    void Awake() override;
    void SwitchOn();
    void SwitchOff();
};

class Note : public Behaviour {
    NL_BINDING(Note)
public:
    Ref<SceneObject> page;          ///< the page on the screen
    float fadeTime = 0.5f;          ///< seconds of real time for the fade in [0, 10]
    float alpha = 0;                ///< runtime: 0 hidden, 1 fully shown
    bool reading = false;

    /// Shows the page and fades it in (on real time: reading pauses nothing else).
    void FadeIn();
    /// Hides the page at once.
    void ClosePage();

private:
    Routine Fade();
};

class SecurityMonitor : public Behaviour {
    NL_BINDING(SecurityMonitor)
public:
    std::vector<Ref<SceneObject>> cameras;  ///< the security cameras' view objects
    int current = 0;                        ///< which camera shows
    bool inUse = false;

    void Enter();
    void Leave();
    /// Next camera (wraps).
    void NextCamera();
};

class DigitalCamera : public Behaviour {
    NL_BINDING(DigitalCamera)
public:
    bool owned = false;
    void SetOwned() { owned = true; }
};

}  // namespace nl
