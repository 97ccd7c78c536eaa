/*
 * Shows and hides menu panels on request, and picks the opening panel by whether a quality choice
 * is stored.
 */
#include "menu/menu_screens.h"

#include "levelflow/settings_keys.h"

namespace nl::menu {

NL_REGISTER(MenuScreens, Behaviour)

void MenuScreens::bind(Binder<MenuScreens>& b) {
    b.field("FirstTimeQualityPanel", &MenuScreens::FirstTimeQualityPanel);
    b.field("MainPanel", &MenuScreens::MainPanel);
    b.method("show", &MenuScreens::show);
    b.method("hide", &MenuScreens::hide);
    b.method("showStartPanel", &MenuScreens::showStartPanel);
}

void MenuScreens::show(Ref<SceneObject> panel) { panel->setActive(true); }

void MenuScreens::hide(Ref<SceneObject> panel) { panel->setActive(false); }

void MenuScreens::showStartPanel() {
    // Quality handlers store 1 to 3, so even low counts as chosen. Only showing happens here; the
    // previous panel needs its own hide call.
    const bool chosen = keys::get(world().settings(), keys::QualitySettings) != 0;
    (chosen ? MainPanel : FirstTimeQualityPanel)->setActive(true);
}

}  // namespace nl::menu
