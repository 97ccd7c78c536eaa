// Trigger and contact events, bodies and the character capsule, and load-time checks.
#include "platform/physics.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace nl {

/// Logs every trigger and contact event it receives: "<own name> enter <other name>".
class EventProbe : public Behaviour {
    NL_BINDING(EventProbe)
public:
    // The receiver's own name comes first, so when both objects of a pair carry a probe, each
    // side's event can be counted apart: "Zone enter Player" and "Player enter Zone".
    void OnTriggerEnter(Collider& o) override { world().log(name() + " enter " + o.name()); }
    void OnTriggerStay(Collider& o) override { world().log(name() + " stay " + o.name()); }
    void OnTriggerExit(Collider& o) override { world().log(name() + " exit " + o.name()); }
    // Each new contact overwrites lastNormal, so with several contacts only the latest one's
    // normal can be read. The leading name also keeps "Vase touch Ground" from being found inside
    // "Vase untouch Ground".
    void OnCollisionEnter(const Collision& c) override {
        world().log(name() + " touch " + c.object->name);
        lastNormal = c.normal;
    }
    // Zero until the first contact, and left as it is when a contact ends.
    Vec3 lastNormal{0.0f};
    void OnCollisionExit(const Collision& c) override { world().log(name() + " untouch " + c.object->name); }
};
NL_REGISTER(EventProbe, Behaviour)
void EventProbe::bind(Binder<EventProbe>&) {}

namespace {

// The zone covers -1 to 1 on each axis. The player's capsule starts at x = 5 and the guard's
// sphere at x = -5, both with radius 0.3, so each is 3.7 m clear of it until a test moves it in by
// hand.
constexpr const char* kZone = R"({
  "objects": [
    {"name": "Zone", "position": [0, 0, 0],
     "components": [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}, {"type": "EventProbe"}]},
    {"name": "Player", "tag": "Player", "position": [5, 0, 0],
     "components": [{"type": "CharacterController", "radius": 0.3, "height": 1.0}, {"type": "EventProbe"}]},
    {"name": "Guard", "position": [-5, 0, 0],
     "components": [{"type": "SphereCollider", "radius": 0.3},
                    {"type": "Rigidbody", "isKinematic": true}, {"type": "EventProbe"}]}
  ]
})";

// One pair is followed through its whole cycle, with the log cleared between phases so that each
// count covers just the steps since.
TEST(Triggers, EnterOnceStayEachStepThenLeave) {
    test::TestWorld w;
    w.load(kZone);
    w.step(3);
    EXPECT_EQ(w.countLogged("enter"), 0);
    // Set through the transform, not walked in with move(), so the overlap has to be found from
    // where the capsule stands at the step.
    w.obj("Player").transform().setPosition({0, 0, 0});
    w.step(1, 0.02f);  // one physics step
    EXPECT_EQ(w.countLogged("Zone enter Player"), 1);
    EXPECT_EQ(w.countLogged("Player enter Zone"), 1);
    // The step that raises enter must not raise stay as well; stays begin with the following step.
    EXPECT_EQ(w.countLogged("stay"), 0);
    w.clearLog();
    w.step(5, 0.02f);  // five more steps
    EXPECT_EQ(w.countLogged("Zone stay Player"), 5);
    EXPECT_EQ(w.countLogged("Player stay Zone"), 5);
    EXPECT_EQ(w.countLogged("enter"), 0);
    w.obj("Player").transform().setPosition({5, 0, 0});
    w.step(1, 0.02f);
    EXPECT_EQ(w.countLogged("Zone exit Player"), 1);
    EXPECT_EQ(w.countLogged("Player exit Zone"), 1);
    w.clearLog();
    w.step(5, 0.02f);
    // The whole log is checked, not one phrase, so a late stay or a repeated exit would show here
    // too.
    EXPECT_EQ(w.log().size(), 0u) << w.logText();
}

TEST(Triggers, TwoOccupantsAreTrackedApart) {
    test::TestWorld w;
    w.load(kZone);
    // Player covers x from 0.2 to 0.8 and Guard from -0.8 to -0.2: both are inside the zone with
    // 0.4 m between them, so they meet the zone but not each other.
    w.obj("Player").transform().setPosition({0.5f, 0, 0});
    w.obj("Guard").transform().setPosition({-0.5f, 0, 0});
    w.step(1, 0.02f);
    EXPECT_EQ(w.countLogged("Zone enter Player"), 1);
    EXPECT_EQ(w.countLogged("Zone enter Guard"), 1);
    w.obj("Guard").transform().setPosition({-5, 0, 0});
    w.clearLog();
    w.step(1, 0.02f);
    EXPECT_EQ(w.countLogged("Zone exit Guard"), 1);
    // One occupant leaving must not end or restart the other's overlap: Player goes on with a
    // plain stay in the very step that raises Guard's exit.
    EXPECT_EQ(w.countLogged("Zone stay Player"), 1);
    EXPECT_EQ(w.countLogged("Zone exit Player"), 0);
}

TEST(Triggers, DeactivationLeavesSilentlyAndReactivationEntersAgain) {
    test::TestWorld w;
    w.load(kZone);
    w.obj("Player").transform().setPosition({0, 0, 0});
    w.step(2, 0.02f);
    EXPECT_EQ(w.countLogged("Zone enter Player"), 1);
    w.clearLog();
    w.obj("Player").setActive(false);
    w.step(3, 0.02f);
    EXPECT_EQ(w.countLogged("exit"), 0) << w.logText();
    EXPECT_EQ(w.countLogged("stay"), 0);
    w.obj("Player").setActive(true);
    w.step(1, 0.02f);
    // The log was cleared after the first enter, so this is a second one. The pair has to be
    // forgotten on deactivation; if it were remembered, this step would raise stay instead.
    EXPECT_EQ(w.countLogged("Zone enter Player"), 1);
    // Disabling the collider component alone works the same way.
    w.clearLog();
    // Only the capsule is switched off. The player's probe and object stay active, so the silence
    // comes from the collider being gone and not from a missing listener.
    w.get<CharacterController>("Player").setEnabled(false);
    w.step(2, 0.02f);
    EXPECT_EQ(w.countLogged("exit"), 0);
    w.get<CharacterController>("Player").setEnabled(true);
    w.step(1, 0.02f);
    EXPECT_EQ(w.countLogged("Zone enter Player"), 1);
}

TEST(Triggers, TimeScaleZeroRaisesNothing) {
    test::TestWorld w;
    w.load(kZone);
    w->setTimeScale(0);
    w.obj("Player").transform().setPosition({0, 0, 0});
    w.step(10);
    EXPECT_EQ(w.countLogged("enter"), 0);
    w->setTimeScale(1);
    // The player has stood in the zone since the pause, so the enter comes from the overlap found
    // once time runs again, with no further move.
    w.step(2);
    EXPECT_EQ(w.countLogged("Zone enter Player"), 1);
}

// The vase starts with its underside at y = 0.1 (0.3 less half its 0.4 height), drops 10 cm onto
// the ground's top at y = 0 and comes to rest with its centre at 0.2.
TEST(Contacts, BodyRestingOnGroundAndKnockedOffRaisesContactEnd) {
    test::TestWorld w;
    w.load(R"({"objects": [
        {"name": "Ground", "tag": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [4, 1, 4]}]},
        {"name": "Vase", "position": [0, 0.3, 0],
         "components": [{"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}, {"type": "Rigidbody", "mass": 2},
                        {"type": "EventProbe"}]}]})");
    w.run(3.0);  // long enough for the body to fall asleep on the ground
    EXPECT_TRUE(w.get<Rigidbody>("Vase").isSleeping());
    // One touch for the whole three seconds: settling and falling asleep must neither end the
    // contact nor start it again.
    EXPECT_EQ(w.countLogged("Vase touch Ground"), 1) << w.logText();
    EXPECT_NEAR(w.get<EventProbe>("Vase").lastNormal.y, 1, 1e-3f);  // from the ground towards the vase
    EXPECT_NEAR(w.obj("Vase").transform().position().y, 0.2f, 0.03f);
    EXPECT_EQ(w.countLogged("untouch"), 0);
    // Knock it off the edge: sideways and up.
    w.get<Rigidbody>("Vase").addForce({0, 4, 6}, ForceMode::VelocityChange);
    // At 6 m/s sideways the vase passes the ground's edge, 2 m out, after about 0.33 s, while the
    // upward 4 m/s keeps it in the air for about 0.8 s. It therefore comes down beyond the edge
    // and does not touch the ground a second time.
    w.run(1.5);
    EXPECT_EQ(w.countLogged("Vase untouch Ground"), 1) << w.logText();
    EXPECT_LT(w.obj("Vase").transform().position().y, -1.0f);
}

TEST(Bodies, ABulletWorldHandedOnToTheNextSceneGivesTheSameRun) {
    // Bullet's world is made once per process and emptied between worlds: a second world with
    // the same scene must run exactly as the first, and a static box moved by hand is met at
    // its new place (statics are left out of the per-step bounding-box update).
    const char* scene = R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [6, 1, 6]}]},
        {"name": "Post", "position": [0, 1, 3], "components": [{"type": "BoxCollider", "size": [1, 2, 1]}]},
        {"name": "Crate", "position": [0.3, 2, 0], "rotation": [10, 20, 30],
         "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "Rigidbody"}]}]})";
    // The TestWorld is local to the lambda, so the first world is gone before the second call
    // makes its own. That handing on is what the test is about.
    auto runOnce = [&](Vec3& crate, float& postHit) {
        test::TestWorld w;
        w.load(scene);
        w.run(1.5);
        crate = w.obj("Crate").transform().position();
        // The post is 1 m deep, so at z = -3 its near face is at -3.5, and the ray starting at z =
        // -6 meets it after 2.5 m. A miss gives -1, which cannot pass for a distance.
        w.obj("Post").transform().setPosition({0, 1, -3});
        w.step();
        RaycastHit hit;
        postHit = Physics::of(w.world()).raycast({0, 1, -6}, {0, 0, 1}, hit, 10) ? hit.distance : -1;
    };
    Vec3 a, b;
    float hitA, hitB;
    runOnce(a, hitA);
    runOnce(b, hitB);
    // Compared exactly, without a tolerance. The crate lands tilted and tumbles, so any state left
    // over from the first world would soon show in where it ends up.
    EXPECT_EQ(a, b);
    EXPECT_NEAR(hitA, 2.5f, 1e-3f);
    EXPECT_EQ(hitA, hitB);
}

TEST(Bodies, ForcesInWorldAndOwnAxes) {
    test::TestWorld w;
    w.load(R"({"objects": [
        {"name": "A", "rotation": [0, 90, 0],
         "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "useGravity": false}]},
        {"name": "B", "position": [0, 0, 20], "rotation": [0, 90, 0],
         "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "useGravity": false}]}]})");
    // A force of 1000 N on 1 kg over one 0.02 s step: 20 m/s.
    w.get<Rigidbody>("A").addForce({0, 0, 1000});
    // Both bodies are turned 90 degrees about y. A is pushed along world z, B along its own z,
    // which that turn points along world x; they are 20 m apart so that they cannot meet.
    w.get<Rigidbody>("B").addRelativeForce({0, 0, 1000});
    w.step(1, 0.02f);
    const Vec3 va = w.get<Rigidbody>("A").velocity(), vb = w.get<Rigidbody>("B").velocity();
    EXPECT_NEAR(va.z, 20, 0.01f);
    EXPECT_NEAR(vb.x, 20, 0.01f);  // the body faces +x, so its forward push goes along world x
    EXPECT_NEAR(vb.z, 0, 0.01f);
    // 20 m/s over the same 0.02 s step is 0.4 m, so the new velocity must already move the body in
    // the step that applied the force.
    EXPECT_GT(w.obj("B").transform().position().x, 0.3f);
}

TEST(Bodies, GravityAndKinematic) {
    test::TestWorld w;
    w.load(R"({"objects": [
        {"name": "Falls", "components": [{"type": "SphereCollider"}, {"type": "Rigidbody"}]},
        {"name": "Floats", "position": [5, 0, 0],
         "components": [{"type": "SphereCollider"}, {"type": "Rigidbody", "useGravity": false}]},
        {"name": "Held", "position": [10, 0, 0],
         "components": [{"type": "SphereCollider"}, {"type": "Rigidbody", "isKinematic": true}]}]})");
    w.run(1.0);
    // Free fall for 1 s is 0.5 x 9.81 = 4.9 m. Stepping in 0.02 s slices lands about 0.1 m away
    // from that, which the tolerance allows for.
    EXPECT_NEAR(w.obj("Falls").transform().position().y, -0.5f * 9.81f, 0.3f);
    EXPECT_NEAR(w.obj("Floats").transform().position().y, 0, 1e-4f);
    EXPECT_NEAR(w.obj("Held").transform().position().y, 0, 1e-4f);
}

TEST(Character, WalksSlidesStepsAndKnowsGround) {
    test::TestWorld w;
    w.load(R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
        {"name": "Wall", "position": [0, 1, 3], "components": [{"type": "BoxCollider", "size": [10, 2, 0.2]}]},
        {"name": "Ledge", "position": [-3, 0.1, 0], "components": [{"type": "BoxCollider", "size": [2, 0.2, 2]}]},
        {"name": "Player", "position": [0, 1, 0],
         "components": [{"type": "CharacterController", "radius": 0.4, "height": 2, "stepOffset": 0.3}]}]})");
    auto& cc = w.get<CharacterController>("Player");
    Transform& t = w.obj("Player").transform();
    // The world is not stepped anywhere in this test: position, ground state and flags all have to
    // be right as soon as move() returns. The capsule's feet are already at y = 0, so the 0.5 m
    // asked for downwards must not sink it.
    cc.move({0, -0.5f, 0});
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_GE(t.position().y, 1 - 1e-3f);
    EXPECT_LE(t.position().y, 1 + cc.skinWidth + 1e-3f);
    // Into the wall at an angle: stops short of it and slides along it.
    for (int i = 0; i < 60; ++i) cc.move({0.05f, -0.1f, 0.1f});
    // The wall's near face is at z = 2.9, so a capsule of radius 0.4 can bring its centre to 2.5
    // at most. The moves ask for 6 m forward, far more than there is room for.
    EXPECT_LT(t.position().z, 3 - 0.1f - 0.4f + 0.01f);
    EXPECT_GT(t.position().z, 3 - 0.1f - 0.4f - 0.2f);
    // The moves ask for 3 m sideways in all, and most of it must survive the wall. The wall runs
    // to x = 5, so the capsule cannot have slipped past its end.
    EXPECT_GT(t.position().x, 2.5f);
    EXPECT_TRUE(cc.collisionFlags() & kCollidedSides);
    // Onto the 0.2 high ledge: climbs it.
    t.setPosition({0, 1 + cc.skinWidth, 0});
    // 60 moves of 0.05 m end at x = -3, the middle of the ledge, which runs from -4 to -2. Its 0.2
    // m rise is within the step offset of 0.3.
    for (int i = 0; i < 60; ++i) cc.move({-0.05f, -0.1f, 0});
    EXPECT_NEAR(t.position().y, 1.2f + cc.skinWidth, 0.03f);
    EXPECT_TRUE(cc.isGrounded());
    // Off the edge of the floor: falls, not grounded.
    t.setPosition({25, 1, 0});
    cc.move({0, -0.1f, 0});
    // The capsule was grounded on the ledge just before, so this also shows that move() works out
    // the ground state afresh. The floor ends at x = 20.
    EXPECT_FALSE(cc.isGrounded());
}

TEST(Character, BumpingABodyRaisesContact) {
    test::TestWorld w;
    w.load(R"({"objects": [
        {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
        {"name": "Prop", "position": [0, 0.25, 2],
         "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "Rigidbody"}, {"type": "EventProbe"}]},
        {"name": "Player", "tag": "Player", "position": [0, 1.1, 0],
         "components": [{"type": "CharacterController", "radius": 0.4, "height": 2}]}]})");
    // Lets the prop settle first, so that its touch with the floor is logged before the log is
    // cleared.
    w.run(0.5);
    w.clearLog();
    auto& cc = w.get<CharacterController>("Player");
    // The gap to the prop is 1.35 m (its face at 1.75, the capsule's front at 0.4), so contact
    // comes after about 14 moves of 0.1 m. The remaining moves keep pushing, yet must not raise a
    // second touch.
    for (int i = 0; i < 30; ++i) {
        cc.move({0, -0.05f, 0.1f});
        w.step(1, 0.02f);
    }
    EXPECT_EQ(w.countLogged("Prop touch Player"), 1) << w.logText();
}

// Walks its capsule into "Key" and takes it (destroys it) in the same update, as a player
// taking a key lying at his feet.
class WalkAndTake : public Behaviour {
    NL_BINDING(WalkAndTake)
public:
    // Set by the test and cleared by the next Update, so the walk and the taking happen once.
    bool go = false;
    void Update() override {
        if (!go) return;
        go = false;
        // The move has to come before the destroy: it makes the capsule touch the key, which is
        // then removed before any later step can report that touch. Needs a CharacterController on
        // the same object.
        object().getComponent<CharacterController>()->move({0, -0.05f, 0.3f});
        if (SceneObject* key = world().find("Key")) world().destroy(*key);
    }
};
NL_REGISTER(WalkAndTake, Behaviour)
void WalkAndTake::bind(Binder<WalkAndTake>&) {}

// What the capsule touched in that update must not outlive the key: the next step raises the
// capsule's touches (a crash once; the address sanitizer sees the freed key read).
TEST(Character, ATouchedColliderTakenInTheSameUpdateIsForgotten) {
    // Run with the key as a plain static collider and again as a kinematic body.
    for (const bool onBody : {false, true}) {
        test::TestWorld w;
        w.load(std::string(R"({"objects": [
            {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
            {"name": "Key", "position": [0, 0.25, 0.75], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]})") +
               (onBody ? R"(, {"type": "Rigidbody", "isKinematic": true})" : "") + R"(]},
            {"name": "Player", "tag": "Player", "position": [0, 1.1, 0],
             "components": [{"type": "CharacterController", "radius": 0.4, "height": 2}, {"type": "EventProbe"},
                            {"type": "WalkAndTake"}]}]})");
        w.run(0.3);
        // The key's face is at z = 0.5 and the capsule's front at 0.4, so the 0.3 m move is sure
        // to run into it.
        w.get<WalkAndTake>("Player").go = true;
        w.step(1, 0.02f);
        EXPECT_EQ(w->find("Key"), nullptr);
        // Drops whatever the taking step itself logged; only steps after the key is gone are
        // judged.
        w.clearLog();
        w.step(3, 0.02f);
        EXPECT_EQ(w.countLogged("Player touch Key"), 0) << w.logText();
    }
}

TEST(Load, BadShapesAreRefusedNamingTheObject) {
    struct Case {
        const char* component;
        const char* field;
    };
    // The two MeshCollider cases differ: the first has vertices but no triangle list, the second
    // has indices 1 and 2 with a single vertex to point at.
    for (Case c : {Case{R"({"type": "BoxCollider", "size": [1, 0, 1]})", "size"},
                   Case{R"({"type": "BoxCollider", "size": [1, -2, 1]})", "size"},
                   Case{R"({"type": "SphereCollider", "radius": 0})", "radius"},
                   Case{R"({"type": "CapsuleCollider", "height": -1})", "height"},
                   Case{R"({"type": "MeshCollider", "vertices": [0,0,0, 1,0,0, 0,0,1]})", "triangles"},
                   Case{R"({"type": "MeshCollider", "vertices": [0,0,0], "triangles": [0, 1, 2]})", "triangles"},
                   Case{R"({"type": "Rigidbody", "mass": 0})", "mass"},
                   Case{R"({"type": "CharacterController", "radius": -0.1})", "radius"}}) {
        test::TestWorld w;
        const std::string scene =
            std::string(R"({"objects": [{"name": "Broken", "components": [)") + c.component + "]}]}";
        try {
            w->loadSceneText(scene, "bad.json");
            // Records the failure without leaving the loop, so the remaining cases still run. Only
            // LoadError is caught; an exception of another type fails the test.
            ADD_FAILURE() << "accepted " << c.component;
        } catch (const LoadError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("Broken"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.field), std::string::npos) << msg;
        }
    }
    // A NaN position is refused by the loader before physics sees it.
    test::TestWorld w;
    // 1e999 is beyond the range of a double, so no finite position can come out of it.
    EXPECT_THROW(w->loadSceneText(R"({"objects": [{"name": "N", "position": [0, 1e999, 0],
        "components": [{"type": "BoxCollider"}]}]})"),
                 LoadError);
}

TEST(Load, AMeshColliderIsCastAgainst) {
    test::TestWorld w;
    w.load(R"({"objects": [{"name": "Ramp", "position": [0, 0, 5],
        "components": [{"type": "MeshCollider", "vertices": [-1,-1,0, 1,-1,0, 0,1,0], "triangles": [0, 2, 1]}]}]})");
    RaycastHit hit;
    // The triangle lies flat in its object's z = 0 plane and the object stands at z = 5, so the
    // ray through its inside travels exactly 5 m. Asserted, because hit is only worth reading
    // after a hit.
    ASSERT_TRUE(Physics::of(w.world()).raycast({0, 0, 0}, {0, 0, 1}, hit, 10));
    EXPECT_NEAR(hit.distance, 5, 1e-3f);
}

}  // namespace
}  // namespace nl
