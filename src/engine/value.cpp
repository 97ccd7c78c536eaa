#include "platform/object.h"
#include "platform/value.h"

namespace nl {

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

ArgKind argKindOf(const Arg& a) { return static_cast<ArgKind>(a.index()); }

bool coerceArg(Arg& a, ArgKind k) {
    const ArgKind have = argKindOf(a);
    if (have == k) return true;
    if (k == ArgKind::Float && have == ArgKind::Int) {
        a = static_cast<float>(std::get<int>(a));
        return true;
    }
    if (k == ArgKind::Int && have == ArgKind::Float) {
        float f = std::get<float>(a);
        if (static_cast<float>(static_cast<int>(f)) == f) {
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

}  // namespace nl
