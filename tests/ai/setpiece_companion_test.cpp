// The companion's distance bands and hesitations, the prisoner volumes, the walker's
// animation, the death-cutscene check and the squad hand-over.
#include "ai/companion_ai.h"
#include "ai/police_ai.h"
#include "ai/prisoner_triggers.h"
#include "ai/walkers.h"
#include "engine/lint.h"
#include "platform/markers.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::test;

namespace {

// The companion at the origin on a wide floor; the player a body the test moves. Before the
// companion's agent first moves him, he stands exactly at the origin, so the first frame sees
// exact distances.
std::string companionScene(float playerZ, const std::string& extra = "") {
    // The ground box is 1 high and centred at -0.5, so its top is at y = 0 and playerZ is the
    // exact starting distance. The agent's speed of 0.7 and the RifleIdle state are values that
    // none of the distance bands sets, so finding them unchanged shows that the companion did
    // nothing. Text passed as extra has to begin with a comma, because it continues the objects
    // array.
    return R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [80, 1, 80]}]},
  {"name": "Player", "tag": "Player", "position": [0, 0, )" + std::to_string(playerZ) + R"(], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}]},
  {"name": "RunPoint", "position": [-20, 0, -20]},
  {"name": "Companion", "components": [
    {"type": "Animator", "animationSet": "companion", "state": "RifleIdle"},
    {"type": "NavMeshAgent", "speed": 0.7},
    {"type": "HudIndicator", "shown": false},
    {"type": "CompanionAI", "runPoint": "RunPoint"}]})" + extra + "]}";
}

// What a distance band can change about the companion: his animation, his agent's speed and
// whether his marker is shown.
struct Look {
    std::string anim;
    float speed;
    bool marker;
};

Look look(TestWorld& w) {
    return {w.get<Animator>("Companion").currentState(), w.get<NavMeshAgent>("Companion").speed,
            w.get<HudIndicator>("Companion").shown};
}

// Puts the player z ahead of where the companion stands now, not of the origin, because he may
// have walked since the scene was loaded. The distance on the next frame is then z whatever he did
// before.
void movePlayer(TestWorld& w, float z) {
    const Vec3 c = w.obj("Companion").transform().position();
    w.obj("Player").transform().setPosition(c + Vec3(0, 0, z));
}

}  // namespace

// The bands are open at both ends: beyond 12 he waits, between 7 and 12 he runs, between 2 and 7
// he walks, and between 0 and 2 he stands. A distance of exactly 12, 7, 2 or 0 falls in no band
// and leaves the scene's own values in place.
TEST(CompanionAI, DistanceBandsOnTheFirstFrame) {
    struct Case {
        float d;
        Look want;
    } cases[] = {
        {15, {"Idle", 0, true}},          // waits, marker shown
        {10, {"Run", 3.5f, false}},       // runTime starts at 0: runs at once
        {5, {"RifleWalk", 1.5f, false}},  // walkTime starts at 0: walks at once
        {1, {"Idle", 0, false}},          // stands by the player
        {12, {"RifleIdle", 0.7f, false}}, // the band edges: nothing at all
        {7, {"RifleIdle", 0.7f, false}},
        {2, {"RifleIdle", 0.7f, false}},
        {0, {"RifleIdle", 0.7f, false}},
    };
    // Each distance needs a fresh world, since the hesitation timers and the last animation would
    // carry over from the case before.
    for (const Case& c : cases) {
        TestWorld w;
        w.load(companionScene(c.d));
        w.step(1);
        const Look got = look(w);
        EXPECT_EQ(got.anim, c.want.anim) << "d=" << c.d;
        EXPECT_EQ(got.speed, c.want.speed) << "d=" << c.d;
        EXPECT_EQ(got.marker, c.want.marker) << "d=" << c.d;
    }
}

TEST(CompanionAI, FacesAFarPlayerWithoutMoving) {
    TestWorld w;
    w.load(companionScene(15));
    // Moved to the side before the first frame, still 15 away, so that the companion has to turn
    // from +z to +x.
    w.obj("Player").transform().setPosition({15, 0, 0});
    w.run(3);
    const Transform& t = w.obj("Companion").transform();
    // A dot product above 0.99 means he faces within about 8 degrees of the player. The drift
    // check below leaves out height, which settling on the floor may change.
    EXPECT_GT(glm::dot(t.forward(), Vec3(1, 0, 0)), 0.99f);
    EXPECT_LT(glm::length(Vec3(t.position().x, 0, t.position().z)), 0.01f);
    EXPECT_TRUE(look(w).marker);
}

// The timers are set by the slower band and run down in the faster one: standing arms the walk
// delay and walking arms the run delay. Each delay is sampled just before and just after it ends,
// at 0.95 and 1.05 s for walking and at 1.45 and 1.55 s for running.
TEST(CompanionAI, HesitatesOneSecondBeforeWalkingAndOneAndAHalfBeforeRunning) {
    TestWorld w;
    w.load(companionScene(1));
    w.step(1);
    ASSERT_EQ(look(w).anim, "Idle");  // standing: walkTime = 1
    movePlayer(w, 5);
    w.run(0.95);
    EXPECT_EQ(look(w).anim, "Idle");
    EXPECT_EQ(look(w).speed, 0.0f);
    w.run(0.1);
    EXPECT_EQ(look(w).anim, "RifleWalk");  // runTime = 1.5 from here
    EXPECT_EQ(look(w).speed, 1.5f);

    // He goes on walking at 1.5 while he hesitates, so in 1.55 s he closes at most about 2.3 of
    // the 10. That leaves at least 7.7, still inside the running band; a start much nearer to 7
    // could drop him back into walking.
    movePlayer(w, 10);
    w.run(1.45);
    EXPECT_EQ(look(w).anim, "RifleWalk");  // keeps its last speed and animation meanwhile
    EXPECT_EQ(look(w).speed, 1.5f);
    w.run(0.1);
    EXPECT_EQ(look(w).anim, "Run");
    EXPECT_EQ(look(w).speed, 3.5f);
}

TEST(CompanionAI, DoesNothingWhileItsAgentIsOffUntilNavmeshTrue) {
    TestWorld w;
    w.load(companionScene(5));
    // At a distance of 5 he would walk on the first frame, so three frames in RifleIdle can only
    // come from the agent being off.
    w.get<NavMeshAgent>("Companion").setEnabled(false);
    w.step(3);
    EXPECT_EQ(look(w).anim, "RifleIdle");
    // Called by name, as a scene event would do it; the assert stops the test if no such method is
    // found.
    ASSERT_TRUE(w->callMethod(w.get<CompanionAI>("Companion"), "navmeshTrue"));
    w.step(1);
    EXPECT_EQ(look(w).anim, "RifleWalk");
}

namespace {

// The prisoner volume at (10, 1, 0), the return volume at (-10, 1, 0), an officer placed
// switched off, and a prisoner body the test moves.
const char* kVolumes = R"(,
  {"name": "Hide", "position": [10, 1, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
    {"type": "PrisonerAIState", "Police": "Officer"}]},
  {"name": "Return", "position": [-10, 1, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
    {"type": "PrisonerAIState2"}]},
  {"name": "Officer", "position": [30, 0, 30], "components": [
    {"type": "Animator", "animationSet": "soldier"}, {"type": "NavMeshAgent"}, {"type": "AudioSource"},
    {"type": "PoliceAI", "enabled": false}]},
  {"name": "Prisoner", "tag": "Prisoner", "position": [0, 1, 30], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}]})";

}  // namespace

TEST(PrisonerAIState, SendsTheCompanionToItsRunPointAndSwitchesThePoliceOn) {
    TestWorld w;
    w.load(companionScene(5, kVolumes));
    // Two frames, because the first is shorter than a physics step and volumes notice bodies only
    // when physics runs.
    w.step(2);
    EXPECT_FALSE(w.get<PoliceAI>("Officer").enabled());
    // It is the player, not the prisoner body, that sets off this volume.
    w.obj("Player").transform().setPosition({10, 1, 0});
    w.step(2);
    auto& c = w.get<CompanionAI>("Companion");
    EXPECT_EQ(c.currentState, CompanionAI::AiState::tempAI);
    EXPECT_TRUE(w.get<PoliceAI>("Officer").enabled());
    EXPECT_EQ(look(w).anim, "Run");
    EXPECT_EQ(look(w).speed, 3.5f);
    // The run point is about 28.3 from the origin (the root of 20² + 20²), which takes some 8.1 s
    // at 3.5. The rest of the 12 s leaves room for speeding up, turning and stopping.
    w.run(12);
    const Vec3 at = w.obj("Companion").transform().position();
    // Height is left out, and he may stop a little short of the point, hence the margin of 1.2.
    EXPECT_LT(glm::distance(Vec3(at.x, 0, at.z), Vec3(-20, 0, -20)), 1.2f);
    EXPECT_EQ(look(w).anim, "Idle");
    EXPECT_EQ(look(w).speed, 0.0f);
}

TEST(PrisonerAIState2, EachPrisonerEntrySchedulesItsOwnReturnThreeSecondsLater) {
    TestWorld w;
    w.load(companionScene(5, kVolumes));
    w.step(2);
    auto& c = w.get<CompanionAI>("Companion");
    auto& ret = w.get<PrisonerAIState2>("Return");
    // Set directly, so the test does not depend on the hiding volume to get the companion into
    // tempAI.
    c.currentState = CompanionAI::AiState::tempAI;
    w.obj("Player").transform().setPosition({-10, 1, 0});  // not a prisoner: ignored
    w.step(2);
    EXPECT_FALSE(w.logged("prisoner Collide"));
    w.obj("Player").transform().setPosition({0, 0, 30});

    w.obj("Prisoner").transform().setPosition({-10, 1, 0});
    w.step(2);
    // The prisoner has to leave and physics has to see it, or the next move into the volume would
    // not count as a new entry.
    w.obj("Prisoner").transform().setPosition({0, 1, 30});
    w.run(1);
    w.obj("Prisoner").transform().setPosition({-10, 1, 0});  // again within 3 s
    w.step(2);
    EXPECT_EQ(w.countLogged("prisoner Collide"), 2);
    w.run(1.8);  // 2.9 s after the first entry
    EXPECT_EQ(c.currentState, CompanionAI::AiState::tempAI);
    w.run(0.2);
    EXPECT_EQ(c.currentState, CompanionAI::AiState::NormalAI);  // the first call
    // The second entry came about 1 s after the first, so its call is still waiting when the first
    // has run: the new entry neither replaced nor delayed the earlier call.
    EXPECT_TRUE(w->isInvoking(ret, &PrisonerAIState2::StateConversion));
    // Put back to tempAI, since otherwise the second call would change nothing that could be seen.
    // It falls due about 4 s after the first entry, within the next 1.2 s.
    c.currentState = CompanionAI::AiState::tempAI;
    w.run(1.2);
    EXPECT_EQ(c.currentState, CompanionAI::AiState::NormalAI);  // the second call
    EXPECT_FALSE(w->isInvoking(ret, &PrisonerAIState2::StateConversion));
}

// A speed above zero plays RifleWalk and a stopped agent plays RifleIdle. An agent that has no
// speed but is not stopped matches neither, so whatever played last goes on.
TEST(WalkAnimationController, PlaysFromItsAgentsState) {
    TestWorld w;
    w.load(R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "Walker", "components": [
    {"type": "Animator", "animationSet": "walker", "state": "RifleIdle"},
    {"type": "NavMeshAgent", "speed": 0}, {"type": "walkAnimationcontroller"}]}]})");
    auto& agent = w.get<NavMeshAgent>("Walker");
    auto& anim = w.get<Animator>("Walker");
    w.step(1);
    EXPECT_EQ(anim.currentState(), "RifleIdle");
    agent.speed = 1;
    w.step(1);
    EXPECT_EQ(anim.currentState(), "RifleWalk");
    agent.speed = 0;  // not stopped, no speed: nothing
    w.step(1);
    EXPECT_EQ(anim.currentState(), "RifleWalk");
    agent.isStopped = true;
    w.step(1);
    EXPECT_EQ(anim.currentState(), "RifleIdle");
}

// The distance is measured at the moment of entry, from the player to the enemy: 2.2 is too far
// and 2.05 is near enough. The enemy itself need not be inside the volume, which reaches only from
// z = -2 to z = 2.
TEST(DetectPlayer, ComparesThePlayerWithItsEnemyNotItsVolumeOncePerEntry) {
    TestWorld w;
    w.load(R"({"objects": [
  {"name": "Player", "tag": "Player", "position": [0, 1, -20], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "SphereCollider", "radius": 0.3}]},
  {"name": "Volume", "position": [0, 1, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]},
    {"type": "DetectPlayer", "deathCutscene": "Death", "Enemy": "Enemy"}]},
  {"name": "Enemy", "position": [0, 1, 2.2]},
  {"name": "Death", "components": [{"type": "CutscenePlayer", "cutscene": "deathCutscene"}]}]})");
    auto& death = w.get<CutscenePlayer>("Death");
    w.step(1);
    w.obj("Player").transform().setPosition({0, 1, 0});  // 2.2 from the enemy: nothing
    w.step(2);
    EXPECT_FALSE(death.isPlaying());
    // The enemy is now 0.5 from the player, but no new entry takes place, so nothing is measured
    // again.
    w.obj("Enemy").transform().setPosition({0, 1, 0.5f});  // comes close while the player stays
    w.step(5);
    EXPECT_FALSE(death.isPlaying());
    // The player is taken out and physics runs, so that moving back in counts as a fresh entry.
    w.obj("Player").transform().setPosition({0, 1, -20});
    w.step(2);
    w.obj("Enemy").transform().setPosition({0, 1, 30});  // far from the volume, near the player
    // The player enters 1 from the volume's centre while the enemy is 29 away; a check against the
    // volume's own position would fire here.
    w.obj("Player").transform().setPosition({0, 1, 1});
    w.step(2);
    EXPECT_FALSE(death.isPlaying());
    // The enemy stands 3.05 from the volume's centre but 2.05 from the player's next place, so
    // only a distance taken to the player can set this off. The move itself triggers nothing, and
    // the player has to leave and return first.
    w.obj("Enemy").transform().setPosition({0, 1, 3.05f});  // 2.05 from where the player stands
    w.obj("Player").transform().setPosition({0, 1, -20});
    w.step(2);
    w.obj("Player").transform().setPosition({0, 1, 1});
    w.step(2);
    EXPECT_TRUE(death.isPlaying());
}

TEST(SquadMemberSetter, HandsTheCaptainItsOwnListNotACopy) {
    TestWorld w;
    w.load(R"({"objects": [
  {"name": "Captain", "components": [{"type": "SquadCaptain"}]},
  {"name": "A", "components": [{"type": "FormationFollower", "captain": "Captain"}]},
  {"name": "B", "components": [{"type": "FormationFollower", "captain": "Captain"}]},
  {"name": "Setter", "components": [{"type": "SquadMemberSetter", "captain": "Captain", "squadMembers": ["A"]}]}]})");
    auto& captain = w.get<SquadCaptain>("Captain");
    auto& setter = w.get<SquadMemberSetter>("Setter");
    // The addresses are compared, not the contents, as a copy would have equal contents too.
    // Loading alone has done the hand-over; no frame has run yet.
    EXPECT_EQ(&captain.memberList(), &setter.squadMembers);
    EXPECT_EQ(captain.indexOf(w.get<FormationFollower>("A")), 0);
    setter.squadMembers.emplace_back(&w.get<FormationFollower>("B"));  // a later change is the squad's
    EXPECT_EQ(captain.indexOf(w.get<FormationFollower>("B")), 1);
    // The shared list lives inside the setter, so the captain must let go of it when the setter is
    // destroyed, or it would be left referring to a dead object. Its own list is empty because the
    // scene gives it no members.
    w->destroy(w.obj("Setter"));
    w.step(1);
    EXPECT_TRUE(captain.memberList().empty());  // the list's owner is gone: back to its own
}

// A prisoner whose squad leader does not list it never takes a place; lint names both. The
// leader's list is its own `members` or one a setter hands it when the level starts.
TEST(SquadLint, AFollowerItsCaptainDoesNotListIsWarned) {
    struct Case {
        const char* what;
        // The setter text begins with a comma, because it is appended after the last object of the
        // scene; an empty string adds no setter.
        std::string captainMembers, setter;  // the captain's members; a setter's object entry
        std::string expected;                // "" : no warning
    };
    // The position 5:65 is that of the "captain" key of P2 in the scene text built below, so
    // changing the layout of the lines up to P2 changes this message. The setter is appended after
    // them and does not shift it.
    const std::string unlisted =
        "level.json:5:65: warning: Prisoners/P2: FormationFollower.captain: follows Companion, whose SquadCaptain "
        "does not list Prisoners/P2: it never takes a place in the formation";
    // The last case lists P2 under Other while P2 follows Companion, so being listed by some
    // captain is not enough: it has to be the one followed.
    const Case cases[] = {
        {"listed as a member", R"(["Prisoners/P1", "Prisoners/P2"])", "", ""},
        {"listed by a setter", "[]", R"(, {"name": "Squad", "components": [{"type": "SquadMemberSetter", "captain": "Companion",
             "squadMembers": ["Prisoners/P1", "Prisoners/P2"]}]})", ""},
        {"left out of the members", R"(["Prisoners/P1"])", "", unlisted},
        {"listed by a setter of another captain", R"(["Prisoners/P1"])", R"(, {"name": "Squad", "components": [
             {"type": "SquadMemberSetter", "captain": "Other", "squadMembers": ["Prisoners/P2"]}]})", unlisted},
    };
    for (const Case& c : cases) {
        // Loose follows nobody, so it must not be warned about in any of the cases.
        const std::string scene = R"({"objects": [
  {"name": "Companion", "tag": "Prisoner", "components": [{"type": "SquadCaptain", "members": )" + c.captainMembers + R"(}]},
  {"name": "Other", "components": [{"type": "SquadCaptain"}]},
  {"name": "Prisoners", "children": [{"name": "P1", "components": [{"type": "FormationFollower", "captain": "/Companion"}]},
    {"name": "P2", "components": [{"type": "FormationFollower", "captain": "/Companion"}]},
    {"name": "Loose", "components": [{"type": "FormationFollower"}]}]})" + c.setter + "]}";
        TestWorld w;
        std::vector<std::string> found;
        for (const Problem& p : lintText(w.world(), scene, "level.json")) found.push_back(p.text());
        // The whole list is compared, so an extra problem fails the case as surely as a missing
        // one, and P1, which is listed in each case, must stay without a warning.
        EXPECT_EQ(found, c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected}) << c.what;
    }
}
