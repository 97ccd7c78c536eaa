// World triggers that must act once, or on each entry: the one-shot props and the telephone,
// the cell key's after-scene, the rain's volumes, the creaking floor's two numbers, and a
// charge place that already has its charge.
#include "levelflow/random_number_generator.h"
#include "platform/audio.h"
#include "platform/cutscene.h"
#include "platform/inventory.h"
#include "platform/ui.h"
#include "trigger_scene.h"
#include "triggers/doors_keys.h"

namespace nl::test {
namespace {

// Each prop volume acts on the first walk through and is gone: a second walk, with the prop put
// back as it was, changes nothing.
TEST(OnceAndZones, OneShotPropsActOnTheFirstWalkThroughOnly) {
    struct Case {
        const char* behaviour;
        const char* fields;
        const char* prop;      // the object it drives
        const char* propComponents;
        const char* playedState;  // "" for the telephone
        const char* restState;
    } cases[] = {
        {"paintingtrigger", R"("painting": "Prop")", "Prop", R"({"type": "Animator", "animationSet": "painting"})", "painting", "Hanging"},
        {"tabletrigger", R"("table": "Prop")", "Prop", R"({"type": "Animator", "animationSet": "table"})", "vibratingtable", "Still"},
        {"trunkanimtrigger", R"("trunk": "Prop", "TrunkShut": "Prop")", "Prop",
         R"({"type": "Animator", "animationSet": "trunk"}, {"type": "AudioSource", "clip": "trunk_slam"})", "TrunkShut", "Closed"},
        {"telephonetrigger", R"("TelephoneSource": "Prop")", "Prop", R"({"type": "AudioSource", "clip": "telephone", "loop": true})", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TestWorld w;
        w.load(scene(mover("Player", "Player", "[0, 1, 20]") + "," +
                     volume("Zone", "[0, 1, 0]", std::string(R"(, {"type": ")") + c.behaviour + R"(", )" + c.fields + "}") +
                     R"(, {"name": "Prop", "components": [)" + c.propComponents + "]}"));
        w.step();
        auto walkThrough = [&] {
            moveTo(w, "Player", {0, 1, 0});
            moveTo(w, "Player", {0, 1, 20});
        };
        walkThrough();
        EXPECT_FALSE(w.obj("Zone").activeSelf());
        if (*c.playedState) {
            auto& anim = w.get<Animator>("Prop");
            EXPECT_EQ(anim.currentState(), c.playedState);
            anim.play(c.restState);
        } else {
            EXPECT_FALSE(w.obj("Prop").activeSelf());  // the telephone is silenced
            w.obj("Prop").setActive(true);
        }
        if (auto* slam = w.obj("Prop").getComponent<AudioSource>(); slam && *c.playedState) {
            EXPECT_TRUE(slam->isPlaying());
            EXPECT_FALSE(w.obj("Zone").getComponent<BoxCollider>()->enabled());
            slam->stop();
        }
        walkThrough();
        if (*c.playedState) { EXPECT_EQ(w.get<Animator>("Prop").currentState(), c.restState); }
        EXPECT_TRUE(w.obj("Prop").activeSelf());
        EXPECT_LE(w.countLogged("i m telephone trigger"), 1);
        if (auto* slam = w.obj("Prop").getComponent<AudioSource>(); slam && *c.playedState) { EXPECT_FALSE(slam->isPlaying()); }
    }
}

// Once the first cell key is gone the after-scene plays once, not on every later frame, and the
// prisoner's scene (playing since the player walked in) is skipped.
TEST(OnceAndZones, TheAfterCellKeySceneStartsOnce) {
    TestWorld w;
    w.load(scene(mover("Player", "Player", "[0, 1, 20]") + "," +
                 volume("CellArea", "[0, 1, 0]", R"(, {"type": "KeyColliderScript", "PrisonerWithKey": "Prisoner",
                   "AfterCellKey": "After", "Gaurd": "Guard", "FirstCellKey": "CellKey",
                   "LevelUpTrigger": "LevelUp", "cutSceneTrigger": "CutTrigger"})") +
                 R"(, {"name": "Prisoner", "components": [{"type": "CutscenePlayer", "cutscene": "PrisonerWithKey"}]},
                    {"name": "After", "components": [{"type": "CutscenePlayer", "cutscene": "AfterCellKey"}]},
                    {"name": "Guard", "components": [{"type": "HudIndicator"}]},
                    {"name": "LevelUp", "components": [{"type": "HudIndicator"}]},
                    {"name": "CellKey"}, {"name": "CutTrigger", "active": false})"));
    w.step(3);
    moveTo(w, "Player", {0, 1, 0});
    ASSERT_TRUE(w.get<CutscenePlayer>("Prisoner").isPlaying());
    EXPECT_FALSE(w.logged("cutscene: play AfterCellKey"));
    w->destroy(w.obj("CellKey"));
    w.run(2);
    EXPECT_EQ(w.countLogged("cutscene: play AfterCellKey"), 1) << w.logText();
    EXPECT_EQ(w.countLogged("cutscene: skip PrisonerWithKey"), 1);
    EXPECT_EQ(w.countLogged("cutscene: play PrisonerWithKey"), 1);
}

// The rain is quiet inside the volume (0.05) and louder outside it (0.25); before the first
// entry it keeps the level's volume.
TEST(OnceAndZones, RainIsQuietInsideAndLouderOutside) {
    TestWorld w;
    w.load(scene(mover("Player", "Player", "[0, 1, 20]") + "," +
                 volume("Indoors", "[0, 1, 0]", R"(, {"type": "RainSound", "RainSoundSource": "Rain"})") +
                 R"(, {"name": "Rain", "components": [{"type": "AudioSource", "clip": "rain", "loop": true, "volume": 0.7}]})"));
    w.step();
    auto& rain = w.get<AudioSource>("Rain");
    EXPECT_FLOAT_EQ(rain.volume, 0.7f);
    for (int visit = 0; visit < 2; ++visit) {
        moveTo(w, "Player", {0, 1, 0});
        EXPECT_FLOAT_EQ(rain.volume, 0.05f);
        moveTo(w, "Player", {0, 1, 20});
        EXPECT_FLOAT_EQ(rain.volume, 0.25f);
    }
}

// A floor spot creaks on either of its two numbers, on every entry, and never on another draw.
TEST(OnceAndZones, TheFloorCreaksOnEitherOfItsNumbersOnEveryEntry) {
    for (int drawn : {2, 7, 4}) {
        SCOPED_TRACE(drawn);
        TestWorld w;
        w.load(scene(mover("Player", "Player", "[0, 1, 20]") +
                     R"(, {"name": "Floors", "components": [{"type": "RandomNumberGenerator"}], "children": [)" +
                     volume("Spot", "[0, 1, 0]", R"(, {"type": "AudioSource", "clip": "floor_creak"},
                       {"type": "FloorSoundTrigger", "Number1": 2, "Number2": 7})") +
                     "]}"));
        w.step();
        w.get<RandomNumberGenerator>("Floors").RandomNumber = drawn;  // the level's draw
        auto& creak = w.get<AudioSource>("Floors/Spot");
        for (int entry = 0; entry < 2; ++entry) {
            moveTo(w, "Player", {0, 1, 0});
            EXPECT_EQ(creak.isPlaying(), drawn != 4) << "entry " << entry;
            moveTo(w, "Player", {0, 1, 20});
            creak.stop();
        }
    }
}

// Standing where two charge places meet, the first place takes the charge; once it has one, a
// further charge is refused there and does not go to the second place.
TEST(OnceAndZones, AChargePlaceThatHasItsChargeDoesNotPassTheNextOneOn) {
    TestWorld w;
    w.load(scene(mover("Player", "Player", "[0, 1, 40]", R"(, {"type": "TextDisplay"},
          {"type": "Inventory", "slotCount": 4, "panel": "Bag",
           "bomb1": "B1", "bomb2": "B2", "bomb3": "B3", "bomb4": "B4",
           "bomb11": "M1", "bomb22": "M2", "bomb33": "M3", "bomb44": "M4",
           "Aud": "Beep", "count": 4, "text": "Count", "ExplosionButton": "Explode"})") + "," +
                 volume("Both", "[0, 1, 0]", R"(, {"type": "BoolCheckTrigger", "Bomb1": true, "Bomb2": true})") + R"(,
      {"name": "Bag", "active": false}, {"name": "Explode", "active": false},
      {"name": "Beep", "components": [{"type": "AudioSource", "clip": "c4_place"}]},
      {"name": "Count", "components": [{"type": "Text", "text": "4"}]},
      {"name": "B1", "active": false}, {"name": "B2", "active": false}, {"name": "B3", "active": false},
      {"name": "B4", "active": false}, {"name": "M1"}, {"name": "M2"}, {"name": "M3"}, {"name": "M4"})"));
    w.step();
    auto& inv = w.get<Inventory>("Player");
    moveTo(w, "Player", {0, 1, 0});
    ASSERT_TRUE(inv.addItem("C4", "", ItemKind::C4, "", 0, nullptr, 0, nullptr));
    auto useCharge = [&] {
        inv.OpenInventory();
        inv.SelectSlot(inv.findKind(ItemKind::C4));
        w->callMethod(inv, "UseSelected");
    };
    useCharge();
    EXPECT_TRUE(w.obj("B1").activeSelf());
    EXPECT_EQ(inv.count, 3);
    useCharge();
    EXPECT_FALSE(w.obj("B2").activeSelf());
    EXPECT_TRUE(w.obj("M2").activeSelf());
    EXPECT_EQ(inv.count, 3);
    EXPECT_TRUE(inv.DoOnce2);
}

}  // namespace
}  // namespace nl::test
