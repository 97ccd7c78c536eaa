#include "app/desktop/app.h"

#include "app/desktop/gl.h"
#include "app/desktop/renderer.h"
#include "app/desktop/scene_view.h"
#include "app/desktop/screens.h"
#include "app/desktop/synth_mixer.h"
#include "engine/input_script.h"
#include "engine/scene_loader.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/player.h"
#include "platform/rendering.h"
#include "platform/sky.h"
#include "platform/ui.h"
#include "platform/world.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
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

/// Keys that stand for the virtual buttons of the touch controls.
const char* virtualButton(SDL_Keycode k) {
    switch (k) {
    case SDLK_e: return "Interact";
    case SDLK_q: return "Submit2";
    case SDLK_l: return "Flashlight";
    case SDLK_LSHIFT: return "Run";
    case SDLK_z: return "LeanLeft";
    case SDLK_c: return "LeanRight";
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
    std::vector<double> logic, draw;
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

}  // namespace

PlayResult play(const PlayOptions& o) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
#if defined(__linux__)
    const char* x11 = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wl || !*wl)) {
        std::printf("nightlatch: no display to open a window on (DISPLAY is not set); playing the House escape headless\n");
        std::fflush(stdout);
        return PlayResult::NoDisplay;
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::printf("nightlatch: no display to open a window on (%s); playing the House escape headless\n", SDL_GetError());
        std::fflush(stdout);
        return PlayResult::NoDisplay;
    }
    // A video driver that draws for no one (offscreen, dummy, a bare console) is no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string drv = driver ? driver : "";
    if (drv != "x11" && drv != "wayland" && drv != "cocoa" && drv != "windows") {
        std::printf("nightlatch: no display to open a window on (video driver '%s'); playing the House escape headless\n",
                    drv.c_str());
        std::fflush(stdout);
        SDL_Quit();
        return PlayResult::NoDisplay;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("Nightlatch", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window) {
        std::printf("nightlatch: no window could be opened (%s); playing the House escape headless\n", SDL_GetError());
        std::fflush(stdout);
        SDL_Quit();
        return PlayResult::NoDisplay;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        std::printf("nightlatch: no OpenGL 3.3 context (%s); playing the House escape headless\n", SDL_GetError());
        std::fflush(stdout);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return PlayResult::NoDisplay;
    }
    SDL_GL_MakeCurrent(window, gl);
    const bool shooting = !o.screenshot.empty();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the game owns the cursor
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    PlayResult result = PlayResult::Done;
    {
        SceneRenderer renderer;
        std::string error;
        if (!renderer.init(&error)) {
            std::fprintf(stderr, "nightlatch: %s\n", error.c_str());
            result = PlayResult::Failed;
        }
        Screens screens;
        screens.init();

        WorldOptions wo;
        wo.seed = o.seed;
        if (!o.content.empty()) wo.contentDir = o.content;
        wo.dataDir = o.dataDir;
        wo.ads = o.ads;
        wo.adResult = o.adResult;
        wo.asyncProgressPerFrame = 0.04f;  // a loading bar the player can see fill
        wo.logSink = [](const World& w, std::string_view line) {
            std::printf("[f=%lld t=%.3f] %.*s\n", static_cast<long long>(w.frameCount()), w.time(),
                        static_cast<int>(line.size()), line.data());
        };
        auto world = std::make_unique<World>(wo);
        if (!world->settings().warning().empty()) std::fprintf(stderr, "nightlatch: %s\n", world->settings().warning().c_str());

        std::optional<InputScript> script;
        if (result == PlayResult::Done) try {
                if (!o.input.empty()) script = InputScript::load(o.input);
                const auto build = readBuildList(world->options().contentDir);
                if (o.scene < 0 || o.scene >= static_cast<int>(build.size()) || build[static_cast<size_t>(o.scene)].file.empty())
                    throw LoadError("build index " + std::to_string(o.scene) + " is not in the build list (" +
                                    std::to_string(build.size()) + " entries)");
                // the services the front end reads exist before the first scene, so that they
                // see it load (the sky takes the scene's starting values then)
                world->service<Sky>();
                world->service<Rendering>();
                world->service<Screen>();
                world->loadSceneFile(build[static_cast<size_t>(o.scene)].file, o.scene);
            } catch (const LoadError& e) {
                std::fprintf(stderr, "nightlatch: %s\n", e.what());
                result = PlayResult::Failed;
            }

        SynthMixer mixer;
        Audio& audio = world->service<Audio>();
        if (o.sound && result == PlayResult::Done) {
            std::string why;
            if (mixer.open(&why)) {
                mixer.prepare(audio.clips());
                audio.setMixer(&mixer);
            } else {
                std::fprintf(stderr, "nightlatch: no sound device (%s); playing silent\n", why.c_str());
            }
        }

        // A player closes ads by hand (skip, or close once the countdown has run).
        if (!shooting) world->service<Ads>().adSeconds = 1e9f;
        Screen& screen = world->service<Screen>();
        ViewOptions viewOptions;
        viewOptions.debug = o.debugDraw;
        Physics::of(*world).setRecordCasts(o.debugDraw);
        FrameScene frameScene;
        ViewInfo view;
        Stats stats;
        bool running = result == PlayResult::Done;
        bool fullscreen = o.fullscreen;
        bool released = false;   // Tab frees the mouse while playing
        bool captured = false;
        bool takeBack = false;   // Tab after the game freed the cursor
        Ref<Component> lookRef;  // the scene's mouse-look, to notice a new scene
        Vec2 lastMove{0};
        int winW = o.width, winH = o.height;
        SDL_GetWindowSize(window, &winW, &winH);
        screen.setSize(winW, winH);
        int vsync = -1;
        bool snapshotWanted = false;  // F12
        auto last = Clock::now();
        double statsPrinted = 0;

        world->inputSource = [&](World& w) {
            Input& in = w.input();
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                ImGui_ImplSDL2_ProcessEvent(&e);
                switch (e.type) {
                case SDL_QUIT: running = false; break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        SDL_GetWindowSize(window, &winW, &winH);
                        screen.setSize(winW, winH);
                    }
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const bool down = e.type == SDL_KEYDOWN;
                    const SDL_Keycode k = e.key.keysym.sym;
                    if (down && e.key.repeat) break;
                    // the on-screen buttons' names, held while their key is
                    if (const char* b = virtualButton(k)) in.setButtonHeld(b, down);
                    if (const std::string n = keyName(k); !n.empty()) in.setKeyHeld(n, down);
                    if (!down) break;
                    if (k == SDLK_F12) snapshotWanted = true;
                    if (k == SDLK_F11) {
                        fullscreen = !fullscreen;
                        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    }
                    if (k == SDLK_F3) {
                        viewOptions.debug = !viewOptions.debug;
                        Physics::of(w).setRecordCasts(viewOptions.debug);
                    }
                    if (k == SDLK_TAB) {
                        if (captured) released = true;
                        else if (released) released = false;
                        else takeBack = true;
                    }
                    break;
                }
                case SDL_MOUSEMOTION:
                    if (captured) {
                        in.addLook({static_cast<float>(e.motion.xrel) * 0.12f, -static_cast<float>(e.motion.yrel) * 0.12f});
                    } else {
                        const Vec2 p(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                        screens.pointerMove(w, p);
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
                    const Vec2 p = captured ? Vec2(static_cast<float>(winW) * 0.5f, static_cast<float>(winH) * 0.5f)
                                            : Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    if (!captured) {
                        if (down) screens.pointerDown(w, p);
                        else screens.pointerUp(w, p);
                    }
                    in.setPointer(p, down);
                    in.setTouch(Touch{0, down ? TouchPhase::Began : TouchPhase::Ended, p});
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERUP:
                case SDL_FINGERMOTION: {
                    const Vec2 p(e.tfinger.x * static_cast<float>(winW), e.tfinger.y * static_cast<float>(winH));
                    const int index = 1 + static_cast<int>(e.tfinger.fingerId % 9);
                    const TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                          : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                                   : TouchPhase::Moved;
                    in.setTouch(Touch{index, ph, p});
                    if (e.type == SDL_FINGERDOWN) screens.pointerDown(w, p);
                    else if (e.type == SDL_FINGERUP) screens.pointerUp(w, p);
                    else screens.pointerMove(w, p);
                    break;
                }
                default: break;
                }
            }
            // WASD and the arrows move; an input script's move is left alone while no key moves
            const Uint8* ks = SDL_GetKeyboardState(nullptr);
            Vec2 m{0};
            if (ks[SDL_SCANCODE_W] || ks[SDL_SCANCODE_UP]) m.y += 1;
            if (ks[SDL_SCANCODE_S] || ks[SDL_SCANCODE_DOWN]) m.y -= 1;
            if (ks[SDL_SCANCODE_D] || ks[SDL_SCANCODE_RIGHT]) m.x += 1;
            if (ks[SDL_SCANCODE_A] || ks[SDL_SCANCODE_LEFT]) m.x -= 1;
            if (m != lastMove || m != Vec2(0)) in.setMove(m);
            lastMove = m;
            if (script) script->apply(w);
            // Escape presses the level's pause button (a script's `key Escape` too)
            if (in.getKeyDown("Escape")) screens.pressPause(w);
        };

        while (running) {
            // the frame time: fixed while taking a picture, the clock's otherwise
            const auto now = Clock::now();
            float dt = shooting ? 1.0f / 60.0f : static_cast<float>(std::chrono::duration<double>(now - last).count());
            last = now;
            dt = std::clamp(dt, 1.0f / 1000.0f, 0.1f);

            // The mouse looks while the game plays. A scene with a mouse-look starts with the
            // cursor locked; whatever in the game frees it (a note to read, the game-over
            // screen's cursor) frees the mouse, as do screens that stop the game and ads.
            Ads* ads = world->findService<Ads>();
            MouseLook* look = nullptr;
            for (MouseLook* m : world->findObjectsOfType<MouseLook>())
                if (m->enabled() && !look) look = m;
            if (look && !lookRef.get() && !shooting) {  // a new scene to look round in
                screen.setCursorLocked(true);
                screen.setCursorVisible(false);
            }
            lookRef = Ref<Component>(look);
            if (takeBack && look) {  // Tab while the game had freed the mouse
                screen.setCursorLocked(true);
                screen.setCursorVisible(false);
            }
            takeBack = false;
            const bool screenWantsCursor =
                !look || world->timeScale() == 0 || (ads && ads->showing()) || !screen.cursorLocked();
            const bool wantCapture = !shooting && !released && !screenWantsCursor &&
                                     (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS);
            if (wantCapture != captured) {
                captured = wantCapture;
                SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
            }
            if (world->timeScale() == 0) released = false;

            const auto t0 = Clock::now();
            world->step(dt);
            const auto t1 = Clock::now();
            if (world->quitRequested() || (script && script->quitSeen())) running = false;

            // v-sync as the quality level says (never while taking a picture)
            view = gatherScene(*world, viewOptions, frameScene);
            const int wantVsync = shooting ? 0 : (view.vSync > 0 ? 1 : 0);
            if (wantVsync != vsync) {
                SDL_GL_SetSwapInterval(wantVsync);
                vsync = wantVsync;
            }
            int dw = winW, dh = winH;
            SDL_GL_GetDrawableSize(window, &dw, &dh);
            // While a picture is being taken the world runs through every frame, but only the
            // pictured frame is drawn (unless its drawing is being timed): llvmpipe is slow.
            const bool drawScene = !shooting || o.stats || world->frameCount() >= o.frames;
            const RenderStats rs = drawScene ? renderer.draw(frameScene, dw, dh) : RenderStats{};

            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
            screens.draw(*world, view, winW, winH);
            if (o.stats && !stats.logic.empty()) {
                ImGui::SetNextWindowPos(ImVec2(8, 8));
                ImGui::SetNextWindowBgAlpha(0.5f);
                ImGui::Begin("##stats", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                                     ImGuiWindowFlags_AlwaysAutoResize);
                ImGui::Text("logic %.2f ms  draw %.2f ms", stats.logic.back(), stats.draw.back());
                ImGui::Text("%d draws, %d triangles", rs.drawCalls, rs.triangles);
                ImGui::End();
            }
            ImGui::Render();
            glViewport(0, 0, dw, dh);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            if (o.stats) glFinish();  // honest drawing times
            const auto t2 = Clock::now();
            stats.logic.push_back(ms(t1 - t0));
            stats.draw.push_back(ms(t2 - t1));
            stats.drawCalls = rs.drawCalls;
            stats.triangles = rs.triangles;
            if (o.stats && world->unscaledTime() - statsPrinted >= 1.0) {
                statsPrinted = world->unscaledTime();
                std::printf("stats: frame %lld logic %.3f ms draw %.3f ms (%d draws, %d triangles)\n",
                            static_cast<long long>(world->frameCount()), stats.logic.back(), stats.draw.back(),
                            rs.drawCalls, rs.triangles);
            }

            if (snapshotWanted) {
                // F12: a picture of this frame in the data folder (else the working folder)
                snapshotWanted = false;
                char name[64];
                std::snprintf(name, sizeof name, "nightlatch-%lld.png",
                              static_cast<long long>(std::chrono::system_clock::now().time_since_epoch() / std::chrono::milliseconds(1)));
                const std::string file = (o.dataDir.empty() ? std::string(name) : o.dataDir + "/" + name);
                if (writePng(file, dw, dh)) std::printf("nightlatch: picture written to %s\n", file.c_str());
                else std::fprintf(stderr, "nightlatch: cannot write %s\n", file.c_str());
            }
            if (shooting && world->frameCount() >= o.frames) {
                if (!writePng(o.screenshot, dw, dh)) {
                    std::fprintf(stderr, "nightlatch: cannot write %s\n", o.screenshot.c_str());
                    result = PlayResult::Failed;
                } else {
                    std::ofstream texts(o.screenshot + ".txt");
                    for (std::string t : screens.drawnTexts()) {
                        std::replace(t.begin(), t.end(), '\n', ' ');
                        texts << t << "\n";
                    }
                    if (!texts) {
                        std::fprintf(stderr, "nightlatch: cannot write %s.txt\n", o.screenshot.c_str());
                        result = PlayResult::Failed;
                    }
                }
                running = false;
            }
            SDL_GL_SwapWindow(window);
            // without v-sync, no more than 240 frames a second
            if (!shooting && vsync == 0) {
                const double spent = std::chrono::duration<double>(Clock::now() - now).count();
                if (spent < 1.0 / 240.0) SDL_Delay(static_cast<Uint32>((1.0 / 240.0 - spent) * 1000.0));
            }
        }
        if (o.stats && !stats.logic.empty()) {
            std::printf("stats: %zu frames at %dx%d: logic mean %.3f ms p95 %.3f ms; draw mean %.3f ms p95 %.3f ms; %d draws, %d triangles\n",
                        stats.logic.size(), winW, winH, Stats::mean(stats.logic), Stats::p95(stats.logic),
                        Stats::mean(stats.draw), Stats::p95(stats.draw), stats.drawCalls, stats.triangles);
        }
        world->settings().save();
        audio.setMixer(nullptr);
        world->inputSource = nullptr;
        world.reset();
        std::fflush(stdout);
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return result;
}

}  // namespace nl::desktop
