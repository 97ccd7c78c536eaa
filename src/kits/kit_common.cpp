#include "kits/kit_common.h"

namespace nl {

void kitsPlayClip(SceneObject& o, const std::string& clip) {
    (void)o;
    (void)clip;
}

SceneObject* kitsView(World& w) { return w.findWithTag("MainCamera"); }

}  // namespace nl
