#pragma once
// Behaviours for the engine's own tests. Each logs what happens to it as "<object>.<what>",
// so a test reads the order of events off the world's log.
#include "platform/world.h"

#include <string>

namespace nl::test {

/// Logs every callback it overrides; binds a few methods for calls by name.
class Probe : public Behaviour {
    NL_BINDING(Probe)
public:
    bool quiet = false;           ///< per-frame callbacks do not log
    Ref<SceneObject> target;      ///< Poke uses it without a test for emptiness
    Ref<Probe> peer;
    std::vector<Ref<SceneObject>> points;
    Event onPoke;                 ///< invoked by Fire
    int count = 0;                ///< 0..10
    std::vector<float> weights;   ///< each 0..1
    std::vector<int> counts;      ///< each 0..10
    int hits = 0;
    float lastAmount = 0;
    int routineSteps = 0;

    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void FixedUpdate() override { frameNote("FixedUpdate"); }
    void Update() override { frameNote("Update"); }
    void LateUpdate() override { frameNote("LateUpdate"); }
    void OnGUI() override { frameNote("OnGUI"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }

    void PerformAction() { ++hits; note("PerformAction"); }
    void Hit(float amount) { lastAmount = amount; note("Hit " + std::to_string(static_cast<int>(amount))); }
    void Later() { note("Later"); }
    void Unbound() { note("Unbound"); }  ///< not in the binding
    int repeats = 0, stopAfter = 0;
    void Repeat() {
        if (++repeats == stopAfter) world().cancelInvoke(*this, "Repeat");  // from inside its own call
    }
    void Poke() {
        note("Poke begins");
        note("Poke " + target->name);  // throws when target is missing
        note("Poke ends");
    }
    void Fire() { onPoke.invoke(world()); }
    Routine Walk();

    void note(const std::string& what) const { world().log(object().name + "." + what); }

private:
    void frameNote(const char* what) const {
        if (!quiet) note(what);
    }
};

/// Runs first in every callback list.
class EarlyProbe : public Probe {
    NL_BINDING(EarlyProbe)
};

/// Runs last.
class LateProbe : public Probe {
    NL_BINDING(LateProbe)
};

/// Overrides Update only: the frame loop must not visit it for anything else.
class UpdateOnly : public Behaviour {
    NL_BINDING(UpdateOnly)
public:
    int updates = 0;
    void Update() override { ++updates; }
};

/// Uses a missing reference in the callback named by `where`: one step before it, one after.
class Faulty : public Behaviour {
    NL_BINDING(Faulty)
public:
    std::string where;
    Ref<SceneObject> missing;
    int before = 0, after = 0;

    void Awake() override { fail("Awake"); }
    void OnEnable() override { fail("OnEnable"); }
    void Start() override {
        fail("Start");
        if (where == "Boom") world().invoke(*this, "Boom", 0.1f);
        if (where == "routine") world().startRoutine(*this, Walk());
    }
    void FixedUpdate() override { fail("FixedUpdate"); }
    void Update() override { fail("Update"); }
    void LateUpdate() override { fail("LateUpdate"); }
    void OnGUI() override { fail("OnGUI"); }
    void Boom() {
        ++before;
        (void)missing->name;
        ++after;
    }
    Routine Walk();

private:
    void fail(const char* callback) {
        if (where != callback) return;
        ++before;
        (void)missing->name;
        ++after;
    }
};

/// Switches its own object off in Awake.
class SelfOff : public Behaviour {
    NL_BINDING(SelfOff)
public:
    bool once = true;
    void Awake() override {
        world().log(object().name + ".SelfOff.Awake");
        if (once) {
            once = false;
            object().setActive(false);
        }
    }
};

/// Makes a new object with an early-running probe from inside its first Update.
class Spawner : public Behaviour {
    NL_BINDING(Spawner)
public:
    int updates = 0;
    void Update() override;
};

/// Remembers where its object stood when Awake ran.
class PoseRecorder : public Behaviour {
    NL_BINDING(PoseRecorder)
public:
    Vec3 awakePosition{-1.0f};
    void Awake() override { awakePosition = transform().position(); }
};

/// A service that logs its hooks, to place them in the frame.
class ProbeService : public Service {
public:
    explicit ProbeService(World& w) : world_(w) {}
    void onFixedStep(float) override { world_.log("service.onFixedStep"); }
    void afterUpdate() override { world_.log("service.afterUpdate"); }
    void onEndFrame() override { world_.log("service.onEndFrame"); }
    void onObjectActiveChanged(SceneObject& o, bool active) override {
        world_.log("service." + std::string(active ? "active " : "inactive ") + o.name);
    }

private:
    World& world_;
};

/// A service whose after-update hook throws.
class ThrowingService : public Service {
public:
    explicit ThrowingService(World&) {}
    void afterUpdate() override { throw std::runtime_error("broken service"); }
};

}  // namespace nl::test
