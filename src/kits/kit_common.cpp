/*
 * Plays one-shot clips and finds the tagged view for the kits; an empty clip name plays nothing.
 */
#include "kits/kit_common.h"

#include "platform/audio.h"

namespace nl {

void kitsPlayClip(SceneObject& o, const std::string& clip) {
    if (clip.empty()) return;
    if (AudioSource* a = o.getComponent<AudioSource>()) a->playOneShot(clip);
}

SceneObject* kitsView(World& w) { return w.findWithTag("MainCamera"); }

}  // namespace nl
