// The frame: the order of callbacks, execution order, the time scale and the fault rule.
#include "probes.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// Copies the log from index `from` to its end. The index must come from the log's size at an
// earlier moment with no clearLog since, or it may point past the end.
std::vector<std::string> linesFrom(const TestWorld& w, size_t from) {
    return {w.log().begin() + static_cast<std::ptrdiff_t>(from), w.log().end()};
}

// A shorter frame such as 1/60 s leaves some frames with no physics step, and the exact lists
// below would then lack their FixedUpdate lines.
constexpr float kOneFixedStep = World::kFixedStep;  // a frame of exactly one physics step

TEST(Frame, CallbacksRunInTheFramesOrder) {
    TestWorld w;
    // Asked for before the load, so the service is already there when P becomes active and
    // "service.active P" lands in the log.
    w->service<ProbeService>();
    w.load(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
    Probe& p = w.get<Probe>("P");
    // Creation happens at load; a delayed call, a routine and a scene frame follow.
    EXPECT_EQ(w.log(), (std::vector<std::string>{"P.Awake", "P.OnEnable", "service.active P"}));
    w.clearLog();
    w->invoke(p, "Later", 0);
    // Walk's first part runs inside this call, so its line falls before the first frame. Its next
    // part waits 0.5 s of game time, far past the two frames of 0.02 s, so neither list below
    // holds a Walk line.
    w->startRoutine(p, p.Walk());
    w.clearLog();

    struct Frame {
        std::vector<std::string> expected;
    };
    const Frame frames[] = {
        // first frame: Start before the first physics step and Update; due calls, then routines
        {{"P.Start", "P.FixedUpdate", "service.onFixedStep", "P.Update", "service.afterUpdate", "P.Later",
          "P.LateUpdate", "P.OnGUI", "service.onEndFrame"}},
        // later frames: no Start again
        {{"P.FixedUpdate", "service.onFixedStep", "P.Update", "service.afterUpdate", "P.LateUpdate", "P.OnGUI",
          "service.onEndFrame"}},
    };
    // Both rows run in one world, so their order matters: Start and the delayed Later belong to
    // the first frame alone.
    for (const Frame& f : frames) {
        const size_t from = w.log().size();
        w.step(1, kOneFixedStep);
        EXPECT_EQ(linesFrom(w, from), f.expected) << "frame " << w->frameCount();
    }
}

TEST(Frame, ExecutionOrderBeatsSceneOrderInEveryList) {
    TestWorld w;
    // The scene lists the objects in exactly the reverse of their execution order, so a list that
    // kept scene order could not pass by chance.
    w.load(R"({"objects": [
        {"name": "L", "components": [{"type": "LateProbe"}]},
        {"name": "P", "components": [{"type": "Probe"}]},
        {"name": "E", "components": [{"type": "EarlyProbe"}]}]})");
    // Creation runs in scene order ...
    EXPECT_EQ(w.log(), (std::vector<std::string>{"L.Awake", "L.OnEnable", "P.Awake", "P.OnEnable", "E.Awake",
                                                 "E.OnEnable"}));
    w.clearLog();
    w.step(1, kOneFixedStep);
    // ... every per-frame list in execution order.
    EXPECT_EQ(w.log(), (std::vector<std::string>{
                           "E.Start", "P.Start", "L.Start", "E.FixedUpdate", "P.FixedUpdate", "L.FixedUpdate",
                           "E.Update", "P.Update", "L.Update", "E.LateUpdate", "P.LateUpdate", "L.LateUpdate",
                           "E.OnGUI", "P.OnGUI", "L.OnGUI"}));
}

TEST(Frame, AComponentMadeDuringUpdateStartsNextFrame) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "A", "components": [{"type": "UpdateOnly"}, {"type": "Spawner"}]},
                           {"name": "B", "components": [{"type": "UpdateOnly"}]}]})");
    // Spawner makes its component inside Update. Awake and OnEnable run at once, but the new
    // component gets no other callback in this frame, not even the LateUpdate and OnGUI that come
    // after.
    w.step(1, kOneFixedStep);
    EXPECT_EQ(w.get<Spawner>("A").updates, 1) << "the walk of the list is not disturbed";
    EXPECT_EQ(w.get<UpdateOnly>("A").updates, 1);
    // B comes after the Spawner in the scene, so a count of 1 shows that growing the list neither
    // skipped nor repeated the entries behind it.
    EXPECT_EQ(w.get<UpdateOnly>("B").updates, 1);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"Spawned.Awake", "Spawned.OnEnable"}));
    w.clearLog();
    w.step(1, kOneFixedStep);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"Spawned.Start", "Spawned.FixedUpdate", "Spawned.Update",
                                                 "Spawned.LateUpdate", "Spawned.OnGUI"}));
    EXPECT_EQ(w.get<UpdateOnly>("B").updates, 2);
}

TEST(Frame, TheLoopKnowsWhichCallbacksAClassUses) {
    struct Case {
        const ClassBinding& binding;
        uint32_t callbacks;
    };
    // The masks are compared whole, so a bit too many fails as well as one too few. Probe also has
    // Awake and OnEnable, but its mask names just the callbacks the frame loop runs.
    const Case cases[] = {
        {UpdateOnly::staticBinding(), kCbUpdate},
        {Probe::staticBinding(), kCbStart | kCbUpdate | kCbFixedUpdate | kCbLateUpdate | kCbOnGUI},
        {EarlyProbe::staticBinding(), kCbStart | kCbUpdate | kCbFixedUpdate | kCbLateUpdate | kCbOnGUI},
        {SelfOff::staticBinding(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.binding.callbacks, c.callbacks) << c.binding.name;
    EXPECT_EQ(EarlyProbe::staticBinding().order, -10);
    EXPECT_EQ(LateProbe::staticBinding().base, &Probe::staticBinding());
}

TEST(Frame, TimeScaleZeroStopsGameTimeButNotFrames) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "P", "components": [{"type": "Probe", "quiet": true}]},
                           {"name": "U", "components": [{"type": "UpdateOnly"}]}]})");
    Probe& p = w.get<Probe>("P");
    auto& u = w.get<UpdateOnly>("U");
    w.step(1);
    // Both the delayed call and the routine are started before the pause, so each has a wait under
    // way when game time stops.
    w->invoke(p, "Later", 0.1f);
    w->startRoutine(p, p.Walk());  // Walk 1 at once, then waits 0.5 s of game time
    w->setTimeScale(0);
    const double gameTime = w->time();
    const int updates = u.updates;
    // run counts frame time, not game time: 2 s at 1/60 s a frame gives 120 updates even though
    // the game clock stands still.
    w.run(2.0);
    EXPECT_EQ(u.updates - updates, 120) << "Update goes on at time scale 0";
    // An exact comparison of doubles holds here, because a frame at scale 0 adds nothing at all to
    // the time.
    EXPECT_EQ(w->time(), gameTime);
    EXPECT_EQ(w->deltaTime(), 0.0f);
    EXPECT_GT(w->unscaledDeltaTime(), 0.0f);
    EXPECT_FALSE(w.logged("P.Later")) << "delayed calls wait";
    EXPECT_EQ(p.routineSteps, 1) << "second-waits wait";
    EXPECT_FALSE(w.logged("P.FixedUpdate"));

    // Physics steps wait too.
    w.clearLog();
    // A quiet Probe does not log its frame callbacks, so the missing FixedUpdate line above proves
    // little. With quiet off, the ten Update lines show that logging works and that FixedUpdate
    // really did not run.
    p.quiet = false;
    w.step(10);
    EXPECT_FALSE(w.logged("P.FixedUpdate"));
    EXPECT_EQ(w.countLogged("P.Update"), 10);

    w->setTimeScale(1);
    // 0.6 s of game time covers both Later's 0.1 s and Walk's 0.5 s wait, after which Walk reaches
    // step 3.
    w.run(0.6);
    EXPECT_TRUE(w.logged("P.Later"));
    EXPECT_TRUE(w.logged("P.FixedUpdate"));
    EXPECT_EQ(p.routineSteps, 3);
}

TEST(Frame, FrameWaitsGoOnWhilePaused) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "P", "components": [{"type": "Probe", "quiet": true}]}]})");
    w.step(1);
    w->setTimeScale(0);
    struct Ticker {
        static Routine run(int& n) {
            for (;;) {
                ++n;
                co_await nextFrame();
            }
        }
        static Routine real(bool& done) {
            co_await waitRealtime(0.5f);
            done = true;
        }
    };
    // The routines hold references to these two locals, so both must stay alive for as long as the
    // world is stepped.
    int n = 0;
    bool realDone = false;
    w->startRoutine(w.get<Probe>("P"), Ticker::run(n));
    w->startRoutine(w.get<Probe>("P"), Ticker::real(realDone));
    w.step(20);
    // One count inside startRoutine and one for each of the 20 frames make 21.
    EXPECT_EQ(n, 21);
    EXPECT_FALSE(realDone);
    // 20 frames are 0.33 s, short of the 0.5 s wait; these 15 bring it to 0.58 s and end it.
    w.step(15);
    EXPECT_TRUE(realDone) << "unscaled waits end on real time";
}

TEST(Frame, PhysicsStepsFollowScaledTimeAtMostEightAFrame) {
    struct Case {
        float dt, scale;
        int frames, steps;
    };
    // Steps are scaled time over 0.02 s: 60 frames of 1/60 s make 1 s and 50 steps, and 10 frames
    // of 0.02 s at half scale make 0.1 s and 5 steps. One frame of 0.5 s would need 25 but stops
    // at the limit of 8.
    const Case cases[] = {
        {0.02f, 1, 10, 10}, {1.0f / 60, 1, 60, 50}, {0.02f, 0.5f, 10, 5}, {0.5f, 1, 1, 8}, {0.04f, 0, 10, 0},
    };
    for (const Case& c : cases) {
        // A new world for each case, so neither log lines nor leftover physics time carry over.
        TestWorld w;
        w.load(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        w->setTimeScale(c.scale);
        w.step(c.frames, c.dt);
        EXPECT_EQ(w.countLogged("P.FixedUpdate"), c.steps) << "dt " << c.dt << " scale " << c.scale;
    }
}

TEST(DelayedCalls, FireInDueOrderRepeatAndCancel) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "quiet": true}]},
                           {"name": "B", "components": [{"type": "Probe", "quiet": true}]}]})");
    Probe& a = w.get<Probe>("A");
    Probe& b = w.get<Probe>("B");
    w.step(1);
    w.clearLog();
    w->invoke(b, "Hit", 0.30f, 3);  // an int where a float is taken: converted, as for a direct call
    w->invoke(a, "Hit", 0.10f, 1);
    w->invoke(b, "Hit", 0.10f, 2);  // same due time: in the order they were asked for
    w->invoke(a, "Later", 0.2f);
    w->invoke(a, "Hit", 0.2f, std::string("hard"));
    EXPECT_TRUE(w.logged("error: Probe.Hit takes a float, not a string (on A)")) << "refused when asked for";
    w.clearLog();
    EXPECT_TRUE(w->isInvoking(a, "Later"));
    w->cancelInvoke(a, "Later");
    EXPECT_FALSE(w->isInvoking(a, "Later"));
    // Without a method name the question covers every call waiting on A, and its Hit at 0.10 s is
    // still due.
    EXPECT_TRUE(w->isInvoking(a));
    w.run(0.5);
    // The exact list also proves that the cancelled Later and the refused Hit left nothing in the
    // queue.
    EXPECT_EQ(w.log(), (std::vector<std::string>{"A.Hit 1", "B.Hit 2", "B.Hit 3"}));
    EXPECT_FALSE(w->isInvoking(a));

    // A repeat faster than the frame fires once a frame and holds up no other due call.
    w->invokeRepeating(a, "Repeat", 0, 0.001f);
    w->invoke(b, "Later", 0.05f);
    w.run(0.1);
    EXPECT_TRUE(w.logged("B.Later"));
    EXPECT_GE(a.repeats, 5);
    // A repeating call cancelled from inside itself stops.
    b.stopAfter = 3;
    w->invokeRepeating(b, "Repeat", 0.1f, 0.1f);
    // Long enough for about ten firings at 0.1 s apart, so a count of 3 can only come from the
    // cancel inside Repeat.
    w.run(1.0);
    EXPECT_EQ(b.repeats, 3);
    EXPECT_FALSE(w->isInvoking(b, "Repeat"));
    // With no name given, this drops everything waiting on A, including the fast repeat started
    // above, which has run until now.
    w->cancelInvoke(a);
    const int seen = a.repeats;
    w.run(0.2);
    EXPECT_EQ(a.repeats, seen);
}

TEST(Frame, RoutineFirstPartRunsInsideTheStartingCall) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "P", "components": [{"type": "Probe", "quiet": true}]}]})");
    Probe& p = w.get<Probe>("P");
    w->startRoutine(p, p.Walk());
    EXPECT_EQ(p.routineSteps, 1);
    EXPECT_TRUE(w.logged("P.Walk 1"));
    // Started by name (a delayed call, a message, an authored event): the same.
    Probe& q = *w->createObject("Q")->addComponent<Probe>();
    q.quiet = true;
    // True says the method was found and called. For a routine that means its first part has
    // already run, as the next line checks.
    EXPECT_TRUE(w->callMethod(q, "Walk"));
    EXPECT_EQ(q.routineSteps, 1);
    // 0.4 s falls short of Walk's 0.5 s wait; the 0.2 s after it carries both routines past it to
    // their end.
    w.run(0.4);
    EXPECT_EQ(p.routineSteps, 1);
    w.run(0.2);
    EXPECT_EQ(p.routineSteps, 3);
    EXPECT_EQ(q.routineSteps, 3);
    // A finished routine leaves the world's list, so none may remain once both walks are done.
    EXPECT_EQ(w->runningRoutines(), 0u);
}

// The fault rule: wherever the engine calls game code, an exception ends that callback at its
// step with one fault line naming class, operation and object; earlier steps keep their
// effect and the frame, and the next one, go on.
TEST(Frame, AMissingReferenceEndsOnlyTheRunningCallback) {
    struct Case {
        const char* where;
        const char* op;
    };
    const Case cases[] = {
        {"Awake", "Awake"},          {"OnEnable", "OnEnable"}, {"Start", "Start"},
        {"FixedUpdate", "FixedUpdate"}, {"Update", "Update"},  {"LateUpdate", "LateUpdate"},
        {"OnGUI", "OnGUI"},          {"Boom", "Boom"},         {"routine", "routine"},
    };
    for (const Case& c : cases) {
        TestWorld w;
        // F sits under Holder so that the fault line must give the object's whole path, not just
        // its name.
        w.load(std::string(R"({"objects": [
            {"name": "Holder", "children": [{"name": "F", "components": [{"type": "Faulty", "where": ")") +
               c.where + R"("}]}]},
            {"name": "After", "components": [{"type": "Probe", "quiet": true}, {"type": "UpdateOnly"}]}]})");
        Faulty& f = w.get<Faulty>("Holder/F");
        w.step(1, kOneFixedStep);
        w.run(0.2, kOneFixedStep);
        const std::string line = std::string("fault: Faulty.") + c.op + " on Holder/F: missing reference to a SceneObject";
        EXPECT_TRUE(w.logged(line)) << c.where << "\n" << w.logText();
        EXPECT_GE(f.before, 1) << c.where << ": the step before the fault keeps its effect";
        EXPECT_EQ(f.after, 0) << c.where;
        // "Update" is also found in FixedUpdate and LateUpdate. Those and OnGUI fault again each
        // frame, so their lines must equal the times the callback began (f.before); the other
        // cases run once and leave one line.
        const bool perFrame = std::string(c.where).find("Update") != std::string::npos || c.where == std::string("OnGUI");
        EXPECT_EQ(w.countLogged("fault:"), perFrame ? f.before : 1) << c.where << ": one line per fault";
        EXPECT_EQ(w.get<UpdateOnly>("After").updates, w->frameCount()) << c.where << ": the frames go on";
    }
}

TEST(Frame, FaultsInCallsByNameMessagesEventsAndServices) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "P", "components": [{"type": "Probe", "quiet": true}]}]})");
    Probe& p = w.get<Probe>("P");
    // The result says the method was found, not that it finished: Poke faults halfway and the call
    // still returns true.
    EXPECT_TRUE(w->callMethod(p, "Poke"));
    EXPECT_EQ(w.obj("P").sendMessage("Poke"), 1);
    // This one does not run until the next step, so the four faults are counted only after it.
    w->invoke(p, "Poke", 0);
    Event e;
    e.calls.push_back(EventCall{Ref<SceneObject>(&w.obj("P")), "Probe", "Poke", {}});
    e.invoke(w.world());
    w.step(1);
    EXPECT_EQ(w.countLogged("fault: Probe.Poke on P: missing reference to a SceneObject"), 4) << w.logText();
    EXPECT_EQ(w.countLogged("P.Poke begins"), 4);
    EXPECT_EQ(w.countLogged("P.Poke ends"), 0);

    w->service<ThrowingService>();
    w.clearLog();
    // Two frames give two fault lines: a service that throws is called again in the next frame.
    // Its line names the type with its namespace and no object.
    w.step(2);
    EXPECT_EQ(w.countLogged("fault: nl::test::ThrowingService.afterUpdate: broken service"), 2) << w.logText();
}


// A typed delayed call finds its method through the binding: the same call as by name.
TEST(DelayedCalls, TypedCallsGoThroughTheBinding) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "quiet": true}]}]})");
    Probe& a = w.get<Probe>("A");
    w.step(1);
    w.clearLog();
    w->invoke(a, &Probe::Hit, 0.1f, 4);
    w->invoke(a, &Probe::Later, 0.05f);
    EXPECT_TRUE(w->isInvoking(a, &Probe::Later));
    w->cancelInvoke(a, &Probe::Later);
    // The refusal is a logged error, not an exception, and nothing is queued, so the final log
    // holds only Hit.
    w->invoke(a, &Probe::Unbound, 0.1f);  // not bound: refused when asked for
    EXPECT_TRUE(w.logged("error: Probe binds no such method to call later (on A)"));
    w.clearLog();
    w.run(0.2);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"A.Hit 4"}));
}

}  // namespace
}  // namespace nl::test
