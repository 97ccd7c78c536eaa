// Copies of objects (dead bodies, bullets) and prefab instances made while the game runs.
#include "engine/scene_loader.h"
#include "platform/world.h"

#include <unordered_map>

namespace nl {

namespace {

// Copies the bound fields of src into dst. References into the copied tree are pointed at the
// copies afterwards (remap), as a level author expects of a template with inner references.
void copyFields(const Component& src, Component& dst) {
    // The field accessors are handed a mutable pointer, so the const is dropped here; src is only
    // read through s.
    auto* s = const_cast<Component*>(&src);
    // Only bound fields are visited. Any other member of the copy keeps the value it had when the
    // class's create() made it.
    for (const FieldInfo* f : src.binding().fields()) {
        switch (f->kind) {
        case FieldKind::Bool: *static_cast<bool*>(f->addr(&dst)) = *static_cast<bool*>(f->addr(s)); break;
        case FieldKind::Int:
        case FieldKind::Enum: *static_cast<int*>(f->addr(&dst)) = *static_cast<int*>(f->addr(s)); break;
        case FieldKind::Float: *static_cast<float*>(f->addr(&dst)) = *static_cast<float*>(f->addr(s)); break;
        case FieldKind::String:
        case FieldKind::Asset:
            *static_cast<std::string*>(f->addr(&dst)) = *static_cast<std::string*>(f->addr(s));
            break;
        case FieldKind::Vec3: *static_cast<Vec3*>(f->addr(&dst)) = *static_cast<Vec3*>(f->addr(s)); break;
        case FieldKind::Color: *static_cast<Color*>(f->addr(&dst)) = *static_cast<Color*>(f->addr(s)); break;
        case FieldKind::Object:
        case FieldKind::Component:
            *static_cast<RefBase*>(f->addr(&dst)) = *static_cast<RefBase*>(f->addr(s));
            break;
        case FieldKind::ObjectList:
        case FieldKind::ComponentList: f->setRefs(&dst, f->getRefs(s)); break;
        case FieldKind::Event: *static_cast<Event*>(f->addr(&dst)) = *static_cast<Event*>(f->addr(s)); break;
        case FieldKind::FloatList:
            *static_cast<std::vector<float>*>(f->addr(&dst)) = *static_cast<std::vector<float>*>(f->addr(s));
            break;
        case FieldKind::IntList:
            *static_cast<std::vector<int>*>(f->addr(&dst)) = *static_cast<std::vector<int>*>(f->addr(s));
            break;
        case FieldKind::StringList:
            *static_cast<std::vector<std::string>*>(f->addr(&dst)) =
                *static_cast<std::vector<std::string>*>(f->addr(s));
            break;
        }
    }
}

// Points references inside the copied tree at the copies. The map runs from each original to its
// copy, so a reference to something outside the tree finds no entry and stays as it is: in a
// copied turret, a reference to its own barrel moves to the new barrel, while one to the player
// still names the player.
void remapFields(Component& c, const std::unordered_map<const Object*, Object*>& map) {
    auto remap = [&](RefBase& r) {
        // A null reference stays null, since the map's keys are addresses of real objects and
        // components.
        auto it = map.find(r.raw());
        if (it != map.end()) r = RefBase(it->second);
    };
    for (const FieldInfo* f : c.binding().fields()) {
        if (f->kind == FieldKind::Object || f->kind == FieldKind::Component) {
            remap(*static_cast<RefBase*>(f->addr(&c)));
        } else if (f->kind == FieldKind::ObjectList || f->kind == FieldKind::ComponentList) {
            // The list is edited as a local copy, so it has to be written back with setRefs or the
            // remapping is lost.
            auto refs = f->getRefs(&c);
            for (auto& r : refs) remap(r);
            f->setRefs(&c, std::move(refs));
        } else if (f->kind == FieldKind::Event) {
            for (auto& call : static_cast<Event*>(f->addr(&c))->calls) {
                // An event's target is a scene object, and scene objects are mapped only to scene
                // objects, so the downcast below holds.
                auto it = map.find(call.target.raw());
                if (it != map.end()) call.target = Ref<SceneObject>(static_cast<SceneObject*>(it->second));
            }
        }
    }
}

}  // namespace

// Builds the copy off to the side: registered, fields copied and remapped, not yet in the
// scene and with no callbacks run.
SceneObject* World::copyTree(const SceneObject& original, std::vector<std::unique_ptr<SceneObject>>& objs) {
    std::unordered_map<const Object*, Object*> map;
    std::vector<Component*> made;
    std::function<SceneObject*(const SceneObject&, SceneObject*)> copy = [&](const SceneObject& src,
                                                                             SceneObject* into) {
        auto o = std::make_unique<SceneObject>(src.name);
        SceneObject* raw = o.get();
        registerObject(*raw);
        // The vector takes ownership, while raw stays valid because moving the pointer does not
        // move the object. A parent is pushed before its children.
        objs.push_back(std::move(o));
        raw->tag = src.tag;
        raw->layer = src.layer;
        raw->activeSelf_ = src.activeSelf_;
        raw->transform_.localPosition_ = src.transform_.localPosition_;
        raw->transform_.localRotation_ = src.transform_.localRotation_;
        raw->transform_.localScale_ = src.transform_.localScale_;
        if (into) raw->transform().setParent(&into->transform(), false);
        map[&src] = raw;
        for (auto& c : src.components_) {
            // A skipped component gets no map entry either, so a reference to it from inside the
            // copy keeps naming the original.
            if (!c->binding().create) continue;  // not a placeable class
            Component* nc = raw->attach(c->binding().create());
            nc->enabled_ = c->enabled_;
            copyFields(*c, *nc);
            map[c.get()] = nc;
            made.push_back(nc);
        }
        for (Transform* ch : src.transform_.children_) copy(ch->object(), raw);
        return raw;
    };
    SceneObject* top = copy(original, nullptr);
    // Remapping waits until the whole tree is copied: a component on the top object may refer to a
    // child that is copied later, and the map has no entry for that child until then.
    for (Component* c : made) remapFields(*c, map);
    return top;
}

// With a parent, the copied local pose is kept and now counts from the new parent. Without one,
// the world pose is used: an original at local (1, 0, 0) under an unrotated, unscaled parent at
// (10, 0, 0) gives a copy at (11, 0, 0).
SceneObject* World::instantiate(const SceneObject& original, SceneObject* parent) {
    std::vector<std::unique_ptr<SceneObject>> objs;
    SceneObject* top = copyTree(original, objs);
    if (!parent) {
        // A copy without a parent keeps the original's world pose.
        top->transform_.localPosition_ = original.transform().position();
        top->transform_.localRotation_ = original.transform().rotation();
        top->transform_.localScale_ = original.transform().lossyScale();
    }
    // The objects are handed to the scene first and createTree runs on them afterwards. objs dies
    // with this call, so adopt must have taken them for the returned pointer to stay good.
    adopt(objs, {top}, parent);
    createTree(*top);
    return top;
}

SceneObject* World::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation) {
    std::vector<std::unique_ptr<SceneObject>> objs;
    SceneObject* top = copyTree(original, objs);
    // The pose is in place before Awake, as the copy's own callbacks expect.
    top->transform_.localPosition_ = position;
    top->transform_.localRotation_ = rotation;
    // The world scale keeps the size when the original sits under a scaled parent: a local scale
    // of 0.5 under a parent of 2 gives a copy with scale 1.
    top->transform_.localScale_ = original.transform().lossyScale();
    adopt(objs, {top}, nullptr);
    createTree(*top);
    return top;
}

// Returns null when the prefab cannot be used, so callers must check the result. The given pose
// replaces the root's position and rotation from the file; the scale is left as loaded.
SceneObject* World::instantiatePrefab(std::string_view file, const Vec3& position, const Quat& rotation) {
    SceneLoader loader(*this, LoadMode::Collect);
    StagedScene s = loader.loadPrefab(std::string(file));
    // One entry in the problem list is enough to refuse the prefab, whatever its weight. Nothing
    // has been adopted at this point, so the staged objects are discarded and the scene is left as
    // it was.
    if (!loader.problems().empty() || s.roots.empty()) {
        for (auto& p : loader.problems()) log("error: " + p.text());
        discardStaged(s.objects);
        return nullptr;
    }
    SceneObject* top = s.roots.front();
    // The root is adopted without a parent, so its local pose is its world pose. It is set before
    // createTree, as in the instantiate overloads.
    top->transform().setLocalPosition(position);
    top->transform().setLocalRotation(rotation);
    adopt(s.objects, {top}, nullptr);
    createTree(*top);
    return top;
}

}  // namespace nl
