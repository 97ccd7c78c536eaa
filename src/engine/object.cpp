/*
 * Implements handles to scene objects, the transform tree, and the object and component calls that
 * change labels, activity and membership. A Transform stores local values; world values are worked
 * out by walking up parent_, and the world setters convert back through the parent. Label,
 * activity and enabled changes are stored first and then reported to the World, and stay
 * unreported while the owner is outside a scene or has no world. Handles hold a slot and
 * generation instead of a pointer and ask the World at each use.
 */
#include "platform/binding.h"
#include "platform/world.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace nl {

// ---------------------------------------------------------------- refs

RefBase::RefBase(const Object* o) {
    // An object without a world or with slot 0 leaves the handle empty, so raw() gives null for
    // it.
    if (o && o->world_ && o->slot_) {
        world_ = o->world_;
        slot_ = o->slot_;
        gen_ = o->gen_;
    }
}

Object* RefBase::raw() const { return world_ ? world_->resolve(slot_, gen_) : nullptr; }

void RefBase::throwMissing(const char* mangled) {
    int status = 0;
    // __cxa_demangle allocates the name with malloc, so it is copied into n and released with
    // free. If demangling fails, the mangled name is used; otherwise "nl::Rigidbody" becomes
    // "Rigidbody".
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string n = status == 0 && name ? name : mangled;
    std::free(name);
    if (n.rfind("nl::", 0) == 0) n = n.substr(4);
    throw MissingReference("missing reference to a " + n);
}

// ---------------------------------------------------------------- transform

Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->owner_->name == head) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// The walk starts at this transform, so it counts as a child of itself. setParent relies on that
// to refuse a parent that is the object itself or one of its descendants, which would close a
// loop.
bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    if (parent == parent_ || (parent && parent->isChildOf(*this))) return;
    // The world pose is read before the links change, because these calls go through the old
    // parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    // The World's root list holds parentless objects of the scene, so it is updated only when the
    // object is in the scene and the parent was or becomes null.
    World* w = owner_->inScene_ ? &owner_->world() : nullptr;
    if (parent_) {
        auto& ch = parent_->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
    } else if (w) {
        w->detachRoot(*owner_);
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    else if (w) w->attachRoot(*owner_);
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        // World scale 2 under a parent of scale 4 gives a local 0.5. Where the parent's scale is
        // zero no local value can restore it, so the world value is stored instead of dividing.
        localScale_ = Vec3(ps.x ? ws.x / ps.x : ws.x, ps.y ? ws.y / ps.y : ws.y, ps.z ? ws.z / ps.z : ws.z);
    }
    touch();
    // Reported after relinking, since whether the object is active may depend on its new parent.
    if (w) w->onActiveChanged(*owner_);
}

Mat4 Transform::localToWorld() const {
    // Read right to left: scale, rotate, then translate, the same order that transformPoint
    // applies.
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorld() * m : m;
}

Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    return parent_->transformPoint(localPosition_);
}

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    return parent_->rotation() * localRotation_;
}

Vec3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    // Multiplied axis by axis without regard to rotation, so below a rotated parent with uneven
    // scale this is an approximation.
    return parent_->lossyScale() * localScale_;
}

void Transform::setPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    touch();
}

void Transform::setRotation(const Quat& q) {
    // Normalizing keeps rounding errors of the inverse and product from building up over repeated
    // calls.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
    touch();
}

Vec3 Transform::transformPoint(const Vec3& p) const {
    Vec3 local = localRotation_ * (localScale_ * p) + localPosition_;
    return parent_ ? parent_->transformPoint(local) : local;
}

Vec3 Transform::transformDirection(const Vec3& d) const { return rotation() * d; }

Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    // Undoes transformPoint from the outside in: the parents first, then translation, rotation and
    // scale. An axis of zero scale cannot be inverted and gives 0.
    Vec3 inParent = parent_ ? parent_->inverseTransformPoint(p) : p;
    Vec3 v = glm::inverse(localRotation_) * (inParent - localPosition_);
    return Vec3(localScale_.x ? v.x / localScale_.x : 0, localScale_.y ? v.y / localScale_.y : 0,
                localScale_.z ? v.z / localScale_.z : 0);
}

Vec3 Transform::inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    const Vec3 d = target - position();
    // The limit is on the squared length, so targets nearer than 1e-6 leave the rotation as it is.
    if (glm::dot(d, d) < 1e-12f) return;
    setRotation(math::lookRotation(d, up));
}

void Transform::turnToward(const Vec3& target, float factor) {
    const Vec3 d = target - position();
    if (glm::dot(d, d) < 1e-12f) return;  // no direction to turn to
    setRotation(math::slerp(rotation(), math::lookRotation(d), factor));
}

// Adding up the counts along the parent chain makes a change to an ancestor's count show here,
// without the ancestor visiting its children.
uint64_t Transform::version() const {
    uint64_t v = version_;
    for (const Transform* t = parent_; t; t = t->parent_) v += t->version_;
    return v;
}

// ---------------------------------------------------------------- scene object

SceneObject::~SceneObject() = default;

ObjectLabel& ObjectLabel::assign(std::string s) {
    if (s == str()) return *this;
    // The old text is moved out before it is overwritten, because relabel needs it along with the
    // new one.
    std::string old = std::move(static_cast<std::string&>(*this));
    static_cast<std::string&>(*this) = std::move(s);
    if (owner_ && owner_->inScene_ && !owner_->destroyed_ && owner_->hasWorld())
        owner_->world().relabel(*owner_, isTag_, old);
    return *this;
}

void SceneObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (inScene_) world().onActiveChanged(*this);
}

SceneObject* SceneObject::parentObject() const {
    return transform_.parent() ? &transform_.parent()->object() : nullptr;
}

std::string SceneObject::path() const {
    std::string p = name;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->object().name + "/" + p;
    return p;
}

// Walks each component's chain of base bindings, so asking for "Collider" also finds a
// BoxCollider. The first match in attachment order wins.
Component* SceneObject::getComponent(std::string_view className) const {
    for (auto& c : components_) {
        for (const ClassBinding* b = &c->binding(); b; b = b->base)
            if (b->name == className) return c.get();
    }
    return nullptr;
}

Component* SceneObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set and the component stored before the World hears of it, so the callback sees
    // a complete object. The SceneObject owns the component; the returned pointer only borrows it.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    if (hasWorld()) world().onComponentAttached(*raw);
    return raw;
}

int SceneObject::sendMessage(std::string_view method, const Arg& arg, bool requireReceiver) {
    int n = 0;
    // An inactive object delivers to no one, so with requireReceiver it logs the same error as an
    // object without a matching method.
    if (activeInHierarchy_) {
        std::vector<Component*> targets;
        for (auto& c : components_)
            if (c->binding().method(method)) targets.push_back(c.get());
        // Receivers are gathered first: a receiver that adds components does not change who
        // hears this message. One that fails to take the argument logs why and does not count.
        for (Component* c : targets)
            if (world().callMethod(*c, method, arg)) ++n;
    }
    if (n == 0 && requireReceiver)
        world().log("error: message " + std::string(method) + " has no receiver on " + path());
    return n;
}

// ---------------------------------------------------------------- component

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_ && owner_->hasWorld()) owner_->world().onComponentEnabledChanged(*this);
}

const ClassBinding& Component::staticBinding() {
    // Built on the first call, so a caller that runs during another file's static initialization
    // still gets a finished binding.
    static const ClassBinding b = [] {
        ClassBinding c;
        c.name = "Component";
        c.isInstance = [](const Component*) { return true; };
        return c;
    }();
    return b;
}

}  // namespace nl
