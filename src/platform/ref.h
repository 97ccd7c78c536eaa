#pragma once
// Handles between scene objects and components.
//
// A Ref names its target by slot and generation in the world's table. A Ref that was never
// set, or whose target was destroyed, tests false; using it throws MissingReference, which the
// frame's dispatcher turns into one fault line (the running callback ends at that step).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace nl {

class World;
class Object;

struct MissingReference : std::runtime_error {
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o);
    /// The target, or null when unset or destroyed.
    Object* raw() const;
    bool exists() const { return raw() != nullptr; }
    explicit operator bool() const { return exists(); }
    void reset() { world_ = nullptr; slot_ = gen_ = 0; }
    friend bool operator==(const RefBase& a, const RefBase& b) {
        return a.world_ == b.world_ && a.slot_ == b.slot_ && a.gen_ == b.gen_;
    }
    uint32_t slot() const { return slot_; }

protected:
    [[noreturn]] static void throwMissing(const char* what);
    World* world_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* p) : RefBase(p) {}
    /// From an untyped handle; the caller has checked the type.
    static Ref fromBase(const RefBase& b) {
        Ref r;
        static_cast<RefBase&>(r) = b;
        return r;
    }
    T* get() const { return static_cast<T*>(raw()); }
    T* operator->() const { return &**this; }
    T& operator*() const {
        T* p = get();
        if (!p) throwMissing(typeid(T).name());
        return *p;
    }
    /// The target, or MissingReference "<field> is not set" (the fault line then names the
    /// level's field): `BlackScreen.need("BlackScreen").setActive(true)`.
    T& need(const char* field) const {
        T* p = get();
        if (!p) throw MissingReference(std::string(field) + " is not set");
        return *p;
    }
    /// Typed view of a component reference, empty when the target is of another class.
    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }
};

}  // namespace nl
