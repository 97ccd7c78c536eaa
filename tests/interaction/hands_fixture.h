#pragma once
// A small level for the interaction tests: the level fixture (controller, player, screens)
// plus the player's hands: "Hands" at (0, 1.6, 20) with the view "Hands/Eye" (tagged MainCamera) carrying the
// InteractionManager, looking along +z. An object placed at z = 21 is what the player aims
// at. The player gets the kit parts the manager drives; a TextProbe on "Player" records every
// "ShowTextInfo".
#include "interaction/interaction_manager.h"
#include "levelflow/level_fixture.h"
#include "platform/inventory.h"
#include "platform/player.h"
#include "platform/ui.h"

#include <string>
#include <vector>

namespace nl::test {

/// Records every "ShowTextInfo" the player receives.
class TextProbe : public Behaviour {
    NL_BINDING(TextProbe)
public:
    std::vector<std::string> texts;
    void ShowTextInfo(std::string t) { texts.push_back(std::move(t)); }
};

/// An aimable object on the aim line at `z`: a small box collider and `components` (JSON).
inline std::string aimed(const std::string& name, const std::string& tag, const std::string& components,
                         float z = 21) {
    return R"(, {"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [0, 1.6, )" + std::to_string(z) +
           R"(], "components": [{"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}, )" + components + "]}";
}

inline std::string handsScene(const std::string& managerExtra = "", const std::string& objects = "") {
    std::string prompts, list;
    for (int i = 0; i < 23; ++i) {
        prompts += std::string(i ? ", " : "") + R"({"name": "O)" + std::to_string(i) + R"(", "active": false})";
        list += std::string(i ? ", " : "") + "\"Objectives/O" + std::to_string(i) + "\"";
    }
    return levelScene("", R"(,
  {"name": "Hands", "position": [0, 1.6, 20], "children": [{"name": "Eye", "tag": "MainCamera", "components": [
    {"type": "AudioSource"},
    {"type": "InteractionManager", "gamecontroller": "LevelController", "myAudio": "Hands/Eye",
     "objective": [)" + list + R"(], "ItemPickup": ["pickup"], "ExaminedReveal": ["click"],
     "InventoryFull": "door_locked", "DoorGrab.lockedSound": "door_locked",
     "gameplaybuttons": ["Ui/Buttons"])" + managerExtra + R"(}]}]},
  {"name": "Objectives", "children": [)" + prompts + R"(]},
  {"name": "Hud", "children": [
    {"name": "itemName", "components": [{"type": "Text"}, {"type": "FadeGroup", "alpha": 0}]},
    {"name": "interactControl", "components": [{"type": "FadeGroup", "alpha": 0}]},
    {"name": "examineControls", "components": [{"type": "FadeGroup", "alpha": 0}]},
    {"name": "icon_examining", "components": [{"type": "FadeGroup", "alpha": 0}]},
    {"name": "ExaminationLight", "components": [{"type": "Light", "enabled": false}]}]})" +
                           objects);
}

struct Hands : Level {
    explicit Hands(const std::string& managerExtra = "", const std::string& objects = "") {
        w.load(handsScene(managerExtra, objects));
        // The hands are the view: an examined item comes before them, in the aim.
        w.obj("Player/View/Camera").tag = "Untagged";
        SceneObject& player = w.obj("Player");
        player.addComponent<TextDisplay>();
        player.addComponent<Inventory>();
        player.addComponent<WeaponsManager>();
        player.addComponent<Flashlight>();
        player.addComponent<Stamina>();
        probe = player.addComponent<TextProbe>();
        SceneObject& view = w.obj("Player/View");
        view.addComponent<HeadBob>();
        view.addComponent<Leaning>();
        view.addComponent<ViewZoom>();
        w.obj("Player/View/Camera").addComponent<ExamineRotation>();
        w->inputSource = [this](World& world) {
            for (auto& b : pending) world.input().pressButton(b);
            pending.clear();
        };
        w.step();  // the first frame: the creation steps
    }
    InteractionManager& im() { return w.get<InteractionManager>("Hands/Eye"); }
    Inventory& inventory() { return w.get<Inventory>("Player"); }
    /// One frame with `button` pressed.
    void press(const std::string& button) {
        pending.push_back(button);
        w.step();
    }
    const std::string& shown() { return w.get<TextDisplay>("Player").current(); }
    bool prompt(int n) { return on("Objectives/O" + std::to_string(n)); }
    bool cleared() { return on("Ui/LevelClear"); }
    /// Fills every free slot with a stone.
    void fillInventory() {
        while (inventory().freeSlotCount() > 0) inventory().addItem(ItemData{"stone", "", ItemKind::Melee, "", 0, {}, 0, {}});
    }
    TextProbe* probe = nullptr;
    std::vector<std::string> pending;
};

}  // namespace nl::test
