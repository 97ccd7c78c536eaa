// The boss sight check, and the lint warnings of the set-piece characters.
#include "ai/raycast_check.h"
#include "engine/lint.h"
#include "platform/markers.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::test;

namespace {

// The looker at (0, 1, 0) facing +z; the boss's front face `bossAt` ahead; a wall on layer 3
// at z = 5 when asked.
std::string bossScene(float bossAt, int layerMask, bool wall, bool parentMarker = true, bool anim = true) {
    // The body is 0.1 deep and centred on its parent, so its front face lies 0.05 nearer the
    // looker: bossAt 14.99 puts the centre at 15.04. The tag and collider sit on the child and the
    // marker on the parent, so a hit has to be followed upwards.
    std::string s = R"({"objects": [
  {"name": "Looker", "position": [0, 1, 0], "components": [
    {"type": "raycastCheck", "layerMask": )" + std::to_string(layerMask) +
                    (anim ? R"(, "shouldPlayAnim": true, "cutSceneToPlay": "Seen")" : "") + R"(}]},
  {"name": "Seen", "components": [{"type": "CutscenePlayer", "cutscene": "BossSeen"}]},
  {"name": "Boss", "position": [0, 1, )" + std::to_string(bossAt + 0.05f) + R"(], "components": [)" +
                    (parentMarker ? R"({"type": "HudIndicator", "shown": false})" : "") + R"(],
   "children": [{"name": "Body", "tag": "boss", "components": [{"type": "BoxCollider", "size": [1, 2, 0.1]}]}]})";
    // The wall is 0.2 thick, so its near face is at z = 4.9, across the looker's line to a boss at
    // 10.
    if (wall)
        s += R"(,
  {"name": "Wall", "layer": 3, "position": [0, 1, 5], "components": [{"type": "BoxCollider", "size": [4, 4, 0.2]}]})";
    return s + "]}";
}

// shouldCast is true while the check is armed and goes false once it has fired.
bool fired(TestWorld& w) { return !w.get<raycastCheck>("Looker").shouldCast; }

}  // namespace

TEST(RaycastCheck, FindsTheBossWithinFifteenOnItsMaskOnly) {
    struct Case {
        float at;
        // Bit n selects layer n: 1 takes layer 0, where the boss body lies, 1 | (1 << 3) = 9 adds
        // the wall's layer 3, and -1 sets every bit.
        int mask;
        bool wall;
        bool fires;
    } cases[] = {
        {14.99f, 1, false, true},
        {15.01f, 1, false, false},
        {10, 1, true, true},             // the wall's layer 3 is outside the mask
        {10, 1 | (1 << 3), true, false}, // inside it: the wall blocks
        {10, 0, false, false},           // an empty mask hits nothing
        {10, -1, false, true},
    };
    for (const Case& c : cases) {
        TestWorld w;
        w.load(bossScene(c.at, c.mask, c.wall));
        w.run(0.5);
        EXPECT_EQ(fired(w), c.fires) << "at " << c.at << " mask " << c.mask;
        EXPECT_EQ(w.get<HudIndicator>("Boss").shown, c.fires) << "at " << c.at << " mask " << c.mask;
        // The boss stays in view for the whole run, so a count of exactly one also shows that the
        // check does not fire again on later frames.
        EXPECT_EQ(w.countLogged("cutscene: play BossSeen"), c.fires ? 1 : 0) << "at " << c.at;
    }
}

TEST(RaycastCheck, FiresOnceAndIsNeverArmedAgain) {
    TestWorld w;
    w.load(bossScene(5, 1, false));
    w.step(2);  // the first frame is shorter than a physics step
    ASSERT_TRUE(fired(w));
    auto& check = w.get<raycastCheck>("Looker");
    // Hidden by hand so that a second firing would be seen: if switching the check off and on
    // re-armed it, the ray would meet the same boss and show the marker again.
    w.get<HudIndicator>("Boss").hide();
    check.setEnabled(false);
    w.step(1);
    check.setEnabled(true);
    w.run(0.5);
    EXPECT_FALSE(w.get<HudIndicator>("Boss").shown);
    EXPECT_EQ(w.countLogged("cutscene: play BossSeen"), 1);
}

TEST(RaycastCheck, WithoutTheCutsceneFlagShowsTheMarkerOnly) {
    TestWorld w;
    w.load(bossScene(5, 1, false, true, false));
    w.run(0.2);
    EXPECT_TRUE(fired(w));
    EXPECT_TRUE(w.get<HudIndicator>("Boss").shown);
    EXPECT_FALSE(w.logged("cutscene: play"));
}

TEST(RaycastCheck, ABossPartWhoseParentHasNoMarkerLeavesItArmed) {
    TestWorld w;
    w.load(bossScene(5, 1, false, false));
    w.run(0.5);
    EXPECT_FALSE(fired(w));
    // The check has already met the boss without a marker; firing now proves that those hits did
    // not use it up.
    w.obj("Boss").addComponent<HudIndicator>()->shown = false;
    w.step(2);
    EXPECT_TRUE(fired(w));
}

TEST(SetPieceLint, WarnsOfTooFewCriesAMissingBossCutsceneAndPoliceWithoutPoliceAI) {
    WorldOptions o;
    o.logSink = [](const World&, std::string_view) {};
    World world(o);
    // Girl has a single cry, Looker wants an animation but names no cutscene, Blind gives no
    // layerMask, and Cell's Guard exists but carries no PoliceAI.
    const auto problems = lintText(world, R"({"objects": [
  {"name": "Girl", "components": [{"type": "girl", "soundclip": ["cry"]}]},
  {"name": "Looker", "components": [{"type": "raycastCheck", "layerMask": 1, "shouldPlayAnim": true}]},
  {"name": "Blind", "components": [{"type": "raycastCheck"}]},
  {"name": "Guard"},
  {"name": "Cell", "components": [{"type": "PrisonerAIState", "Police": "Guard"}]}]})",
                                   "level.json");
    auto warned = [&](const std::string& object, const std::string& field) {
        for (const Problem& p : problems)
            if (p.warning && p.object == object && p.field == field) return true;
        return false;
    };
    EXPECT_TRUE(warned("Girl", "soundclip"));
    EXPECT_TRUE(warned("Looker", "cutSceneToPlay"));
    EXPECT_TRUE(warned("Blind", "layerMask"));
    EXPECT_TRUE(warned("Cell", "Police"));
    // None of the problems may be an error; further warnings would still pass.
    for (const Problem& p : problems) EXPECT_TRUE(p.warning) << p.text();
}
