#pragma once
// StoryEnding: the screen after the last level. It tells the end of the story a line at a
// time, then offers the main menu (and goes there by itself after a while). The scene has no
// level controller, so the ending runs the game's time itself: the last level's clear screen
// left the time scale at 0.
#include "platform/ui.h"
#include "platform/world.h"

#include <vector>

namespace nl {

class StoryEnding : public Behaviour {
    NL_BINDING(StoryEnding)
public:
    std::vector<Ref<SceneObject>> Lines;   ///< shown one after the other
    float secondsPerLine = 2.5f;           ///< s of real time between two lines
    Ref<SceneObject> MenuButton;           ///< shown once every line is
    float menuAfterSeconds = 45;           ///< s of real time before the menu comes by itself

    void Start() override;
    void Update() override;
    /// The menu button: the main menu, scene 0.
    void MainMenu();

    float elapsed() const { return elapsed_; }

private:
    float elapsed_ = 0;
    bool leaving_ = false;
};

}  // namespace nl
