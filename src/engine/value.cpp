/*
 * Names, converts and prints the values passed as method arguments, and checks numbers before they
 * are narrowed. Text enters through argFromText(), which parses numbers and hands them to
 * argFromNumber(); that picks toInt() or toFloat(), where the range checks sit. These readers
 * return false with the reason in `why`. coerceArg() instead works on an argument that already has
 * a type and gives no reason, so its caller words the message.
 */
#include "engine/value_readers.h"
#include "platform/object.h"
#include "platform/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace nl {

// The phrases carry their article because messages embed them whole: "expected a bool, not a
// number".
const char* argKindName(ArgKind k) {
    switch (k) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "an int";
    case ArgKind::Float: return "a float";
    case ArgKind::Bool: return "a bool";
    case ArgKind::String: return "a string";
    case ArgKind::Vec3: return "a vector";
    case ArgKind::Object: return "an object";
    }
    return "?";
}

// The cast holds only while the enumerators of ArgKind stand in the order of Arg's alternatives; a
// new kind needs the same place in both.
ArgKind argKindOf(const Arg& a) { return static_cast<ArgKind>(a.index()); }

// Only int and float convert into each other; on failure `a` keeps its value.
bool coerceArg(Arg& a, ArgKind k) {
    const ArgKind have = argKindOf(a);
    if (have == k) return true;
    if (k == ArgKind::Float && have == ArgKind::Int) {
        a = static_cast<float>(std::get<int>(a));
        return true;
    }
    if (k == ArgKind::Int && have == ArgKind::Float) {
        float f = std::get<float>(a);
        // The range test comes first because casting a float outside int's range is undefined; NaN
        // fails it too. Then 3.0 comes back equal and becomes 3, while 2.5 casts to 2, differs and
        // is refused.
        if (f >= -2147483648.0f && f < 2147483648.0f && static_cast<float>(static_cast<int>(f)) == f) {
            a = static_cast<int>(f);
            return true;
        }
    }
    return false;
}

std::string argToString(const Arg& a) {
    switch (argKindOf(a)) {
    case ArgKind::None: return "";
    case ArgKind::Int: return std::to_string(std::get<int>(a));
    case ArgKind::Float: return std::to_string(std::get<float>(a));
    case ArgKind::Bool: return std::get<bool>(a) ? "true" : "false";
    case ArgKind::String: return std::get<std::string>(a);
    case ArgKind::Vec3: return math::toString(std::get<Vec3>(a));
    case ArgKind::Object: {
        auto* o = std::get<Ref<SceneObject>>(a).get();
        return o ? o->path() : "none";
    }
    }
    return "";
}

namespace {
// Default stream format, six significant digits: 3000000000 shows as 3e+09.
std::string numberText(double d) {
    std::ostringstream ss;
    ss << d;
    return ss.str();
}
}  // namespace

bool toFloat(double d, float& out, std::string& why) {
    if (!std::isfinite(d)) {
        why = "expected a finite number";
        return false;
    }
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        why = "value " + numberText(d) + " is too large for a float (at most about 3.4e38)";
        return false;
    }
    // Below the smallest normal float, about 1.18e-38, the result is 0, so 1e-40 reads as 0.
    out = std::fabs(d) < static_cast<double>(std::numeric_limits<float>::min()) ? 0.0f : static_cast<float>(d);
    return true;
}

bool toInt(double d, bool isInteger, int& out, std::string& why) {
    // `isInteger` is false for "1e3" and "4.0", yet both pass here as whole numbers; 2.5 does not.
    if (!isInteger && !(std::isfinite(d) && d == std::floor(d))) {
        why = "expected an integer, not " + numberText(d);
        return false;
    }
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
        why = "value " + numberText(d) + " does not fit an integer (-2147483648 to 2147483647)";
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

bool argFromNumber(double d, bool isInteger, ArgKind k, Arg& out, std::string& why) {
    if (k == ArgKind::Int) {
        int i = 0;
        if (!toInt(d, isInteger, i, why)) return false;
        out = i;
        return true;
    }
    if (k == ArgKind::Float) {
        float f = 0;
        if (!toFloat(d, f, why)) return false;
        out = f;
        return true;
    }
    why = std::string("expected ") + argKindName(k) + ", not a number";
    return false;
}


bool argFromText(std::string_view text, ArgKind k, Arg& out, std::string& why) {
    const std::string shown = quoteValue(text);
    switch (k) {
    case ArgKind::None:
        if (text.empty()) return true;
        why = "takes no argument, not " + shown;
        return false;
    case ArgKind::Int:
    case ArgKind::Float: {
        double d = 0;
        bool isInteger = false;
        if (!parseNumberText(text, d, isInteger)) {
            why = std::string("expected ") + argKindName(k) + ", not " + shown;
            return false;
        }
        return argFromNumber(d, isInteger, k, out, why);
    }
    case ArgKind::Bool:
        if (text == "true" || text == "1") out = true;
        else if (text == "false" || text == "0") out = false;
        else {
            why = "expected true or false, not " + shown;
            return false;
        }
        return true;
    case ArgKind::String: out = std::string(text); return true;
    case ArgKind::Vec3: {
        std::istringstream in{std::string(text)};
        std::string part[4];
        // Up to four words are read though three are wanted, so "1 2 3 4" gives n = 4 and is
        // refused instead of losing its last word.
        int n = 0;
        while (n < 4 && in >> part[n]) ++n;
        Vec3 v;
        bool ok = n == 3;
        for (int i = 0; ok && i < 3; ++i) {
            double d = 0;
            bool isInteger = false;
            float f = 0;
            // A malformed word falls through to the general message below; a well-formed one that
            // is too large returns at once with toFloat()'s own reason.
            if (!parseNumberText(part[i], d, isInteger)) ok = false;
            else if (!toFloat(d, f, why)) return false;
            else v[i] = f;
        }
        if (!ok) {
            why = "expected three numbers x y z, not " + shown;
            return false;
        }
        out = v;
        return true;
    }
    case ArgKind::Object: why = "an object is given by its path"; return false;
    }
    return false;
}

}  // namespace nl
