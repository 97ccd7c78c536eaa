#include "triggers/story_steps.h"

namespace nl {

NL_REGISTER(ActivationEvent, Behaviour)
void ActivationEvent::bind(Binder<ActivationEvent>& b) { b.field("onActivate", &ActivationEvent::onActivate); }
void ActivationEvent::OnEnable() { onActivate.invoke(world()); }

NL_REGISTER(ShowHide, Behaviour)
void ShowHide::bind(Binder<ShowHide>& b) {
    b.field("show", &ShowHide::show);
    b.field("hide", &ShowHide::hide);
    b.method("Run", &ShowHide::Run);
}
// Hidden first, so that an object on both lists ends up shown.
void ShowHide::Run() {
    for (auto& o : hide)
        if (o) o->setActive(false);
    for (auto& o : show)
        if (o) o->setActive(true);
}

}  // namespace nl
