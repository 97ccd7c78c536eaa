#pragma once
// The main menu (scene 0): one behaviour serves every control of it. The tap-to-continue
// screen, play and the level buttons, the loading screen with its progress bar, exit, the two
// store links, the sound switch, the tips animation and the level locks; and, on the settings
// panel, the three quality presets and the six post-processing effect toggles.
//
// The menu scene binds the operations below to its buttons by name; nothing else in the game
// calls them. Stored settings are read and written through levelflow/settings_keys.h.
#include "levelflow/settings_keys.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <functional>
#include <memory>
#include <vector>

namespace nl::menu {

class MainMenuScript : public Behaviour {
    NL_BINDING(MainMenuScript)
public:
    // ---- set by the menu scene, in the order the scene lists them ----
    Ref<SceneObject> CrossPromotionAd;          ///< shown by TapToContinue
    std::vector<Ref<SceneObject>> LevelLocks;   ///< lock overlays of the level buttons, in level order
    Ref<SceneObject> LoadingScreen;
    Ref<Slider> ProgressBar;                    ///< loading progress, 0..1
    Ref<SceneObject> SoundOfff;                 ///< the control shown while sound is off
    Ref<SceneObject> SoundOnn;                  ///< the control shown while sound is on
    Ref<PostProcessing> postProcessingCam;      ///< enabled for medium and high, disabled for low
    Ref<PostProcessing> postProcessingProfile;  ///< whose effect switches the toggles flip
    bool bloom = false;
    bool antialising = false;
    bool screenSpaceReflection = false;
    bool AmbientOclusion = false;
    bool motionBlur = false;
    bool vignette = false;
    Ref<SceneObject> bloombutton;  ///< "on" marks of the effect toggles
    Ref<SceneObject> antialisingbutton;
    Ref<SceneObject> screenSpaceReflectionbutton;
    Ref<SceneObject> AmbientOclusionbutton;
    Ref<SceneObject> motionBlurbutton;
    Ref<SceneObject> vignettebutton;
    Ref<SceneObject> low;  ///< selection marks of the quality presets
    Ref<SceneObject> medium;
    Ref<SceneObject> high;
    Ref<SceneObject> MainPanel;
    Ref<SceneObject> TipsAnim;  ///< carries the tips animation's controller
    Ref<Text> Notice;           ///< optional: tells the player what could not be opened

    /// First frame: ad service, progress log line, motion blur, vignette and sound restored.
    void Start() override;

    void TapToContinue();
    void PlayButton();
    void LevelButton(int LevelNumber);
    void LoadLevel(int SceneIndex);
    /// The loading routine: loads the scene in the background and fills the progress bar.
    Routine LoadlevelWithProgress(int SceneIndex);
    void Exit();
    void MoreGamesButton();
    void LikeButton();
    void SoundOff();
    void SoundOn();
    void SoundOnOff();
    void PlayAnim();
    void updateLevels();
    void HideNotice();

    // ---- quality presets and effect toggles ----
    void SettingsButton(int button);
    void FirstTimeQualityButtons(int button);
    void Low();
    void Medium();
    void High();
    void Bloom();
    void AA();
    void Vignette();
    void AO();
    void SSR();
    void MotionBlur();
    void SettingsPanel();

    // ---- the loading routine's state (not level data) ----
    /// Starts the background load; the world's loadSceneAsync unless a test stands in for it.
    std::function<std::shared_ptr<AsyncLoad>(World&, int)> beginLoad;
    int SceneIndex = -1;  ///< the scene the running routine loads
    const std::shared_ptr<AsyncLoad>& runningLoad() const { return load_; }

private:
    void tell(std::string text);  ///< shows the notice for a while (when the menu has one)
    void showSoundControls(int stored);
    void setMarks(int button);
    void toggle(bool& flag, const keys::IntKey& key, const char* effect, Ref<SceneObject>& mark);
    std::shared_ptr<AsyncLoad> load_;
};

}  // namespace nl::menu
