#pragma once
// Two small pieces a level wires its story with where no behaviour of its own fires the step:
//   ActivationEvent   fires an authored event each time its object is switched on (a placed
//                     charge counting itself, a prop that appears)
//   ShowHide          `Run()` switches its `show` list on and its `hide` list off (a repaired
//                     car taking the broken one's place at the end of a cutscene)
#include "platform/world.h"

#include <vector>

namespace nl {

class ActivationEvent : public Behaviour {
    NL_BINDING(ActivationEvent)
public:
    Event onActivate;  ///< fired on every switch-on, the load's included when it starts on
    void OnEnable() override;
};

class ShowHide : public Behaviour {
    NL_BINDING(ShowHide)
public:
    std::vector<Ref<SceneObject>> show;
    std::vector<Ref<SceneObject>> hide;
    void Run();
};

}  // namespace nl
