#pragma once
// The object model: scene objects with a transform and an ordered list of components.
//
// Callbacks a behaviour may override (the engine calls them; the binding detects which a
// class overrides, so the frame loop visits only those):
//   Awake, OnEnable, Start, FixedUpdate, Update, LateUpdate, OnGUI, OnDisable, OnDestroy,
//   OnTriggerEnter/Stay/Exit, OnCollisionEnter/Exit.
// Everything else of the engine's API is camelCase.
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

class World;
class SceneObject;
class Component;
class Collider;
struct Collision;
struct ClassBinding;

/// Base of everything a Ref can name.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
    World& world() const { return *world_; }
    /// Registered with a world (every object and component of a scene is).
    bool hasWorld() const { return world_ != nullptr; }
    uint32_t slot() const { return slot_; }

private:
    friend class World;
    friend class RefBase;
    World* world_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

/// Position, rotation and scale, local to the parent; world values are derived.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& object() const { return *owner_; }
    Transform* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    Transform& child(size_t i) const { return *children_.at(i); }
    const std::vector<Transform*>& children() const { return children_; }
    /// Direct child by name, or a path of names "A/B"; null when none.
    Transform* find(std::string_view path) const;
    /// Re-parents; keeps the world pose when `keepWorld`.
    void setParent(Transform* parent, bool keepWorld = true);
    bool isChildOf(const Transform& other) const;

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p; touch(); }
    void setLocalRotation(const Quat& q) { localRotation_ = q; touch(); }
    void setLocalScale(const Vec3& s) { localScale_ = s; touch(); }
    Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) { setLocalRotation(math::euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(math::euler(e)); }

    Vec3 forward() const { return rotation() * math::forward(); }
    Vec3 right() const { return rotation() * math::right(); }
    Vec3 up() const { return rotation() * math::up(); }
    Mat4 localToWorld() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 inverseTransformDirection(const Vec3& d) const;

    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
    /// Turns to face a world point, keeping `up` as close as it can.
    void lookAt(const Vec3& target, const Vec3& up = {0, 1, 0});
    /// Turns part of the way toward facing a world point: a slerp of `factor` (0 to 1, clamped;
    /// a rate per second times the frame time) toward the look rotation. A point at its own
    /// position leaves the rotation as it is. The whole direction counts, so it tilts toward a
    /// point above or below.
    void turnToward(const Vec3& target, float factor);

    /// Rises whenever this transform or one of its parents is written; services that mirror
    /// a transform (physics bodies, agents) compare it with the value they last saw.
    uint64_t version() const;

private:
    friend class World;
    void touch() { ++version_; }
    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    uint64_t version_ = 1;
};

/// A scene object's name or tag: reads as a std::string; assigning it tells the world, which
/// keeps an index by name and by tag so that `World::find` and `findWithTag` cost the same in a
/// scene of ten objects and of ten thousand. Change it by assignment (`o.tag = "Player"`), not
/// through std::string's in-place editing (`+=`, `append`), which the index does not hear.
class ObjectLabel : public std::string {
public:
    ObjectLabel(SceneObject& owner, bool isTag, std::string text)
        : std::string(std::move(text)), owner_(&owner), isTag_(isTag) {}
    /// A copy is a plain string that belongs to no object.
    ObjectLabel(const ObjectLabel& o) : std::string(o) {}
    ObjectLabel& operator=(const ObjectLabel& o) { return assign(std::string(o)); }
    ObjectLabel& operator=(const std::string& s) { return assign(std::string(s)); }
    ObjectLabel& operator=(std::string&& s) { return assign(std::move(s)); }
    ObjectLabel& operator=(const char* s) { return assign(std::string(s)); }
    ObjectLabel& operator=(std::string_view s) { return assign(std::string(s)); }
    const std::string& str() const { return *this; }

private:
    ObjectLabel& assign(std::string s);
    SceneObject* owner_ = nullptr;
    bool isTag_ = false;
};

class SceneObject final : public Object {
public:
    explicit SceneObject(std::string name) : name(*this, false, std::move(name)) {}
    ~SceneObject() override;

    ObjectLabel name;
    ObjectLabel tag{*this, true, "Untagged"};
    int layer = 0;  ///< 0..31; layer 2 is ignored by rays and casts with the default mask.

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    /// Active itself and all its parents.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    bool compareTag(std::string_view t) const { return tag == t; }
    /// Names from the scene root, "A/B/C".
    std::string path() const;
    SceneObject* parentObject() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// In this object or its children, depth first; inactive children too when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    /// A component by its bound class name (the name levels use), or null.
    Component* getComponent(std::string_view className) const;

    /// Adds a component; creation callbacks run as for loaded ones when the object is active.
    template <class T, class... A>
    T* addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* attach(std::unique_ptr<Component> c);

    /// Calls a method by name on every behaviour of this object that binds it, if the object
    /// is active. With `requireReceiver`, no receiver is an error in the log. Returns how many
    /// components answered.
    int sendMessage(std::string_view method, const Arg& arg = {}, bool requireReceiver = false);

private:
    friend class World;
    friend class Transform;
    friend class ObjectLabel;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // false until the object is in a scene
    bool created_ = false;            // Awake has run
    bool inScene_ = false;
    bool destroyed_ = false;
    size_t nameIndexAt_ = 0, tagIndexAt_ = 0;  // places in the world's name and tag index buckets
};

/// Base of engine components and behaviours. `enabled` is the level's flag; per-frame
/// callbacks of a disabled component stop, trigger events still reach it.
class Component : public Object {
public:
    SceneObject& object() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    const std::string& name() const { return owner_->name; }
    bool compareTag(std::string_view t) const { return owner_->compareTag(t); }
    template <class T>
    T* getComponent() const { return owner_->getComponent<T>(); }
    /// The component of type T on this object; MissingReference "<path> has no <Class>" when
    /// there is none (the running callback then ends with one fault line).
    template <class T>
    T& require() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// Enabled and on an active object.
    bool isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }
    /// The class's binding: its level name, fields and operations.
    virtual const ClassBinding& binding() const { return staticBinding(); }
    /// The binding of the base class itself: no fields, no operations.
    static const ClassBinding& staticBinding();

    // Callbacks; see the list at the top of this file.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& c) {}
    virtual void OnCollisionExit(const Collision& c) {}

private:
    friend class World;
    friend class SceneObject;
    SceneObject* owner_ = nullptr;
    const ClassBinding* binding_ = nullptr;
    uint64_t seq_ = 0;        // creation order, breaks ties of execution order
    bool enabled_ = true;
    bool started_ = false;
    bool awoken_ = false;     // Awake has run (an Awake that switches its object off delays the rest)
    bool live_ = false;       // enabled && active && started: visited by the frame lists
    bool startQueued_ = false;
};

/// The game's behaviours: components written by the game, bound by class name.
class Behaviour : public Component {};

/// Something the runner's `click` command and the front end's pointer can press.
class Clickable {
public:
    virtual ~Clickable() = default;
    virtual void click() = 0;
};

// ---- templates ----
/// The level name of T for "has no" lines: its binding's name, or for a small interface a
/// game class implements (no binding of its own) its `kRequiredName`.
template <class T>
std::string requiredName() {
    if constexpr (requires { T::staticBinding(); }) return T::staticBinding().name;
    else return T::kRequiredName;
}
/// The component of type T on o, or MissingReference "<path of o> has no <Class>".
template <class T>
T& require(const SceneObject& o) {
    if (T* t = o.getComponent<T>()) return *t;
    throw MissingReference(o.path() + " has no " + requiredName<T>());
}
template <class T>
T& Component::require() const { return nl::require<T>(*owner_); }

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && inScene_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Transform* c : transform_.children())
        if (auto* t = c->object().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}
template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_ && inScene_) return out;
    for (T* t : getComponents<T>()) out.push_back(t);
    for (Transform* c : transform_.children())
        for (T* t : c->object().getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}
template <class T>
T* SceneObject::getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (auto* c = t->object().getComponent<T>()) return c;
    return nullptr;
}

}  // namespace nl
