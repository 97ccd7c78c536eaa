#pragma once
// Arguments of operations called by name (delayed calls, messages, authored events,
// animation events, UI buttons): none or one of int, float, bool, string, vector, object.
#include "platform/math.h"
#include "platform/ref.h"

#include <string>
#include <string_view>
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

// The one way a number read from outside (a level, an input script, an asset file, `set`)
// becomes a value: checked against the range of the type it lands in, never clipped, never
// turned into infinity or NaN.
/// A finite double that a float can hold (subnormals flush to 0); false with `why`.
bool toFloat(double d, float& out, std::string& why);
/// A whole number that an int can hold; false with `why`.
bool toInt(double d, bool isInteger, int& out, std::string& why);
/// A number as an argument of kind Int or Float.
bool argFromNumber(double d, bool isInteger, ArgKind k, Arg& out, std::string& why);
/// One argument written as text ("3", "-0.5", "true", "1 2 3", "word") as kind `k`;
/// false with `why` (the text, what was expected).
bool argFromText(std::string_view text, ArgKind k, Arg& out, std::string& why);

}  // namespace nl
