#pragma once
// The menu scene's own wiring: buttons show and hide its panels through this behaviour, and
// after the cross-promotion panel it leads on to the first-time quality panel while no
// quality has been chosen, else to the main panel.
#include "platform/world.h"

namespace nl::menu {

class MenuScreens : public Behaviour {
    NL_BINDING(MenuScreens)
public:
    Ref<SceneObject> FirstTimeQualityPanel;
    Ref<SceneObject> MainPanel;

    void show(Ref<SceneObject> panel);
    void hide(Ref<SceneObject> panel);
    /// The first-time quality panel while "QualitySettings" is 0, else the main panel.
    void showStartPanel();
};

}  // namespace nl::menu
