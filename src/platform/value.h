#pragma once
// Arguments of operations called by name (delayed calls, messages, authored events,
// animation events, UI buttons): none or one of int, float, bool, string, vector, object.
#include "platform/math.h"
#include "platform/ref.h"

#include <string>
#include <variant>

namespace nl {

class SceneObject;

enum class ArgKind { None, Int, Float, Bool, String, Vec3, Object };

using Arg = std::variant<std::monostate, int, float, bool, std::string, Vec3, Ref<SceneObject>>;

const char* argKindName(ArgKind k);
ArgKind argKindOf(const Arg& a);
/// Converts `a` to kind `k` where that is lossless (int -> float); false when it cannot.
bool coerceArg(Arg& a, ArgKind k);
std::string argToString(const Arg& a);

}  // namespace nl
