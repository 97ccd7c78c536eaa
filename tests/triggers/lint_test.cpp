// Lint: each world trigger's required references, and the breaking floor's three children.
#include "engine/lint.h"
#include "trigger_scene.h"

namespace nl::test {
namespace {

// Incomplete objects stand beside complete ones. GoodTile and Notice must give no warning, and
// Tile differs from GoodTile only in lacking the third child.
TEST(TriggersLint, WarnsOfUnsetReferencesAndATileWithTooFewChildren) {
    TestWorld w;
    const std::string text = scene(R"(
      {"name": "Opener", "components": [{"type": "DoorOpener"}]},
      {"name": "Tile", "components": [{"type": "BrokenFloorsHandler", "FloorBrokenSound": "floor_crack",
         "FallImpactSound": "fall_impact", "Text1": "Notice"}], "children": [{"name": "Intact"}, {"name": "Broken"}]},
      {"name": "Notice", "components": [{"type": "Text"}]},
      {"name": "GoodTile", "components": [{"type": "BrokenFloorsHandler", "FloorBrokenSound": "floor_crack",
         "FallImpactSound": "fall_impact", "Text1": "Notice"}],
       "children": [{"name": "Intact"}, {"name": "Broken"}, {"name": "Sound"}]},
      {"name": "Rain", "components": [{"type": "RainSound"}]},
      {"name": "Hall", "components": [{"type": "TriggerTextJammedDoor", "JammedDoorText": "Notice"}]})");
    // Lint reads the scene text itself; the world has not loaded the scene yet at this point.
    const auto problems = lintText(w.world(), text, "level.json");
    std::vector<std::string> found;
    for (const Problem& p : problems) {
        // The problem's own text is printed on failure, so an unexpected error can be identified.
        EXPECT_TRUE(p.warning) << p.text();
        found.push_back(p.object + " " + p.component + "." + p.field);
    }
    // The whole list is compared, so an extra warning, a missing one or a different order fails.
    // Hall sets JammedDoorText, so only its TriggerText is reported.
    EXPECT_EQ(found, (std::vector<std::string>{"Opener DoorOpener.door", "Tile BrokenFloorsHandler.children",
                                                "Rain RainSound.RainSoundSource",
                                                "Hall TriggerTextJammedDoor.TriggerText"}));
    // Warnings only: the level still loads.
    EXPECT_NO_THROW(w->loadSceneText(text, "level.json"));
}

}  // namespace
}  // namespace nl::test
