#pragma once
// The world: one running game. It owns the loaded scene's objects, the frame loop, time, the
// scheduler of delayed calls and timed routines, the seeded generator, the stored settings,
// input, the services (physics, navigation, audio...) and the class-wide state of the game's
// classes. A scene switch replaces the objects; everything else lives as long as the world.
//
// The frame (step()), in this order:
//   1. a scene switch requested last frame takes effect (old objects destroyed, new ones
//      created: Awake, then OnEnable, for every active object in scene order)
//   2. input is sampled
//   3. Start for every enabled behaviour of an active object that has not started, in
//      execution order
//   4. physics: scaled time accumulates; each fixed step of 0.02 s (8 at most a frame) runs
//      FixedUpdate, the simulation, then trigger and contact events. None at time scale 0.
//   5. Update, then the services' after-update work (animation, agents, audio, fades)
//   6. delayed calls that are due, then timed routines that are due
//   7. LateUpdate
//   8. OnGUI (the immediate screen pass)
//   9. end of frame: destructions take effect; a load requested this frame waits for step 1
#include "platform/binding.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/settings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace nl {

class World;
class SceneData;

/// Engine subsystems that take part in the frame. Created on first use with service<S>().
class Service {
public:
    virtual ~Service() = default;
    /// After a scene's objects exist and their creation callbacks ran.
    virtual void onSceneLoaded() {}
    /// Before a scene's objects are destroyed.
    virtual void onSceneUnloading() {}
    /// Step 2, after input is sampled: a service that turns input into messages (the pointer's
    /// press on a collider) does it here, before Start and Update.
    virtual void afterInput() {}
    /// Step 4, after FixedUpdate: simulate `dt` seconds and raise the step's events.
    virtual void onFixedStep(float dt) {}
    /// Step 5, after Update.
    virtual void afterUpdate() {}
    /// Step 9, before destructions.
    virtual void onEndFrame() {}
    /// An object's active-in-hierarchy state changed (called for each object of the subtree,
    /// after its OnEnable / OnDisable callbacks): colliders leave or rejoin the simulation,
    /// agents stop.
    virtual void onObjectActiveChanged(SceneObject& o, bool active) {}
};

/// A background scene load: progress rises to 0.9 while the scene is prepared, then the switch
/// happens at the start of a frame and `done` turns true.
struct AsyncLoad {
    int buildIndex = -1;
    float progress = 0;
    bool done = false;
    bool failed = false;
    /// Cleared by the caller to hold the switch at 0.9 (a "tap to continue" screen); setting
    /// it again lets the switch happen at the next frame.
    bool allowActivation = true;
};

struct BuildEntry {
    std::string name;  ///< scene name (the file's stem unless the scene names itself)
    std::string file;  ///< path under content/
    uint32_t offset = 0;  ///< where the entry stands in the build list, for messages
};

struct WorldOptions {
    uint64_t seed = 0;
    std::string contentDir = NIGHTLATCH_CONTENT_DIR;
    std::string dataDir;  ///< empty: settings live in memory only
    std::function<void(const World&, std::string_view)> logSink;  ///< null: stderr
    /// Background loads: how much progress a frame adds (tests set it).
    float asyncProgressPerFrame = 0.3f;
    /// The ad service stand-in: "ready" or "never", and how a rewarded video ends
    /// ("finished", "skipped", "failed").
    std::string ads = "ready";
    std::string adResult = "finished";
};

/// Thrown by loading a scene that cannot be loaded; `what()` names file:line:column, object,
/// component and field.
struct LoadError : std::runtime_error {
    explicit LoadError(const std::string& w) : std::runtime_error(w) {}
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- the frame ----
    /// Runs one frame of `dt` unscaled seconds.
    void step(float dt);
    /// Called at step 2 with the world, to feed input (the runner's script, the front end).
    std::function<void(World&)> inputSource;
    /// Called after step 9, every frame (the front end draws here).
    std::function<void(World&)> afterFrame;

    // ---- time ----
    double time() const { return time_; }                  ///< game time, seconds
    double unscaledTime() const { return unscaledTime_; }  ///< seconds since the world began
    float deltaTime() const { return deltaTime_; }         ///< scaled; 0 while paused
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return kFixedStep; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s);
    int64_t frameCount() const { return frame_; }
    static constexpr float kFixedStep = 0.02f;

    // ---- log ----
    void log(std::string_view line) const;
    /// The fault rule: one line naming class, operation and object path.
    void fault(const Component* c, std::string_view op, std::string_view what) const;
    /// Runs f; an exception ends it with a fault line. Returns false when it threw.
    template <class F>
    bool guarded(const Component* c, std::string_view op, F&& f) {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            fault(c, op, e.what());
        } catch (...) {
            fault(c, op, "unknown error");
        }
        return false;
    }

    Random& random() { return random_; }
    Settings& settings() { return *settings_; }
    Input& input() { return input_; }
    const WorldOptions& options() const { return options_; }

    // ---- objects ----
    /// A new empty object at the end of the scene (or under `parent`), active.
    SceneObject* createObject(std::string name, SceneObject* parent = nullptr);
    /// Destroys at the end of the frame, or after `delay` seconds of game time.
    void destroy(SceneObject& o, float delay = 0);
    void destroy(Component& c);
    /// Copies an object and its children: bound fields are copied, references into the copied
    /// tree are pointed at the copies. Creation callbacks run as for a new object.
    SceneObject* instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject* instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation);
    /// Loads a prefab file (under content/) as a new object.
    SceneObject* instantiatePrefab(std::string_view file, const Vec3& position, const Quat& rotation);

    /// First active object in scene order with this name, or with this path "A/B/C".
    SceneObject* find(std::string_view nameOrPath) const;
    /// Any object by path, active or not (the runner's and tests' way in).
    SceneObject* findByPath(std::string_view path) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        T* out = nullptr;
        visit([&](SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return true;
            out = o.getComponent<T>();
            return out == nullptr;
        });
        return out;
    }
    /// The first active T of the level, for a step that cannot go on without it: none ends
    /// the step with MissingReference "the level has no <Class>" (and " (why)" when given).
    template <class T>
    T& need(std::string_view why = {}) const {
        if (T* t = findObjectOfType<T>()) return *t;
        throw MissingReference("the level has no " + requiredName<T>() + (why.empty() ? "" : " (" + std::string(why) + ")"));
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        visit([&](SceneObject& o) {
            if (includeInactive || o.activeInHierarchy())
                for (T* t : o.getComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    const std::vector<SceneObject*>& roots() const { return roots_; }
    /// Every object in scene order (depth first); `f` returns false to stop.
    void visit(const std::function<bool(SceneObject&)>& f) const;
    /// The object or component a slot holds, if its generation matches.
    Object* resolve(uint32_t slot, uint32_t gen) const {
        if (slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[slot];
        return s.gen == gen ? s.ptr : nullptr;
    }

    // ---- calls by name ----
    /// Calls a bound method; false (and an error line) when the class does not bind it or the
    /// argument does not fit.
    bool callMethod(Component& c, std::string_view method, const Arg& arg = {});
    /// A delayed call on game time. It still fires while the component is disabled or its
    /// object inactive; destroying the object drops it.
    void invoke(Component& c, std::string_view method, float delay, const Arg& arg = {});
    void invokeRepeating(Component& c, std::string_view method, float delay, float interval);
    /// The same, checked when written: `world().invoke(*this, &Door::Close, 2.0f)`. The member
    /// is found through the class's binding, so renaming it fails to compile; a member the
    /// binding does not list is an error line when the call is asked for.
    template <class T, class C, class R>
    void invoke(T& c, R (C::*m)(), float delay) {
        static_assert(std::is_base_of_v<C, T>);
        invoke(c, boundName(c, MemberKey::of(m)), delay);
    }
    template <class T, class C, class R, class A, class V>
    void invoke(T& c, R (C::*m)(A), float delay, V&& arg) {
        static_assert(std::is_base_of_v<C, T>);
        invoke(c, boundName(c, MemberKey::of(m)), delay, Arg(std::remove_cvref_t<A>(std::forward<V>(arg))));
    }
    template <class T, class C, class R>
    void invokeRepeating(T& c, R (C::*m)(), float delay, float interval) {
        static_assert(std::is_base_of_v<C, T>);
        invokeRepeating(c, boundName(c, MemberKey::of(m)), delay, interval);
    }
    template <class T, class C, class R>
    void cancelInvoke(T& c, R (C::*m)()) {
        static_assert(std::is_base_of_v<C, T>);
        cancelInvoke(c, boundName(c, MemberKey::of(m)));
    }
    template <class T, class C, class R>
    bool isInvoking(const T& c, R (C::*m)()) const {
        static_assert(std::is_base_of_v<C, T>);
        return isInvoking(c, boundName(c, MemberKey::of(m)));
    }
    /// Drops pending calls of `method` (all of them when empty) on c.
    void cancelInvoke(Component& c, std::string_view method = {});
    bool isInvoking(const Component& c, std::string_view method = {}) const;

    /// Starts a routine owned by c; its first part runs before this returns.
    RoutineId startRoutine(Component& c, Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines(const Component& c);
    size_t runningRoutines() const;

    /// The bound name of a member function of c's class ("" and an error line when unbound:
    /// the call that follows then fails as an unknown method would).
    std::string boundName(const Component& c, const MemberKey& k) const;

    // ---- scenes ----
    const std::vector<BuildEntry>& buildList() const;
    int sceneBuildIndex() const { return sceneIndex_; }
    const std::string& sceneName() const { return sceneName_; }
    const std::string& sceneFile() const { return sceneFile_; }
    /// A scene setting ("navmesh.agentRadius"), or `fallback`.
    double sceneSetting(std::string_view key, double fallback) const;
    /// Switches at the start of the next frame. An index or name that the build list does not
    /// have logs why and changes nothing.
    void loadScene(int buildIndex);
    void loadScene(std::string_view name);
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);
    /// The background load under way, if any (a front end that must fetch the scene's files
    /// first holds its switch meanwhile).
    const std::shared_ptr<AsyncLoad>& currentAsyncLoad() const { return asyncLoad_; }
    /// Loads a scene file at once, replacing the current objects (runner and tests). Throws
    /// LoadError; on error the current scene stays as it was.
    void loadSceneFile(const std::string& file, int buildIndex = -1);
    /// Loads a scene from JSON text at once (tests); `file` names it in errors.
    void loadSceneText(std::string_view json, const std::string& file = "<inline>", int buildIndex = -1);
    bool hasPendingLoad() const { return pendingLoad_ >= 0 || !pendingFile_.empty(); }

    // ---- application ----
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // ---- services and class-wide state ----
    template <class S>
    S& service() {
        auto it = services_.find(typeid(S));
        if (it != services_.end()) return static_cast<S&>(*it->second);
        auto s = std::make_unique<S>(*this);
        S& ref = *s;
        serviceOrder_.push_back(s.get());
        services_.emplace(typeid(S), std::move(s));
        return ref;
    }
    template <class S>
    S* findService() const {
        auto it = services_.find(typeid(S));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
    }
    /// State a game class shares between its instances (`GaurdController.anim`), one per world.
    template <class T>
    T& classState() {
        auto& p = classState_[typeid(T)];
        if (!p) p = std::shared_ptr<void>(new T(), [](void* v) { delete static_cast<T*>(v); });
        return *static_cast<T*>(p.get());
    }

    // ---- engine internals (loader, components) ----
    void registerObject(Object& o);
    /// Puts built objects into the scene: `objects` owns every object of the trees whose tops
    /// are `tops`, which go under `parent` (or become roots). Creation callbacks are the
    /// caller's (createTree).
    void adopt(std::vector<std::unique_ptr<SceneObject>>& objects, const std::vector<SceneObject*>& tops,
               SceneObject* parent);
    /// Creation callbacks, in scene order, for the active objects of a tree not yet created.
    void createTree(SceneObject& top);
    void onComponentAttached(Component& c);
    void onComponentEnabledChanged(Component& c);
    void onActiveChanged(SceneObject& o);
    /// Discards objects built for a scene that failed to load.
    void discardStaged(std::vector<std::unique_ptr<SceneObject>>& staged);
    void detachRoot(SceneObject& o);
    void attachRoot(SceneObject& o);
    /// A scene object's name or tag changed from `old` (ObjectLabel calls it).
    void relabel(SceneObject& o, bool tag, const std::string& old);
    void setSceneSettings(std::map<std::string, double, std::less<>> s) { sceneSettings_ = std::move(s); }

private:
    struct Slot {
        Object* ptr = nullptr;
        uint32_t gen = 1;
    };
    struct Frame;
    // An entry in a frame list. `call` is the component while it is live and the world's idle
    // component (whose callbacks do nothing) while it is not; setLive keeps it so. The walk then
    // calls every entry without a test, which keeps the loop as lean as a plain loop of calls.
    struct Entry {
        Component* call;
        Component* c;
        int order;
        uint64_t seq;
    };
    Component idle_;
    // Delayed calls: a binary heap of small keys on (due, seq); what to call sits in a slot.
    struct DelayKey {
        double due;
        uint64_t seq;
        uint32_t slot;
    };
    struct Delayed {
        RefBase target;
        const MethodInfo* method = nullptr;  // null: a delayed destruction of the object
        float interval = 0;                  // > 0: repeating
        Arg arg;
    };
    uint32_t schedule(double due, Delayed d);
    void freeDelayed(uint32_t slot);
    struct RoutineRec {
        uint64_t id;
        RefBase owner;
        Component* comp;
        Routine::Handle h;
        bool dead;
        int64_t waitFrame;
    };

    void runScheduled();
    void runRoutines();
    template <void (Component::*cb)()>
    void runList(std::vector<Entry>& list, const char* name);
    void insertEntry(std::vector<Entry>& list, Entry e);
    void setLive(Component& c, bool live);
    void runStarts();
    void endFrame();
    void switchScene();
    void unloadScene();
    void finishLoad();
    void createCallbacks(SceneObject& o);
    void setLiveFlags(SceneObject& o);
    void deactivateTree(SceneObject& o);
    void activateTree(SceneObject& o);
    void reallyDestroy(SceneObject& o);
    void addToLists(Component& c);
    void compactLists();
    void resume(size_t index);
    void sweepRoutines();
    void stopRoutinesOf(const SceneObject& o);
    void releaseSlot(Object& o);
    SceneObject* copyTree(const SceneObject& original, std::vector<std::unique_ptr<SceneObject>>& objs);
    template <class F>
    void eachService(const char* hook, F&& f);
    void removeComponent(Component& c);
    void freeGraveyard();

    WorldOptions options_;
    std::unique_ptr<Settings> settings_;
    Input input_;
    Random random_;
    double time_ = 0, unscaledTime_ = 0, fixedAccumulator_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
    int64_t frame_ = 0;
    bool quitRequested_ = false;

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<std::unique_ptr<SceneObject>> owned_;  // every object of the scene, any order
    std::vector<SceneObject*> graveyard_;              // destroyed this frame, freed at its end
    bool routineRunning_ = false;
    std::vector<SceneObject*> roots_;
    uint64_t seq_ = 0;
    // Every object of the scene (active or not, not destroyed) by name and by tag.
    struct LabelHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using LabelIndex = std::unordered_map<std::string, std::vector<SceneObject*>, LabelHash, std::equal_to<>>;
    LabelIndex byName_, byTag_;
    void indexAdd(SceneObject& o);
    void indexRemove(SceneObject& o);
    static void indexInsert(LabelIndex& index, const std::string& key, SceneObject& o, bool tag);
    static void indexErase(LabelIndex& index, std::string_view key, SceneObject& o, bool tag);
    /// The first active object of a bucket in scene order; with `all`, every one, in order.
    SceneObject* activeInOrder(const LabelIndex& index, std::string_view key, bool tag,
                               std::vector<SceneObject*>* all) const;
    bool sceneBefore(const SceneObject& a, const SceneObject& b) const;

    std::vector<Entry> update_, fixed_, late_, gui_;
    bool listsDirty_ = false;
    bool listBusy_ = false;  // a per-frame list is being walked: new entries wait in addedEntries_
    std::vector<std::pair<std::vector<Entry>*, Entry>> addedEntries_;
    std::vector<Component*> startQueue_;
    std::vector<RefBase> destroyQueue_;           // objects; refs, so a twice-destroyed one is safe
    std::vector<RefBase> destroyComponentQueue_;  // components

    std::vector<DelayKey> delayed_;  // binary heap on (due, seq)
    std::vector<Delayed> delayedSlots_;
    std::vector<uint32_t> delayedFree_;
    std::vector<DelayKey> delayedDeferred_;
    uint64_t delayedSeq_ = 0;
    std::vector<RoutineRec> routines_;
    uint64_t routineSeq_ = 0;

    int sceneIndex_ = -1;
    std::string sceneName_, sceneFile_;
    std::map<std::string, double, std::less<>> sceneSettings_;
    int pendingLoad_ = -1;
    std::string pendingFile_;
    std::shared_ptr<AsyncLoad> asyncLoad_;
    mutable std::vector<BuildEntry> build_;
    mutable bool buildRead_ = false;

    std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
    std::vector<Service*> serviceOrder_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> classState_;
    bool inFrame_ = false;
};

}  // namespace nl

// Asset kinds a field may name (registerAssetKind), the asset-name guard, asset files.
#include "platform/asset_file.h"
