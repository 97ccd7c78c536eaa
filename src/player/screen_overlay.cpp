#include "player/screen_overlay.h"

#include "platform/ui.h"

namespace nl {

NL_REGISTER(ShowTexture, Behaviour)
NL_REGISTER(FrameCounter, Behaviour)

void ShowTexture::bind(Binder<ShowTexture>& b) {
    b.field("show", &ShowTexture::show);
    b.assetField("textureToShow", &ShowTexture::textureToShow, "texture").require();
    b.method("offBlood", &ShowTexture::offBlood);
}

void ShowTexture::Start() {
    // Start runs once in the behaviour's life: switching the object off and on again does
    // not bring the picture back.
    show = true;
    world().invoke(*this, &ShowTexture::offBlood, 2.0f);
}

void ShowTexture::OnGUI() {
    if (!show) return;
    Screen& screen = world().service<Screen>();
    // The screen's size of this pass: a window that changed size is covered whole.
    screen.drawTexture(Rect{0, 0, static_cast<float>(screen.width()), static_cast<float>(screen.height())},
                       textureToShow);
}

void ShowTexture::offBlood() { show = false; }

void FrameCounter::bind(Binder<FrameCounter>& b) {
    b.field("FPS", &FrameCounter::FPS).unit("frames this second of game time");
}

void FrameCounter::Start() { world().startRoutine(*this, count()); }

void FrameCounter::Update() { ++FPS; }

Routine FrameCounter::count() {
    for (;;) {
        co_await waitSeconds(1.0f);  // waits while the time scale is 0, so FPS keeps counting
        FPS = 0;
    }
}

}  // namespace nl
