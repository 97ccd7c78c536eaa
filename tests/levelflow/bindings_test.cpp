// What levels rely on from the bindings: the controller's first frame comes first, and lint
// names every required reference a level leaves unset.
#include "level_fixture.h"

#include "engine/lint.h"

namespace nl::test {

// Reads the controller's draw on its own first frame, as the soldiers do.
class CheckerProbe : public Behaviour {
    NL_BINDING(CheckerProbe)
public:
    // Starts at -1 so that a Start that never ran cannot be taken for a value read from the
    // controller.
    int seen = -1;
    // Uses the found controller without a null check, so a scene with this probe must also hold a
    // gamecontroller.
    void Start() override { seen = world().findObjectOfType<gamecontroller>()->CheckerValue; }
};
NL_REGISTER(CheckerProbe, Behaviour)
void CheckerProbe::bind(Binder<CheckerProbe>&) {}

}  // namespace nl::test

using namespace nl;
using namespace nl::test;

TEST(Bindings, ControllerFirstFrameRunsBeforeBehavioursEarlierInTheScene) {
    // The replace below has length 0, so it inserts the soldier in front of the controller and
    // removes nothing. If the controller's text were not found, replace would throw
    // std::out_of_range and the test would fail there.
    std::string scene = levelScene();
    // the probe comes first in scene order
    scene.replace(scene.find(R"({"name": "LevelController")"), 0,
                  R"({"name": "Soldier", "components": [{"type": "CheckerProbe"}]},
  )");
    Level l;
    l.w.load(scene);
    l.w.step(1);
    // Without this check, a controller that had drawn nothing and a probe that read 0 would still
    // agree below.
    EXPECT_NE(l.gc().CheckerValue, 0);
    EXPECT_EQ(l.w.get<CheckerProbe>("Soldier").seen, l.gc().CheckerValue);
}

// The three components are given with no fields at all, so each required reference in them is
// unset. The text is only linted, never loaded or stepped.
TEST(Bindings, LintWarnsAboutEveryUnsetRequiredReference) {
    WorldOptions o;
    // Swallows the world's log lines; the test looks only at the returned problems.
    o.logSink = [](const World&, std::string_view) {};
    World world(o);
    const auto problems = lintText(world, R"({"objects": [
      {"name": "LevelController", "components": [{"type": "gamecontroller"}]},
      {"name": "Mechanic", "components": [{"type": "ScriptforEvents"}]},
      {"name": "Player", "components": [{"type": "PlayerHealth"}]}]})",
                                   "level.json");
    // A match needs the warning flag, object, component and field together, so the same field name
    // on two components, such as Text1 or Camera1, is checked separately for each.
    auto warned = [&](const std::string& object, const std::string& cls, const std::string& field) {
        for (const Problem& p : problems)
            if (p.warning && p.object == object && p.component == cls && p.field == field) return true;
        return false;
    };
    for (const char* f : {"WeaponCrosshair", "pauseMenuPanel", "gameoverPanel", "LevelClearPanel", "LoadingScreen",
                          "ProgressBar", "Click", "slider", "Position0", "Position1", "Position2", "PlayerPosition0",
                          "PlayerPosition1", "PlayerPosition2", "Brokenfloors", "WatchAdCanvas", "Watchadtext",
                          "Mouselook", "PostProcessingCam", "Camera1", "GameplayBtns", "BlackScreen", "TouchPad",
                          "BackGroundMusic", "MainDoor", "AimDot", "Text1", "Hudsystem"})
        EXPECT_TRUE(warned("LevelController", "gamecontroller", f)) << f;
    for (const char* f : {"EnemyFootSteps", "deathCutscene", "EnemyAudioSource", "HitSfx", "MonsterRoarSfx", "Text1",
                          "Camera1", "Mouselook"})
        EXPECT_TRUE(warned("Mechanic", "ScriptforEvents", f)) << f;
    // Here gamecontroller is the name of a field of PlayerHealth, not the component on
    // LevelController.
    for (const char* f : {"gamecontroller", "HurtsSounds", "Hurts_audioSource", "deadReplacement"})
        EXPECT_TRUE(warned("Player", "PlayerHealth", f)) << f;
    // Further warnings are allowed, but a problem that is not a warning fails the test: an unset
    // reference must not count as an error.
    for (const Problem& p : problems) EXPECT_TRUE(p.warning) << p.text();
}
