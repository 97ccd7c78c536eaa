/*
 * Works on bound classes by name at run time: it turns a field's value into text, finds fields and
 * methods, keeps the registry of classes and fires event calls. Lookups by name go through an
 * index that each ClassBinding builds on its first lookup from its base's index and its own
 * members. A class must have all its members bound before that, because nothing here rebuilds the
 * index. Registry holds pointers to the bindings, not copies, so they must outlive it.
 */
#include <algorithm>
#include "platform/binding.h"
#include "platform/world.h"

#include <cstdio>
#include <map>

namespace nl {

const char* fieldKindName(FieldKind k) {
    switch (k) {
    case FieldKind::Bool: return "a boolean";
    case FieldKind::Int: return "an integer";
    case FieldKind::Float: return "a number";
    case FieldKind::String: return "a string";
    case FieldKind::Vec3: return "a vector [x, y, z]";
    case FieldKind::Color: return "a colour [r, g, b(, a)] or \"#rrggbb\"";
    case FieldKind::Enum: return "a name or value of the enumeration";
    case FieldKind::Object: return "an object path";
    case FieldKind::Component: return "an object path";
    case FieldKind::ObjectList: return "a list of object paths";
    case FieldKind::ComponentList: return "a list of object paths";
    case FieldKind::Event: return "a list of calls";
    case FieldKind::Asset: return "an asset name";
    case FieldKind::FloatList: return "a list of numbers";
    case FieldKind::IntList: return "a list of integers";
    case FieldKind::StringList: return "a list of strings";
    }
    return "?";
}

// A component is shown by its object's path with its class behind it, as in "Yard/Gate (Door)",
// since the path alone would not tell two components of one object apart.
static std::string refText(const RefBase& r) {
    Object* o = r.raw();
    if (!o) return "none";
    if (auto* so = dynamic_cast<SceneObject*>(o)) return so->path();
    if (auto* c = dynamic_cast<Component*>(o)) return c->object().path() + " (" + c->binding().name + ")";
    return "?";
}

// %g keeps six significant digits, so 0.1234567 becomes 0.123457: text to read, not to restore the
// exact value from.
static std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The kind alone decides which type the untyped address is cast to, so it must match the member
// that was bound. A new kind needs a case here and in fieldKindName, or both give "?".
std::string FieldInfo::toString(Component* c) const {
    switch (kind) {
    case FieldKind::Bool: return *static_cast<bool*>(addr(c)) ? "true" : "false";
    case FieldKind::Int: return std::to_string(*static_cast<int*>(addr(c)));
    case FieldKind::Enum: {
        // The value is used as an index into enumNames: with three names, 1 gives the second name,
        // while 5 or -1 is printed as a number.
        int v = *static_cast<int*>(addr(c));
        return v >= 0 && v < static_cast<int>(enumNames.size()) ? enumNames[static_cast<size_t>(v)] : std::to_string(v);
    }
    case FieldKind::Float: return num(*static_cast<float*>(addr(c)));
    case FieldKind::String:
    case FieldKind::Asset: return *static_cast<std::string*>(addr(c));
    case FieldKind::Vec3: return math::toString(*static_cast<Vec3*>(addr(c)));
    case FieldKind::Color: {
        auto& k = *static_cast<Color*>(addr(c));
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", k.r, k.g, k.b, k.a);
        return buf;
    }
    case FieldKind::Object:
    case FieldKind::Component: return refText(*static_cast<RefBase*>(addr(c)));
    case FieldKind::ObjectList:
    case FieldKind::ComponentList: {
        std::string s = "[";
        auto v = getRefs(c);
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + refText(v[i]);
        return s + "]";
    }
    case FieldKind::Event: return std::to_string(static_cast<Event*>(addr(c))->calls.size()) + " calls";
    case FieldKind::FloatList: {
        std::string s = "[";
        auto& v = *static_cast<std::vector<float>*>(addr(c));
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + num(v[i]);
        return s + "]";
    }
    case FieldKind::IntList: {
        std::string s = "[";
        auto& v = *static_cast<std::vector<int>*>(addr(c));
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
        return s + "]";
    }
    case FieldKind::StringList: {
        std::string s = "[";
        auto& v = *static_cast<std::vector<std::string>*>(addr(c));
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + v[i];
        return s + "]";
    }
    }
    return "?";
}

// Copies the base's finished index instead of linking to it, so a lookup is one search however
// deep the class is. The recursion makes sure the base is indexed first, and the flag makes later
// calls return at once.
void ClassBinding_index(const ClassBinding& b) {
    if (b.indexed) return;
    // the base's entries first, so a class's own names win
    if (b.base) {
        ClassBinding_index(*b.base);
        b.fieldIndex = b.base->fieldIndex;
        b.methodIndex = b.base->methodIndex;
    }
    for (auto& f : b.ownFields) b.fieldIndex[f.name] = &f;
    for (auto& m : b.ownMethods) b.methodIndex[m.name] = &m;
    b.indexed = true;
}

const FieldInfo* ClassBinding::field(std::string_view n) const {
    ClassBinding_index(*this);
    auto it = fieldIndex.find(std::string(n));
    return it == fieldIndex.end() ? nullptr : it->second;
}

const MethodInfo* ClassBinding::method(std::string_view n) const {
    ClassBinding_index(*this);
    auto it = methodIndex.find(std::string(n));
    return it == methodIndex.end() ? nullptr : it->second;
}

// Searches by the bound member itself, not its name, from this class towards the root, so the most
// derived match wins. Null means that no class in the chain has bound it.
const MethodInfo* ClassBinding::methodFor(const MemberKey& k) const {
    for (const ClassBinding* b = this; b; b = b->base)
        for (const MethodInfo& m : b->ownMethods)
            if (m.member == k) return &m;
    return nullptr;
}

// A class counts as its own kind. Bindings are compared by address, so two classes that share a
// name are still different.
bool ClassBinding::isA(const ClassBinding& other) const {
    for (const ClassBinding* b = this; b; b = b->base)
        if (b == &other) return true;
    return false;
}

// Base fields come first, each class in binding order. A name bound again in a derived class is
// listed twice here, whereas field() finds only the derived one.
std::vector<const FieldInfo*> ClassBinding::fields() const {
    std::vector<const FieldInfo*> out;
    if (base) out = base->fields();
    for (auto& f : ownFields) out.push_back(&f);
    return out;
}

// Built on the first call, so classes that register during static initialisation find it ready
// whichever source file is initialised first.
Registry& Registry::instance() {
    static Registry r;
    return r;
}

void Registry::add(const ClassBinding& b) {
    // emplace leaves an existing entry as it is. Adding the same binding again is therefore
    // harmless, and only a different one under the same name counts as a duplicate.
    auto [it, fresh] = byName_.emplace(b.name, &b);
    if (!fresh && it->second != &b) {
        // Levels bind classes by name: two classes of one name make a level mean either, and
        // which one static initialisation registers last is no choice. lint and the runner
        // refuse to go on (duplicates()); the first one stays so the choice is at least fixed.
        if (std::find(duplicates_.begin(), duplicates_.end(), b.name) == duplicates_.end()) duplicates_.push_back(b.name);
    }
}

const ClassBinding* Registry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

std::vector<const ClassBinding*> Registry::all() const {
    // Sorted by name, so the listing does not depend on the order of registration.
    std::map<std::string, const ClassBinding*> sorted(byName_.begin(), byName_.end());
    std::vector<const ClassBinding*> out;
    for (auto& [k, v] : sorted) out.push_back(v);
    return out;
}

// Runs the calls in list order. One without its target or component is reported and skipped, and
// the ones after it still run.
void Event::invoke(World& world) const {
    for (const EventCall& call : calls) {
        SceneObject* target = call.target.get();
        if (!target) {
            world.fault(nullptr, "event call " + call.className + "." + call.method, "missing reference to its target");
            continue;
        }
        Component* c = target->getComponent(call.className);
        if (!c) {
            world.log("error: event call " + call.className + "." + call.method + ": " + target->path() + " has no " +
                      call.className);
            continue;
        }
        world.callMethod(*c, call.method, call.arg);
    }
}

}  // namespace nl
