#pragma once
// Bindings: what a level file, an authored event, a delayed call or a message may touch of a
// class, by name. Each class declares one table next to its definition:
//
//   class Door : public Behaviour {
//       NL_BINDING(Door)
//   public:
//       float speed = 2;  // metres per second
//       void PerformAction();
//   };
//   NL_REGISTER(Door, Behaviour)      // in the .cpp
//   void Door::bind(Binder<Door>& b) {
//       b.field("speed", &Door::speed).unit("m/s");
//       b.field("moving", &Door::moving).runtime();   // state the door sets itself
//       b.method("PerformAction", &Door::PerformAction);
//       b.order(0);
//   }
//
// The loader, the linter and call-by-name dispatch read only this table. The callbacks a class
// overrides are found from its type, so the frame loop visits only those.
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/value.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace nl {

/// A list of calls a level authors (a button's click, a trigger's event): each names a target
/// object, a component class on it, a method and an optional argument.
struct EventCall {
    Ref<SceneObject> target;
    std::string className;
    std::string method;
    Arg arg;
};
class Event {
public:
    std::vector<EventCall> calls;
    bool empty() const { return calls.empty(); }
    /// Runs every call in order; a call whose target is gone logs one fault line and the
    /// rest still run.
    void invoke(World& world) const;
};

enum class FieldKind {
    Bool, Int, Float, String, Vec3, Color, Enum, Object, Component, ObjectList, ComponentList,
    Event, Asset, FloatList, IntList, StringList
};
const char* fieldKindName(FieldKind k);

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    const ClassBinding* refType = nullptr;  ///< Component and ComponentList: the class named.
    std::string assetKind;                  ///< Asset: "animset", "cutscene", "clip", ...
    std::vector<std::string> enumNames;     ///< Enum: names by value 0, 1, ...
    std::string unitText;                   ///< Unit or range, for docs and lint.
    bool required = false;                  ///< lint warns when a level leaves it unset.
    bool runtimeState = false;              ///< set by the game as it runs; lint warns when a level sets it.
    bool unusedField = false;               ///< kept so old levels load; nothing reads it; lint warns when a level sets it.
    float minValue = -INFINITY, maxValue = INFINITY;  ///< Int and Float: values outside are refused.

    /// Value kinds: the field's address (bool*, int*, float*, std::string*, Vec3*, Color*,
    /// Event*, std::vector<float|int|std::string>*). Object/Component: the RefBase.
    std::function<void*(Component*)> addr;
    std::function<void(Component*, std::vector<RefBase>)> setRefs;       ///< lists of refs
    std::function<std::vector<RefBase>(Component*)> getRefs;             ///< lists of refs

    FieldInfo& unit(std::string u) { unitText = std::move(u); return *this; }
    FieldInfo& range(float lo, float hi) { minValue = lo; maxValue = hi; return *this; }
    FieldInfo& require() { required = true; return *this; }
    /// Runtime state: bound so that `print`, `set` and calls may reach it, but the game sets it
    /// itself (a draw, an object found at creation), so a level that sets it gets a lint warning.
    FieldInfo& runtime() { runtimeState = true; return *this; }
    /// Kept so that a level written for it still loads, but nothing in the game reads it: a
    /// level that sets it gets a lint warning.
    FieldInfo& unused() { unusedField = true; return *this; }
    /// The field's value as text, for `print` and diagnostics.
    std::string toString(Component* c) const;
};

/// The bytes of a pointer to a bound member function, so a typed call (`world().invoke(*this,
/// &T::Method, delay)`) finds its entry in the binding without naming it in a string.
struct MemberKey {
    unsigned char bytes[2 * sizeof(void*)] = {};
    unsigned char size = 0;
    template <class M>
    static MemberKey of(M m) {
        static_assert(sizeof(M) <= sizeof(bytes));
        MemberKey k;
        std::memcpy(k.bytes, &m, sizeof(M));
        k.size = sizeof(M);
        return k;
    }
    bool operator==(const MemberKey& o) const {
        return size == o.size && std::memcmp(bytes, o.bytes, size) == 0;
    }
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    bool routine = false;  ///< returns a timed routine, started when called by name
    std::function<void(Component*, const Arg&)> call;
    MemberKey member;  ///< the C++ member it calls, for typed look-ups
};

enum CallbackBits : uint32_t {
    kCbStart = 1u << 0, kCbUpdate = 1u << 1, kCbFixedUpdate = 1u << 2, kCbLateUpdate = 1u << 3,
    kCbOnGUI = 1u << 4,
};

inline constexpr const char* kValidateWarning = "warning: ";

struct ClassBinding {
    std::string name;
    const ClassBinding* base = nullptr;
    int order = 0;           ///< execution order: lower runs first
    uint32_t callbacks = 0;  ///< CallbackBits the class overrides
    std::vector<FieldInfo> ownFields;
    std::vector<MethodInfo> ownMethods;
    std::function<std::unique_ptr<Component>()> create;  ///< null for abstract bases
    std::function<bool(const Component*)> isInstance;
    /// Checks beyond field types (an animation state its set lacks, a cutscene that is not
    /// there), at load and in lint: each problem as {field, message}. A message that starts
    /// with kValidateWarning is a warning: the file loads, lint reports it.
    std::function<void(Component&, World&, std::vector<std::pair<std::string, std::string>>&)> validate;
    /// Lint only: warnings that need the whole scene (a story reference the scene's objects
    /// call for), each as {field, message}. `scene` holds every object of the file.
    std::function<void(Component&, const std::vector<SceneObject*>& scene,
                       std::vector<std::pair<std::string, std::string>>&)> lintWarnings;

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
    /// The entry that calls this member function (own or a base's), or null when unbound.
    const MethodInfo* methodFor(const MemberKey& k) const;
    bool isA(const ClassBinding& other) const;
    /// Every field, the base's first.
    std::vector<const FieldInfo*> fields() const;

    // lookup caches, built on first use
    mutable std::unordered_map<std::string, const FieldInfo*> fieldIndex;
    mutable std::unordered_map<std::string, const MethodInfo*> methodIndex;
    mutable bool indexed = false;
};

/// Every bound class by name.
class Registry {
public:
    static Registry& instance();
    void add(const ClassBinding& b);
    const ClassBinding* find(std::string_view name) const;
    std::vector<const ClassBinding*> all() const;
    /// Names two different classes were registered under: an error lint and the runner report.
    const std::vector<std::string>& duplicates() const { return duplicates_; }

private:
    std::unordered_map<std::string, const ClassBinding*> byName_;
    std::vector<std::string> duplicates_;
};

namespace detail {
template <class T>
struct RefTarget;
template <class T>
struct RefTarget<Ref<T>> { using type = T; };
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsRefVector : std::false_type {};
template <class T>
struct IsRefVector<std::vector<Ref<T>>> : std::true_type {};

template <class A>
constexpr ArgKind argKindFor() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, int>) return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else if constexpr (std::is_same_v<D, std::string>) return ArgKind::String;
    else if constexpr (std::is_same_v<D, Vec3>) return ArgKind::Vec3;
    else if constexpr (std::is_same_v<D, Ref<SceneObject>>) return ArgKind::Object;
    else static_assert(sizeof(A) == 0, "bound methods take none or one of int, float, bool, string, Vec3, Ref<SceneObject>");
}
template <class T>
const ClassBinding& bindingOf();
void startRoutineFor(Component* owner, Routine r);
}  // namespace detail

template <class T>
class Binder {
public:
    explicit Binder(ClassBinding& b) : b_(b) {}

    template <class F>
    FieldInfo& field(std::string name, F T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        using D = F;
        if constexpr (detail::IsRef<D>::value) {
            using Target = typename detail::RefTarget<D>::type;
            f.addr = [member](Component* c) -> void* {
                return static_cast<RefBase*>(&(static_cast<T*>(c)->*member));
            };
            if constexpr (std::is_same_v<Target, SceneObject>) {
                f.kind = FieldKind::Object;
            } else {
                f.kind = FieldKind::Component;
                f.refType = &detail::bindingOf<Target>();
            }
        } else if constexpr (detail::IsRefVector<D>::value) {
            using Target = typename detail::RefTarget<typename D::value_type>::type;
            f.setRefs = [member](Component* c, std::vector<RefBase> v) {
                auto& dst = static_cast<T*>(c)->*member;
                dst.clear();
                for (auto& r : v) dst.push_back(Ref<Target>::fromBase(r));
            };
            f.getRefs = [member](Component* c) {
                std::vector<RefBase> out;
                for (auto& r : static_cast<T*>(c)->*member) out.push_back(r);
                return out;
            };
            if constexpr (std::is_same_v<Target, SceneObject>) {
                f.kind = FieldKind::ObjectList;
            } else {
                f.kind = FieldKind::ComponentList;
                f.refType = &detail::bindingOf<Target>();
            }
        } else {
            f.addr = [member](Component* c) -> void* { return &(static_cast<T*>(c)->*member); };
            if constexpr (std::is_same_v<D, bool>) f.kind = FieldKind::Bool;
            else if constexpr (std::is_same_v<D, int>) f.kind = FieldKind::Int;
            else if constexpr (std::is_same_v<D, float>) f.kind = FieldKind::Float;
            else if constexpr (std::is_same_v<D, std::string>) f.kind = FieldKind::String;
            else if constexpr (std::is_same_v<D, Vec3>) f.kind = FieldKind::Vec3;
            else if constexpr (std::is_same_v<D, Color>) f.kind = FieldKind::Color;
            else if constexpr (std::is_same_v<D, Event>) f.kind = FieldKind::Event;
            else if constexpr (std::is_same_v<D, std::vector<float>>) f.kind = FieldKind::FloatList;
            else if constexpr (std::is_same_v<D, std::vector<int>>) f.kind = FieldKind::IntList;
            else if constexpr (std::is_same_v<D, std::vector<std::string>>) f.kind = FieldKind::StringList;
            else static_assert(sizeof(F) == 0, "unsupported field type; use enumField or assetField");
        }
        b_.ownFields.push_back(std::move(f));
        return b_.ownFields.back();
    }

    /// An enum (int-sized) field that levels may give by name or by value.
    template <class E>
    FieldInfo& enumField(std::string name, E T::*member, std::vector<std::string> names) {
        static_assert(sizeof(E) == sizeof(int));
        FieldInfo f;
        f.name = std::move(name);
        f.kind = FieldKind::Enum;
        f.enumNames = std::move(names);
        f.addr = [member](Component* c) -> void* { return &(static_cast<T*>(c)->*member); };
        b_.ownFields.push_back(std::move(f));
        return b_.ownFields.back();
    }

    /// A value field of a settings struct the class holds (`DoorGrab.lockedSound`): levels
    /// write it under the dotted name.
    template <class S, class F>
    FieldInfo& field(std::string name, S T::*outer, F S::*inner) {
        FieldInfo f;
        f.name = std::move(name);
        if constexpr (std::is_same_v<F, bool>) f.kind = FieldKind::Bool;
        else if constexpr (std::is_same_v<F, int>) f.kind = FieldKind::Int;
        else if constexpr (std::is_same_v<F, float>) f.kind = FieldKind::Float;
        else if constexpr (std::is_same_v<F, std::string>) f.kind = FieldKind::String;
        else if constexpr (std::is_same_v<F, Vec3>) f.kind = FieldKind::Vec3;
        else if constexpr (std::is_same_v<F, Color>) f.kind = FieldKind::Color;
        else static_assert(sizeof(F) == 0, "nested fields hold bool, int, float, string, vector or colour");
        f.addr = [outer, inner](Component* c) -> void* { return &((static_cast<T*>(c)->*outer).*inner); };
        b_.ownFields.push_back(std::move(f));
        return b_.ownFields.back();
    }
    template <class S>
    FieldInfo& assetField(std::string name, S T::*outer, std::string S::*inner, std::string kind) {
        FieldInfo& f = field(std::move(name), outer, inner);
        f.kind = FieldKind::Asset;
        f.assetKind = std::move(kind);
        return f;
    }

    /// A string field naming an asset of a kind ("animset", "cutscene", "clip"...), checked
    /// at load and by lint.
    FieldInfo& assetField(std::string name, std::string T::*member, std::string kind) {
        FieldInfo& f = field(std::move(name), member);
        f.kind = FieldKind::Asset;
        f.assetKind = std::move(kind);
        return f;
    }

    template <class R>
    void method(std::string name, R (T::*m)()) {
        add(std::move(name), ArgKind::None, std::is_same_v<R, Routine>,
            [m](Component* c, const Arg&) { invoke<R>(c, [&] { return (static_cast<T*>(c)->*m)(); }); },
            MemberKey::of(m));
    }
    template <class R, class A>
    void method(std::string name, R (T::*m)(A)) {
        using D = std::remove_cvref_t<A>;
        add(std::move(name), detail::argKindFor<A>(), std::is_same_v<R, Routine>,
            [m](Component* c, const Arg& a) {
                const D& v = std::get<D>(a);
                invoke<R>(c, [&] { return (static_cast<T*>(c)->*m)(v); });
            },
            MemberKey::of(m));
    }

    void order(int o) { b_.order = o; }
    /// Adds a load-time check; see ClassBinding::validate.
    void validate(std::function<void(T&, World&, std::vector<std::pair<std::string, std::string>>&)> f) {
        b_.validate = [f](Component& c, World& w, std::vector<std::pair<std::string, std::string>>& out) {
            f(static_cast<T&>(c), w, out);
        };
    }

    /// Adds lint warnings; see ClassBinding::lintWarnings.
    void lintWarnings(std::function<void(T&, const std::vector<SceneObject*>&,
                                         std::vector<std::pair<std::string, std::string>>&)> f) {
        b_.lintWarnings = [f](Component& c, const std::vector<SceneObject*>& scene,
                              std::vector<std::pair<std::string, std::string>>& out) {
            f(static_cast<T&>(c), scene, out);
        };
    }

private:
    template <class R, class F>
    static void invoke(Component* c, F&& f) {
        if constexpr (std::is_same_v<R, Routine>) detail::startRoutineFor(c, f());
        else f();
    }
    void add(std::string name, ArgKind k, bool routine, std::function<void(Component*, const Arg&)> fn,
             MemberKey key) {
        b_.ownMethods.push_back(MethodInfo{std::move(name), k, routine, std::move(fn), key});
    }
    ClassBinding& b_;
};

template <class T>
uint32_t detectCallbacks() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) m |= kCbStart;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kCbUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kCbFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kCbLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) m |= kCbOnGUI;
    return m;
}

namespace detail {
template <class T>
const ClassBinding& bindingOf() { return T::staticBinding(); }
template <class T, bool Abstract>
std::function<std::unique_ptr<Component>()> factoryFor() {
    if constexpr (Abstract) return {};
    else return [] { return std::unique_ptr<Component>(new T()); };
}
}  // namespace detail

}  // namespace nl

/// In the class body: declares the binding table of class T.
#define NL_BINDING(T)                                                           \
public:                                                                         \
    static const ::nl::ClassBinding& staticBinding();                           \
    static void bind(::nl::Binder<T>& b);                                       \
    const ::nl::ClassBinding& binding() const override { return staticBinding(); } \
                                                                                \
private:

/// In one .cpp: builds the table of T (whose bound base is Base) and registers it by name.
/// The table's storage exists before it is filled, so classes whose fields name each other
/// (or themselves: a door's `Ref<Door> twin`) get each other's address while being built.
#define NL_REGISTER_AS(T, Base, NameText, Abstract)                             \
    const ::nl::ClassBinding& T::staticBinding() {                              \
        static ::nl::ClassBinding table;                                        \
        static int state = 0; /* 0 empty, 1 being filled, 2 done */             \
        if (state == 0) {                                                       \
            state = 1;                                                          \
            table.name = NameText;                                              \
            table.base = &::nl::detail::bindingOf<Base>();                      \
            table.order = table.base->order;                                    \
            table.callbacks = ::nl::detectCallbacks<T>();                       \
            table.create = ::nl::detail::factoryFor<T, (Abstract)>();          \
            table.isInstance = [](const ::nl::Component* c) { return dynamic_cast<const T*>(c) != nullptr; }; \
            ::nl::Binder<T> binder(table);                                      \
            T::bind(binder);                                                    \
            state = 2;                                                          \
        }                                                                       \
        return table;                                                           \
    }                                                                           \
    namespace {                                                                 \
    [[maybe_unused]] const bool nl_registered_##T = [] {                        \
        ::nl::Registry::instance().add(T::staticBinding());                     \
        return true;                                                            \
    }();                                                                        \
    }

#define NL_REGISTER(T, Base) NL_REGISTER_AS(T, Base, #T, false)
#define NL_REGISTER_ABSTRACT(T, Base) NL_REGISTER_AS(T, Base, #T, true)
