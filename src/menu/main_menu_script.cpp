/*
 * Carries out what the main menu's controls ask for: loading levels, sound, quality presets,
 * effect toggles and store links. Start brings part of the stored settings back into the scene;
 * after that each operation changes the store and the visible marks together, so the two keep
 * telling the same story. Level loads run as a routine that polls a background load once a frame
 * and either fills the bar or returns to the menu with a notice. Delayed calls put things back
 * later, such as hiding a notice or showing the sound control again.
 */
#include "menu/main_menu_script.h"

#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "menu/menu_notice.h"

#include <algorithm>
#include <string>

namespace nl::menu {

NL_REGISTER(MainMenuScript, Behaviour)

void MainMenuScript::bind(Binder<MainMenuScript>& b) {
    // The strings are the names the menu scene refers to, so odd spellings such as "SoundOfff"
    // must stay as they are unless the scene changes with them.
    b.field("CrossPromotionAd", &MainMenuScript::CrossPromotionAd);
    b.field("LevelLocks", &MainMenuScript::LevelLocks);
    b.field("LoadingScreen", &MainMenuScript::LoadingScreen);
    b.field("ProgressBar", &MainMenuScript::ProgressBar);
    b.field("SoundOfff", &MainMenuScript::SoundOfff);
    b.field("SoundOnn", &MainMenuScript::SoundOnn);
    b.field("postProcessingCam", &MainMenuScript::postProcessingCam);
    b.field("postProcessingProfile", &MainMenuScript::postProcessingProfile);
    b.field("bloom", &MainMenuScript::bloom);
    b.field("antialising", &MainMenuScript::antialising);
    b.field("screenSpaceReflection", &MainMenuScript::screenSpaceReflection);
    b.field("AmbientOclusion", &MainMenuScript::AmbientOclusion);
    b.field("motionBlur", &MainMenuScript::motionBlur);
    b.field("vignette", &MainMenuScript::vignette);
    b.field("bloombutton", &MainMenuScript::bloombutton);
    b.field("antialisingbutton", &MainMenuScript::antialisingbutton);
    b.field("screenSpaceReflectionbutton", &MainMenuScript::screenSpaceReflectionbutton);
    b.field("AmbientOclusionbutton", &MainMenuScript::AmbientOclusionbutton);
    b.field("motionBlurbutton", &MainMenuScript::motionBlurbutton);
    b.field("vignettebutton", &MainMenuScript::vignettebutton);
    b.field("low", &MainMenuScript::low);
    b.field("medium", &MainMenuScript::medium);
    b.field("high", &MainMenuScript::high);
    b.field("MainPanel", &MainMenuScript::MainPanel);
    b.field("TipsAnim", &MainMenuScript::TipsAnim);
    b.field("Notice", &MainMenuScript::Notice);
    b.method("HideNotice", &MainMenuScript::HideNotice);

    b.method("TapToContinue", &MainMenuScript::TapToContinue);
    b.method("PlayButton", &MainMenuScript::PlayButton);
    b.method("LevelButton", &MainMenuScript::LevelButton);
    b.method("LoadLevel", &MainMenuScript::LoadLevel);
    b.method("LoadlevelWithProgress", &MainMenuScript::LoadlevelWithProgress);
    b.method("Exit", &MainMenuScript::Exit);
    b.method("MoreGamesButton", &MainMenuScript::MoreGamesButton);
    b.method("LikeButton", &MainMenuScript::LikeButton);
    b.method("SoundOff", &MainMenuScript::SoundOff);
    b.method("SoundOn", &MainMenuScript::SoundOn);
    b.method("SoundOnOff", &MainMenuScript::SoundOnOff);
    b.method("PlayAnim", &MainMenuScript::PlayAnim);
    b.method("updateLevels", &MainMenuScript::updateLevels);
    b.method("SettingsButton", &MainMenuScript::SettingsButton);
    b.method("FirstTimeQualityButtons", &MainMenuScript::FirstTimeQualityButtons);
    b.method("Low", &MainMenuScript::Low);
    b.method("Medium", &MainMenuScript::Medium);
    b.method("High", &MainMenuScript::High);
    b.method("Bloom", &MainMenuScript::Bloom);
    b.method("AA", &MainMenuScript::AA);
    b.method("Vignette", &MainMenuScript::Vignette);
    b.method("AO", &MainMenuScript::AO);
    b.method("SSR", &MainMenuScript::SSR);
    b.method("MotionBlur", &MainMenuScript::MotionBlur);
    b.method("SettingsPanel", &MainMenuScript::SettingsPanel);
}

namespace {

/// The bar is full at 0.9: the loader stops there while only the scene's activation remains.
constexpr float kLoadedProgress = 0.9f;
/// How long the settings panel keeps both sound controls hidden.
constexpr float kSoundControlsDelay = 1.1f;

}  // namespace

// ---------------------------------------------------------------- first frame

void MainMenuScript::Start() {
    // The menu has no level controller to start the game's time: a screen that stopped it
    // (a level's clear screen) must not leave the menu frozen.
    world().setTimeScale(1);
    Settings& s = world().settings();
    Application& app = world().service<Application>();
    world().service<Ads>().initialise(app.config().adGameId, false);

    world().log("playerpref" + std::to_string(keys::get(s, keys::LevelsCleared)));

    // Only motion blur and vignette come back from the store; the other four flags start off.
    motionBlur = keys::get(s, keys::MB) != 0;
    // Flag, effect and mark are all set from the one stored value. The toggles later flip the
    // flag, so a flag that disagreed with the picture would make the first press appear to do
    // nothing.
    postProcessingProfile->setEffect("motionBlur", motionBlur);
    motionBlurbutton->setActive(motionBlur);

    vignette = keys::get(s, keys::vignette) != 0;
    postProcessingProfile->setEffect("vignette", vignette);
    vignettebutton->setActive(vignette);

    showSoundControls(keys::get(s, keys::sound));
}

// ---------------------------------------------------------------- screens and levels

void MainMenuScript::TapToContinue() { CrossPromotionAd->setActive(true); }

// Only raises the loading screen; a load begins in LevelButton or LoadLevel.
void MainMenuScript::PlayButton() { LoadingScreen->setActive(true); }

void MainMenuScript::updateLevels() {
    // Example: with 2 levels cleared, locks 0 and 1 are hidden and lock 2 stays. With 0 cleared
    // the loop does not run at all.
    const int cleared = keys::get(world().settings(), keys::LevelsCleared);
    // Locks are only ever hidden here; a count above the number of locks hides them all.
    for (size_t i = 0; i < LevelLocks.size() && static_cast<int>(i) < cleared; ++i) LevelLocks[i]->setActive(false);
}

// The level number is used directly as the scene index, with no offset. Unlike LoadLevel, this
// also activates the progress bar's object, for a scene where the bar starts hidden.
void MainMenuScript::LevelButton(int LevelNumber) {
    LoadingScreen->setActive(true);
    ProgressBar->object().setActive(true);
    world().startRoutine(*this, LoadlevelWithProgress(LevelNumber));
}

void MainMenuScript::LoadLevel(int SceneIndex) { world().startRoutine(*this, LoadlevelWithProgress(SceneIndex)); }

Routine MainMenuScript::LoadlevelWithProgress(int SceneIndex) {
    // The parameter hides the member of the same name, so this-> is needed to record which scene
    // is loading.
    this->SceneIndex = SceneIndex;
    // A beginLoad that has been set takes the place of the world's own loader; the rest of the
    // routine treats both results alike.
    load_ = beginLoad ? beginLoad(world(), SceneIndex) : world().loadSceneAsync(SceneIndex);
    // The routine holds its own share of the load. If another call replaces load_ while this one
    // is suspended, this loop still polls the load it began, and that object stays alive until the
    // loop ends.
    std::shared_ptr<AsyncLoad> load = load_;
    LoadingScreen->setActive(true);
    for (;;) {
        // Completion is tested first and leaves the loading screen up. Failure is the one exit
        // that takes it down again.
        if (load->done) co_return;
        if (load->failed) {
            // The world has logged why; without this the loading screen would cover the menu
            // for good.
            world().log("menu: scene " + std::to_string(SceneIndex) + " could not be loaded, staying in the menu");
            LoadingScreen->setActive(false);
            tell(missingLevelNotice(SceneIndex));
            co_return;
        }
        // Rescales the loader's 0 to 0.9 onto the bar's 0 to 1: progress 0.45 shows as 0.5, 0.9 as
        // full, and anything above is clamped to 1.
        ProgressBar->setValue(std::clamp(load->progress / kLoadedProgress, 0.0f, 1.0f));
        // Hands the frame back between polls; without this the loop would never let the game go
        // on.
        co_await nextFrame();
    }
}

// ---------------------------------------------------------------- application

void MainMenuScript::Exit() { world().service<Application>().quit(); }

void MainMenuScript::MoreGamesButton() {
    Application& app = world().service<Application>();
    // The same text goes to the browser call and to the notice, so the player reads exactly the
    // address that was tried. An empty address gets the "not available" wording, whatever openURL
    // returned.
    const std::string url = app.config().makerStoreUrl;
    tell(browserNotice(url, app.openURL(url)));
}

void MainMenuScript::LikeButton() {
    Application& app = world().service<Application>();
    const std::string url = app.config().gameStoreUrl;
    tell(browserNotice(url, app.openURL(url)));
}

// Without a Notice in the scene the message is dropped and nothing is scheduled. Otherwise the
// text is shown at once and HideNotice is called kNoticeSeconds later.
void MainMenuScript::tell(std::string text) {
    if (!Notice) return;
    showNotice(*Notice, std::move(text));
    world().invoke(*this, &MainMenuScript::HideNotice, kNoticeSeconds);
}

void MainMenuScript::HideNotice() {
    if (Notice) Notice->object().setActive(false);
}

void MainMenuScript::PlayAnim() {
    // Switches the animator on and names no clip, so what plays is decided by the animator's own
    // setup.
    nl::require<Animator>(*TipsAnim).setEnabled(true);
}

// ---------------------------------------------------------------- sound

void MainMenuScript::showSoundControls(int stored) {
    // Only a stored 1 means off; 0 and every other value count as sound on.
    const bool off = stored == 1;
    world().service<Audio>().setPaused(off);
    if (off) {
        // Both controls are set in either branch, because SettingsPanel may have hidden the pair.
        // Touching just one could leave none, or two, on screen.
        SoundOnn->setActive(false);
        SoundOfff->setActive(true);
    } else {
        SoundOfff->setActive(false);
        SoundOnn->setActive(true);
    }
}

void MainMenuScript::SoundOff() {
    // The choice is stored before the controls change, since SoundOnOff later rebuilds them from
    // the store alone.
    keys::set(world().settings(), keys::sound, 1);
    showSoundControls(1);
}

void MainMenuScript::SoundOn() {
    keys::set(world().settings(), keys::sound, 0);
    showSoundControls(0);
}

// Flips nothing despite its name: it reads the stored choice again and makes the audio and both
// controls match it. SettingsPanel relies on this for its delayed call.
void MainMenuScript::SoundOnOff() { showSoundControls(keys::get(world().settings(), keys::sound)); }

// ---------------------------------------------------------------- quality presets

void MainMenuScript::setMarks(int button) {
    // Exactly one mark is on for 0, 1 or 2. Any other number would clear all three, so callers
    // pass only those values.
    low->setActive(button == 0);
    medium->setActive(button == 1);
    high->setActive(button == 2);
}

void MainMenuScript::SettingsButton(int button) {
    // A number outside the three presets is dropped before the marks, the renderer or the store
    // are touched.
    if (button < 0 || button > 2) return;
    setMarks(button);
    world().service<Rendering>().setQualityLevel(button);
    // Stored one higher than the level: low is 1, medium 2, high 3. That leaves 0 to mean that no
    // quality has been chosen yet, which is what brings up the first-time panel.
    keys::set(world().settings(), keys::QualitySettings, button + 1);
    postProcessingCam->setEnabled(button != 0);
}

// Applies the first choice of quality and moves on to the main panel. Example: button 1 sets level
// 1, stores 2, enables the post-processing camera, flips bloom, anti-aliasing and vignette, and
// marks medium. Button 0 flips no effect and disables the camera.
void MainMenuScript::FirstTimeQualityButtons(int button) {
    if (button >= 0 && button <= 2) {
        world().service<Rendering>().setQualityLevel(button);
        keys::set(world().settings(), keys::QualitySettings, button + 1);
        postProcessingCam->setEnabled(button != 0);
        if (button == 0) {
            Low();
        } else {
            // Toggles: an effect already on (vignette restored from the store) goes off.
            Bloom();
            AA();
            Vignette();
            if (button == 1) Medium();
            else High();
        }
    }
    // Outside the range check on purpose of flow: even an unknown button number leads on to the
    // main panel, with no quality stored.
    MainPanel->setActive(true);
}

// These three move the selection mark and nothing else. The quality level, its stored value and
// the camera are set by SettingsButton and FirstTimeQualityButtons.
void MainMenuScript::Low() { setMarks(0); }
void MainMenuScript::Medium() { setMarks(1); }
void MainMenuScript::High() { setMarks(2); }

// ---------------------------------------------------------------- effect toggles

void MainMenuScript::toggle(bool& flag, const keys::IntKey& key, const char* effect, Ref<SceneObject>& mark) {
    // The flag is a reference to the member, so the flip lasts. The store, the profile and the
    // mark then all take the new value, and two calls in a row restore the first state.
    flag = !flag;
    keys::set(world().settings(), key, flag ? 1 : 0);
    postProcessingProfile->setEffect(effect, flag);
    mark->setActive(flag);
}

// The effect strings are the names the profile knows its switches by. "vignette" and "motionBlur"
// are also used in Start and have to match there.
void MainMenuScript::Bloom() { toggle(bloom, keys::Bloom, "bloom", bloombutton); }
void MainMenuScript::AA() { toggle(antialising, keys::AA, "antiAliasing", antialisingbutton); }
void MainMenuScript::Vignette() { toggle(vignette, keys::vignette, "vignette", vignettebutton); }
void MainMenuScript::AO() { toggle(AmbientOclusion, keys::AO, "ambientOcclusion", AmbientOclusionbutton); }
void MainMenuScript::SSR() {
    toggle(screenSpaceReflection, keys::SSR, "screenSpaceReflection", screenSpaceReflectionbutton);
}
void MainMenuScript::MotionBlur() { toggle(motionBlur, keys::MB, "motionBlur", motionBlurbutton); }

void MainMenuScript::SettingsPanel() {
    SoundOnn->setActive(false);
    SoundOfff->setActive(false);
    // Both controls were just hidden, so the delayed SoundOnOff has to bring the right one back.
    // It takes that from the store, and no record of which was visible is needed.
    world().invoke(*this, &MainMenuScript::SoundOnOff, kSoundControlsDelay);
}

}  // namespace nl::menu
