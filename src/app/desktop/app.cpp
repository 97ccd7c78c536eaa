#include "app/desktop/app.h"

#include "app/desktop/al_mixer.h"
#include "app/desktop/gl.h"
#include "app/desktop/progress_notice.h"
#include "app/desktop/renderer.h"
#include "app/desktop/scene_view.h"
#include "app/desktop/screens.h"
#include "app/desktop/synth_mixer.h"
#include "engine/input_recorder.h"
#include "engine/input_script.h"
#include "engine/scene_loader.h"
#include "platform/ads.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/front_end.h"
#include "platform/inventory.h"
#include "platform/physics.h"
#include "platform/player.h"
#include "platform/rendering.h"
#include "platform/sky.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace nl::desktop {

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// The names keys have for the game (Input::getKey): letters and digits as themselves.
std::string keyName(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
    switch (k) {
    case SDLK_SPACE: return "Space";
    case SDLK_LSHIFT: return "LeftShift";
    case SDLK_RSHIFT: return "RightShift";
    case SDLK_LCTRL: return "LeftControl";
    case SDLK_RCTRL: return "RightControl";
    case SDLK_TAB: return "Tab";
    case SDLK_RETURN: return "Return";
    case SDLK_ESCAPE: return "Escape";
    case SDLK_UP: return "UpArrow";
    case SDLK_DOWN: return "DownArrow";
    case SDLK_LEFT: return "LeftArrow";
    case SDLK_RIGHT: return "RightArrow";
    default: return "";
    }
}

/// Keys that act once on a press (take, use, open Items, a slot, hide, pause, ...), as against
/// those held to move, run or lean and the front end's own (F3, F11, F12, Tab).
bool actionKey(SDL_Keycode k) {
    switch (k) {
    case SDLK_w: case SDLK_a: case SDLK_s: case SDLK_d:
    case SDLK_UP: case SDLK_DOWN: case SDLK_LEFT: case SDLK_RIGHT:
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_z: case SDLK_c: case SDLK_TAB:
        return false;
    default: return (k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9) || k == SDLK_ESCAPE ||
                    k == SDLK_RETURN;
    }
}

/// Keys that stand for the virtual buttons of the touch controls.
const char* virtualButton(SDL_Keycode k) {
    switch (k) {
    case SDLK_e: return "Interact";
    case SDLK_q: return "Submit2";
    case SDLK_l: return "Flashlight";
    case SDLK_LSHIFT: return "Run";
    case SDLK_z: return "LeanLeft";
    case SDLK_c: return "LeanRight";
    case SDLK_x: return "Fire";
    case SDLK_r: return "Reload";
    default: return nullptr;
    }
}

bool writePng(const std::string& file, int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4) != 0;
}

struct Stats {
    std::vector<double> logic, draw, shadows, posing;
    int drawCalls = 0, triangles = 0;
    static double mean(const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0 : s / static_cast<double>(v.size());
    }
    static double p95(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * 0.95)];
    }
};

/// The headless fallback, written once: the one line saying why there is no window (the
/// caller then plays the House escape headless).
PlayResult noDisplay(const std::string& why) {
    std::printf("nightlatch: %s; playing the House escape headless\n", why.c_str());
    std::fflush(stdout);
    return PlayResult::NoDisplay;
}

/// SDL, the window, its OpenGL 3.3 context and ImGui on them; closed in the reverse order.
class Window {
public:
    ~Window() {
        if (imgui_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        if (sdl_) SDL_Quit();
    }
    /// Opens it all, or says why not (the fallback's line) and returns NoDisplay.
    PlayResult open(const PlayOptions& o) {
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
#ifdef __EMSCRIPTEN__
        // fingers come as finger events only; the game takes the first as its pointer itself
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        const char* x11 = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wl || !*wl)) return noDisplay("no display to open a window on (DISPLAY is not set)");
#endif
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
            return noDisplay(std::string("no display to open a window on (") + SDL_GetError() + ")");
        sdl_ = true;
        // A video driver that draws for no one (offscreen, dummy, a bare console) is no display.
        const char* driver = SDL_GetCurrentVideoDriver();
        const std::string drv = driver ? driver : "";
        if (drv != "x11" && drv != "wayland" && drv != "cocoa" && drv != "windows" && drv != "emscripten")
            return noDisplay("no display to open a window on (video driver '" + drv + "')");
        // Under X the mouse looks by the raw motion of the device (XInput 2), with the pointer
        // held inside the window: warping the pointer back to the window's middle after each
        // move could only count a move as far as the window's edge between two reads of the
        // events, so at a few frames a second a quick sweep turned by less than its length
        // (1000 px: 77 degrees, not 120), and the same move by different amounts. SDL falls
        // back to the warping by itself where the server has no raw motion.
        if (drv == "x11") SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "0");
#ifdef __EMSCRIPTEN__
        // WebGL 2: OpenGL ES 3.0
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
        if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("Nightlatch", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
        if (!window_) return noDisplay(std::string("no window could be opened (") + SDL_GetError() + ")");
        gl_ = SDL_GL_CreateContext(window_);
        if (!gl_) return noDisplay(std::string("no OpenGL 3.3 context (") + SDL_GetError() + ")");
        SDL_GL_MakeCurrent(window_, gl_);

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the game owns the cursor
        ImGui::StyleColorsDark();
        ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
#ifdef __EMSCRIPTEN__
        ImGui_ImplOpenGL3_Init("#version 300 es");
#else
        ImGui_ImplOpenGL3_Init("#version 330 core");
#endif
        imgui_ = true;
        return PlayResult::Done;
    }
    SDL_Window* sdl() const { return window_; }

private:
    bool sdl_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool imgui_ = false;
};

/// One run of the game in an open window: set-up, the loop (input, cursor, step, drawing,
/// pictures), tear-down.
class Session {
public:
    Session(const PlayOptions& o, SDL_Window* window) : o_(o), window_(window), shooting_(!o.screenshot.empty()) {}

    static constexpr float kFixedDt = 1.0f / 60.0f;  // the runner's frame time

    PlayResult run() {
        if (start()) {
            while (step()) {
            }
        }
        return finish();
    }

    /// The three parts of run(), for a front end whose frames are called from outside (the
    /// browser's animation frame): set-up, one frame (false once the game has ended), tear-down.
    bool start() { return setUp(); }
    bool step() {
        if (running_) frame();
        return running_;
    }
    PlayResult finish() {
        tearDown();
        return result_;
    }

private:
    // ---- set-up ----
    bool setUp() {
        std::string error;
        if (!renderer_.init(&error)) {
            std::fprintf(stderr, "nightlatch: %s\n", error.c_str());
            result_ = PlayResult::Failed;
        }
        screens_.init();
        screens_.setRealClock(!shooting_);
        screens_.setKeyHints(o_.keyHints);
#ifdef __EMSCRIPTEN__
        // the shadow maps are float targets: WebGL 2 draws into them only with this extension
        shadowTargets_ = emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "EXT_color_buffer_float");
        if (!shadowTargets_) std::fprintf(stderr, "nightlatch: this browser cannot draw float targets; no shadow maps\n");
#endif

        WorldOptions wo;
        wo.seed = o_.seed;
        if (!o_.content.empty()) wo.contentDir = o_.content;
        wo.dataDir = o_.dataDir;
        wo.ads = o_.ads;
        wo.adResult = o_.adResult;
        // a loading bar the player can see fill; a recording loads as the runner does, which replays it
        if (o_.record.empty()) wo.asyncProgressPerFrame = 0.04f;
        wo.logSink = [](const World& w, std::string_view line) {
            std::printf("[f=%lld t=%.3f] %.*s\n", static_cast<long long>(w.frameCount()), w.time(),
                        static_cast<int>(line.size()), line.data());
            std::fflush(stdout);  // each line as it comes, also into a file (a fault report's log)
        };
        world_ = std::make_unique<World>(wo);
        world_->service<Application>().setOpener(&Application::systemOpen);  // a player is here: links open
        if (o_.onWorld) o_.onWorld(*world_);  // (the browser's opener instead)
        if (!world_->settings().warning().empty()) std::fprintf(stderr, "nightlatch: %s\n", world_->settings().warning().c_str());
        notices_.start(world_->settings());  // a reset progress is told on screen too
        if (o_.quality > 0) {  // --quality: as the menu's preset does, the level and the stored choice
            world_->service<Rendering>().setQualityLevel(o_.quality - 1);
            world_->settings().setInt("QualitySettings", o_.quality);
        }
        if (result_ == PlayResult::Done) loadFirstScene();
        if (result_ != PlayResult::Done) return false;

        if (o_.sound) openSound();
        // A player closes ads by hand (skip, or close once the countdown has run); a recording's
        // close by themselves with --ad-result, as in the runner that replays it.
        if (!shooting_ && o_.record.empty()) {
            world_->service<Ads>().adSeconds = 1e9f;
#ifndef __EMSCRIPTEN__  // (the browser's page keeps the ad service's own pace)
            // and no more than one interstitial in three minutes of play (none in the first)
            world_->service<Ads>().interstitialGapSeconds = 180;
#endif
        }
        viewOptions_.debug = o_.debugDraw;
        Physics::of(*world_).setRecordCasts(o_.debugDraw);
        SDL_GetWindowSize(window_, &winW_, &winH_);
        world_->service<Screen>().setSize(winW_, winH_);
        last_ = Clock::now();
        if (!o_.record.empty()) startRecording();
        world_->inputSource = [this](World& w) { pumpInput(w); };
        running_ = true;
        return true;
    }

    void loadFirstScene() {
        try {
            if (!o_.input.empty()) script_ = InputScript::load(o_.input);
            const auto build = readBuildList(world_->options().contentDir);
            if (!o_.sceneFile.empty()) {
                world_->service<Sky>();
                world_->service<Rendering>();
                world_->service<Screen>();
                world_->loadSceneFile(o_.sceneFile);
                return;
            }
            if (o_.scene < 0 || o_.scene >= static_cast<int>(build.size()) || build[static_cast<size_t>(o_.scene)].file.empty())
                throw LoadError("build index " + std::to_string(o_.scene) + " is not in the build list (" +
                                std::to_string(build.size()) + " entries)");
            // the services the front end reads exist before the first scene, so that they
            // see it load (the sky takes the scene's starting values then)
            world_->service<Sky>();
            world_->service<Rendering>();
            world_->service<Screen>();
            world_->loadSceneFile(build[static_cast<size_t>(o_.scene)].file, o_.scene);
        } catch (const LoadError& e) {
            std::fprintf(stderr, "nightlatch: %s\n", e.what());
            result_ = PlayResult::Failed;
        }
    }

    void startRecording() {
        RecordingHeader h;
        h.seed = o_.seed;
        h.scene = o_.sceneFile.empty() ? std::to_string(o_.scene) : o_.sceneFile;
        h.dt = kFixedDt;
        h.width = winW_;
        h.height = winH_;
        h.ads = o_.ads;
        h.adResult = o_.adResult;
        recorder_.emplace(h);
        std::printf("nightlatch: recording to %s (F9 saves it so far)\n", o_.record.c_str());
    }

    /// Writes the recording so far to file; says where when asked to.
    void saveRecording(const std::string& file, bool say) {
        std::string error;
        if (!recorder_->save(file, world_->unscaledTime(), &error)) std::fprintf(stderr, "nightlatch: %s\n", error.c_str());
        else if (say) std::printf("nightlatch: recording written to %s\n", file.c_str());
        std::fflush(stdout);
    }

    /// Where F12's pictures and F9's recordings go: the player's data folder, else here.
    std::string pictureFile(const char* extension) const {
        char name[64];
        std::snprintf(name, sizeof name, "nightlatch-%lld.%s",
                      static_cast<long long>(std::chrono::system_clock::now().time_since_epoch() / std::chrono::milliseconds(1)),
                      extension);
        return o_.picturesDir.empty() ? std::string(name) : o_.picturesDir + "/" + name;
    }

    void openSound() {
        // Sound in space on OpenAL Soft; the SDL mixer (panned by hand) when no OpenAL device
        // opens; silence when neither does.
        std::string why, whySdl;
        if (alMixer_.open(&why)) {
            alMixer_.prepare(world_->service<Audio>().clips());
            world_->service<Audio>().setMixer(&alMixer_);
            std::fprintf(stderr, "nightlatch: sound on OpenAL (%s)\n", alMixer_.output().c_str());
        } else if (mixer_.open(&whySdl)) {
            mixer_.prepare(world_->service<Audio>().clips());
            world_->service<Audio>().setMixer(&mixer_);
            std::fprintf(stderr, "nightlatch: %s; sound on the SDL mixer\n", why.c_str());
        } else {
            std::fprintf(stderr, "nightlatch: no sound device (%s; %s); playing silent\n", why.c_str(), whySdl.c_str());
        }
    }

    // ---- the loop ----
    void frame() {
        // the frame time: fixed while taking a picture or recording, the clock's otherwise
        const auto now = Clock::now();
        float dt = shooting_ ? kFixedDt : static_cast<float>(std::chrono::duration<double>(now - last_).count());
        dt = std::clamp(dt, 1.0f / 1000.0f, 0.1f);
        int steps = 1;
        if (o_.fixedSteps > 0) {
            dt = kFixedDt;
            steps = o_.fixedSteps;
            last_ = now;
        } else if (recorder_ && !shooting_) {
            dt = kFixedDt;
            steps = fixedStepsDue();
        } else {
            last_ = now;
        }

        updateCursor();
        const auto t0 = Clock::now();
        Rendering& rendering = world_->service<Rendering>();
        rendering.setDrawing(true);  // what only shows on screen is posed
        rendering.measurePosing = o_.stats;
        for (int i = 0; i < steps && running_; ++i) {
            world_->step(dt);
            if (world_->quitRequested() || (script_ && script_->quitSeen())) break;
        }
        const auto t1 = Clock::now();
        if (world_->quitRequested() || (script_ && script_->quitSeen())) {
            running_ = false;
            // the window goes at once; the tear-down (settings, sound, the world) runs unseen
            if (world_->quitRequested() && !shooting_) {
                SDL_HideWindow(window_);
                return;
            }
        }
        if (recorder_ && running_ && world_->unscaledTime() - recordingSaved_ >= 5.0) {
            // now and then, so that a crash leaves the recording up to a few seconds before it
            recordingSaved_ = world_->unscaledTime();
            saveRecording(o_.record, false);
        }

        int dw = winW_, dh = winH_;
        const RenderStats rs = draw(dw, dh);
        const auto t2 = Clock::now();
        // the logic as the headless runner runs it; the posing for drawing counts apart
        const double posingMs = rendering.takePosingTime();
        recordStats(ms(t1 - t0) - posingMs, ms(t2 - t1), posingMs, rs);
        takePictures(dw, dh);
        if (o_.onFrame) o_.onFrame(*world_);
#ifdef __EMSCRIPTEN__
        (void)now;  // the browser shows the frame when the animation frame returns, at its own pace
#else
        SDL_GL_SwapWindow(window_);
        // without v-sync, no more than 240 frames a second
        if (!shooting_ && vsync_ == 0) {
            const double spent = std::chrono::duration<double>(Clock::now() - now).count();
            if (spent < 1.0 / 240.0) SDL_Delay(static_cast<Uint32>((1.0 / 240.0 - spent) * 1000.0));
        }
#endif
    }

    /// While recording: the world's fixed steps that the clock has come to since the last
    /// frame. Drawing may fall behind (then several steps run before one drawing); the world
    /// never skips a step: when it falls more than 8 behind it runs slower than the clock.
    int fixedStepsDue() {
        const auto now = Clock::now();
        owed_ += std::chrono::duration<double>(now - last_).count();
        last_ = now;
        if (owed_ < kFixedDt) {  // early: wait for the step
#ifdef __EMSCRIPTEN__
            return 0;  // no waiting in the browser: the next animation frame comes back
#endif
            SDL_Delay(static_cast<Uint32>((kFixedDt - owed_) * 1000.0));
            owed_ = kFixedDt;
            last_ = Clock::now();
        }
        const int steps = std::min(8, static_cast<int>(owed_ / kFixedDt));
        owed_ = std::min(owed_ - steps * static_cast<double>(kFixedDt), static_cast<double>(kFixedDt));
        return steps;
    }

    /// The frame's input step (the world calls it): SDL's events, the held keys, the script.
    void pumpInput(World& w) {
        Input& in = w.input();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            switch (e.type) {
            case SDL_QUIT: running_ = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    SDL_GetWindowSize(window_, &winW_, &winH_);
                    w.service<Screen>().setSize(winW_, winH_);
                }
                // focus back: the mouse is taken again from the window's middle (the next
                // cursor step captures it anew), whatever SDL kept of the old grab
#ifndef __EMSCRIPTEN__  // (the browser's pointer lock asks for a click to be taken again)
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && captured_) {
                    SDL_SetRelativeMouseMode(SDL_FALSE);
                    captured_ = false;
                }
#endif
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (actionKey(e.key.keysym.sym)) actionKeys_.push_back(e);
                else key(w, e);
                break;
            case SDL_MOUSEMOTION:
                if (captured_) {
                    in.addLook({static_cast<float>(e.motion.xrel) * 0.12f, -static_cast<float>(e.motion.yrel) * 0.12f});
                } else {
                    const Vec2 p(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                    screens_.pointerMove(w, p);
                    const bool held = (e.motion.state & SDL_BUTTON_LMASK) != 0;
                    in.setPointer(p, held);
                    if (held) in.setTouch(Touch{0, TouchPhase::Moved, p});
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.button == SDL_BUTTON_RIGHT) in.setButtonHeld("Zoom", e.type == SDL_MOUSEBUTTONDOWN);
                if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                // The gun's fire control: the left button while the mouse is captured (playing).
                in.setButtonHeld("Fire", down && captured_);
                const Vec2 p = captured_ ? Vec2(static_cast<float>(winW_) * 0.5f, static_cast<float>(winH_) * 0.5f)
                                         : Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                // while recording, an ad closes by itself (as in its replay), not by the pointer
                const bool adShows = recorder_ && w.service<Ads>().showing();
                if (!captured_ && !adShows) {
                    if (down) screens_.pointerDown(w, p);
                    else noteClick(w, screens_.pointerUp(w, p));
                }
                in.setPointer(p, down);
                in.setTouch(Touch{0, down ? TouchPhase::Began : TouchPhase::Ended, p});
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                const Vec2 p(e.tfinger.x * static_cast<float>(winW_), e.tfinger.y * static_cast<float>(winH_));
                const int index = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN, e.type == SDL_FINGERUP);
                const TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                      : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                               : TouchPhase::Moved;
                in.setTouch(Touch{index, ph, p});
                if (recorder_ && w.service<Ads>().showing()) break;
                if (padFinger(w, e, p)) break;  // the look-and-move pad's finger presses nothing
                if (e.type == SDL_FINGERDOWN) screens_.pointerDown(w, p);
                else if (e.type == SDL_FINGERUP) noteClick(w, screens_.pointerUp(w, p));
                else screens_.pointerMove(w, p);
                break;
            }
            default: break;
            }
        }
        // The action keys in the order they came, one press a frame: at a low frame rate a quick
        // "I 2 U" (open Items, choose slot 2, use) comes within one frame, and taken together
        // the use ran before the choice and the slot's button was not yet on screen. A tap
        // (down and up) still comes in one frame; a press waits for the frame after the last.
        bool pressed = false;
        while (!actionKeys_.empty()) {
            const SDL_Event& k = actionKeys_.front();
            const bool down = k.type == SDL_KEYDOWN && !k.key.repeat;
            if (down && pressed) break;
            pressed = pressed || down;
            key(w, k);
            actionKeys_.pop_front();
        }
        // WASD and the arrows move, while the level shows the touch pad they stand for; an input
        // script's move is left alone while no key moves
        const Uint8* ks = SDL_GetKeyboardState(nullptr);
        const FrontEndHooks* hooks = frontEndHooks(w);
        Vec2 m{0};
        if (ks[SDL_SCANCODE_W] || ks[SDL_SCANCODE_UP]) m.y += 1;
        if (ks[SDL_SCANCODE_S] || ks[SDL_SCANCODE_DOWN]) m.y -= 1;
        if (ks[SDL_SCANCODE_D] || ks[SDL_SCANCODE_RIGHT]) m.x += 1;
        if (ks[SDL_SCANCODE_A] || ks[SDL_SCANCODE_LEFT]) m.x -= 1;
        if (hooks && !hooks->controlShown("Move")) m = Vec2(0);
        if (m == Vec2(0) && move_.id >= 0) m = padMove();
        if (m != lastMove_ || m != Vec2(0)) in.setMove(m);
        lastMove_ = m;
        if (script_) {
            const size_t before = script_->ran();
            script_->apply(w);
            if (recorder_) noteScript(w, before);
        }
        // Escape presses the level's pause button (a script's `key Escape` too)
        if (in.getKeyDown("Escape")) screens_.pressPause(w);
        if (recorder_) recorder_->observe(w);
    }

    /// The touch index of a finger: the lowest free one from 1 (the mouse is 0), so that the
    /// first finger down comes first in the touches and later ones after it.
    int fingerSlot(SDL_FingerID id, bool down, bool up) {
        int slot = -1;
        for (size_t i = 0; i < fingers_.size(); ++i)
            if (fingers_[i] == id) slot = static_cast<int>(i);
        if (slot < 0) {
            for (size_t i = 0; i < fingers_.size() && slot < 0; ++i)
                if (fingers_[i] == kNoFinger) slot = static_cast<int>(i);
            if (slot < 0) {
                fingers_.push_back(kNoFinger);
                slot = static_cast<int>(fingers_.size()) - 1;
            }
            fingers_[static_cast<size_t>(slot)] = id;
        }
        (void)down;
        if (up) fingers_[static_cast<size_t>(slot)] = kNoFinger;
        return 1 + slot;
    }

    /// The look-and-move pad, while the level shows it: a finger landing off the buttons on
    /// the left half of the screen moves (by how far it is dragged from where it landed), one on
    /// the right half looks (by how far it moves). True when the event was the pad's.
    bool padFinger(World& w, const SDL_Event& e, Vec2 p) {
        const SDL_FingerID id = e.tfinger.fingerId;
        if (e.type == SDL_FINGERDOWN) {
            const FrontEndHooks* hooks = frontEndHooks(w);
            if (!hooks || !hooks->controlShown("Move") || w.timeScale() == 0) return false;
            for (const Screens::Box& b : screens_.drawnBoxes())
                if (b.control && b.rect.contains(p)) return false;  // a button under the finger
            PadFinger& f = p.x < static_cast<float>(winW_) * 0.5f ? move_ : look_;
            if (f.id >= 0) return false;
            f = PadFinger{id, p, p};
            return true;
        }
        for (PadFinger* f : {&move_, &look_}) {
            if (f->id != id) continue;
            if (f == &look_) {
                // a drag across half the screen turns the view about 180 degrees
                const float k = 360.0f / static_cast<float>(std::max(1, winW_));
                w.input().addLook({(p.x - f->last.x) * k, -(p.y - f->last.y) * k});
            }
            f->last = p;
            if (e.type == SDL_FINGERUP) {
                f->id = -1;
                if (f == &move_) w.input().setMove(Vec2(0));
            }
            return true;
        }
        return false;
    }

    /// The move the pad's finger asks for: full speed a fifth of the screen's height from where it landed.
    Vec2 padMove() const {
        const float full = 0.2f * static_cast<float>(std::max(1, std::min(winW_, winH_)));
        Vec2 v((move_.last.x - move_.start.x) / full, -(move_.last.y - move_.start.y) / full);
        const float len = glm::length(v);
        if (len > 1) v /= len;
        return len < 0.08f ? Vec2(0) : v;
    }

    /// The move pad while its finger is down: a faint ring where the finger landed (its edge is
    /// full speed) and a knob under the finger, kept inside the ring.
    void drawPad() {
        const FrontEndHooks* hooks = frontEndHooks(*world_);
        if (move_.id < 0 || !hooks || !hooks->controlShown("Move") || world_->timeScale() == 0) return;
        const float full = 0.2f * static_cast<float>(std::max(1, std::min(winW_, winH_)));
        Vec2 d = move_.last - move_.start;
        if (const float len = glm::length(d); len > full) d *= full / len;
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        const ImVec2 c(move_.start.x, move_.start.y), k(move_.start.x + d.x, move_.start.y + d.y);
        dl->AddCircleFilled(c, full, IM_COL32(255, 255, 255, 18), 48);
        dl->AddCircle(c, full, IM_COL32(255, 255, 255, 70), 48, 2.0f);
        dl->AddCircleFilled(k, full * 0.38f, IM_COL32(255, 255, 255, 60), 32);
        dl->AddCircle(k, full * 0.38f, IM_COL32(255, 255, 255, 90), 32, 1.5f);
    }

    /// A click on a screen button goes into the recording by the button's object.
    void noteClick(World& w, Component* clicked) {
        if (!recorder_ || !clicked) return;
        const std::string path = clicked->object().path();
        if (w.findByPath(path) != &clicked->object())
            std::fprintf(stderr, "nightlatch: recording: '%s' names another object too; its replay clicks the first\n", path.c_str());
        recorder_->note(w, "click " + path);
    }

    /// The commands of the input script that ran this frame and are more than input (the
    /// recorder sees the input itself): recorded as they are.
    void noteScript(World& w, size_t from) {
        for (size_t i = from; i < script_->ran(); ++i) {
            const ScriptCommand& c = script_->commands()[i];
            if (c.verb != "click" && c.verb != "call" && c.verb != "set" && c.verb != "teleport" && c.verb != "print" &&
                c.verb != "quit")
                continue;
            std::string text = c.verb;
            for (const std::string& a : c.args) text += " " + a;
            recorder_->note(w, text);
        }
    }

    void key(World& w, const SDL_Event& e) {
        Input& in = w.input();
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Keycode k = e.key.keysym.sym;
        if (down && e.key.repeat) return;
        // the on-screen buttons' names, held while their key is, and pressed only while the
        // level shows the control (let go always)
        if (const char* b = virtualButton(k)) {
            const FrontEndHooks* hooks = frontEndHooks(w);
            if (!down || !hooks || hooks->controlShown(b)) in.setButtonHeld(b, down);
        }
        if (const std::string n = keyName(k); !n.empty()) in.setKeyHeld(n, down);
        if (!down) return;
        if (k == SDLK_F12) snapshotWanted_ = true;
        if (k == SDLK_F9) {
            if (recorder_) saveRecording(pictureFile("txt"), true);
            else std::printf("nightlatch: not recording; `nightlatch play --record FILE` records a play\n");
        }
        if (k == SDLK_F11) {
            fullscreen_ = !fullscreen_;
            SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
        if (k == SDLK_F3) {
            viewOptions_.debug = !viewOptions_.debug;
            Physics::of(w).setRecordCasts(viewOptions_.debug);
        }
        if (k == SDLK_TAB) {
            if (captured_) released_ = true;
            else if (released_) released_ = false;
            else takeBack_ = true;
        }
    }

    /// The mouse looks while the game plays. A scene with a mouse-look starts with the cursor
    /// locked; whatever in the game frees it (a note to read, the game-over screen's cursor)
    /// frees the mouse, as do screens that stop the game and ads.
    void updateCursor() {
        World& world = *world_;
        Screen& screen = world.service<Screen>();
        Ads* ads = world.findService<Ads>();
        MouseLook* look = nullptr;
        for (MouseLook* m : world.findObjectsOfType<MouseLook>())
            if (m->enabled() && !look) look = m;
        if (look && !lookRef_.get() && !shooting_) {  // a new scene to look round in
            screen.setCursorLocked(true);
            screen.setCursorVisible(false);
        }
        lookRef_ = Ref<Component>(look);
        if (takeBack_ && look) {  // Tab while the game had freed the mouse
            screen.setCursorLocked(true);
            screen.setCursorVisible(false);
        }
        takeBack_ = false;
        // The Items screen closing (after Use, or its key) hands the mouse back to the look:
        // a player who freed it with Tab to click a slot is playing again, not pointing.
        const Inventory* inv = world.findObjectOfType<Inventory>();
        const bool itemsOpen = inv && inv->isOpen();
        if (itemsWereOpen_ && !itemsOpen) released_ = false;
        itemsWereOpen_ = itemsOpen;
        const bool screenWantsCursor = !look || world.timeScale() == 0 || (ads && ads->showing()) || !screen.cursorLocked();
        const bool wantCapture = !shooting_ && !released_ && !screenWantsCursor &&
                                 (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
        if (wantCapture != captured_) {
            captured_ = wantCapture;
            // the pointer to the window's middle first (a warp in the relative mode would come
            // as a move): it is held in the window from there, and shows there when freed
            if (captured_) SDL_WarpMouseInWindow(window_, winW_ / 2, winH_ / 2);
            SDL_SetRelativeMouseMode(captured_ ? SDL_TRUE : SDL_FALSE);
            // where relative mode falls back to warping the pointer (an X server without raw
            // input) the arrow would stay drawn over the view: hidden here too
            SDL_ShowCursor(captured_ ? SDL_DISABLE : SDL_ENABLE);
        }
        if (world.timeScale() == 0) released_ = false;
    }

    /// The scene, then the screens over it; (dw, dh) become the drawable's size.
    RenderStats draw(int& dw, int& dh) {
        // v-sync as the quality level says (never while taking a picture)
        view_ = gatherScene(*world_, viewOptions_, frameScene_);
        frameScene_.measureShadows = o_.stats;  // the shadow passes timed apart
        if (!o_.shadows || !shadowTargets_) frameScene_.shadowLights = 0;
#ifndef __EMSCRIPTEN__
        const int wantVsync = shooting_ ? 0 : (view_.vSync > 0 ? 1 : 0);
        if (wantVsync != vsync_) {
            SDL_GL_SetSwapInterval(wantVsync);
            vsync_ = wantVsync;
        }
#endif  // the browser's frames come at its animation frame: its v-sync, whatever the quality level
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        // While a picture is being taken the world runs through every frame, but only the
        // pictured frame is drawn (unless its drawing is being timed): llvmpipe is slow.
        const bool drawScene = !shooting_ || o_.stats || world_->frameCount() >= o_.frames;
        const RenderStats rs = drawScene ? renderer_.draw(frameScene_, dw, dh) : RenderStats{};

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        drawPad();  // under the level's buttons
        screens_.draw(*world_, view_, winW_, winH_);
        notices_.draw(world_->settings(), world_->unscaledTime(), winW_, winH_);
        if (o_.notice) {
            // a word from the front end over everything (a save that did not reach the store)
            if (const std::string n = o_.notice(); !n.empty()) {
                ImDrawList* dl = ImGui::GetForegroundDrawList();
                const ImVec2 size = ImGui::CalcTextSize(n.c_str());
                const float x = (static_cast<float>(winW_) - size.x) * 0.5f, y = 12;
                dl->AddRectFilled(ImVec2(x - 10, y - 6), ImVec2(x + size.x + 10, y + size.y + 6), IM_COL32(120, 20, 20, 230), 6);
                dl->AddText(ImVec2(x, y), IM_COL32(255, 255, 255, 255), n.c_str());
            }
        }
        if (o_.stats && !stats_.logic.empty()) {
            ImGui::SetNextWindowPos(ImVec2(8, 8));
            ImGui::SetNextWindowBgAlpha(0.5f);
            ImGui::Begin("##stats", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                                 ImGuiWindowFlags_AlwaysAutoResize);
            ImGui::Text("logic %.2f ms  draw %.2f ms", stats_.logic.back(), stats_.draw.back());
            ImGui::Text("%d draws, %d triangles", rs.drawCalls, rs.triangles);
            ImGui::End();
        }
        ImGui::Render();
        glViewport(0, 0, dw, dh);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (o_.stats) glFinish();  // honest drawing times
        return rs;
    }

    void recordStats(double logicMs, double drawMs, double posingMs, const RenderStats& rs) {
        stats_.logic.push_back(logicMs);
        stats_.posing.push_back(posingMs);
        stats_.draw.push_back(drawMs);
        stats_.shadows.push_back(rs.shadowMs);
        stats_.drawCalls = rs.drawCalls;
        stats_.triangles = rs.triangles;
        if (o_.stats && world_->unscaledTime() - statsPrinted_ >= 1.0) {
            statsPrinted_ = world_->unscaledTime();
            std::printf("stats: frame %lld logic %.3f ms draw %.3f ms, of it shadows %.3f ms (%d draws, %d triangles, %d shadow draws)\n",
                        static_cast<long long>(world_->frameCount()), stats_.logic.back(), stats_.draw.back(),
                        rs.shadowMs, rs.drawCalls, rs.triangles, rs.shadowDraws);
        }
    }

    // ---- pictures ----
    /// F12's picture of this frame, and the --screenshot picture (with the texts drawn) once
    /// its frame has come, which ends the run.
    void takePictures(int dw, int dh) {
        if (snapshotWanted_) {
            // F12: a picture of this frame in the data folder (else the working folder)
            snapshotWanted_ = false;
            const std::string file = pictureFile("png");
            if (writePng(file, dw, dh)) std::printf("nightlatch: picture written to %s\n", file.c_str());
            else std::fprintf(stderr, "nightlatch: cannot write %s\n", file.c_str());
        }
        if (!shooting_ || world_->frameCount() < o_.frames) return;
        running_ = false;
        if (!writePng(o_.screenshot, dw, dh)) {
            std::fprintf(stderr, "nightlatch: cannot write %s\n", o_.screenshot.c_str());
            result_ = PlayResult::Failed;
            return;
        }
        std::ofstream texts(o_.screenshot + ".txt");
        std::vector<std::string> drawn = screens_.drawnTexts();
        drawn.insert(drawn.end(), notices_.drawnTexts().begin(), notices_.drawnTexts().end());
        for (std::string t : drawn) {
            std::replace(t.begin(), t.end(), '\n', ' ');
            texts << t << "\n";
        }
        if (!texts) {
            std::fprintf(stderr, "nightlatch: cannot write %s.txt\n", o_.screenshot.c_str());
            result_ = PlayResult::Failed;
        }
        // the layout: what is where, in window pixels (kind x0 y0 x1 y1 name)
        std::ofstream layout(o_.screenshot + ".layout");
        layout << layoutText();
    }

public:
    std::string layoutText() const {
        std::ostringstream layout;
        layout << "window " << winW_ << " " << winH_ << "\n";
        for (const Screens::Box& b : screens_.drawnBoxes()) {
            std::string name = b.name;
            std::replace(name.begin(), name.end(), '\n', ' ');
            layout << (b.control ? "control " : "text ") << b.rect.x << " " << b.rect.y << " " << b.rect.x + b.rect.width
                   << " " << b.rect.y + b.rect.height << " " << name << "\n";
        }
        return layout.str();
    }

private:

    // ---- tear-down ----
    void tearDown() {
        if (o_.stats && !stats_.logic.empty()) {
            std::printf("stats: %zu frames (%lld world steps) at %dx%d: logic mean %.3f ms p95 %.3f ms; draw mean %.3f ms p95 %.3f ms; %d draws, %d triangles\n",
                        stats_.logic.size(), static_cast<long long>(world_ ? world_->frameCount() : 0), winW_, winH_,
                        Stats::mean(stats_.logic), Stats::p95(stats_.logic),
                        Stats::mean(stats_.draw), Stats::p95(stats_.draw), stats_.drawCalls, stats_.triangles);
            std::printf("stats: posing bodies for drawing mean %.3f ms (not in the logic)\n", Stats::mean(stats_.posing));
            // the same frames' drawing with and without their shadow maps
            std::printf("stats: draw with shadows mean %.3f ms; without (their passes taken out) %.3f ms\n",
                        Stats::mean(stats_.draw), Stats::mean(stats_.draw) - Stats::mean(stats_.shadows));
        }
        if (world_) {
            if (recorder_) saveRecording(o_.record, true);
            world_->settings().save();
            if (world_->settings().saveFailing() && result_ == PlayResult::Done) {  // exit 3, as the runner's
                std::fprintf(stderr, "nightlatch: settings were not saved: %s (%s)\n", world_->settings().path().c_str(), world_->settings().saveFailure().c_str());
                result_ = PlayResult::SaveLost;
            }
            world_->service<Audio>().setMixer(nullptr);
            world_->inputSource = nullptr;
            world_.reset();
        }
        std::fflush(stdout);
    }

    const PlayOptions& o_;
    SDL_Window* window_;
    const bool shooting_;
    PlayResult result_ = PlayResult::Done;
    SceneRenderer renderer_;
    Screens screens_;
    ProgressNotices notices_;
    AlMixer alMixer_;   // the mixers before the world: its audio points at one until tear-down
    SynthMixer mixer_;
    std::unique_ptr<World> world_;
    std::optional<InputScript> script_;
    std::optional<InputRecorder> recorder_;  // --record
    double recordingSaved_ = 0;              // unscaled time of its last periodic save
    double owed_ = 0;                        // clock seconds not yet stepped (recording)
    ViewOptions viewOptions_;
    FrameScene frameScene_;
    ViewInfo view_;
    Stats stats_;
    bool running_ = false;
    bool fullscreen_ = o_.fullscreen;
    bool itemsWereOpen_ = false;  // an Items screen was open at the last cursor step
    bool released_ = false;   // Tab frees the mouse while playing
    bool captured_ = false;
    bool takeBack_ = false;   // Tab after the game freed the cursor
    Ref<Component> lookRef_;  // the scene's mouse-look, to notice a new scene
    Vec2 lastMove_{0};
    std::deque<SDL_Event> actionKeys_;  // action key events not yet given to the game (one press a frame)
    static constexpr SDL_FingerID kNoFinger = -1;
    std::vector<SDL_FingerID> fingers_;  // by touch slot: the finger down there, or kNoFinger
    struct PadFinger {
        SDL_FingerID id = -1;
        Vec2 start{0}, last{0};
    };
    PadFinger move_, look_;
    int winW_ = o_.width, winH_ = o_.height;
    int vsync_ = -1;
    bool shadowTargets_ = true;  // the GL can draw the shadow maps
    bool snapshotWanted_ = false;  // F12
    Clock::time_point last_;
    double statsPrinted_ = 0;
};

Session* running = nullptr;  // the game being played, for screenLayout()

}  // namespace

std::string screenLayout() { return running ? running->layoutText() : ""; }

namespace {

#ifdef __EMSCRIPTEN__
PlayResult playInBrowser(const PlayOptions& options) {
    // The browser calls each frame; what the frames use lives on the heap, not on a stack that
    // is unwound once the loop is set.
    struct Game {
        PlayOptions o;
        Window window;
        std::unique_ptr<Session> session;
    };
    auto* game = new Game{options, {}, nullptr};
    if (const PlayResult r = game->window.open(game->o); r != PlayResult::Done) return r;
    game->session = std::make_unique<Session>(game->o, game->window.sdl());
    running = game->session.get();
    if (!game->session->start()) {
        running = nullptr;
        return game->session->finish();
    }
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* g = static_cast<Game*>(arg);
            if (g->session->step()) return;
            emscripten_cancel_main_loop();
            running = nullptr;
            g->session->finish();
            // the page says the game has closed (Exit), and a tap starts it again
            EM_ASM(if (Module.nlEnded) Module.nlEnded(););
        },
        game, 0, 1);
    return PlayResult::Done;
}
#endif

}  // namespace

PlayResult play(const PlayOptions& o) {
#ifdef __EMSCRIPTEN__
    return playInBrowser(o);
#else
    Window window;
    if (const PlayResult r = window.open(o); r != PlayResult::Done) return r;
    Session session(o, window.sdl());
    running = &session;
    const PlayResult r = session.run();  // the session (world, renderer) ends before the window does
    running = nullptr;
    return r;
#endif
}

}  // namespace nl::desktop
