// Scene objects: activation and reactivation, finding, messages, destruction and copies.
#include "probes.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl::test {
namespace {

// One world is carried through all the phases, so each step depends on the state the one before
// left. The log is compared whole, which works because quiet probes leave their per-frame calls
// out of it.
TEST(Activation, DeactivateAndReactivateFollowTheRules) {
    TestWorld w;
    w.load(R"({"objects": [
        {"name": "Off", "active": false, "components": [{"type": "Probe", "quiet": true}],
         "children": [{"name": "Kid", "components": [{"type": "Probe", "quiet": true}]}]}]})");
    EXPECT_TRUE(w.log().empty()) << "an inactive object gets no creation: " << w.logText();
    SceneObject& off = w.obj("Off");
    Probe& p = w.get<Probe>("Off");
    EXPECT_FALSE(w.obj("Off/Kid").activeInHierarchy());

    // First activation: creation for it and its children, Start on the next frame.
    off.setActive(true);
    // The parent gets both its calls before the child gets its first, and all of them run inside
    // setActive, before any frame.
    EXPECT_EQ(w.log(), (std::vector<std::string>{"Off.Awake", "Off.OnEnable", "Kid.Awake", "Kid.OnEnable"}));
    w.clearLog();
    w.step(1);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"Off.Start", "Kid.Start"}));

    // Deactivation: OnDisable (children first), routines stop, delayed calls stay.
    w->startRoutine(p, p.Walk());
    // The delay is shorter than the one-second run below, so the call comes due while the object
    // is inactive.
    w->invoke(p, "Later", 0.1f);
    w.clearLog();
    off.setActive(false);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"Kid.OnDisable", "Off.OnDisable"}));
    EXPECT_EQ(w->runningRoutines(), 0u);
    w.run(1.0);
    // No frame passes between the start and the deactivation, so the single step was taken inside
    // startRoutine itself, up to the routine's first wait.
    EXPECT_EQ(p.routineSteps, 1) << "a routine ends with its object's deactivation";
    EXPECT_TRUE(w.logged("Off.Later")) << "a delayed call fires on an inactive object";

    // Reactivation: OnEnable only; no second Awake or Start.
    w.clearLog();
    off.setActive(true);
    // Two frames are run so that a wrongly repeated Start would have time to show in the log.
    w.step(2);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"Off.OnEnable", "Kid.OnEnable"}));

    // A routine cannot start on an inactive object.
    off.setActive(false);
    w.clearLog();
    // The refusal is a false result and a log line, not an exception, so a caller that ignores the
    // result carries on.
    EXPECT_FALSE(w->startRoutine(p, p.Walk()));
    EXPECT_TRUE(w.logged("cannot start a routine on inactive object Off"));
}

TEST(Activation, ActivatedBeforeStartStartsOnce) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "quiet": true}]}]})");
    // Loading has already run Awake and OnEnable, but Start waits for a frame. Switching off in
    // between must keep that Start pending rather than lose it.
    w.obj("A").setActive(false);  // before its first frame
    w.step(3);
    EXPECT_FALSE(w.logged("A.Start"));
    w.obj("A").setActive(true);
    w.step(3);
    // The count, not just the presence, is checked: three frames would reveal a Start given again.
    EXPECT_EQ(w.countLogged("A.Start"), 1);
}

TEST(Activation, DisablingABehaviourStopsItsFrameCallsOnly) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})");
    Probe& p = w.get<Probe>("A");
    w.step(1);
    w->invoke(p, "Later", 0.05f);
    p.setEnabled(false);
    // OnDisable comes from within setEnabled, with no frame needed. The log is then cleared so the
    // exact comparison below sees only what the ten frames add.
    EXPECT_TRUE(w.logged("A.OnDisable"));
    w.clearLog();
    w.step(10);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"A.Later"})) << "no frame calls; the delayed call still fires";
    p.setEnabled(true);
    w.step(1);
    EXPECT_TRUE(w.logged("A.OnEnable"));
    EXPECT_TRUE(w.logged("A.Update"));
}

TEST(Activation, AComponentPlacedSwitchedOffIsCreatedButNotEnabled) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "enabled": false}]}]})");
    // Awake depends on the object being active, OnEnable and Start also on the component being
    // enabled.
    EXPECT_EQ(w.log(), (std::vector<std::string>{"A.Awake"}));
    w.step(2);
    EXPECT_EQ(w.log().size(), 1u) << "no Start and no frame calls while switched off";
    w.clearLog();
    w.get<Probe>("A").setEnabled(true);
    // The frame is made one fixed step long so that it holds a FixedUpdate; a shorter frame can
    // pass without one. The late Start still comes before the first frame call of either kind.
    w.step(1, World::kFixedStep);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate",
                                                 "A.OnGUI"}));
}

TEST(Activation, AnAwakeThatSwitchesItsObjectOffDelaysTheRest) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "S", "components": [{"type": "SelfOff"}, {"type": "Probe", "quiet": true}]}]})");
    // The Probe is listed after SelfOff, so its object is already inactive when its turn comes and
    // even its Awake is held back. Activation therefore has to look at the active state again
    // between components.
    EXPECT_EQ(w.log(), (std::vector<std::string>{"S.SelfOff.Awake"}));
    w.clearLog();
    w.obj("S").setActive(true);
    // SelfOff had its Awake during loading, so it is not given a second one here.
    EXPECT_EQ(w.log(), (std::vector<std::string>{"S.Awake", "S.OnEnable"})) << "Awake before the first OnEnable";
}

TEST(Activation, ComponentsAddedWhileRunningGetTheirCallbacks) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "A"}, {"name": "B", "active": false}]})");
    // Awake and OnEnable have run by the time addComponent returns, so quiet is set after them and
    // can only affect later calls.
    w.obj("A").addComponent<Probe>()->quiet = true;
    EXPECT_EQ(w.log(), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
    w.clearLog();
    w.obj("B").addComponent<Probe>()->quiet = true;
    EXPECT_TRUE(w.log().empty()) << "an inactive object's new component waits for activation";
    w.obj("B").setActive(true);
    w.step(1);
    // No frame has run since A got its component, so A's Start is still pending and falls in the
    // same frame as B's.
    EXPECT_EQ(w.log(), (std::vector<std::string>{"B.Awake", "B.OnEnable", "A.Start", "B.Start"}));
}

TEST(Find, ReturnsActiveObjectsOnlyFirstInSceneOrder) {
    TestWorld w;
    w.load(R"({"objects": [
        {"name": "Guard", "tag": "Enemy", "active": false, "components": [{"type": "UpdateOnly"}]},
        {"name": "Room", "children": [
            {"name": "Guard", "tag": "Enemy", "components": [{"type": "UpdateOnly"}]},
            {"name": "Door", "active": false, "children": [{"name": "Handle", "tag": "Enemy"}]}]},
        {"name": "Guard", "tag": "Enemy", "components": [{"type": "UpdateOnly"}]}]})");
    // The first Guard in scene order is inactive, so the look-ups must pass over it and land on
    // this one.
    SceneObject* second = &w.obj("Room/Guard");
    EXPECT_EQ(w->find("Guard"), second);
    EXPECT_EQ(w->findWithTag("Enemy"), second);
    // Handle also has the tag and is not switched off itself, but its parent Door is, which leaves
    // two matches and not three.
    EXPECT_EQ(w->findAllWithTag("Enemy").size(), 2u);
    EXPECT_EQ(w->find("Room/Door"), nullptr);
    EXPECT_EQ(w->find("Room/Door/Handle"), nullptr);
    EXPECT_NE(w->findByPath("Room/Door/Handle"), nullptr) << "by path, inactive too";
    EXPECT_EQ(w->find("Nobody"), nullptr);
    EXPECT_EQ(w->findObjectOfType<UpdateOnly>(), second->getComponent<UpdateOnly>());
    EXPECT_EQ(w->findObjectsOfType<UpdateOnly>().size(), 2u);
    // The true argument takes in inactive objects, which adds the first Guard.
    EXPECT_EQ(w->findObjectsOfType<UpdateOnly>(true).size(), 3u);

    second->setActive(false);
    // With the middle Guard off as well, the last root is the only active one left. It is
    // destroyed next, so that in the end no look-up has an active match.
    EXPECT_EQ(w->find("Guard"), w->roots().back());
    w->destroy(*w->roots().back());
    EXPECT_EQ(w->find("Guard"), w->roots().back()) << "destruction waits for the end of the frame";
    w.step(1);
    EXPECT_EQ(w->find("Guard"), nullptr);
    EXPECT_EQ(w->findWithTag("Enemy"), nullptr);
}

TEST(Find, FollowsRenamesRetagsMovesAndCopies) {
    TestWorld w;
    w.load(R"({"objects": [
        {"name": "A", "tag": "Enemy"},
        {"name": "Room", "children": [{"name": "B"}, {"name": "C", "tag": "Enemy"}]}]})");
    SceneObject& a = w.obj("A");
    SceneObject& b = w.obj("Room/B");
    SceneObject& c = w.obj("Room/C");
    EXPECT_EQ(w->findWithTag("Enemy"), &a);

    // A plain assignment to the field is all it takes: the look-ups follow without any call to the
    // world.
    a.tag = "Untagged";
    EXPECT_EQ(w->findWithTag("Enemy"), &c) << "a retag leaves the old tag's index";
    b.tag = std::string("Enemy");
    // B got the tag after C but stands before it in the scene, so matches must be ordered by scene
    // position, not by when they were tagged.
    EXPECT_EQ(w->findWithTag("Enemy"), &b) << "a retag joins the new one, in scene order";
    EXPECT_EQ(w->findAllWithTag("Enemy"), (std::vector<SceneObject*>{&b, &c}));

    c.name = "Boss";
    EXPECT_EQ(w->find("C"), nullptr);
    EXPECT_EQ(w->find("Boss"), &c);
    EXPECT_EQ(w->find("Room/Boss"), &c);

    // Moves change the scene order the look-ups follow.
    c.transform().setParent(nullptr);
    EXPECT_EQ(w->findAllWithTag("Enemy").size(), 2u);
    a.transform().setParent(&c.transform());
    a.tag = "Enemy";
    EXPECT_EQ(w->findAllWithTag("Enemy"), (std::vector<SceneObject*>{&b, &c, &a}))
        << "roots in order (Room, then C), a parent before its child";

    // Copies and new objects are found; destroyed ones stop being found at the end of the frame.
    SceneObject* copy = w->instantiate(c);
    // The three tagged objects B, C and A plus the two copies make five. Destroying the copy later
    // takes its child along, which brings the count back to three.
    EXPECT_EQ(w->findAllWithTag("Enemy").size(), 5u) << "C's copy and its child A's copy";
    SceneObject* made = w->createObject("Made");
    made->tag = "Loot";
    EXPECT_EQ(w->findWithTag("Loot"), made);
    w->destroy(*copy);
    w->destroy(*made);
    w.step(1);
    EXPECT_EQ(w->findAllWithTag("Enemy").size(), 3u);
    EXPECT_EQ(w->findWithTag("Loot"), nullptr);

    // The auto matters: it keeps the field's own type, where a std::string would be detached from
    // the start and prove nothing.
    auto label = c.name;  // a copy of a label belongs to no object
    label = "Other";
    EXPECT_EQ(w->find("Boss"), &c);
}

TEST(Messages, ReachEveryBehaviourThatBindsTheName) {
    TestWorld w;
    w.load(R"({"objects": [
        {"name": "Door", "components": [{"type": "Probe", "quiet": true}, {"type": "UpdateOnly"},
                                        {"type": "LateProbe", "quiet": true}]},
        {"name": "Shut", "active": false, "components": [{"type": "Probe", "quiet": true}]}]})");
    SceneObject& door = w.obj("Door");
    w.clearLog();
    // The result counts the behaviours that took the message. UpdateOnly does not bind this name,
    // so two of the three answer, and both log under the object's name.
    EXPECT_EQ(door.sendMessage("PerformAction"), 2);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"Door.PerformAction", "Door.PerformAction"}));

    // One argument, converted where that loses nothing.
    EXPECT_EQ(door.sendMessage("Hit", 25), 2);
    // The int 25 arrives as the float 25. The string below has no such conversion, so it is logged
    // as an error and not counted as received.
    EXPECT_EQ(door.getComponent<LateProbe>()->lastAmount, 25.0f);
    EXPECT_EQ(door.sendMessage("Hit", std::string("hard")), 0);
    EXPECT_TRUE(w.logged("error: Probe.Hit takes a float, not a string (on Door)"));

    // Nobody answers: silent, unless the message must have a receiver.
    w.clearLog();
    EXPECT_EQ(door.sendMessage("Nothing"), 0);
    EXPECT_TRUE(w.log().empty());
    EXPECT_EQ(door.sendMessage("Nothing", {}, true), 0);
    EXPECT_EQ(w.log(), (std::vector<std::string>{"error: message Nothing has no receiver on Door"}));
    w.clearLog();
    // Shut's Probe does bind this name, so only the object being inactive explains the zero.
    EXPECT_EQ(w.obj("Shut").sendMessage("PerformAction", {}, true), 0) << "an inactive object hears nothing";
    EXPECT_EQ(w.log(), (std::vector<std::string>{"error: message PerformAction has no receiver on Shut"}));
}

TEST(Destruction, TakesEffectAtTheEndOfTheFrame) {
    TestWorld w;
    w.load(R"({"objects": [
        {"name": "Victim", "components": [{"type": "Probe", "quiet": true}],
         "children": [{"name": "Arm", "components": [{"type": "Probe", "quiet": true}]}]},
        {"name": "Witness", "components": [{"type": "Probe", "quiet": true}]}]})");
    // These are Refs because the objects go away during the test: a Ref can be asked whether its
    // target still exists, where a plain reference would dangle.
    Ref<SceneObject> victim(&w.obj("Victim"));
    Ref<Probe> arm(&w.get<Probe>("Victim/Arm"));
    w->invoke(*victim->getComponent<Probe>(), "Later", 0.5f);
    w->destroy(*victim);
    EXPECT_TRUE(victim.exists()) << "still there for the rest of the frame";
    EXPECT_FALSE(w.logged("Victim.OnDestroy"));
    w.step(1);
    EXPECT_FALSE(victim.exists());
    EXPECT_FALSE(arm.exists());
    // Reaching through a Ref whose object is gone throws instead of reading freed memory.
    EXPECT_THROW((void)victim->name, MissingReference);
    // The text names no object, so it counts the OnDestroy of both Victim and Arm: children are
    // destroyed with their parent.
    EXPECT_EQ(w.countLogged("OnDestroy"), 2);
    EXPECT_TRUE(w.logged("Arm.OnDisable"));
    w.run(1.0);
    EXPECT_FALSE(w.logged("Victim.Later")) << "destroying the object drops its delayed calls";
    EXPECT_EQ(w->roots().size(), 1u);

    // Destroying twice, or a destroyed component, is harmless.
    SceneObject& witness = w.obj("Witness");
    // The witness reference and its component stay usable through all four calls, because nothing
    // is removed before the step. The object and its component are then both pending, each
    // requested twice, in the same frame.
    w->destroy(*witness.getComponent<Probe>());
    w->destroy(*witness.getComponent<Probe>());
    w->destroy(witness);
    w->destroy(witness);
    w.step(1);
    EXPECT_TRUE(w->roots().empty());
}

TEST(Destruction, AfterADelayOfGameTime) {
    TestWorld w;
    w.load(R"({"objects": [{"name": "Bomb", "components": [{"type": "Probe", "quiet": true}]}]})");
    Ref<SceneObject> bomb(&w.obj("Bomb"));
    w->destroy(*bomb, 1.0f);
    w.run(0.9);
    // At this point 0.9 of the 1.0 second has passed. Two seconds at time scale 0 add nothing, and
    // the last 0.2 brings game time to 1.1, past the delay.
    w->setTimeScale(0);
    w.run(2.0);
    EXPECT_TRUE(bomb.exists()) << "the delay is game time";
    w->setTimeScale(1);
    w.run(0.2);
    EXPECT_FALSE(bomb.exists());
}

TEST(Instantiate, CopiesFieldsInnerReferencesAndPoseBeforeAwake) {
    TestWorld w;
    w.load(R"({"objects": [
        {"name": "Template", "position": [1, 2, 3],
         "components": [{"type": "Probe", "quiet": true, "target": "Template/Eye"}, {"type": "PoseRecorder"}],
         "children": [{"name": "Eye", "position": [0, 1, 0], "components": [{"type": "PoseRecorder"}]}]}]})");
    const Vec3 where(10, 0, 5);
    const Quat turn = math::euler({0, 90, 0});
    w.clearLog();
    SceneObject* copy = w->instantiate(w.obj("Template"), where, turn);
    ASSERT_NE(copy, nullptr);
    SceneObject& eye = copy->transform().child(0).object();
    EXPECT_NEAR(glm::distance(copy->getComponent<PoseRecorder>()->awakePosition, where), 0, 1e-5)
        << "the pose is set before Awake";
    // Eye sits one unit above its parent and a yaw leaves that offset alone, so it wakes at (10,
    // 1, 5). The parent's pose must be in place before the child's Awake for this to hold.
    EXPECT_NEAR(glm::distance(eye.getComponent<PoseRecorder>()->awakePosition, where + turn * Vec3(0, 1, 0)), 0, 1e-5);
    Probe* p = copy->getComponent<Probe>();
    EXPECT_TRUE(p->quiet);
    // The target was given as a path in the scene, and the copy has the same name as its template,
    // so only comparing addresses tells the copy's Eye from the original's.
    EXPECT_EQ(p->target.get(), &eye) << "inner references point into the copy";
    EXPECT_EQ(w.log(), (std::vector<std::string>{"Template.Awake", "Template.OnEnable"}));

    // Without a pose, the copy keeps the original's.
    SceneObject* twin = w->instantiate(w.obj("Template"));
    EXPECT_NEAR(glm::distance(twin->getComponent<PoseRecorder>()->awakePosition, Vec3(1, 2, 3)), 0, 1e-5);
    // The template, the posed copy and the twin are all roots; copying leaves the original in
    // place.
    EXPECT_EQ(w->roots().size(), 3u);
}

}  // namespace
}  // namespace nl::test
