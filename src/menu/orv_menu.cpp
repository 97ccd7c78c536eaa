/*
 * Drives a menu scene through separate behaviours: a manager for starting the game and the
 * graphics options, a camera rig that follows the pointer, button sounds, and a black cover with a
 * loading line. For the options, the renderer holds the truth: while the panel is open its values
 * are copied into the controls every frame, and a control's handler writes the chosen entry back
 * through the same table. Starting the game plays a sound, lowers the scene's audio and loads the
 * next scene after a delay.
 */
#include "menu/orv_menu.h"

#include "platform/animation.h"
#include "platform/application.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "menu/menu_notice.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace nl::menu {

namespace {

// The options panel's controls and how their entries map to the quality settings:
// {setting value, control value}. A value outside its table changes nothing either way.
using Table = std::array<std::pair<int, int>, 3>;
constexpr Table kTextureLimit{{{0, 2}, {1, 1}, {2, 0}}};  // full, half, quarter; entry 0 is the lowest
// Four pairs, so this one cannot use Table; the lookups below are templates to accept either size.
constexpr std::array<std::pair<int, int>, 4> kAntiAliasing{{{0, 0}, {2, 1}, {4, 2}, {8, 3}}};
constexpr Table kAnisotropic{{{0, 0}, {1, 1}, {2, 2}}};  // Disable, Enable, ForceEnable
constexpr Table kBonesPerVertex{{{1, 0}, {2, 1}, {4, 2}}};
constexpr Table kShadowCascades{{{0, 0}, {2, 1}, {4, 2}}};

// Setting to control entry. In kAntiAliasing a setting of 4 gives entry 2, while 3 is not listed
// and gives nullopt.
template <class T>
std::optional<int> controlFor(const T& table, int setting) {
    for (auto [s, c] : table)
        if (s == setting) return c;
    return std::nullopt;
}
// The same tables read the other way: entry 3 of kAntiAliasing gives setting 8. An unlisted entry
// gives nullopt, and the handlers then leave the renderer alone.
template <class T>
std::optional<int> settingFor(const T& table, int control) {
    for (auto [s, c] : table)
        if (c == control) return s;
    return std::nullopt;
}

// Finds a component through its object's name, and throws if the world finds no such object. The
// names passed in are therefore part of the scene's contract: renaming an object there breaks the
// call here.
template <class C>
C& named(World& w, std::string_view name) {
    SceneObject* o = w.find(name);
    if (!o) throw MissingReference("no active object named '" + std::string(name) + "'");
    return nl::require<C>(*o);
}

template <class T>
void showSetting(World& w, std::string_view name, const T& table, int setting) {
    Dropdown& d = named<Dropdown>(w, name);
    // A setting with no entry leaves the dropdown as it was, so no false choice is displayed.
    if (auto v = controlFor(table, setting)) d.setValue(*v);
}

}  // namespace

// ---------------------------------------------------------------- the menu manager

NL_REGISTER(Orv_MenuManager, Behaviour)

void Orv_MenuManager::bind(Binder<Orv_MenuManager>& b) {
    b.field("BlackFade", &Orv_MenuManager::BlackFade);
    b.field("OptionsPanel", &Orv_MenuManager::OptionsPanel).require();
    b.assetField("SoundStartingGame", &Orv_MenuManager::SoundStartingGame, "clip");
    b.field("audioSource", &Orv_MenuManager::audioSource);
    b.field("GameScene", &Orv_MenuManager::GameScene).require();
    b.field("FadePlay", &Orv_MenuManager::FadePlay);
    b.field("Notice", &Orv_MenuManager::Notice);
    b.method("HideNotice", &Orv_MenuManager::HideNotice);
    b.method("InitialStartGame", &Orv_MenuManager::InitialStartGame);
    b.method("StartingGame", &Orv_MenuManager::StartingGame);
    b.method("OpenWebPage", &Orv_MenuManager::OpenWebPage);
    b.method("QuitGame", &Orv_MenuManager::QuitGame);
    b.method("UpdateVolume", &Orv_MenuManager::UpdateVolume);
    b.method("MSAALevel", &Orv_MenuManager::MSAALevel);
    b.method("TextureQuality", &Orv_MenuManager::TextureQuality);
    b.method("UpdateAnisotropic", &Orv_MenuManager::UpdateAnisotropic);
    b.method("BlendWeight", &Orv_MenuManager::BlendWeight);
    b.method("ShadowsCascades", &Orv_MenuManager::ShadowsCascades);
    b.method("VSync", &Orv_MenuManager::VSync);
    // Checks that the scene to start can be loaded by name. An empty name is passed over here, as
    // the field is already marked with require(). An entry counts only if it has a file as well as
    // the right name.
    b.validate([](Orv_MenuManager& m, World& w, std::vector<std::pair<std::string, std::string>>& out) {
        if (m.GameScene.empty()) return;
        for (const BuildEntry& e : w.buildList())
            if (!e.file.empty() && e.name == m.GameScene) return;
        out.push_back({"GameScene", "no scene named '" + m.GameScene + "' in the build list"});
    });
}

void Orv_MenuManager::Start() {
    // No level controller here: the game's time runs, whatever the last scene left it at
    // (its start waits 9 s of scaled time).
    world().setTimeScale(1);
    // Takes the source on this object and replaces whatever the scene bound to the field.
    // InitialStartGame plays through it.
    audioSource = getComponent<AudioSource>();
    named<LegacyAnimation>(world(), "Canvas").play("Menu_FirstFade");
}

void Orv_MenuManager::Update() {
    // Once the game is starting, both sources lose volume at 1 per second of game time: a source
    // at 0.8 reaches 0 after 0.8 s, whatever the frame rate.
    if (FadePlay) {
        const float dt = world().deltaTime();
        for (const char* name : {"Camera", "Whisping"}) {
            AudioSource& s = named<AudioSource>(world(), name);
            s.setVolume(s.volume - dt);
        }
    }
    // The controls are looked up by name and a missing one throws, so they are followed only while
    // the panel is active in the scene.
    if (OptionsPanel && OptionsPanel->activeInHierarchy()) followQuality();
}

// Copies the renderer's current values into the panel, so a quality level changed elsewhere shows
// up by the next frame.
void Orv_MenuManager::followQuality() {
    // Each control is found by name on every frame; nothing is cached between frames.
    const QualityLevel& q = world().service<Rendering>().current();
    showSetting(world(), "TextureQuality", kTextureLimit, q.textureLimit);
    showSetting(world(), "AA", kAntiAliasing, q.antiAliasing);
    // The cast lets the enum share the integer tables. It depends on the modes keeping the numeric
    // values listed in kAnisotropic.
    showSetting(world(), "AS", kAnisotropic, static_cast<int>(q.anisotropic));
    showSetting(world(), "GeometryLevel", kBonesPerVertex, q.bonesPerVertex);
    showSetting(world(), "ShadowsCascades", kShadowCascades, q.shadowCascades);
    Toggle& vsync = named<Toggle>(world(), "VSyncToogle");
    // Only counts 0 and 1 have a matching toggle state; any other count leaves the toggle
    // untouched.
    if (q.vSyncCount == 0) vsync.setIsOn(false);
    else if (q.vSyncCount == 1) vsync.setIsOn(true);
}

// Begins the departure from the menu. The routine's wait is what gives the sound, the volume fade
// and the canvas animation time to play before the scene changes.
void Orv_MenuManager::InitialStartGame() {
    audioSource->playOneShot(SoundStartingGame);
    world().startRoutine(*this, StartingGame());
    FadePlay = true;
    named<LegacyAnimation>(world(), "Canvas").play("Menu_FinalFade");
}

Routine Orv_MenuManager::StartingGame() {
    // Counts scaled time, so it relies on Start having set the time scale to 1; at 0 the wait
    // would not end.
    co_await waitSeconds(kStartDelay);
    // The explicit string_view selects loading by name, as opposed to loading by build index.
    world().loadScene(std::string_view(GameScene));
}

// The page is opened whether or not the scene has a Notice; the notice only reports how that went.
void Orv_MenuManager::OpenWebPage(std::string url) {
    const bool opened = world().service<Application>().openURL(url);
    if (Notice) {
        showNotice(*Notice, browserNotice(url, opened));
        world().invoke(*this, &Orv_MenuManager::HideNotice, kNoticeSeconds);
    }
}

void Orv_MenuManager::HideNotice() {
    if (Notice) Notice->object().setActive(false);
}

void Orv_MenuManager::QuitGame() { world().service<Application>().quit(); }

void Orv_MenuManager::UpdateVolume(float v) { world().service<Audio>().setVolume(v); }

// This handler and the ones below ignore their argument and read the control itself, so the value
// applied is the one on display. Here entry 2 sets 4 samples.
void Orv_MenuManager::MSAALevel(int) {
    if (auto s = settingFor(kAntiAliasing, named<Dropdown>(world(), "AA").value))
        world().service<Rendering>().setAntiAliasing(*s);
}

// The order is reversed here: entry 0 sets a limit of 2, the lowest quality, and entry 2 sets 0,
// full size.
void Orv_MenuManager::TextureQuality(int) {
    if (auto s = settingFor(kTextureLimit, named<Dropdown>(world(), "TextureQuality").value))
        world().service<Rendering>().setTextureLimit(*s);
}

void Orv_MenuManager::UpdateAnisotropic(int) {
    // The cast back to the enum only ever sees 0, 1 or 2, because the number comes out of the
    // table.
    if (auto s = settingFor(kAnisotropic, named<Dropdown>(world(), "AS").value))
        world().service<Rendering>().setAnisotropic(static_cast<AnisotropicMode>(*s));
}

void Orv_MenuManager::BlendWeight(int) {
    // Entries 0, 1 and 2 stand for 1, 2 and 4 bones, so the entry number itself must not be passed
    // on.
    if (auto s = settingFor(kBonesPerVertex, named<Dropdown>(world(), "GeometryLevel").value))
        world().service<Rendering>().setBonesPerVertex(*s);
}

void Orv_MenuManager::ShadowsCascades(int) {
    // Entry 1 sets 2 cascades and entry 2 sets 4; entry 0 turns the splitting off.
    if (auto s = settingFor(kShadowCascades, named<Dropdown>(world(), "ShadowsCascades").value))
        world().service<Rendering>().setShadowCascades(*s);
}

void Orv_MenuManager::VSync(int) {
    // Writes only 0 or 1, the same two counts that followQuality can show on the toggle.
    world().service<Rendering>().setVSyncCount(named<Toggle>(world(), "VSyncToogle").isOn ? 1 : 0);
}

// ---------------------------------------------------------------- the drifting camera rig

NL_REGISTER(Orv_CameraSmoothLookAround, Behaviour)

void Orv_CameraSmoothLookAround::bind(Binder<Orv_CameraSmoothLookAround>& b) {
    b.field("_camera", &Orv_CameraSmoothLookAround::_camera).require();
    b.field("multiplierX", &Orv_CameraSmoothLookAround::multiplierX).unit("degrees");
    b.field("multiplierY", &Orv_CameraSmoothLookAround::multiplierY).unit("degrees");
    b.field("smoothing", &Orv_CameraSmoothLookAround::smoothing).unit("1/s").range(0, 1e6f);
    b.field("defaultX", &Orv_CameraSmoothLookAround::defaultX).unit("degrees");
    b.field("defaultY", &Orv_CameraSmoothLookAround::defaultY).unit("degrees");
    b.field("inputX", &Orv_CameraSmoothLookAround::inputX);
    b.field("inputY", &Orv_CameraSmoothLookAround::inputY);
    b.field("xRot", &Orv_CameraSmoothLookAround::xRot);
    b.field("yRot", &Orv_CameraSmoothLookAround::yRot);
}

// X and Y here mean pointer directions, not axes: defaultX is this object's turn about its y axis,
// defaultY the camera's tilt about its x axis. Both must be read before Update first overwrites
// the angles, as they are the centre of the drift.
void Orv_CameraSmoothLookAround::Start() {
    defaultX = transform().localEulerAngles().y;
    defaultY = _camera->transform().localEulerAngles().x;
}

void Orv_CameraSmoothLookAround::Update() {
    const Screen& screen = world().service<Screen>();
    const float w = static_cast<float>(screen.width());
    const float h = static_cast<float>(screen.height());
    const Vec2 p = world().input().pointerPosition();
    // Screen y runs down; the tilt is measured upward, so the camera looks up with the pointer.
    const float up = h - p.y;
    // The share of the remaining distance covered this frame. With smoothing 5 and a 0.02 s frame
    // it is 0.1; the clamp makes a very long frame land on the target and not beyond it.
    const float t = math::clamp01(world().deltaTime() * smoothing);
    // The offset from the screen's centre as a fraction of its width, from -0.5 to 0.5, so the
    // swing to each side is half of multiplierX. Example: pointer at 1440 of 1920 with multiplierX
    // 20 gives 0.25 * 20 = 5 degrees.
    inputX = multiplierX * (p.x - w / 2) / w;
    xRot = math::lerp(xRot, inputX, t);
    inputY = multiplierY * (up - h / 2) / h;
    yRot = math::lerp(yRot, inputY, t);
    // The turn goes on this object and the tilt on the camera, each rebuilt from its default, so
    // no error adds up over time. The other two axes are set to 0.
    transform().setLocalEulerAngles({0, defaultX + xRot, 0});
    _camera->transform().setLocalEulerAngles({defaultY - yRot, 0, 0});
}

// ---------------------------------------------------------------- button sounds

NL_REGISTER(Orv_MouseSounds, Behaviour)

void Orv_MouseSounds::bind(Binder<Orv_MouseSounds>& b) {
    b.assetField("hover", &Orv_MouseSounds::hover, "clip");
    b.assetField("click", &Orv_MouseSounds::click, "clip");
    b.method("PlayHover", &Orv_MouseSounds::PlayHover);
    b.method("PlayClick", &Orv_MouseSounds::PlayClick);
}

namespace {
// Looks up the source on the behaviour's own object at each call, so nothing has to be bound or
// kept for it.
AudioSource& ownSource(Component& c) {
    return c.require<AudioSource>();
}
}  // namespace

void Orv_MouseSounds::PlayHover() { ownSource(*this).playOneShot(hover, kVolumeScale); }
void Orv_MouseSounds::PlayClick() { ownSource(*this).playOneShot(click, kVolumeScale); }

// ---------------------------------------------------------------- MenuFade

NL_REGISTER(MenuFade, Behaviour)

void MenuFade::bind(Binder<MenuFade>& b) {
    b.field("Cover", &MenuFade::Cover).require();
    b.field("Buttons", &MenuFade::Buttons).require();
    b.field("LoadingLine", &MenuFade::LoadingLine).require();
    b.field("LoadingBar", &MenuFade::LoadingBar);
    b.field("fadeInSeconds", &MenuFade::fadeInSeconds).unit("s").range(0, 60);
    b.field("fadeOutSeconds", &MenuFade::fadeOutSeconds).unit("s").range(0, 60);
    // The lower bound keeps the divisor in progress() above zero.
    b.field("loadSeconds", &MenuFade::loadSeconds).unit("s").range(0.01f, 600);
    b.method("FadeIn", &MenuFade::FadeIn);
    b.method("FadeOut", &MenuFade::FadeOut);
}

void MenuFade::Awake() {
    // the first frame is black, before the clip has run
    if (Cover) Cover->alpha = 1;
    // The loading line and bar stay hidden until FadeOut shows them.
    if (LoadingLine) LoadingLine->object().setActive(false);
    if (LoadingBar) LoadingBar->object().setActive(false);
}

void MenuFade::FadeIn() {
    // Set to full first, so the fade runs from black even if the cover was partly clear when
    // called.
    Cover->alpha = 1;
    Cover->fadeTo(0, fadeInSeconds);
}

void MenuFade::FadeOut() {
    // This also switches Update on, which does nothing while the value is negative. It has to come
    // before the Update call below.
    startedAt_ = world().time();
    Buttons->interactable = false;  // nothing more to press once the game starts
    // The buttons fade in at most 1 s: with fadeOutSeconds at 3 they are gone after 1 s while the
    // cover takes all 3.
    Buttons->fadeTo(0, std::min(fadeOutSeconds, 1.0f));
    Cover->fadeTo(1, fadeOutSeconds);
    LoadingLine->object().setActive(true);
    if (LoadingBar) LoadingBar->object().setActive(true);
    // Fills in the text and bar at once, so the line does not appear with the text the scene left
    // in it.
    Update();
}

// Measures time since FadeOut against loadSeconds and asks no loader: with loadSeconds 10, it
// returns 0.25 after 2.5 s and stays at 1 from 10 s on. Before FadeOut it is 0.
float MenuFade::progress() const {
    if (startedAt_ < 0) return 0;
    return std::clamp(static_cast<float>((world().time() - startedAt_) / loadSeconds), 0.0f, 1.0f);
}

void MenuFade::Update() {
    if (startedAt_ < 0) return;
    const float p = progress();
    // Adding 0.5 before the cast rounds to the nearest percent: 0.256 becomes 26.1 and shows as
    // 26%.
    LoadingLine->setText("Loading... " + std::to_string(static_cast<int>(p * 100 + 0.5f)) + "%");
    // Sets the bar without raising its change event, since this is display and not input from the
    // player.
    if (LoadingBar) LoadingBar->setValueWithoutNotify(p);
}

}  // namespace nl::menu
