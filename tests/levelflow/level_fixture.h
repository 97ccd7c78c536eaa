/*
 * Builds the text of a test scene and wraps a test world with shortcuts to the objects the tests
 * ask about most. A test makes a Level, stores any settings the start-up should find, loads
 * levelScene() into its world and then steps or runs it. The controller's start-up work happens in
 * the first step, not in the load, so a test can still change objects between the two. The
 * shortcuts look objects up by name, so they need a loaded scene.
 */
#pragma once
// A small level for the level-flow tests: the controller with every reference it uses, a
// monster "Mechanic" and a player "Player" on a floor, spawn and start points, and one object
// per screen. Spawn points at x = 10, 20, 30; starts at x = -1, -2, -3, 1 up (z = 5 on the
// ground floor, -5 in the basement).
#include "levelflow/gamecontroller.h"
#include "levelflow/script_for_events.h"
#include "player/look_at_target.h"
#include "player/player_health.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>

namespace nl::test {

// Both arguments are pasted into the JSON as they are and must bring their own leading comma.
// controllerExtra lands after the controller's last field, inside the component, and extraObjects
// after the last object of the scene, for example `, {"name": "Extra"}`. Empty strings leave the
// scene valid.
inline std::string levelScene(const std::string& controllerExtra = "", const std::string& extraObjects = "") {
    // The starting states are chosen so that a change shows. The monster waits at (50, 0, 50),
    // away from the three spawn points, and the player at x = 0, which is none of the starts. The
    // touch pad, buttons and aim dot begin switched off, while the black screen and floor text
    // begin on. The ground box is 1 high and centred at y = -0.5, so its top is at y = 0, level
    // with the spawn points. Tests rely on these names, paths and positions, and one replaces a
    // piece of the player's text literally, so spacing matters there too.
    return R"({"name": "Fixture", "objects": [
  {"name": "LevelController", "components": [{"type": "gamecontroller",
    "WeaponCrosshair": "Player", "HUDtoOFF": ["Marker2"], "ObjectsToOff": ["Ui/TouchPad", null, "Ui/Buttons"],
    "pauseMenuPanel": "Ui/Pause", "gameoverPanel": "Ui/GameOver", "LevelClearPanel": "Ui/LevelClear",
    "LoadingScreen": "Ui/Loading", "ProgressBar": "Ui/Loading/Bar", "Click": "Click", "slider": "Ui/Pause/Slider",
    "Position0": "S0", "Position1": "S1", "Position2": "S2",
    "PlayerPosition0": "P0", "PlayerPosition1": "P1", "PlayerPosition2": "P2",
    "Brokenfloors": "Floors", "WatchAdCanvas": "Ui/WatchAd", "Watchadtext": "Ui/WatchAd/Notice",
    "cam": "Player/View/Camera", "Mouselook": "Player/View", "ObjectsToDisableAtLowSettings": ["Decor"],
    "PostProcessingCam": "Player/View/Camera", "Camera1": "Player/View/Camera", "GameplayBtns": "Ui/Buttons",
    "BlackScreen": "Ui/Black", "TouchPad": "Ui/TouchPad", "BackGroundMusic": "Music", "MainDoor": "MainDoor",
    "HudIcon": "goal", "AimDot": "Ui/AimDot", "Text1": "Ui/Floor", "Hudsystem": "Ui/Markers",
    "StartText": "Ui/StartText", "CameraStartScene": "Intro")" +
           controllerExtra + R"(}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
  {"name": "S0", "position": [10, 0, 0]}, {"name": "S1", "position": [20, 0, 0]}, {"name": "S2", "position": [30, 0, 0]},
  {"name": "P0", "position": [-1, 1, -5]}, {"name": "P1", "position": [-2, 1, -5]}, {"name": "P2", "position": [-3, 1, 5]},
  {"name": "Floors", "children": [{"name": "Piece1"}, {"name": "Piece2"}]},
  {"name": "Decor"},
  {"name": "Marker2", "components": [{"type": "HudIndicator"}]},
  {"name": "MainDoor", "position": [0, 0, 40], "components": [{"type": "HudIndicator", "icon": ""}]},
  {"name": "Music", "components": [{"type": "AudioSource", "clip": "music_level", "loop": true}]},
  {"name": "Click", "components": [{"type": "AudioSource", "clip": "click"}]},
  {"name": "Intro", "components": [{"type": "CutscenePlayer", "cutscene": "IntroCamera"}]},
  {"name": "Mechanic", "tag": "Enemy", "position": [50, 0, 50], "components": [
    {"type": "BehaviourTreeRunner", "tree": "mechanic", "viewRange": 0},
    {"type": "AudioSource", "clip": "roar"},
    {"type": "ScriptforEvents", "EnemyFootSteps": "Mechanic/Feet", "deathCutscene": "Mechanic/Feet",
     "EnemyAudioSource": "Mechanic", "HitSfx": "hit", "MonsterRoarSfx": "roar", "Text1": "Ui/Floor",
     "Camera1": "Player/View/Camera", "Mouselook": "Player/View"}],
   "children": [{"name": "Feet", "components": [{"type": "AudioSource", "clip": "footsteps"},
                                                {"type": "CutscenePlayer", "cutscene": "deathCutscene"}]}]},
  {"name": "Player", "tag": "Player", "position": [0, 1, 0], "components": [
    {"type": "CharacterController"}, {"type": "FirstPersonController"}, {"type": "MouseLook"}, {"type": "WeaponCrosshair"},
    {"type": "AudioSource"},
    {"type": "PlayerHealth", "gamecontroller": "LevelController", "HurtsSounds": ["hurt"],
     "Hurts_audioSource": "Player", "deadReplacement": "prefabs/house/dead_player.json"}],
   "children": [{"name": "View", "position": [0, 1.6, 0], "components": [{"type": "MouseLook", "axis": "Vertical"}],
     "children": [{"name": "Camera", "tag": "MainCamera", "components": [
       {"type": "Camera"}, {"type": "PostProcessing"}, {"type": "lookAtTarget", "enabled": false}]}]}]},
  {"name": "Ui", "children": [
    {"name": "Black"}, {"name": "Floor", "components": [{"type": "Text"}]},
    {"name": "TouchPad", "active": false}, {"name": "Buttons", "active": false}, {"name": "AimDot", "active": false},
    {"name": "Markers"}, {"name": "StartText", "active": false},
    {"name": "Pause", "active": false, "children": [{"name": "Slider", "components": [{"type": "Slider"}]}]},
    {"name": "GameOver", "active": false}, {"name": "LevelClear", "active": false},
    {"name": "WatchAd", "active": false, "children": [{"name": "Notice", "active": false}]},
    {"name": "Loading", "active": false, "children": [{"name": "Bar", "components": [{"type": "Slider"}]}]}
  ]})" + extraObjects +
           R"(
]})";
}

/// The level's controller and a few of its objects.
struct Level {
    // Two Levels given the same dataDir, one after the other, act as two runs of one installation:
    // the second reads the settings the first saved. Without a directory, a test begins with no
    // stored choices of its own.
    explicit Level(uint64_t seed = 1, std::string dataDir = "", WorldOptions extra = {})
        : w(seed, std::move(dataDir), std::move(extra)) {}
    TestWorld w;
    // Looked up again on each call and not kept, so the shortcut follows whichever scene is
    // loaded.
    gamecontroller& gc() { return w.get<gamecontroller>("LevelController"); }
    PlayerHealth& health() { return w.get<PlayerHealth>("Player"); }
    ScriptforEvents& events() { return w.get<ScriptforEvents>("Mechanic"); }
    // The marker on the door, whose icon becomes "goal", the HudIcon this scene gives the
    // controller.
    HudIndicator& goal() { return w.get<HudIndicator>("MainDoor"); }
    // True only if the object and all its parents are active. Ui/Loading/Bar is active itself, yet
    // this gives false for it until Ui/Loading is switched on.
    bool on(std::string_view path) { return w.obj(path).activeInHierarchy(); }
    int key(std::string_view k) { return w->settings().getInt(k); }
};

}  // namespace nl::test
