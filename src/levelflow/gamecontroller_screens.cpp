// gamecontroller: the level loop, the pause, game-over and level-clear screens, their buttons,
// the slider's save button and the loading routine.
#include "levelflow/gamecontroller.h"

#include "levelflow/player_controls.h"
#include "levelflow/script_for_events.h"
#include "levelflow/settings_keys.h"

#include <algorithm>

namespace nl {

void gamecontroller::Update() {
    Settings& s = world().settings();
    if (keys::get(s, keys::notfinished) == 1) {
        Watchadtext->setActive(true);
        keys::set(s, keys::notfinished, 0);
    } else if (keys::get(s, keys::finished) == 1) {
        continueRestore();
        world().invoke(*this, &gamecontroller::EnableEnemy, monsterReturnDelay);
        keys::set(s, keys::notfinished, 0);
        keys::set(s, keys::finished, 0);
    }
    Hudsystem->setActive(Player->activeInHierarchy());
    // Reached only when the notice branch ran above this frame with a continue also pending.
    if (keys::get(s, keys::finished) == 1) {
        continueRestore();
        world().invoke(*this, &gamecontroller::EnableEnemy, monsterReturnDelay);
        keys::set(s, keys::finished, 0);
    }
    pressKeyedButtons();
}

// ---- recurring steps ----

void gamecontroller::hideInGameInterface() {
    for (auto& o : ObjectsToOff)
        if (o) o->setActive(false);
}

void gamecontroller::showInGameInterface() {
    for (auto& o : ObjectsToOff)
        if (o) o->setActive(true);
}

void gamecontroller::releaseListener() {
    // Sound off in the menu leaves the listener as it is.
    if (keys::get(world().settings(), keys::sound) != 1) world().service<Audio>().setPaused(false);
}

void gamecontroller::adIfReady() {
    Ads& ads = world().service<Ads>();
    if (ads.isReady()) ads.show();
}

void gamecontroller::setMusicMuted(bool muted) { BackGroundMusic->setMute(muted); }

void gamecontroller::playClick() { Click->play(); }

// ---- screens ----

void gamecontroller::pause() {
    adIfReady();
    hideInGameInterface();
    releaseListener();
    pauseMenuPanel->setActive(true);
    world().setTimeScale(0);
    setMusicMuted(true);
    hideGoalMarker();
}

void gamecontroller::showDeathCause() {
    // The offer's and the game-over screen's line under their title (a "Cause" text, where
    // the level's screens have one): what killed the player, or nothing when it is not known.
    const PlayerHealthPart* health = Player ? Player->getComponent<PlayerHealthPart>() : nullptr;
    const std::string cause = health ? health->deathCause() : std::string{};
    for (SceneObject* screen : {WatchAdCanvas.get(), gameoverPanel.get()}) {
        if (!screen) continue;
        Transform* t = screen->transform().find("Cause");
        Text* text = t ? t->object().getComponent<Text>() : nullptr;
        if (!text) continue;
        text->setText(cause);
        t->object().setActive(!cause.empty());
    }
}

void gamecontroller::GameOver() {
    hideGoalMarker();
    Text1->object().setActive(false);
    showDeathCause();
    if (IsWatchAdPanel) {
        // The first game over of this level run offers the continue instead (see
        // gamecontroller_continue.cpp); no ad on the way.
        ForDeadPlayer = true;
        WatchAdCanvas->setActive(true);
        IsWatchAdPanel = false;
        setMonsterTree(false);
        world().setTimeScale(0);
        return;
    }
    adIfReady();
    hideInGameInterface();
    gameoverPanel->setActive(true);
    Text1->object().setActive(false);
    setMusicMuted(true);
    world().setTimeScale(0);
    WeaponCrosshair->hideCursor = true;
}

int gamecontroller::levelsClearedAfter(int cleared, int level) {
    const int next = level + 1;
    if (cleared < next && next <= keys::kMaxLevelsCleared) return cleared + 1;
    return cleared;
}

void gamecontroller::LevelClear() {
    world().log("levelclear");
    adIfReady();
    Settings& s = world().settings();
    const int before = keys::get(s, keys::LevelsCleared);
    const int after = levelsClearedAfter(before, world().sceneBuildIndex());
    if (after != before) keys::set(s, keys::LevelsCleared, after);
    hideInGameInterface();
    LevelClearPanel->setActive(true);
    world().setTimeScale(0);
    setMusicMuted(true);
}

Routine gamecontroller::LevelThree() {
    co_await waitSeconds(3.0f);
    LevelClear();
}

// ---- buttons ----

void gamecontroller::PauseMenuButton(int button) {
    switch (button) {
    case 0:  // resume
        playClick();
        world().setTimeScale(1);
        pauseMenuPanel->setActive(false);
        setMusicMuted(false);
        releaseListener();
        showInGameInterface();
        showGoalMarker();
        break;
    case 1:  // restart the level
        playClick();
        setMusicMuted(false);
        releaseListener();
        world().setTimeScale(1);
        hideGoalMarker();
        world().startRoutine(*this, LoadlevelWithProgress(world().sceneBuildIndex()));
        break;
    case 2:  // main menu
        playClick();
        setMusicMuted(false);
        releaseListener();
        world().setTimeScale(1);
        world().startRoutine(*this, LoadlevelWithProgress(0));
        break;
    default: break;
    }
}

void gamecontroller::GameOverbutton(int button) {
    switch (button) {
    case 0:
        playClick();
        releaseListener();
        break;
    case 1:  // retry
        playClick();
        releaseListener();
        world().setTimeScale(1);
        world().startRoutine(*this, LoadlevelWithProgress(world().sceneBuildIndex()));
        break;
    case 2:  // main menu
        playClick();
        releaseListener();
        world().setTimeScale(1);
        world().startRoutine(*this, LoadlevelWithProgress(0));
        break;
    default: break;
    }
    // Every code ends here; the marker thus shows over the loading screen until the switch.
    showGoalMarker();
}

void gamecontroller::LevelClearButton(int button) {
    switch (button) {
    case 0: {  // next level
        playClick();
        LevelClearPanel->setActive(false);
        LoadingScreen->setActive(true);
        hideGoalMarker();
        releaseListener();
        showInGameInterface();
        // The levels are build indices 1 to kMaxLevelsCleared; after the last one comes the
        // ending (the story's end, then the menu), never whatever the build lists next (the
        // alternate menu), and never a scene that is not there.
        const int index = world().sceneBuildIndex();
        const auto& build = world().buildList();
        auto listed = [&](int i) {
            return i >= 0 && i < static_cast<int>(build.size()) && !build[static_cast<size_t>(i)].file.empty();
        };
        int ending = -1;
        for (size_t i = 0; i < build.size(); ++i)
            if (build[i].name == kEndingScene && static_cast<int>(i) != index && listed(static_cast<int>(i)))
                ending = static_cast<int>(i);
        const int next = index + 1;
        const int target = next <= keys::kMaxLevelsCleared && listed(next) ? next : ending >= 0 ? ending : 0;
        // At once, without the progress routine; the time scale stays 0 until the new
        // level's controller sets it. The menu and the ending have no level controller: going
        // there, the time scale is set here, or their game time would stand still.
        if (target != next) world().setTimeScale(1);
        world().loadScene(target);
        break;
    }
    case 1:  // replay
        playClick();
        LoadingScreen->setActive(true);
        hideGoalMarker();
        world().loadScene(world().sceneBuildIndex());
        break;
    case 2:  // main menu
        playClick();
        world().setTimeScale(1);
        LoadingScreen->setActive(true);
        hideGoalMarker();
        world().startRoutine(*this, LoadlevelWithProgress(0));
        break;
    default: break;
    }
    // A load at once takes effect at the end of the frame, so this still runs.
    showGoalMarker();
}

void gamecontroller::SliderButton() {
    keys::set(world().settings(), keys::SliderValue, slider->value);
    world().setTimeScale(1);
    showGoalMarker();
}

// ---- loading ----

float gamecontroller::loadingProgress(float loadProgress) {
    // The background load reports at most 0.9 until the scene is ready.
    return std::clamp(loadProgress / 0.9f, 0.0f, 1.0f);
}

Routine gamecontroller::LoadlevelWithProgress(int SceneIndex) {
    std::shared_ptr<AsyncLoad> load = world().loadSceneAsync(SceneIndex);
    LoadingScreen->setActive(true);
    hideGoalMarker();
    for (;;) {
        // A scene the build list lacks never loads: stop rather than wait for ever (the world
        // has logged why).
        if (load->done || load->failed) co_return;
        ProgressBar->setValue(loadingProgress(load->progress));
        co_await nextFrame();  // frames pass at time scale 0 too
    }
}

bool gamecontroller::hudMarkersShown() const { return !Hudsystem || Hudsystem->activeInHierarchy(); }

bool gamecontroller::pressEscape() {
    // only a button the pointer could reach: nothing under the continue offer, the game-over
    // or level-clear screen (Screen::shownButtonCalling skips covered buttons)
    Screen& screen = world().service<Screen>();
    Button* b = screen.shownButtonCalling(*this, "pause");
    if (!b) b = screen.shownButtonCalling(*this, "PauseMenuButton", 0);
    if (!b) return false;
    world().guarded(b, "click", [&] { b->click(); });
    return true;
}

}  // namespace nl

namespace nl {

namespace {
// The method a button's click calls, and the key that stands for it.
struct ButtonKey {
    std::string_view method;
    const char* key;  // null: the slot's number
};
constexpr ButtonKey kButtonKeys[] = {{"HideIt", "H"},        {"SHowIt", "H"},      {"OpenInventory", "I"},
                                     {"CloseInventory", "I"}, {"UseSelected", "U"}, {"SelectSlot", nullptr}};

std::string keyOfCall(const EventCall& c) {
    for (const ButtonKey& k : kButtonKeys) {
        if (c.method != k.method) continue;
        if (k.key) return k.key;
        if (std::holds_alternative<int>(c.arg) && std::get<int>(c.arg) >= 0 && std::get<int>(c.arg) < 9)
            return std::string(1, static_cast<char>('1' + std::get<int>(c.arg)));
    }
    return {};
}
}  // namespace

std::string gamecontroller::buttonKey(const Button& button) const {
    for (const EventCall& c : button.onClick.calls)
        if (std::string k = keyOfCall(c); !k.empty()) return k;
    return {};
}

void gamecontroller::pressKeyedButtons() {
    const Input& in = world().input();
    static const char* keys[] = {"H", "I", "U", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const char* key : keys) {
        if (!in.getKeyDown(key)) continue;
        // the shown buttons the pointer could press now, in scene order; for I the close
        // button first, so that the key opens and closes the Items screen
        Screen& screen = world().service<Screen>();
        Button* chosen = nullptr;
        bool chosenCloses = false;
        world().visit([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return true;
            for (Button* b : o.getComponents<Button>()) {
                if (!b->isInteractable() || !screen.reachable(*b) || buttonKey(*b) != key) continue;
                bool closes = false;
                for (const EventCall& c : b->onClick.calls) closes = closes || c.method == "CloseInventory";
                if (!chosen || (closes && !chosenCloses)) {
                    chosen = b;
                    chosenCloses = closes;
                }
            }
            return true;
        });
        if (chosen) world().guarded(chosen, "click", [&] { chosen->click(); });
    }
}

bool gamecontroller::hudHidden(std::vector<const SceneObject*>& keep) const {
    const SceneObject* screens[] = {pauseMenuPanel.get(), gameoverPanel.get(), LevelClearPanel.get(),
                                    LoadingScreen.get(), WatchAdCanvas.get()};
    bool hidden = BlackScreen && BlackScreen->activeInHierarchy();  // the level's first 0.7 s
    for (const SceneObject* o : screens) hidden = hidden || (o && o->activeInHierarchy());
    // being killed: the death cutscene runs, or the body lies there until the offer (a cutscene
    // left half played on an enemy held away after a continue does not run: the HUD is back)
    if (const ScriptforEvents* e = EventScript.get())
        if (const CutscenePlayer* c = e->deathCutscene.get(); c && c->isPlaying() && c->isActiveAndEnabled())
            hidden = true;
    if (DeadPlayer) hidden = true;
    if (!hidden) return false;
    for (const SceneObject* o : screens)
        if (o) keep.push_back(o);
    if (BlackScreen) keep.push_back(BlackScreen.get());
    if (const Text* t = Text1.get()) keep.push_back(&t->object());
    return true;
}

std::string gamecontroller::adCaption() const {
    auto on = [](const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); };
    if (on(LevelClearPanel)) return "You escaped!";
    if (on(gameoverPanel)) return "Game over";
    if (on(pauseMenuPanel)) return "Paused";
    return {};
}

bool gamecontroller::controlShown(std::string_view input) const {
    if (input == "Move") return !TouchPad || TouchPad->activeInHierarchy();
    static constexpr std::string_view kActions[] = {"Interact", "Submit2", "Fire", "Reload"};
    for (std::string_view a : kActions)
        if (input == a) return !GameplayBtns || GameplayBtns->activeInHierarchy();
    return true;
}

}  // namespace nl
