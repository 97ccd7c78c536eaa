#pragma once
// Helpers shared by the kits' sources (not part of the platform API).
#include "platform/world.h"

#include <string>

namespace nl {


/// Plays a clip once on the object's audio source; nothing when it has none.
void kitsPlayClip(SceneObject& o, const std::string& clip);
/// The player's view: the object tagged "MainCamera", else null.
SceneObject* kitsView(World& w);

}  // namespace nl
