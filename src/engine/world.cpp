/*
 * Runs a scene: it owns the objects, keeps a slot and generation for each object and component,
 * and drives their callbacks, delayed calls, routines and services from step(). A new scene is
 * staged first; then unloadScene() empties the old one, adopt() enters the objects into the roots,
 * the label index and the call lists, and createTree() wakes them. Destruction is requested at any
 * time but carried out in endFrame(): reallyDestroy() marks a tree, and freeGraveyard() removes
 * what still points at it before deleting it.
 */
#include "platform/world.h"

#include "engine/scene_loader.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>

namespace nl {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // absorbs float noise when a wait ends on a frame edge

// The demangled name is allocated with malloc, hence the free(), which also accepts the null of a
// failed demangling; the raw type name is used then.
std::string serviceName(const Service& s) {
    int status = 0;
    char* n = abi::__cxa_demangle(typeid(s).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && n ? n : typeid(s).name();
    std::free(n);
    return out;
}

// The heap functions keep the greatest element in front, so comparing by "later" puts the earliest
// call there. Equal times fall back to seq: of two calls due at 1.0, seq 4 runs before seq 7.
bool heapLater(const auto& a, const auto& b) {
    if (a.due != b.due) return a.due > b.due;
    return a.seq > b.seq;
}
}  // namespace

// The seed is read from options_ because the parameter has been moved from by then, so options_
// must be declared before random_.
World::World(WorldOptions options) : options_(std::move(options)), random_(options_.seed) {
    settings_ = options_.dataDir.empty() ? std::make_unique<Settings>()
                                         : std::make_unique<Settings>(options_.dataDir);
    if (!settings_->warning().empty()) log("warning: " + settings_->warning());
    slots_.resize(1);  // slot 0 is never used, so a default Ref resolves to nothing
}

// The scene goes first, while the services its callbacks and hooks may use still exist. Saving
// comes after it, so settings changed in an OnDestroy are written too.
World::~World() {
    unloadScene();
    settings_->save();
    // Services go in reverse order of creation: later ones may hold on to earlier ones.
    for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it)
        for (auto& [k, v] : services_)
            if (v.get() == *it) {
                v.reset();
                break;
            }
    services_.clear();
}

// ---------------------------------------------------------------- log

void World::log(std::string_view line) const {
    // A string_view need not end in a null byte, so the length is passed along with the pointer.
    if (options_.logSink) options_.logSink(*this, line);
    else std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// With a component the line reads "fault: NAME.OP on PATH: WHAT". A null component gives "fault:
// OP: WHAT", the form eachService() uses for a service's hook.
void World::fault(const Component* c, std::string_view op, std::string_view what) const {
    std::string line = "fault: ";
    if (c) {
        line += c->binding().name;
        line += '.';
        line += op;
        line += " on ";
        line += c->object().path();
    } else {
        line += op;
    }
    line += ": ";
    line += what;
    log(line);
}

// The fault rule holds for the engine's own services too: a hook that throws is one fault
// line, and the frame goes on.
template <class F>
void World::eachService(const char* hook, F&& f) {
    // Indexing with the size read again each round lets a hook add a service: the vector may move,
    // and the new service is still reached.
    for (size_t i = 0; i < serviceOrder_.size(); ++i) {
        Service& s = *serviceOrder_[i];
        try {
            f(s);
        } catch (const std::exception& e) {
            fault(nullptr, serviceName(s) + "." + hook, e.what());
        } catch (...) {
            fault(nullptr, serviceName(s) + "." + hook, "unknown error");
        }
    }
}

// A negative scale becomes 0: scaled time then stands still while unscaledTime_ goes on.
void World::setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }

// ---------------------------------------------------------------- slots

void World::registerObject(Object& o) {
    uint32_t slot;
    // A reused slot keeps the generation that releaseSlot() raised. If an object held slot 5 with
    // generation 2, the next one in slot 5 gets generation 3, which tells the two apart.
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[slot].ptr = &o;
    o.world_ = this;
    o.slot_ = slot;
    o.gen_ = slots_[slot].gen;
}

void World::releaseSlot(Object& o) {
    // A released object has slot 0, so a second release does nothing and cannot put the same slot
    // on the free list twice.
    if (o.world_ != this || o.slot_ == 0) return;
    Slot& s = slots_[o.slot_];
    s.ptr = nullptr;
    ++s.gen;
    freeSlots_.push_back(o.slot_);
    o.slot_ = 0;
}

// ---------------------------------------------------------------- objects

SceneObject* World::createObject(std::string name, SceneObject* parent) {
    // `raw` stays valid after adopt() moves the owning pointer into owned_, because the object
    // itself does not move. The object is registered before it enters the scene, and its
    // callbacks, if it is active, run before this returns.
    std::vector<std::unique_ptr<SceneObject>> objs;
    objs.push_back(std::make_unique<SceneObject>(std::move(name)));
    SceneObject* raw = objs.back().get();
    registerObject(*raw);
    adopt(objs, {raw}, parent);
    createTree(*raw);
    return raw;
}

// Moves the objects into the world and links each top under `parent`, or among the roots when that
// is null. It leaves `objects` empty and runs no component callbacks; createTree() does that
// afterwards, once the whole group can be found.
void World::adopt(std::vector<std::unique_ptr<SceneObject>>& objects, const std::vector<SceneObject*>& tops,
                  SceneObject* parent) {
    for (SceneObject* t : tops) {
        if (parent) {
            t->transform_.parent_ = &parent->transform_;
            parent->transform_.children_.push_back(&t->transform_);
        } else {
            roots_.push_back(t);
        }
    }
    for (auto& o : objects) owned_.push_back(std::move(o));
    objects.clear();
    // Parents are entered before their children, because a child's activeInHierarchy_ is worked
    // out from its parent's, which must already be up to date.
    std::function<void(SceneObject&)> enter = [&](SceneObject& so) {
        so.inScene_ = true;
        indexAdd(so);
        SceneObject* p = so.parentObject();
        so.activeInHierarchy_ = so.activeSelf_ && (!p || p->activeInHierarchy_);
        for (auto& c : so.components_) addToLists(*c);
        for (Transform* ch : so.transform_.children_) enter(ch->object());
    };
    for (SceneObject* t : tops) enter(*t);
}

void World::createTree(SceneObject& o) {
    if (o.destroyed_) return;
    // An inactive object is passed over together with its subtree; activateTree() creates it when
    // it is first switched on.
    if (o.activeInHierarchy_ && !o.created_) createCallbacks(o);
    // The flag is tested again because an Awake or OnEnable just run may have switched the object
    // off.
    if (!o.activeInHierarchy_) return;
    // Indexed, since a callback may add children while the loop runs.
    for (size_t i = 0; i < o.transform_.children_.size(); ++i) createTree(o.transform_.children_[i]->object());
}

namespace {
// Lower order first, then the component that entered the scene earlier. Insertion and look-up in
// the call lists both use this, so they have to agree on it.
bool entryBefore(int order, uint64_t seq, int otherOrder, uint64_t otherSeq) {
    return order != otherOrder ? order < otherOrder : seq < otherSeq;
}
}  // namespace

void World::insertEntry(std::vector<Entry>& list, Entry e) {
    e.call = e.c->live_ ? e.c : &idle_;  // it may have changed while the entry waited for a walk to end
    auto it = std::upper_bound(list.begin(), list.end(), e, [](const Entry& a, const Entry& b) {
        return entryBefore(a.order, a.seq, b.order, b.seq);
    });
    list.insert(it, e);
}

// A component that is not live keeps its place in the lists; only the entry's call pointer is
// switched to idle_. Nothing shifts, so this can happen during a walk, and an entry the walk has
// not reached yet follows the change in the same frame.
void World::setLive(Component& c, bool live) {
    if (c.live_ == live) return;
    c.live_ = live;
    const uint32_t cb = c.binding().callbacks;
    const int order = c.binding().order;
    auto mark = [&](std::vector<Entry>& list) {
        auto it = std::lower_bound(list.begin(), list.end(), c.seq_, [&](const Entry& e, uint64_t seq) {
            return entryBefore(e.order, e.seq, order, seq);
        });
        // The binary search expects the order and seq the entry was inserted with; when it does
        // not land on c, a linear search looks through the whole list.
        if (it == list.end() || it->c != &c)
            it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.c == &c; });
        if (it != list.end()) it->call = live ? &c : &idle_;  // not there yet: insertEntry sets it
    };
    if (cb & kCbUpdate) mark(update_);
    if (cb & kCbFixedUpdate) mark(fixed_);
    if (cb & kCbLateUpdate) mark(late_);
    if (cb & kCbOnGUI) mark(gui_);
}

void World::addToLists(Component& c) {
    // 0 means no number yet. The number is given once and kept, so components of equal order run
    // in the sequence in which they entered the scene.
    if (c.seq_ == 0) c.seq_ = ++seq_;
    const uint32_t cb = c.binding().callbacks;
    const Entry e{c.live_ ? &c : &idle_, &c, c.binding().order, c.seq_};
    auto add = [&](std::vector<Entry>& list) {
        // A component made while a list is walked joins after the walk: it has not started
        // yet, and inserting would shift the entries under the walk.
        if (listBusy_) addedEntries_.emplace_back(&list, e);
        else insertEntry(list, e);
    };
    // A component joins only the lists whose callback bits its binding sets, so the walks do not
    // visit it for the others.
    if (cb & kCbUpdate) add(update_);
    if (cb & kCbFixedUpdate) add(fixed_);
    if (cb & kCbLateUpdate) add(late_);
    if (cb & kCbOnGUI) add(gui_);
}

// Catches a component up with its object. On an object that is active and created, Awake and
// OnEnable run now and Start is queued; on one that is not created yet, createCallbacks() does
// this later.
void World::onComponentAttached(Component& c) {
    SceneObject& o = *c.owner_;
    registerObject(c);
    if (!o.inScene_) return;  // a staged object: lists and callbacks come with adopt()
    addToLists(c);
    if (o.activeInHierarchy_ && o.created_) {
        c.awoken_ = true;
        guarded(&c, "Awake", [&] { c.Awake(); });
        // Awake may have disabled the component or switched off its object, so both are tested
        // after it.
        if (c.enabled_ && o.activeInHierarchy_) {
            guarded(&c, "OnEnable", [&] { c.OnEnable(); });
            if (!c.started_ && !c.startQueued_) {
                c.startQueued_ = true;
                startQueue_.push_back(&c);
            }
        }
    }
}

void World::createCallbacks(SceneObject& o) {
    // Awake for every component that has not had it, then OnEnable for the enabled ones. An
    // Awake that switches its own object off stops here; the rest wait for the reactivation.
    if (!o.activeInHierarchy_ || o.destroyed_) return;
    o.created_ = true;
    // Both loops use indexes and read the size each round, because a callback may attach
    // components and move the vector's storage.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->awoken_) continue;
        c->awoken_ = true;
        guarded(c, "Awake", [&] { c->Awake(); });
        if (!o.activeInHierarchy_ || o.destroyed_) return;
    }
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (!c->enabled_ || !c->awoken_) continue;
        guarded(c, "OnEnable", [&] { c->OnEnable(); });
        // Without startQueued_, a component switched off and on again before its first Start would
        // stand in the queue twice.
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            startQueue_.push_back(c);
        }
        if (!o.activeInHierarchy_ || o.destroyed_) return;
    }
    // On a reactivation, components that have already started become live here; new ones stay idle
    // until runStarts() has called their Start.
    setLiveFlags(o);
    eachService("onObjectActiveChanged", [&](Service& s) { s.onObjectActiveChanged(o, true); });
}

// All three conditions are needed: enabled, started and active in the hierarchy. Requiring
// started_ is what keeps Update from running before Start.
void World::setLiveFlags(SceneObject& o) {
    for (auto& c : o.components_) setLive(*c, c->enabled_ && c->started_ && o.activeInHierarchy_);
}

void World::onActiveChanged(SceneObject& o) {
    if (!o.inScene_ || o.destroyed_) return;
    SceneObject* p = o.parentObject();
    // An object is active only if it is switched on itself and its parent, if it has one, is
    // active. Switching an object on under an inactive parent therefore changes nothing yet, and
    // the comparison below returns.
    const bool should = o.activeSelf_ && (!p || p->activeInHierarchy_);
    if (should == o.activeInHierarchy_) return;
    if (should) activateTree(o);
    else deactivateTree(o);
}

void World::activateTree(SceneObject& o) {
    SceneObject* p = o.parentObject();
    // Tested for each child in turn, so a child that is itself switched off stays off with
    // everything below it when its parent comes back.
    if (!o.activeSelf_ || (p && !p->activeInHierarchy_) || o.activeInHierarchy_ || o.destroyed_) return;
    o.activeInHierarchy_ = true;
    // Creation if it never had it, OnEnable, and Start (queued) if it never started.
    createCallbacks(o);
    if (!o.activeInHierarchy_) return;  // an OnEnable switched it off again
    for (size_t i = 0; i < o.transform_.children_.size(); ++i) activateTree(o.transform_.children_[i]->object());
}

void World::deactivateTree(SceneObject& o) {
    if (!o.activeInHierarchy_) return;
    // Children go first, so their OnDisable runs while this object still counts as active.
    for (size_t i = 0; i < o.transform_.children_.size(); ++i) deactivateTree(o.transform_.children_[i]->object());
    o.activeInHierarchy_ = false;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // Made idle before OnDisable, so a call list being walked right now no longer calls this
        // component's callback if its entry is still ahead.
        setLive(*c, false);
        if (c->enabled_ && c->awoken_) guarded(c, "OnDisable", [&] { c->OnDisable(); });
    }
    // Routines are ended, not paused: reactivating the object does not bring them back.
    stopRoutinesOf(o);
    eachService("onObjectActiveChanged", [&](Service& s) { s.onObjectActiveChanged(o, false); });
}

// Only marks the records, since one of them may be running at this moment; sweepRoutines()
// destroys the coroutines later.
void World::stopRoutinesOf(const SceneObject& o) {
    for (auto& r : routines_)
        if (!r.dead && r.comp && r.comp->owner_ == &o) r.dead = true;
}

void World::onComponentEnabledChanged(Component& c) {
    SceneObject& o = *c.owner_;
    // With the object inactive or Awake still to come there is no OnEnable or OnDisable now; the
    // creation or activation pass reads enabled_ when it gets there.
    if (!o.inScene_ || !o.activeInHierarchy_ || !c.awoken_) {
        setLive(c, false);
        return;
    }
    if (c.enabled_) {
        guarded(&c, "OnEnable", [&] { c.OnEnable(); });
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
    } else {
        guarded(&c, "OnDisable", [&] { c.OnDisable(); });
    }
    // Worked out afresh, because the callback above may have changed the component or its object.
    // A component enabled for the first time has not started and stays idle.
    setLive(c, c.enabled_ && c.started_ && o.activeInHierarchy_);
}

void World::destroy(SceneObject& o, float delay) {
    if (o.destroyed_) return;
    if (delay > 0) {
        // A null method marks a delayed destruction. When it comes due, runScheduled() calls
        // destroy() again without a delay, so the object goes at the end of that frame. The delay
        // counts scaled time.
        schedule(time_ + delay, Delayed{RefBase(&o), nullptr, 0, {}});
        return;
    }
    // Takes effect at the end of the frame, so the frame's callbacks still see a whole world.
    destroyQueue_.emplace_back(&o);
}

void World::destroy(Component& c) { destroyComponentQueue_.emplace_back(&c); }

// Ends the life of a tree but frees no memory: OnDisable and OnDestroy run, the objects are marked
// and leave the index, and freeGraveyard() deletes them afterwards, so the callbacks can still
// read the other objects of the tree.
void World::reallyDestroy(SceneObject& o) {
    if (o.destroyed_) return;
    if (o.activeInHierarchy_) deactivateTree(o);
    // OnDestroy for the whole tree, children first, then free slots.
    std::vector<SceneObject*> tree;
    // The tree is listed before any OnDestroy runs, so those callbacks cannot disturb the walk. An
    // object A with children B and C gives B, C, A.
    std::function<void(SceneObject&)> collect = [&](SceneObject& so) {
        for (Transform* ch : so.transform_.children_) collect(ch->object());
        tree.push_back(&so);
    };
    collect(o);
    for (SceneObject* so : tree) {
        if (!so->destroyed_) indexRemove(*so);
        so->destroyed_ = true;
        stopRoutinesOf(*so);
        for (auto& c : so->components_)
            if (c->awoken_) guarded(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
    }
    listsDirty_ = true;
    graveyard_.insert(graveyard_.end(), tree.begin(), tree.end());
}

// ---------------------------------------------------------------- finding

void World::visit(const std::function<bool(SceneObject&)>& f) const {
    // Walks parents before children and includes inactive objects; a destroyed object is skipped
    // with all below it. The first false from `f` ends the whole walk, not just the branch.
    std::function<bool(SceneObject&)> walk = [&](SceneObject& o) {
        if (o.destroyed_) return true;
        if (!f(o)) return false;
        for (size_t i = 0; i < o.transform_.children_.size(); ++i)
            if (!walk(o.transform_.children_[i]->object())) return false;
        return true;
    };
    for (size_t i = 0; i < roots_.size(); ++i)
        if (!walk(*roots_[i])) return;
}

// For "/room/door" the leading slash is dropped, "room" is matched against the roots and "door" is
// looked up below it. Inactive objects are found as well; find() is the one that filters them.
SceneObject* World::findByPath(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (SceneObject* r : roots_) {
        if (r->destroyed_ || r->name != head) continue;
        if (slash == std::string_view::npos) return r;
        // A root that lacks the rest of the path does not end the search: with two roots named
        // "room", the second is tried when the first has no "door".
        if (Transform* t = r->transform_.find(path.substr(slash + 1)))
            if (!t->object().destroyed_) return &t->object();
    }
    return nullptr;
}

// The index holds every object of the scene that is not destroyed, active or not, under its
// name and its tag; a look-up filters the bucket for active objects and, when more than one
// is left, takes the first in scene order. Its cost follows the number of objects sharing the
// name or tag, not the size of the scene.

// Buckets are unordered (look-ups put their finds in scene order); each object knows its place
// in its two buckets, so leaving one costs the same whatever its size.
void World::indexInsert(LabelIndex& index, const std::string& key, SceneObject& o, bool tag) {
    auto& v = index[key];
    (tag ? o.tagIndexAt_ : o.nameIndexAt_) = v.size();
    v.push_back(&o);
}

void World::indexErase(LabelIndex& index, std::string_view key, SceneObject& o, bool tag) {
    auto it = index.find(key);
    if (it == index.end()) return;
    auto& v = it->second;
    const size_t at = tag ? o.tagIndexAt_ : o.nameIndexAt_;
    // The recorded place is trusted only if the object really stands there; otherwise another
    // object's entry would be removed.
    if (at >= v.size() || v[at] != &o) return;
    // The last entry fills the gap: erasing A from [A, B, C] gives [C, B], and C's recorded place
    // changes from 2 to 0. If the object is itself the last one, this assigns it to itself and the
    // pop removes it.
    v[at] = v.back();
    (tag ? v[at]->tagIndexAt_ : v[at]->nameIndexAt_) = at;
    v.pop_back();
    // An empty bucket is dropped, so labels no longer in use do not pile up in the map.
    if (v.empty()) index.erase(it);
}

void World::indexAdd(SceneObject& o) {
    indexInsert(byName_, o.name.str(), o, false);
    indexInsert(byTag_, o.tag.str(), o, true);
}

void World::indexRemove(SceneObject& o) {
    indexErase(byName_, o.name.str(), o, false);
    indexErase(byTag_, o.tag.str(), o, true);
}

// Call this after the label has changed: the new key is read from the object, and `old` is the
// only way left to find the bucket it must leave.
void World::relabel(SceneObject& o, bool tag, const std::string& old) {
    LabelIndex& index = tag ? byTag_ : byName_;
    indexErase(index, old, o, tag);
    indexInsert(index, tag ? o.tag.str() : o.name.str(), o, tag);
}

bool World::sceneBefore(const SceneObject& a, const SceneObject& b) const {
    // Pre-order of the scene tree: an ancestor comes before its descendants; otherwise the
    // order of the two branches under their nearest common parent (or among the roots).
    auto depth = [](const SceneObject* o) {
        int d = 0;
        for (const Transform* t = o->transform_.parent_; t; t = t->parent_) ++d;
        return d;
    };
    const SceneObject* x = &a;
    const SceneObject* y = &b;
    // The deeper object is lifted to the other's depth first. For root/A/B against root/C the
    // depths are 2 and 1, so B is lifted to A, and then the order of A and C among root's children
    // decides.
    int dx = depth(x), dy = depth(y);
    while (dx > dy) x = x->parentObject(), --dx;
    while (dy > dx) y = y->parentObject(), --dy;
    // Meeting here means that one is an ancestor of the other, so the shallower comes first. For
    // an object compared with itself the result is false, as std::sort requires.
    if (x == y) return depth(&a) < depth(&b);
    while (x->parentObject() != y->parentObject()) x = x->parentObject(), y = y->parentObject();
    // The loop stopped at a common parent, or with null on both sides when the two branches start
    // at different roots.
    const Transform* parent = x->transform_.parent_;
    if (parent) {
        for (const Transform* c : parent->children_) {
            if (c == &x->transform_) return true;
            if (c == &y->transform_) return false;
        }
        return false;
    }
    for (const SceneObject* r : roots_) {
        if (r == x) return true;
        if (r == y) return false;
    }
    return false;
}

// Works in two ways. With `all` null it returns the first match in scene order from a single pass,
// without sorting. With `all` given it fills and sorts that vector and returns null, so the caller
// must read the vector.
SceneObject* World::activeInOrder(const LabelIndex& index, std::string_view key, bool tag,
                                  std::vector<SceneObject*>* all) const {
    auto it = index.find(key);
    if (it == index.end()) return nullptr;
    SceneObject* first = nullptr;
    for (SceneObject* o : it->second) {
        if (!o->activeInHierarchy_ || o->destroyed_) continue;
        if ((tag ? o->tag.str() : o->name.str()) != key) continue;  // edited in place: not this key any more
        if (all) all->push_back(o);
        else if (!first || sceneBefore(*o, *first)) first = o;
    }
    if (all && all->size() > 1)
        std::sort(all->begin(), all->end(), [this](SceneObject* p, SceneObject* q) { return sceneBefore(*p, *q); });
    return first;
}

SceneObject* World::find(std::string_view nameOrPath) const {
    // A slash makes the text a path. A path that leads to an inactive object gives null.
    if (nameOrPath.find('/') != std::string_view::npos) {
        SceneObject* o = findByPath(nameOrPath);
        return o && o->activeInHierarchy_ ? o : nullptr;
    }
    return activeInOrder(byName_, nameOrPath, false, nullptr);
}

SceneObject* World::findWithTag(std::string_view tag) const {
    return activeInOrder(byTag_, tag, true, nullptr);
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    activeInOrder(byTag_, tag, true, &out);
    return out;
}

// ---------------------------------------------------------------- calls by name

// The bound method `name` of c with `arg` made to fit it (a method without an argument ignores
// one given); null, with an error line, when there is no such method or the argument does not fit.
static const MethodInfo* boundCall(const World& w, Component& c, std::string_view name, Arg& arg,
                                   const char* what) {
    // `arg` is changed in place: an int 3 for a method that takes a float becomes 3.0. A missing
    // argument is not filled in, so giving none to a method that takes an int logs the error
    // below.
    const MethodInfo* m = c.binding().method(name);
    if (!m) {
        w.log("error: " + c.binding().name + " has no method " + std::string(name) + what + " (on " +
              c.object().path() + ")");
        return nullptr;
    }
    const ArgKind given = argKindOf(arg);
    if (m->arg == ArgKind::None) {
        arg = std::monostate{};
    } else if (!coerceArg(arg, m->arg)) {
        w.log("error: " + c.binding().name + "." + m->name + " takes " + argKindName(m->arg) + ", not " +
              argKindName(given) + " (on " + c.object().path() + ")");
        return nullptr;
    }
    return m;
}

// Works on a copy, because boundCall() may convert the argument. The result tells whether the
// method was found and accepted the argument.
bool World::callMethod(Component& c, std::string_view name, const Arg& arg) {
    Arg a = arg;
    const MethodInfo* m = boundCall(*this, c, name, a, "");
    if (!m) return false;
    guarded(&c, m->name, [&] { m->call(&c, a); });
    return true;
}

std::string World::boundName(const Component& c, const MemberKey& k) const {
    if (const MethodInfo* m = c.binding().methodFor(k)) return m->name;
    log("error: " + c.binding().name + " binds no such method to call later (on " + c.object().path() + ")");
    return {};
}

void World::invoke(Component& c, std::string_view method, float delay, const Arg& arg) {
    // The argument is checked now, as a direct call would check it, so a bad one is reported
    // where it was asked for.
    Arg a = arg;
    const MethodInfo* m = boundCall(*this, c, method, a, " to call later");
    if (!m) return;
    // A negative delay counts as 0. The time is scaled: at time_ 2.0 a delay of 0.5 is due at 2.5.
    // The target is held as a reference, so the call can be dropped if the component is gone by
    // then.
    schedule(time_ + std::max(0.0f, delay), Delayed{RefBase(&c), m, 0, std::move(a)});
}

// The call's data stays in a slot while the heap orders only small keys that name the slot, so
// reordering never moves an argument. The sequence number rises with each call and serves both to
// break ties and to recognise calls added during a pass.
uint32_t World::schedule(double due, Delayed d) {
    uint32_t slot;
    if (!delayedFree_.empty()) {
        slot = delayedFree_.back();
        delayedFree_.pop_back();
        delayedSlots_[slot] = std::move(d);
    } else {
        slot = static_cast<uint32_t>(delayedSlots_.size());
        delayedSlots_.push_back(std::move(d));
    }
    delayed_.push_back(DelayKey{due, ++delayedSeq_, slot});
    std::push_heap(delayed_.begin(), delayed_.end(), [](auto& a, auto& b) { return heapLater(a, b); });
    return slot;
}

void World::freeDelayed(uint32_t slot) {
    // Clearing the record drops its argument and method, so isInvoking() no longer sees it. The
    // call's key must already be off the heap, or it would come to point at whatever reuses the
    // slot.
    delayedSlots_[slot] = Delayed{};
    delayedFree_.push_back(slot);
}

void World::invokeRepeating(Component& c, std::string_view method, float delay, float interval) {
    // invoke() reports nothing back, so a raised delayedSeq_ is the sign that the call was
    // accepted. The key carrying that newest number leads to the slot to mark; an interval of 0 or
    // less leaves a single call.
    const uint64_t before = delayedSeq_;
    invoke(c, method, delay);
    if (delayedSeq_ != before && interval > 0)
        for (const DelayKey& k : delayed_)
            if (k.seq == delayedSeq_) delayedSlots_[k.slot].interval = interval;
}

// A cancelled call's slot forgets its target; its key leaves the heap when it comes due (a slot
// is reused only once its key is gone). That also reaches a repeating call that is running.
void World::cancelInvoke(Component& c, std::string_view method) {
    RefBase target(&c);
    // An empty `method` cancels all of the component's calls. Slots without a method are free or
    // hold delayed destructions, and those are left alone.
    for (Delayed& d : delayedSlots_)
        if (d.method && d.target == target && (method.empty() || d.method->name == method)) d.target.reset();
}

bool World::isInvoking(const Component& c, std::string_view method) const {
    RefBase target(&c);
    for (const Delayed& d : delayedSlots_)
        if (d.method && d.target == target && (method.empty() || d.method->name == method)) return true;
    return false;
}

void World::runScheduled() {
    // Calls scheduled during this pass (a delay of 0, a repeat that is due again) wait for the
    // next frame; they are set aside rather than stopping the pass, so they hold up no other.
    const uint64_t limit = delayedSeq_;
    auto later = [](auto& a, auto& b) { return heapLater(a, b); };
    while (!delayed_.empty()) {
        const DelayKey key = delayed_.front();
        // The front key is the earliest, so the first one not yet due ends the pass.
        if (key.due > time_ + kTimeEpsilon) break;
        std::pop_heap(delayed_.begin(), delayed_.end(), later);
        delayed_.pop_back();
        if (key.seq > limit) {
            delayedDeferred_.push_back(key);
            continue;
        }
        // The slot may move while the call runs (it may schedule more): work on a copy.
        const Delayed& slot = delayedSlots_[key.slot];
        const RefBase target = slot.target;
        const MethodInfo* method = slot.method;
        const float interval = slot.interval;
        Object* o = target.raw();
        // The cast relies on invoke() being given components only: a slot with a method has a
        // component as its target, one without has a scene object.
        if (!o || (method && static_cast<Component*>(o)->owner_->destroyed_)) {  // destroyed: dropped
            freeDelayed(key.slot);
            continue;
        }
        if (!method) {  // a delayed destruction
            freeDelayed(key.slot);
            destroy(*static_cast<SceneObject*>(o));
            continue;
        }
        auto* c = static_cast<Component*>(o);
        if (interval > 0) {
            const Arg arg = slot.arg;
            guarded(c, method->name, [&] { method->call(c, arg); });
            // The slot stayed occupied during the call, so a cancelInvoke() made inside it has
            // cleared the target here and ends the repetition.
            if (target.exists() && delayedSlots_[key.slot].target.exists()) {  // not cancelled meanwhile
                // The next time counts from when this call was due, not from now, so lateness does
                // not add up: due at 2.0 with an interval of 0.5 and run at 2.01, it is next due
                // at 2.5. After a long frame it catches up by one call a frame.
                delayedDeferred_.push_back(DelayKey{key.due + interval, ++delayedSeq_, key.slot});
                continue;
            }
            freeDelayed(key.slot);
        } else {
            // The argument is taken out before the slot is cleared, and the slot is cleared before
            // the call. The method can then schedule itself again, and isInvoking() no longer
            // counts the call that is running.
            Arg arg = std::move(delayedSlots_[key.slot].arg);
            freeDelayed(key.slot);
            guarded(c, method->name, [&] { method->call(c, arg); });
        }
    }
    for (const DelayKey& k : delayedDeferred_) {
        delayed_.push_back(k);
        std::push_heap(delayed_.begin(), delayed_.end(), later);
    }
    delayedDeferred_.clear();
}

// ---------------------------------------------------------------- routines

void detail::startRoutineFor(Component* owner, Routine r) { owner->world().startRoutine(*owner, std::move(r)); }

// Takes the coroutine over from `r` and runs it at once up to its first wait, before the id is
// returned. From release() on, the handle is the world's to destroy, which is why the refusal
// below does so itself.
RoutineId World::startRoutine(Component& c, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!c.owner_->activeInHierarchy_ || c.owner_->destroyed_) {
        // as an inactive object cannot start a routine
        log("error: cannot start a routine on inactive object " + c.object().path());
        h.destroy();
        return {};
    }
    const uint64_t id = ++routineSeq_;
    routines_.push_back(RoutineRec{id, RefBase(&c), &c, h, false, 0});
    resume(routines_.size() - 1);
    return RoutineId{id};
}

void World::resume(size_t index) {
    // The handle is copied and the record looked up again by index after the run, because a
    // routine that starts another one may make routines_ grow and move its records.
    Routine::Handle h = routines_[index].h;
    Component* c = routines_[index].comp;
    // Cleared first, so a suspension that sets no wait of its own reads as None and is resumed in
    // the next frame.
    h.promise().wait = WaitKind::None;
    // Routines can nest when one starts another. Only the outermost resume clears the flag, so
    // sweepRoutines() stays blocked until no coroutine is running.
    const bool outer = !routineRunning_;
    routineRunning_ = true;
    h.resume();
    if (outer) routineRunning_ = false;
    RoutineRec& r = routines_[index];  // the vector may have grown meanwhile
    auto& p = h.promise();
    // An exception that ended the coroutine was stored in its promise; rethrowing it here is the
    // way to get at its message.
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            fault(c, "routine", e.what());
        } catch (...) {
            fault(c, "routine", "unknown error");
        }
        r.dead = true;
        return;
    }
    if (h.done()) {
        r.dead = true;
        return;
    }
    // Seconds follow scaled time and Realtime does not: a wait of 1.5 seconds begun at time_ 10
    // ends at 11.5, and with a time scale of 0 it does not end.
    switch (p.wait) {
    case WaitKind::Seconds: p.until = time_ + p.pending; break;
    case WaitKind::Realtime: p.until = unscaledTime_ + p.pending; break;
    case WaitKind::Frame:
    case WaitKind::None: p.until = static_cast<double>(frame_ + 1); break;
    }
    // Keeps a frame wait from ending in the frame it began: a routine started in Update of frame 7
    // is passed over by that frame's runRoutines() and goes on in frame 8.
    r.waitFrame = frame_;
}

void World::runRoutines() {
    // The count is fixed first: a routine started during this pass has already run its first
    // stretch and is looked at again in the next pass.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].dead) continue;
        if (!routines_[i].owner.exists()) {
            routines_[i].dead = true;
            continue;
        }
        auto& p = routines_[i].h.promise();
        bool due = false;
        switch (p.wait) {
        case WaitKind::Seconds: due = time_ + kTimeEpsilon >= p.until; break;
        case WaitKind::Realtime: due = unscaledTime_ + kTimeEpsilon >= p.until; break;
        default: due = routines_[i].waitFrame < frame_; break;
        }
        if (due) resume(i);
    }
    // Swept after the loop, since removing records inside it would shift the indexes.
    sweepRoutines();
}

void World::sweepRoutines() {
    // Destroying a coroutine that is not suspended is undefined, so dead records stay until a
    // sweep made while none runs.
    if (routineRunning_) return;
    auto it = std::remove_if(routines_.begin(), routines_.end(), [](RoutineRec& r) {
        if (!r.dead) return false;
        // The test also does the destroying; that works because remove_if applies it exactly once
        // to each record.
        r.h.destroy();
        return true;
    });
    routines_.erase(it, routines_.end());
}

// Only marks the routine. One that stops itself therefore runs on to its next wait and is not
// resumed after it.
void World::stopRoutine(RoutineId id) {
    for (auto& r : routines_)
        if (r.id == id.id) r.dead = true;
}

void World::stopAllRoutines(const Component& c) {
    for (auto& r : routines_)
        if (r.comp == &c) r.dead = true;
}

size_t World::runningRoutines() const {
    size_t n = 0;
    for (auto& r : routines_) n += !r.dead;
    return n;
}

// ---------------------------------------------------------------- the frame

template <void (Component::*cb)()>
void World::runList(std::vector<Entry>& list, const char* name) {
    listBusy_ = true;
    // Pointer and count are taken once, so the list must not grow during the walk; addToLists()
    // holds new entries back while listBusy_ is set.
    const Entry* e = list.data();
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Read just before the call, so a component disabled by an earlier entry has already been
        // replaced by idle_.
        Component* c = e[i].call;
        try {
            (c->*cb)();
        } catch (const std::exception& ex) {
            fault(c, name, ex.what());
        } catch (...) {
            fault(c, name, "unknown error");
        }
    }
    listBusy_ = false;
    if (!addedEntries_.empty()) {
        for (auto& [l, entry] : addedEntries_) insertEntry(*l, entry);
        addedEntries_.clear();
    }
}

void World::runStarts() {
    // A Start may create or enable further components; the loop goes round until none is left, so
    // these start in the same frame.
    while (!startQueue_.empty()) {
        std::vector<Component*> batch;
        // Swapping empties the queue, so callbacks can add to it while this batch is walked.
        batch.swap(startQueue_);
        std::stable_sort(batch.begin(), batch.end(), [](Component* a, Component* b) {
            const int oa = a->binding().order, ob = b->binding().order;
            return oa != ob ? oa < ob : a->seq_ < b->seq_;
        });
        for (Component* c : batch) {
            // Cleared before the tests, so a component skipped for being inactive can be queued
            // again by its next OnEnable.
            c->startQueued_ = false;
            if (c->started_ || c->owner_->destroyed_) continue;
            if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
            c->started_ = true;
            if (c->binding().callbacks & kCbStart) guarded(c, "Start", [&] { c->Start(); });
            // Live from here on. Starts run before Update in step(), so a component started now
            // gets its first Update in the same frame. The flags are read again because Start may
            // have disabled it.
            setLive(*c, c->enabled_ && c->owner_->activeInHierarchy_);
        }
    }
}

// `dt` is unscaled time in seconds. With a time scale of 0.5, a dt of 0.02 moves time_ by 0.01 and
// unscaledTime_ by 0.02.
void World::step(float dt) {
    inFrame_ = true;
    ++frame_;
    unscaledDeltaTime_ = dt;
    unscaledTime_ += dt;
    deltaTime_ = dt * timeScale_;
    time_ += deltaTime_;

    // 1. a scene switch requested last frame
    if (pendingLoad_ >= 0 || !pendingFile_.empty()) switchScene();
    input_.beginFrame();
    // 2. input
    if (inputSource) inputSource(*this);
    eachService("afterInput", [](Service& s) { s.afterInput(); });
    // 3. Start
    runStarts();
    // 4. physics, on scaled time
    fixedAccumulator_ += deltaTime_;
    int steps = 0;
    // Runs as many whole steps as have accumulated and carries the rest over: two and a half
    // steps' worth of time runs two and keeps half. At most eight run in a frame; with twenty
    // waiting, eight run and the test after the loop discards the other twelve, so a slow frame
    // does not make the next one slower still.
    while (fixedAccumulator_ + kTimeEpsilon >= kFixedStep && steps < 8) {
        fixedAccumulator_ -= kFixedStep;
        ++steps;
        runList<&Component::FixedUpdate>(fixed_, "FixedUpdate");
        eachService("onFixedStep", [](Service& s) { s.onFixedStep(kFixedStep); });
    }
    if (steps == 8 && fixedAccumulator_ > kFixedStep) fixedAccumulator_ = 0;  // fell behind: drop the backlog
    // 5. Update
    runList<&Component::Update>(update_, "Update");
    eachService("afterUpdate", [](Service& s) { s.afterUpdate(); });
    // 6. delayed calls, then routines
    runScheduled();
    runRoutines();
    // 7. LateUpdate
    runList<&Component::LateUpdate>(late_, "LateUpdate");
    // 8. the screen pass
    runList<&Component::OnGUI>(gui_, "OnGUI");
    // 9. end of frame
    endFrame();
    inFrame_ = false;
    if (afterFrame) afterFrame(*this);
}

// The order matters: services see the frame's objects before any goes, whole objects are destroyed
// before single components, and memory is freed once all the OnDestroy calls have run.
void World::endFrame() {
    eachService("onEndFrame", [](Service& s) { s.onEndFrame(); });
    // Destructions requested this frame take effect now, so that references stay valid while
    // the frame's callbacks run.
    for (size_t i = 0; i < destroyQueue_.size(); ++i)  // an OnDestroy may destroy more
        if (Object* o = destroyQueue_[i].raw()) reallyDestroy(*static_cast<SceneObject*>(o));
    destroyQueue_.clear();
    // A component whose object was destroyed just above is still in memory; removeComponent() sees
    // the mark on its owner and leaves it to freeGraveyard().
    for (size_t i = 0; i < destroyComponentQueue_.size(); ++i)
        if (Object* c = destroyComponentQueue_[i].raw()) removeComponent(*static_cast<Component*>(c));
    destroyComponentQueue_.clear();
    freeGraveyard();

    if (asyncLoad_ && !asyncLoad_->done) {
        // Progress rises to 0.9 while the scene is prepared; the switch waits for activation.
        if (asyncLoad_->progress >= 0.9f) {
            // Only a request: switchScene() acts on it at the start of the next step.
            if (asyncLoad_->allowActivation) pendingLoad_ = asyncLoad_->buildIndex;
        } else {
            // Progress counts frames, not work done; the file is read only at the switch. At 0.5 a
            // frame it goes 0.5, 0.9, and the frame after that may request the switch.
            asyncLoad_->progress = std::min(0.9f, asyncLoad_->progress + options_.asyncProgressPerFrame);
        }
    }
    // Unscaled time, so settings are still saved while the game's time scale is 0.
    settings_->saveIfDue(unscaledTime_);
    if (std::string w = settings_->takeSaveWarning(); !w.empty()) log("warning: " + w);
}

void World::removeComponent(Component& c) {
    SceneObject& o = *c.owner_;
    if (o.destroyed_) return;
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == &c; });
    if (it == o.components_.end()) return;
    // Made idle first; then come OnDisable and OnDestroy, in the order reallyDestroy() also
    // follows.
    setLive(c, false);
    if (o.activeInHierarchy_ && c.enabled_ && c.awoken_) guarded(&c, "OnDisable", [&] { c.OnDisable(); });
    if (c.awoken_) guarded(&c, "OnDestroy", [&] { c.OnDestroy(); });
    // Routine records, list entries and the start queue hold plain pointers to the component, so
    // all of them are cleared before it is deleted.
    stopAllRoutines(c);
    sweepRoutines();
    auto drop = [&](std::vector<Entry>& l) {
        l.erase(std::remove_if(l.begin(), l.end(), [&](const Entry& e) { return e.c == &c; }), l.end());
    };
    drop(update_), drop(fixed_), drop(late_), drop(gui_);
    startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), &c), startQueue_.end());
    releaseSlot(c);
    o.components_.erase(it);
}

// Deletes what reallyDestroy() marked. The routines, call lists and start queue are cleaned first,
// because their tests read the owner through pointers that the deletion makes invalid.
void World::freeGraveyard() {
    if (graveyard_.empty()) return;
    sweepRoutines();
    auto dead = [](const Entry& e) { return e.c->owner_->destroyed_; };
    for (auto* l : {&update_, &fixed_, &late_, &gui_}) l->erase(std::remove_if(l->begin(), l->end(), dead), l->end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                     [](Component* c) { return c->owner_->destroyed_; }),
                      startQueue_.end());
    // Detach the dead trees from their parents and the roots, free their slots, then delete.
    for (SceneObject* o : graveyard_) {
        for (auto& c : o->components_) releaseSlot(*c);
        releaseSlot(*o);
        // The parent may be dead as well, but it is still in memory: owned_, which deletes the
        // objects, is cleaned last.
        if (Transform* p = o->transform_.parent_) {
            auto& ch = p->children_;
            ch.erase(std::remove(ch.begin(), ch.end(), &o->transform_), ch.end());
        }
    }
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](SceneObject* o) { return o->destroyed_; }),
                 roots_.end());
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [](auto& o) { return o->destroyed_; }), owned_.end());
    graveyard_.clear();
}

// ---------------------------------------------------------------- scenes

const std::vector<BuildEntry>& World::buildList() const {
    if (!buildRead_) {
        // Set before reading, so a list that cannot be read gives one warning and is then treated
        // as empty instead of being read again at each call.
        buildRead_ = true;
        try {
            build_ = readBuildList(options_.contentDir);
        } catch (const LoadError& e) {
            // A content folder without a build list still plays scenes given by file.
            log(std::string("warning: ") + e.what());
        }
    }
    return build_;
}

double World::sceneSetting(std::string_view key, double fallback) const {
    auto it = sceneSettings_.find(key);
    return it == sceneSettings_.end() ? fallback : it->second;
}

// Only notes the request, so it can be called from any callback; the next step() makes the switch.
// A later request replaces an earlier one, and a bad index leaves an earlier one standing.
void World::loadScene(int buildIndex) {
    const auto& b = buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(b.size()) || b[static_cast<size_t>(buildIndex)].file.empty()) {
        log("error: scene " + std::to_string(buildIndex) + " is not in the build list (it has " +
            std::to_string(b.size()) + " scenes)");
        return;
    }
    pendingLoad_ = buildIndex;
}

void World::loadScene(std::string_view name) {
    const auto& b = buildList();
    // The first entry with that name and a file wins; entries without a file cannot be loaded and
    // are passed over.
    for (size_t i = 0; i < b.size(); ++i)
        if (!b[i].file.empty() && b[i].name == name) {
            pendingLoad_ = static_cast<int>(i);
            return;
        }
    log("error: no scene named '" + std::string(name) + "' in the build list");
}

// Returns a handle in either case; a bad index gives one with `failed` set and leaves a load
// already under way alone. A valid second request takes the first one's place, and the first
// handle's progress then stops rising.
std::shared_ptr<AsyncLoad> World::loadSceneAsync(int buildIndex) {
    auto load = std::make_shared<AsyncLoad>();
    load->buildIndex = buildIndex;
    const auto& b = buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(b.size()) || b[static_cast<size_t>(buildIndex)].file.empty()) {
        log("error: scene " + std::to_string(buildIndex) + " is not in the build list (it has " +
            std::to_string(b.size()) + " scenes)");
        load->failed = true;
        return load;
    }
    asyncLoad_ = load;
    return load;
}

void World::switchScene() {
    const int index = pendingLoad_;
    std::string file = pendingFile_;
    // The request is cleared before loading, so a scene that fails is not tried again each frame,
    // and a loadScene() made by an Awake of the new scene survives until the next step.
    pendingLoad_ = -1;
    pendingFile_.clear();
    if (index >= 0) file = buildList().at(static_cast<size_t>(index)).file;
    // Kept here because unloadScene() resets asyncLoad_, while the handle must still be told how
    // the load ended.
    auto async = asyncLoad_;
    asyncLoad_.reset();
    try {
        loadSceneFile(file, index);
    } catch (const LoadError& e) {
        log(std::string("error: ") + e.what());
        // The running scene goes on: a LoadError from reading or staging comes before the old
        // scene is touched.
        if (async) async->failed = true;
        return;
    }
    if (async) {
        async->progress = 1.0f;
        async->done = true;
    }
}

// Services are told first, while the objects still exist. Everything that could refer to the scene
// is dropped with it, including calls that an OnDestroy scheduled just now.
void World::unloadScene() {
    eachService("onSceneUnloading", [](Service& s) { s.onSceneUnloading(); });
    // Walks a copy, because an OnDestroy may change roots_.
    for (SceneObject* r : std::vector<SceneObject*>(roots_)) reallyDestroy(*r);
    for (auto& r : routines_) r.dead = true;
    sweepRoutines();
    // Keys and slots are cleared together, since each key holds the index of a slot.
    delayed_.clear();
    delayedSlots_.clear();
    delayedFree_.clear();
    freeGraveyard();
    startQueue_.clear();
    destroyQueue_.clear();
    destroyComponentQueue_.clear();
    asyncLoad_.reset();
}

void World::loadSceneFile(const std::string& file, int buildIndex) {
    std::string text;
    const std::string path = resolveContentPath(options_.contentDir, file);
    if (!readFile(path, text)) {
        // a scene of the build list: the list's line that names it
        if (buildIndex >= 0)
            if (std::string why = buildEntryProblem(options_.contentDir, buildIndex); !why.empty()) throw LoadError(why);
        throw LoadError(file + ": cannot read the file");
    }
    loadSceneText(text, file, buildIndex);
}

// Builds the new scene completely before removing the old one, so text that does not load leaves
// the running scene as it was.
void World::loadSceneText(std::string_view json, const std::string& file, int buildIndex) {
    // Replacing the scene under a running callback would pull its objects from under it.
    if (listBusy_ || routineRunning_)
        throw std::logic_error("a scene cannot be replaced inside a callback; use loadScene()");
    SceneLoader loader(*this, LoadMode::StopAtFirst);
    StagedScene staged = loader.load(json, file);  // throws LoadError; nothing is left behind
    // Saved before the old scene's OnDestroy callbacks run; what they change is written by a later
    // saveIfDue().
    settings_->save();
    if (std::string w = settings_->takeSaveWarning(); !w.empty()) log("warning: " + w);
    unloadScene();
    sceneIndex_ = buildIndex;
    // The name inside the file is the default. The list's name replaces it only if the entry at
    // buildIndex really names this file.
    sceneName_ = staged.name;
    // Loaded from the build list: the list's name for it, the one loadScene(name) takes.
    if (buildIndex >= 0 && static_cast<size_t>(buildIndex) < buildList().size() &&
        buildList()[static_cast<size_t>(buildIndex)].file == file)
        sceneName_ = buildList()[static_cast<size_t>(buildIndex)].name;
    sceneFile_ = file;
    sceneSettings_ = std::move(staged.settings);
    // All objects are entered before the first Awake, so an Awake can find any of them, whatever
    // their order in the scene.
    adopt(staged.objects, staged.roots, nullptr);
    // Creation in scene order, for every object still active (an Awake may switch others off).
    for (SceneObject* r : staged.roots) createTree(*r);
    // Comes after Awake and OnEnable but before any Start of the new scene, as those are only
    // queued so far.
    eachService("onSceneLoaded", [](Service& s) { s.onSceneLoaded(); });
}

// For staged objects that never enter the scene. They and their components already hold slots,
// which must be released before deletion or they would go on pointing at freed memory. No
// callbacks run, since none was woken.
void World::discardStaged(std::vector<std::unique_ptr<SceneObject>>& staged) {
    for (auto& o : staged) {
        for (auto& c : o->components_) releaseSlot(*c);
        releaseSlot(*o);
    }
    staged.clear();
}

}  // namespace nl

namespace nl {
void World::detachRoot(SceneObject& o) { roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end()); }
// A new root goes to the end and so comes last in scene order; one already listed keeps its place.
void World::attachRoot(SceneObject& o) {
    if (std::find(roots_.begin(), roots_.end(), &o) == roots_.end()) roots_.push_back(&o);
}
}  // namespace nl
