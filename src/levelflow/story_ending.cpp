/*
 * Reveals the closing lines one by one on a real-time clock, then the menu button, and at last
 * loads scene 0 unasked. Start hides them all and frees the cursor; Update works out from the
 * elapsed time alone what must be visible. The button and the timeout both end in MainMenu, where
 * a flag lets only the first call load.
 */
#include "levelflow/story_ending.h"

#include <algorithm>

namespace nl {

NL_REGISTER(StoryEnding, Behaviour)

void StoryEnding::bind(Binder<StoryEnding>& b) {
    b.field("Lines", &StoryEnding::Lines);
    b.field("secondsPerLine", &StoryEnding::secondsPerLine).unit("s of real time").range(0, 60);
    b.field("MenuButton", &StoryEnding::MenuButton);
    b.field("menuAfterSeconds", &StoryEnding::menuAfterSeconds).unit("s of real time").range(1, 600);
    b.method("MainMenu", &StoryEnding::MainMenu);
}

void StoryEnding::Start() {
    // No level controller here to set it: the game's time runs again.
    world().setTimeScale(1);
    Screen& screen = world().service<Screen>();
    screen.setCursorLocked(false);
    screen.setCursorVisible(true);
    for (auto& l : Lines)
        if (l) l->setActive(false);
    if (MenuButton) MenuButton->setActive(false);
}

void StoryEnding::Update() {
    elapsed_ += world().unscaledDeltaTime();
    const float step = std::max(secondsPerLine, 0.0f);
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i] && elapsed_ >= step * static_cast<float>(i)) Lines[i]->setActive(true);
    if (MenuButton && elapsed_ >= step * static_cast<float>(Lines.size())) MenuButton->setActive(true);
    if (elapsed_ >= menuAfterSeconds) MainMenu();
}

void StoryEnding::MainMenu() {
    if (leaving_) return;
    leaving_ = true;
    world().setTimeScale(1);
    world().loadScene(0);
}

}  // namespace nl
