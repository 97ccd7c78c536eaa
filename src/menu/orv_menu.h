#pragma once
// The alternate, desktop-style menu: a manager that fades the menu in and out, starts the game
// after a closing fade, opens web pages, quits, sets the master volume and edits the quality
// settings through an options panel; a camera rig that drifts with the pointer; and the hover
// and click sounds of its buttons. Nothing here is stored: changes last until the game ends.
#include "platform/audio.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <string>

namespace nl::menu {

class Orv_MenuManager : public Behaviour {
    NL_BINDING(Orv_MenuManager)
public:
    Ref<SceneObject> BlackFade;     ///< not read by the logic
    Ref<SceneObject> OptionsPanel;  ///< while active, its controls follow the quality settings
    std::string SoundStartingGame;  ///< clip played once when the game starts
    Ref<AudioSource> audioSource;   ///< the manager's own source, found on the first frame
    std::string GameScene;          ///< the scene the start button loads, by name
    bool FadePlay = false;          ///< the closing fade runs
    Ref<Text> Notice;               ///< optional: says when a page could not be opened

    void Start() override;
    void Update() override;

    void InitialStartGame();
    Routine StartingGame();
    void OpenWebPage(std::string url);
    void HideNotice();
    void QuitGame();
    void UpdateVolume(float v);
    // The drop-downs' and the toggle's handlers: each reads its control, the argument is unused.
    void MSAALevel(int unused);
    void TextureQuality(int te);
    void UpdateAnisotropic(int unused);
    void BlendWeight(int bw);
    void ShadowsCascades(int unused);
    void VSync(int vs);

    /// Seconds from InitialStartGame to the scene load.
    static constexpr float kStartDelay = 9.0f;

private:
    void followQuality();
};

/// On the rig's body: turns the rig and tilts `_camera` toward the pointer, smoothly.
class Orv_CameraSmoothLookAround : public Behaviour {
    NL_BINDING(Orv_CameraSmoothLookAround)
public:
    Ref<SceneObject> _camera;
    float multiplierX = 1;  ///< degrees of turn per unit of horizontal pointer offset
    float multiplierY = 1;  ///< degrees of tilt per unit of vertical pointer offset
    float smoothing = 1;    ///< interpolation factor per second
    float defaultX = 0;     ///< the rig's starting yaw, degrees
    float defaultY = 0;     ///< the camera's starting pitch, degrees
    float inputX = 0, inputY = 0;
    float xRot = 0, yRot = 0;

    void Start() override;
    void Update() override;
};

/// Hover and click sounds of a button, on the button's own audio source.
class Orv_MouseSounds : public Behaviour {
    NL_BINDING(Orv_MouseSounds)
public:
    std::string hover;
    std::string click;

    void PlayHover();
    void PlayClick();

    static constexpr float kVolumeScale = 0.65f;
};

/// The alternate menu's fades, on the object named "Canvas" whose clips call them: the menu
/// comes out of black (`Cover` fades from opaque to clear), and the start goes into black (the
/// buttons fade and stop answering, `Cover` fades to opaque) with a "Loading" line and bar that
/// follow the start's wait until the game scene loads.
class MenuFade : public Behaviour {
    NL_BINDING(MenuFade)
public:
    Ref<FadeGroup> Cover;       ///< an opaque black layer drawn over the menu
    Ref<FadeGroup> Buttons;     ///< the menu's buttons
    Ref<Text> LoadingLine;      ///< "Loading... N%", shown from the start
    Ref<Slider> LoadingBar;     ///< optional: the same progress as a bar
    float fadeInSeconds = 2;    ///< from black at the menu's start
    float fadeOutSeconds = 3;   ///< into black at the start
    float loadSeconds = 9;      ///< the start's wait before the game scene loads

    void Awake() override;
    void Update() override;
    /// Called by "Menu_FirstFade": from black.
    void FadeIn();
    /// Called by "Menu_FinalFade": into black, with the loading line.
    void FadeOut();
    /// The loading line's fraction, 0..1 (0 before the start).
    float progress() const;

private:
    double startedAt_ = -1;
};

}  // namespace nl::menu
