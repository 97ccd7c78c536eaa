#pragma once
// gamecontroller: the level controller, one per level scene, on the object "LevelController".
//
// It places the monster ("Mechanic") and the player ("Player") by the start-up draw, applies
// the stored quality, sound and slider settings, lifts the black start screen at 0.7 s and
// hands the controls over at 5.2 s; then it runs the level loop, the pause, game-over and
// level-clear screens with their buttons, the loading screen, and the rewarded-video continue.
//
// Its binding has the lowest execution order of the game: its first frame runs before every
// other behaviour's, so the shooting soldiers and the monster's own behaviours see the final
// CheckerValue.
//
// Split by concern: gamecontroller.cpp (binding, creation, first frame, start-up calls),
// gamecontroller_screens.cpp (level loop, screens, buttons, loading),
// gamecontroller_continue.cpp (the continue offer, the video and the restore).
#include "platform/behaviour_tree.h"
#include "platform/player.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/front_end.h"
#include "platform/markers.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <memory>
#include <string>
#include <vector>

namespace nl {

class ScriptforEvents;

class gamecontroller : public Behaviour, public FrontEndHooks {
    NL_BINDING(gamecontroller)
public:
    /// The build list's name of the screen after the last level.
    static constexpr const char* kEndingScene = "Ending";
    /// The execution order of the level controller: before every other behaviour.
    static constexpr int kExecutionOrder = -1000;

    // ---- level fields, in declared order ----
    Ref<nl::WeaponCrosshair> WeaponCrosshair;        ///< its hide-cursor flag is set at game over
    Ref<CutscenePlayer> PoliceGoingInsideRoom;   ///< played on the first frame when Level2
    Ref<CutscenePlayer> PoliceGoingBREAK;        ///< no logic plays it
    std::vector<Ref<SceneObject>> HUDtoOFF;      ///< each carries a HUD indicator hidden at start
    std::vector<Ref<SceneObject>> ObjectsToOff;  ///< in-game interface hidden behind screens; empty entries skipped
    Ref<SceneObject> pauseMenuPanel;
    Ref<SceneObject> gameoverPanel;
    Ref<SceneObject> LevelClearPanel;
    Ref<Text> levelClearPanelText;               ///< no logic writes it
    Ref<SceneObject> LoadingScreen;
    Ref<Slider> ProgressBar;                     ///< loading progress, 0 to 1
    float TimeLeft = 240;                        ///< no logic reads it
    Ref<Text> text;                              ///< no logic writes it
    Ref<AudioSource> Click;                      ///< button click sound
    std::vector<Ref<SceneObject>> ObjectiveTexts;  ///< no logic reads it
    Ref<SceneObject> DoorLevel3;                 ///< no logic reads it
    bool Level2 = false;                         ///< the level opens with PoliceGoingInsideRoom
    bool level03once = true;                     ///< no logic reads it
    bool GameOverOnTime = true;                  ///< runtime; no logic reads it
    Ref<Slider> slider;                          ///< the pause menu's settings slider ("SliderValue")
    int floorChecker = 0;                        ///< runtime; no logic reads it
    Ref<SceneObject> Enemy;                      ///< runtime: the monster, found by name at creation
    Ref<SceneObject> Player;                     ///< runtime: the player, found by name at creation
    int RandomValue = 0;                         ///< runtime: the monster spawn draw, 0 to 5
    Ref<SceneObject> Position0;                  ///< monster spawn point A
    Ref<SceneObject> Position1;                  ///< monster spawn point B
    Ref<SceneObject> Position2;                  ///< monster spawn point C
    Ref<SceneObject> PlayerPosition0;            ///< player start in the basement
    Ref<SceneObject> PlayerPosition1;            ///< second player start in the basement
    Ref<SceneObject> PlayerPosition2;            ///< player start on the ground floor
    Ref<SceneObject> WalkPoints0;                ///< no logic reads it
    Ref<SceneObject> WalkPoints1;                ///< no logic reads it
    int CheckerValue = 0;                        ///< runtime: patrol route set of the spawn, 1 or 2
    /// After a continue: s of game time the monster stays away, and whether it comes back at
    /// the spawn point farthest from the player instead of its level-start one (a level whose
    /// spawns lie near its deaths sets both, or the player is caught again at once).
    float monsterReturnDelay = 10;
    bool monsterReturnFarthest = false;
    int PlayerPlacer = 0;                        ///< runtime: the player start draw, 0 to 5
    Ref<SceneObject> Brokenfloors;               ///< parent of the breakable floor pieces
    std::vector<Ref<SceneObject>> BrokenFloorArray;  ///< runtime: children of Brokenfloors
    bool IsWatchAdPanel = true;                  ///< runtime: the continue offer not shown yet this run
    bool ForDeadPlayer = false;                  ///< runtime: set when the offer shows; never read
    Ref<SceneObject> WatchAdCanvas;              ///< the continue offer screen
    Ref<SceneObject> Watchadtext;                ///< a notice over the offer
    Ref<SceneObject> cam;                        ///< a camera whose look-at enableBeh switches on
    Ref<SceneObject> Mouselook;                  ///< carries the view's mouse-look
    /// Runtime: the DEAD BODY the player health made (the continue destroys it). The name is
    /// the level data's: on the player health the same name holds the living player
    /// (PlayerHealth::DeadPlayer), and both bindings keep it.
    Ref<SceneObject> DeadPlayer;
    std::vector<Ref<SceneObject>> ObjectsToDisableAtLowSettings;
    Ref<PostProcessing> PostProcessingCam;
    Ref<SceneObject> Camera1;                    ///< the player's view camera
    Ref<SceneObject> GameplayBtns;
    Ref<SceneObject> BlackScreen;
    Ref<SceneObject> TouchPad;
    Ref<AudioSource> BackGroundMusic;
    bool once = false;                           ///< runtime; no logic reads it
    Ref<SceneObject> MainDoor;                   ///< the exit door; carries the goal marker
    std::string HudIcon = "goal";                ///< the goal marker's icon
    Ref<SceneObject> AimDot;
    Ref<Text> Text1;                             ///< the floor notice at the start
    std::string startTitle;                      ///< the start notice of every start; empty: the floor
    Ref<ScriptforEvents> EventScript;            ///< runtime: the scene's kill sequence
    std::string Emptyimage = "";                 ///< an empty icon that hides the goal marker
    Ref<SceneObject> Hudsystem;                  ///< marker layer, shown while the player is active
    Ref<CutscenePlayer> CameraStartScene;        ///< played by DisplayText(1)
    Ref<SceneObject> StartText;                  ///< shown by DisplayText(0)

    // ---- engine callbacks ----
    void Awake() override;
    void Start() override;
    void Update() override;

    // ---- start-up (delayed calls and authored events) ----
    void Delay1();
    void ActivateGamePlay();
    void DisplayText(int value);
    void time();
    void MissionComplete();
    void enableBeh();
    void HudOFF();
    void EnableEnemy();
    /// The delayed call of a continue that withdrew enemies: they come back at their starts.
    void ReturnEnemies();

    // ---- screens and buttons ----
    void pause();
    void GameOver();
    void LevelClear();
    Routine LevelThree();
    void PauseMenuButton(int button);
    void GameOverbutton(int button);
    void LevelClearButton(int button);
    void SliderButton();
    Routine LoadlevelWithProgress(int SceneIndex);

    // ---- the continue ----
    void WatchAd();
    void ShowRewardPanel(int value);
    void DisappearWatchadText();
    /// The rewarded video's result handler: shared, stateless; it hands a finished video to
    /// the level loop through the stored "finished".
    static void onRewardedVideoResult(World& world, ShowResult result);

    // ---- what the front end asks (FrontEndHooks) ----
    /// The markers show while the `Hudsystem` layer does (always when the level has none).
    bool hudMarkersShown() const override;
    /// Escape presses the first shown button calling this controller's pause, else the pause
    /// screen's resume (PauseMenuButton 0).
    bool pressEscape() override;
    /// Moving while the touch pad shows; the action buttons ("Interact", "Submit2", the gun's)
    /// while the gameplay buttons do; keys the level has no control for, always.
    bool controlShown(std::string_view input) const override;
    /// H: hide and come out; I: the Items screen (open, or close when open); U: use; 1 to 9:
    /// the inventory slots.
    std::string buttonKey(const Button& button) const override;
    /// Under the screens (the black start screen too) and while the player is being killed:
    /// only the screens, the black start screen and the floor notice (which carries the kill
    /// message) are drawn.
    bool hudHidden(std::vector<const SceneObject*>& keep) const override;
    std::string adCaption() const override;
    /// A key of buttonKey pressed this frame presses the shown button it stands for.
    void pressKeyedButtons();

    // ---- pieces the operations share (public for tests) ----
    /// Switches the monster on at the spawn point of `draw` (0..5) and sets CheckerValue.
    void placeMonster(int draw);
    /// Moves the player to the start point of `draw` (0..5) and names its floor in Text1.
    void placePlayer(int draw);
    /// After a continue, no enemy may have the player in reach or in sight: within this many
    /// world units of him, an enemy counts as in reach...
    static constexpr float kFairReach = 15;
    /// ...and within this many, as in sight when nothing stands between its eyes and his.
    static constexpr float kFairSight = 35;
    /// Whether an enemy standing at `at` has the player in reach or in sight (`self` is the
    /// enemy, whose own colliders do not block its view).
    bool threatensPlayer(const Vec3& at, const SceneObject* self) const;
    /// The continue's fair restart: every enemy but the monster (which the restore withdraws)
    /// that has the player in reach or in sight is sent back to where it stood at the level's
    /// start, forgetting him, or, when that too is near him, withdrawn for kWithdrawSeconds.
    void fairRestart();
    /// Seconds of game time an enemy the continue withdrew stays away: room to get clear.
    static constexpr float kWithdrawSeconds = 20;
    /// When a withdrawn enemy's start still has the player in reach or in sight as its time
    /// is up, it waits this many seconds more (and again), rather than come back beside him.
    static constexpr float kWithdrawAgainSeconds = 5;
    /// ...at most this many times for a start that only sees him: an enemy is not kept away for
    /// good by a player who stays in view of its post. A start within kFairReach of him waits on.
    static constexpr int kWithdrawAgainTimes = 3;
    /// The levels-cleared rule for a clear of build index `level` from a stored `cleared`.
    static int levelsClearedAfter(int cleared, int level);
    /// The loading bar's value for a background load's progress.
    static float loadingProgress(float loadProgress);
    void showGoalMarker();
    void hideGoalMarker();
    /// Writes what killed the player on the continue offer and the game-over screen.
    void showDeathCause();

private:
    void hideInGameInterface();
    void showInGameInterface();
    void releaseListener();
    void adIfReady();
    void continueRestore();
    void setMusicMuted(bool muted);
    void playClick();
    void setMonsterTree(bool on);
    HudIndicator& goalMarker();
    struct EnemyStart {
        Ref<SceneObject> enemy;
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
    };
    std::vector<EnemyStart> enemyStarts_;     // every enemy's place at creation
    std::vector<Ref<SceneObject>> withdrawn_; // enemies a continue took away for a while
    int returnDelays_ = 0;                    // times their return was put off
    const EnemyStart* startOf(const SceneObject& enemy) const;
    void putAt(SceneObject& enemy, const Vec3& position, const Quat& rotation);
};

}  // namespace nl
