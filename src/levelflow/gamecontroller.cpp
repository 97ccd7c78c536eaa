// gamecontroller: binding, creation, first frame and the start-up calls.
#include "levelflow/gamecontroller.h"

#include "levelflow/log_text.h"
#include "levelflow/player_controls.h"
#include "levelflow/script_for_events.h"
#include "levelflow/settings_keys.h"
#include "platform/application.h"
#include "platform/sky.h"

namespace nl {

// Ties the controller's fields and methods to the names the level data uses, then sets a level up
// in two steps. Awake looks up the monster and the player, and Start depends on both when it draws
// their places, applies the stored settings and queues two delayed calls. The remaining methods
// are short entry points that change the time scale, the goal marker or the view. RandomValue
// outlives the first frame: EnableEnemy reuses it to put the monster back through the same
// placeMonster that Start calls.
NL_REGISTER(gamecontroller, Behaviour)

void gamecontroller::bind(Binder<gamecontroller>& b) {
    using G = gamecontroller;
    // The quoted names are the level data's side of the link, so a member can be renamed freely
    // but its string cannot without changing the levels too.
    b.field("WeaponCrosshair", &G::WeaponCrosshair).require();
    b.field("PoliceGoingInsideRoom", &G::PoliceGoingInsideRoom);
    b.field("PoliceGoingBREAK", &G::PoliceGoingBREAK);
    b.field("HUDtoOFF", &G::HUDtoOFF);
    b.field("ObjectsToOff", &G::ObjectsToOff);
    b.field("pauseMenuPanel", &G::pauseMenuPanel).require();
    b.field("gameoverPanel", &G::gameoverPanel).require();
    b.field("LevelClearPanel", &G::LevelClearPanel).require();
    b.field("levelClearPanelText", &G::levelClearPanelText);
    b.field("LoadingScreen", &G::LoadingScreen).require();
    b.field("ProgressBar", &G::ProgressBar).require();
    b.field("TimeLeft", &G::TimeLeft).unit("s").unused();
    b.field("text", &G::text);
    b.field("Click", &G::Click).require();
    b.field("ObjectiveTexts", &G::ObjectiveTexts);
    b.field("DoorLevel3", &G::DoorLevel3);
    b.field("Level2", &G::Level2);
    b.field("level03once", &G::level03once);
    b.field("GameOverOnTime", &G::GameOverOnTime).runtime();
    b.field("slider", &G::slider).require();
    b.field("floorChecker", &G::floorChecker).runtime();
    b.field("Enemy", &G::Enemy).runtime();
    b.field("Player", &G::Player).runtime();
    // The inclusive 0 to 5 here matches the range(0, 6) draw in Start and the six cases of
    // placeMonster; all three have to change together.
    b.field("RandomValue", &G::RandomValue).unit("monster spawn draw").range(0, 5).runtime();
    b.field("Position0", &G::Position0).require();
    b.field("Position1", &G::Position1).require();
    b.field("Position2", &G::Position2).require();
    b.field("PlayerPosition0", &G::PlayerPosition0).require();
    b.field("PlayerPosition1", &G::PlayerPosition1).require();
    b.field("PlayerPosition2", &G::PlayerPosition2).require();
    b.field("WalkPoints0", &G::WalkPoints0);
    b.field("WalkPoints1", &G::WalkPoints1);
    b.field("CheckerValue", &G::CheckerValue).unit("patrol route set").range(1, 2).runtime();
    b.field("monsterReturnDelay", &G::monsterReturnDelay).unit("s").range(0, 600);
    b.field("monsterReturnFarthest", &G::monsterReturnFarthest);
    b.field("PlayerPlacer", &G::PlayerPlacer).unit("player start draw").range(0, 5).runtime();
    b.field("Brokenfloors", &G::Brokenfloors).require();
    b.field("BrokenFloorArray", &G::BrokenFloorArray).runtime();
    b.field("IsWatchAdPanel", &G::IsWatchAdPanel).runtime();
    b.field("ForDeadPlayer", &G::ForDeadPlayer).runtime();
    b.field("WatchAdCanvas", &G::WatchAdCanvas).require();
    b.field("Watchadtext", &G::Watchadtext).require();
    b.field("cam", &G::cam);
    b.field("Mouselook", &G::Mouselook).require();
    b.field("DeadPlayer", &G::DeadPlayer).runtime();
    b.field("ObjectsToDisableAtLowSettings", &G::ObjectsToDisableAtLowSettings);
    b.field("PostProcessingCam", &G::PostProcessingCam).require();
    b.field("Camera1", &G::Camera1).require();
    b.field("GameplayBtns", &G::GameplayBtns).require();
    b.field("BlackScreen", &G::BlackScreen).require();
    b.field("TouchPad", &G::TouchPad).require();
    b.field("BackGroundMusic", &G::BackGroundMusic).require();
    b.field("once", &G::once).runtime();
    b.field("MainDoor", &G::MainDoor).require();
    b.field("HudIcon", &G::HudIcon).unit("marker icon");
    b.field("AimDot", &G::AimDot).require();
    b.field("Text1", &G::Text1).require();
    b.field("startTitle", &G::startTitle);
    b.field("EventScript", &G::EventScript).runtime();
    b.field("Emptyimage", &G::Emptyimage).unit("marker icon");
    b.field("Hudsystem", &G::Hudsystem).require();
    b.field("CameraStartScene", &G::CameraStartScene);
    b.field("StartText", &G::StartText);

    // Methods bound by name can be reached from authored events and buttons, so one with no caller
    // in the code may still be in use.
    b.method("Delay1", &G::Delay1);
    b.method("ActivateGamePlay", &G::ActivateGamePlay);
    b.method("ReturnEnemies", &G::ReturnEnemies);
    b.method("DisplayText", &G::DisplayText);
    b.method("time", &G::time);
    b.method("MissionComplete", &G::MissionComplete);
    b.method("enableBeh", &G::enableBeh);
    b.method("HudOFF", &G::HudOFF);
    b.method("EnableEnemy", &G::EnableEnemy);
    b.method("pause", &G::pause);
    b.method("GameOver", &G::GameOver);
    b.method("LevelClear", &G::LevelClear);
    b.method("LevelThree", &G::LevelThree);
    b.method("PauseMenuButton", &G::PauseMenuButton);
    b.method("GameOverbutton", &G::GameOverbutton);
    b.method("LevelClearButton", &G::LevelClearButton);
    b.method("SliderButton", &G::SliderButton);
    b.method("LoadlevelWithProgress", &G::LoadlevelWithProgress);
    b.method("WatchAd", &G::WatchAd);
    b.method("ShowRewardPanel", &G::ShowRewardPanel);
    b.method("DisappearWatchadText", &G::DisappearWatchadText);
    // The controller's first frame must come before every other behaviour's: the soldiers
    // and the monster read CheckerValue on theirs.
    b.order(kExecutionOrder);
}

void gamecontroller::Awake() {
    // Where each enemy stands as the level begins, for a continue's fair restart.
    enemyStarts_.clear();
    // Rotation is kept along with position, so an enemy sent back also regains its original
    // facing.
    for (const char* tag : {"Enemy", "EnemyD"})
        for (SceneObject* e : world().findAllWithTag(tag))
            enemyStarts_.push_back({Ref<SceneObject>(e), e->transform().position(), e->transform().rotation()});
    // A scene without "Mechanic" ends the creation step here, as the level data expects.
    Enemy = world().find("Mechanic");
    // The monster stays off until placeMonster switches it on. If the lookup above found nothing,
    // Player and BrokenFloorArray are not filled either.
    Enemy->setActive(false);
    Player = world().find("Player");
    BrokenFloorArray.clear();
    for (Transform* c : Brokenfloors->transform().children()) BrokenFloorArray.emplace_back(&c->object());
}

void gamecontroller::Start() {
    Settings& s = world().settings();
    // Resetting every marker key at each level start keeps values stored by an earlier level from
    // carrying over.
    for (const keys::IntKey& k : keys::kAdMarkerKeys) keys::set(s, k, 0);
    const BuildConfig& config = world().service<Application>().config();
    world().service<Ads>().initialise(config.adGameId, false);
    // Scaled time: both wait while an intro holds the time scale at 0.
    world().invoke(*this, &gamecontroller::ActivateGamePlay, 5.2f);
    // Queued second but due first: the black screen lifts at 0.7 s, well before the controls
    // appear at 5.2 s.
    world().invoke(*this, &gamecontroller::Delay1, 0.7f);
    Audio& audio = world().service<Audio>();
    audio.setPaused(false);
    // The defaults are written once, when the firstTime key is absent, and must come before the
    // slider reads SliderValue further down. Later runs keep the player's own value.
    if (!keys::has(s, keys::firstTime)) {
        keys::set(s, keys::firstTime, keys::kFirstTimeWritten);
        keys::set(s, keys::SliderValue, keys::kFirstRunSliderValue);
    }
    // The upper bound is exclusive, so each draw gives 0 to 5, and the two draws are independent
    // of each other.
    RandomValue = world().random().range(0, 6);
    PlayerPlacer = world().random().range(0, 6);
    world().log("The random value is " + std::to_string(RandomValue));
    world().log("The playerplacer value is " + std::to_string(PlayerPlacer));
    // The monster goes first, so CheckerValue is already set even when a missing player cuts the
    // frame short in the next call.
    placeMonster(RandomValue);
    placePlayer(PlayerPlacer);  // no "Player" in the scene: the first frame ends here
    slider->setValue(keys::get(s, keys::SliderValue));
    world().log("The Slider Value Is " + logText(slider->value));
    setMusicMuted(false);
    EventScript = world().findObjectOfType<ScriptforEvents>();
    // Level 1 switches off the listed objects and post-processing, 2 switches off only the
    // objects, and 3 keeps the objects and has post-processing on.
    switch (keys::get(s, keys::QualitySettings)) {
    case 1:
        if (!ObjectsToDisableAtLowSettings.empty())
            for (auto& o : ObjectsToDisableAtLowSettings) o->setActive(false);
        PostProcessingCam->setEnabled(false);
        break;
    case 2:
        if (!ObjectsToDisableAtLowSettings.empty())
            for (auto& o : ObjectsToDisableAtLowSettings) o->setActive(false);
        PostProcessingCam->setEnabled(true);
        break;
    case 3: PostProcessingCam->setEnabled(true); break;
    default: break;  // never chosen: the level applies nothing
    }
    for (auto& o : HUDtoOFF) {
        nl::require<HudIndicator>(*o).hide();
    }
    // The two delayed calls count scaled time, so they would never come due if the scale stayed at
    // 0.
    world().setTimeScale(1);
    world().service<Sky>().setAtmosphereThickness(0);
    // A stored 1 means sound off. This overrides the unpausing done earlier in the frame.
    audio.setPaused(keys::get(s, keys::sound) == 1);
    if (Level2) PoliceGoingInsideRoom->play();
}

// Six draws share three spawn points, two draws each. Draw 5, for example, picks Position1 and
// route set 2. A draw outside 0 to 5 returns early, leaving the monster's active state and
// CheckerValue untouched.
void gamecontroller::placeMonster(int draw) {
    SceneObject* spawn = nullptr;
    bool logged = true;
    switch (draw) {
    case 0: case 2: spawn = Position0.get(), CheckerValue = 1; break;
    case 3: case 5: spawn = Position1.get(), CheckerValue = 2; break;
    // Position2 shares route set 2 with Position1, so CheckerValue alone does not tell which spawn
    // was used.
    case 1: case 4: spawn = Position2.get(), CheckerValue = 2, logged = false; break;
    default: return;
    }
    // The monster is switched on before CheckerValue matters: its behaviours start after this
    // first frame (the controller's order comes first), so they see the final value.
    Enemy->setActive(true);
    if (!spawn) throw MissingReference("monster spawn point of draw " + std::to_string(draw));
    Enemy->transform().setPosition(spawn->transform().position());  // position only
    if (logged) world().log("The Checker Value is " + std::to_string(CheckerValue));
}

// The pairing differs from placeMonster's: draw 2 gives PlayerPosition1 and "Basement", while draw
// 0 gives PlayerPosition2 and "Ground Floor".
void gamecontroller::placePlayer(int draw) {
    Ref<SceneObject>* start = nullptr;
    const char* floor = "Basement";
    switch (draw) {
    case 1: case 3: start = &PlayerPosition0; break;
    case 2: case 5: start = &PlayerPosition1; break;
    case 0: case 4: start = &PlayerPosition2, floor = "Ground Floor"; break;
    default: return;
    }
    Player->transform().setPosition((*start)->transform().position());  // position only
    // A level of one place (not the house's floors) names that place at every start.
    Text1->setText(startTitle.empty() ? std::string(floor) : startTitle);
}

void gamecontroller::Delay1() { BlackScreen.need("BlackScreen").setActive(false); }

// Ends the opening: touch pad, action buttons and aim dot come on together, the floor notice goes,
// and the exit door gets its marker.
void gamecontroller::ActivateGamePlay() {
    TouchPad.need("TouchPad").setActive(true);
    GameplayBtns.need("GameplayBtns").setActive(true);
    AimDot.need("AimDot").setActive(true);
    Text1.need("Text1").object().setActive(false);
    showGoalMarker();
}

// Passing 0 shows the start text and freezes scaled time, which also holds the queued start-up
// calls; passing 1 lets time run again and plays the opening scene. Other values do nothing.
void gamecontroller::DisplayText(int value) {
    if (value == 1) {
        world().setTimeScale(1);
        CameraStartScene->play();
    } else if (value == 0) {
        StartText->setActive(true);
        world().setTimeScale(0);
    }
}

void gamecontroller::time() { world().setTimeScale(0); }

void gamecontroller::MissionComplete() {
    playClick();
    // Time is restored before the load so that a freeze set by time() or DisplayText(0) is lifted
    // first.
    world().setTimeScale(1);
    world().loadScene(0);
}

void gamecontroller::enableBeh() {
    nl::require<CameraLook>(*cam).setLooking(true);
}

void gamecontroller::HudOFF() { hideGoalMarker(); }

// Turns the behaviour tree back on, then places the monster. The farthest-spawn search runs only
// when the level asks for it and there is a player to measure from.
void gamecontroller::EnableEnemy() {
    setMonsterTree(true);
    if (!monsterReturnFarthest || !Player) {
        placeMonster(RandomValue);  // the level start's spawn again, no new draw
        return;
    }
    // the spawn farthest from the player, by the draw that names it
    const Vec3 at = Player->transform().position();
    // Starting from RandomValue gives a fallback when all three spawn points are empty. With bestD
    // at -1, the first spawn found always wins, even at distance 0.
    int best = RandomValue;
    float bestD = -1;
    // Draws 0, 3 and 1 each stand for one spawn in placeMonster's switch, so regrouping its cases
    // means updating these pairs. With distances 12, 30 and 30, Position1 wins by draw 3, since a
    // tie keeps the earlier spawn.
    for (auto [spawn, draw] : {std::pair{Position0.get(), 0}, {Position1.get(), 3}, {Position2.get(), 1}}) {
        if (!spawn) continue;
        const float d = math::distance(spawn->transform().position(), at);
        if (d > bestD) bestD = d, best = draw;
    }
    world().log("continue: the monster returns at the spawn " + std::to_string(static_cast<int>(bestD)) + " m away");
    // RandomValue is not overwritten, so it still names the level-start spawn on a later call.
    placeMonster(best);
}

void gamecontroller::setMonsterTree(bool on) {
    nl::require<BehaviourTreeRunner>(*Enemy).setEnabled(on);
}

// Showing and hiding both go through this lookup, so they act on the same indicator, which
// MainDoor must carry.
HudIndicator& gamecontroller::goalMarker() {
    return nl::require<HudIndicator>(*MainDoor);
}

void gamecontroller::showGoalMarker() {
    HudIndicator& m = goalMarker();
    m.icon = HudIcon;
    m.showDistance = true;
}

// Only the icon and the distance flag change; the indicator stays in place, so showGoalMarker can
// undo this by setting the same two fields.
void gamecontroller::hideGoalMarker() {
    HudIndicator& m = goalMarker();
    m.icon = Emptyimage;
    m.showDistance = false;
}

}  // namespace nl
