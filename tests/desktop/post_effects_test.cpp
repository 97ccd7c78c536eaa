// The settings' post effects on the screen: a small lit room drawn by the scene renderer in a
// real OpenGL context (under xvfb-run), twice a frame, the view turning between them; each effect
// switched on changes the picture, and with all of them off the picture is the one drawn
// without the post passes at all. Run by desktop.post_effects.
#include "app/desktop/gl.h"
#include "app/desktop/renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace nl::desktop {
namespace {

constexpr int kW = 320, kH = 180;

class PostEffects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("post", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        gl_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(gl_, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    /// A room: floor, back wall, a bright lamp bulb and a crate, lit by a lamp.
    static FrameScene room() {
        FrameScene s;
        s.eye = Vec3(0, 1.5f, -2);
        auto box = [&](Vec3 at, Vec3 size, Vec4 colour, Vec3 emission = Vec3(0), Shape shape = Shape::Box) {
            DrawItem it;
            it.shape = shape;
            it.model = glm::scale(glm::translate(Mat4(1.0f), at), size);
            it.color = colour;
            it.emission = emission;
            it.surface = 1;  // plaster
            s.items.push_back(it);
        };
        box(Vec3(0, -0.1f, 2), Vec3(8, 0.2f, 8), Vec4(0.4f, 0.38f, 0.35f, 1));
        box(Vec3(0, 1.5f, 4), Vec3(8, 3, 0.2f), Vec4(0.6f, 0.58f, 0.55f, 1));
        box(Vec3(0.6f, 0.4f, 2.5f), Vec3(0.8f), Vec4(0.45f, 0.3f, 0.2f, 1));
        box(Vec3(-0.8f, 2.0f, 2.5f), Vec3(0.25f), Vec4(1, 0.95f, 0.8f, 1), Vec3(3, 2.8f, 2.2f), Shape::Sphere);
        s.points.push_back({Vec3(-0.8f, 2.0f, 2.2f), Vec3(1.4f, 1.2f, 1.0f), 7.0f, true});
        s.ambient = Vec3(0.08f);
        return s;
    }

    /// Two frames, the view turning 4 degrees between them; the second one's pixels.
    std::vector<unsigned char> picture(FrameScene s) {
        SceneRenderer r;
        std::string error;
        EXPECT_TRUE(r.init(&error)) << error;
        s.rotation = math::euler(0, -4, 0);
        r.draw(s, kW, kH);
        s.rotation = math::euler(0, 0, 0);
        r.draw(s, kW, kH);
        std::vector<unsigned char> px(static_cast<size_t>(kW * kH * 4));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    static double difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        double d = 0;
        for (size_t k = 0; k < a.size(); ++k)
            if (k % 4 != 3) d += std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k]));
        return d / (static_cast<double>(a.size()) * 0.75 * 255.0);
    }

    static SDL_Window* window_;
    static SDL_GLContext gl_;
};
SDL_Window* PostEffects::window_ = nullptr;
SDL_GLContext PostEffects::gl_ = nullptr;

TEST_F(PostEffects, EachEffectChangesThePictureAndNoneIsThePlainPicture) {
    const FrameScene base = room();
    const std::vector<unsigned char> plain = picture(base);
    double mean = 0;
    for (size_t k = 0; k < plain.size(); k += 4) mean += plain[k + 1];
    EXPECT_GT(mean / (kW * kH), 10.0) << "the room is drawn lit";

    struct Case {
        const char* name;
        void (*on)(FrameScene&);
        double least;  ///< mean difference (0..1 a channel) the effect makes at least
    };
    const Case cases[] = {
        {"vignette", [](FrameScene& s) { s.vignette = 0.45f; }, 0.01},
        {"bloom", [](FrameScene& s) { s.bloom = true; }, 0.003},
        {"motion blur", [](FrameScene& s) { s.motionBlur = true; }, 0.003},
        {"anti-aliasing", [](FrameScene& s) { s.samples = 4; }, 0.0002},
        {"grain", [](FrameScene& s) { s.grain = true; }, 0.005},
        {"fringe", [](FrameScene& s) { s.fringe = true; }, 0.0005},
    };
    for (const Case& c : cases) {
        FrameScene s = base;
        c.on(s);
        const double d = difference(plain, picture(s));
        std::printf("%-14s changes the picture by %.5f\n", c.name, d);
        EXPECT_GT(d, c.least) << c.name << " on changes the picture";
    }
    // every effect off again: the same picture as never having had them
    FrameScene off = base;
    off.vignette = 0, off.bloom = off.motionBlur = off.grain = off.fringe = false;
    EXPECT_EQ(difference(plain, picture(off)), 0.0);
}

}  // namespace
}  // namespace nl::desktop
