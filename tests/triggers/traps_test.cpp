// Traps: the charges and their blast, the breaking floor, the noisy object.
#include "levelflow/random_number_generator.h"
#include "levelflow/script_for_events.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "player/player_health.h"
#include "trigger_scene.h"
#include "triggers/traps.h"

namespace nl::test {
namespace {

// Shared by the bomb and floor scenes. The player starts at z 30, clear of the traps at the
// origin, so nothing happens until a test moves him.
const char* kPlayer = R"({"name": "Player", "tag": "Player", "position": [0, 1, 30], "components": [
    {"type": "CharacterController"}, {"type": "AudioSource"},
    {"type": "PlayerHealth", "HurtsSounds": ["hurt"], "Hurts_audioSource": "Player",
     "deadReplacement": "prefabs/house/dead_player.json"}]})";

// Bomb's volume is 4 wide and deep around the origin, so it reaches 2 to each side. Other shares
// the same detonate control, which lets a test show that both bombs feed one count.
std::string bombScene() {
    return scene(std::string(kPlayer) + "," +
                 volume("Bomb", "[0, 1, 0]", R"(, {"type": "BombScript", "DetonateButton": "Ui/Detonate",
                   "ExplosionParticle": "Fx", "genrators": ["Gen1", "Gen2"], "genmaterial": "wrecked",
                   "LaserDoor": "Laser", "c4Bombs": ["C1", "C2"]})", "Untagged", "[4, 3, 4]") +
                 R"(, {"name": "Ui", "children": [{"name": "Detonate", "active": false}]},
                   {"name": "Fx", "active": false}, {"name": "Laser"}, {"name": "C1"}, {"name": "C2"},
                   {"name": "Gen1", "components": [{"type": "Renderer"}]},
                   {"name": "Gen2", "components": [{"type": "Renderer"}]}, )" +
                 volume("Other", "[0, 1, 50]", R"(, {"type": "BombScript", "DetonateButton": "Ui/Detonate",
                   "ExplosionParticle": "Fx", "genrators": [], "genmaterial": "wrecked", "LaserDoor": "Laser",
                   "c4Bombs": []})"));
}

// The charges go to one bomb, the other, then the first again. Neither has three of its own, so
// the control can appear only if the count is shared.
TEST(BombScript, TheThirdChargeOffersTheDetonateControlCountedAcrossBombsAndAfreshPerLevel) {
    TestWorld w;
    w.load(bombScene());
    w.step();
    auto& a = w.get<BombScript>("Bomb");
    auto& b = w.get<BombScript>("Other");
    a.BombIncrement();
    b.BombIncrement();  // one count for every bomb set-up
    EXPECT_FALSE(w.obj("Ui/Detonate").activeSelf());
    a.BombIncrement();
    EXPECT_TRUE(w.obj("Ui/Detonate").activeSelf());
    EXPECT_EQ(BombScript::bombCount(w.world()), 3);
    // The level is loaded again: it expects the control after its own third charge.
    w.load(bombScene());
    w.step();
    // The references a and b belong to the first loading of the scene, so the bomb is fetched
    // again.
    w.get<BombScript>("Bomb").BombIncrement();
    w.get<BombScript>("Bomb").BombIncrement();
    // Two charges after the reload leave the count at 2. Had the first 3 carried over, the control
    // would already be showing.
    EXPECT_FALSE(w.obj("Ui/Detonate").activeSelf());
    EXPECT_EQ(BombScript::bombCount(w.world()), 2);
}

// The volume kills only during the short blast. Entering right after the detonation is deadly;
// entering 0.32 seconds later leaves health at 100.
TEST(BombScript, DetonationWrecksAndKillsInsideTheBlastOnlyUntilItEnds) {
    struct Case {
        const char* what;
        float enterAfter;  // seconds after the detonation the player walks in
        bool dies;
    };
    for (const Case& c : {Case{"inside at once", 0, true}, Case{"0.3 s later", 0.32f, false}}) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        w.load(bombScene());
        w.step();
        moveTo(w, "Player", {0, 1, 0});  // before the detonation the volume does nothing
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
        // He leaves again before the detonation, so the walk below is a fresh entry into the
        // blast.
        moveTo(w, "Player", {0, 1, 30});
        w->callMethod(w.get<BombScript>("Bomb"), "Detonate");
        EXPECT_TRUE(w.obj("Fx").activeSelf());
        EXPECT_FALSE(w.obj("Laser").activeSelf());
        EXPECT_FALSE(w.obj("C1").activeSelf());
        // The second generator is checked, which shows that the material change goes past the
        // first entry of the list.
        EXPECT_EQ(w.get<Renderer>("Gen2").materialName, "wrecked");
        w.run(c.enterAfter);
        moveTo(w, "Player", {0, 1, 0}, 1);
        // Gives the blast time to take effect and to end, so the checks below see the final state
        // in both cases.
        w.step(30);
        EXPECT_EQ(w.logged("DIEEEEEEEEEEE"), c.dies);
        EXPECT_EQ(w.get<PlayerHealth>("Player").Health, c.dies ? 0 : 100);
        EXPECT_FALSE(w.obj("Bomb").activeSelf());  // the blast is over
    }
}

// A tile with its three children and the level's floor draw.
std::string floorScene(int drawn) {
    // The tile's numbers are 3 and 5, and the drawn number decides whether it breaks. It needs its
    // three children: the intact floor, the broken one, which starts hidden, and the sound source.
    return scene(std::string(kPlayer) + R"(,
      {"name": "Floors", "components": [{"type": "RandomNumberGenerator", "RandomNumber": )" +
                 std::to_string(drawn) + R"(}]},
      {"name": "Mechanic", "components": [{"type": "ScriptforEvents"}]},
      {"name": "Notice", "active": false, "components": [{"type": "Text"}]},
      {"name": "Tile", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
        {"type": "BrokenFloorsHandler", "Number1": 3, "Number2": 5, "FloorBrokenSound": "floor_crack",
         "FallImpactSound": "fall_impact", "Text1": "Notice"}],
       "children": [{"name": "Intact"}, {"name": "Broken", "active": false},
                    {"name": "Sound", "components": [{"type": "AudioSource"}]}]})");
}

// The draw of 4 lies between the tile's two numbers, so treating them as a range would fail here.
// For a breaking tile the crack comes at once, the impact between 0.25 and 0.35 seconds, and the
// text and the damage between 0.35 and 0.55.
TEST(BrokenFloorsHandler, BreaksOnlyOnItsTwoNumbersWithCrackFallTextAndDamageOnTime) {
    for (int drawn : {3, 4, 5}) {
        SCOPED_TRACE(drawn);
        TestWorld w;
        w.load(floorScene(drawn));
        w.step();
        // The generator redraws on its first frame; the level's draw is what the tile reads.
        w.get<RandomNumberGenerator>("Floors").RandomNumber = drawn;
        const bool breaks = drawn != 4;
        AudioSource& sound = w.get<AudioSource>("Tile/Sound");
        // He enters off centre, but inside the box that reaches 1 to each side, so the later move
        // onto the tile's position can be measured.
        moveTo(w, "Player", {0.6f, 1, 0.4f}, 1);
        EXPECT_EQ(w.obj("Tile/Broken").activeSelf(), breaks);
        EXPECT_EQ(w.obj("Tile/Intact").activeSelf(), !breaks);
        if (!breaks) {
            // One second is longer than the whole sequence of a breaking tile, so a late sound or
            // late damage would show.
            w.run(1);
            EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
            EXPECT_FALSE(sound.isPlaying());
            continue;
        }
        EXPECT_EQ(sound.clip, "floor_crack");
        EXPECT_TRUE(sound.isPlaying());
        const Vec3 p = w.obj("Player").transform().position();
        EXPECT_NEAR(p.x, 0, 1e-3);  // dropped onto the tile's position
        EXPECT_NEAR(p.z, 0, 1e-3);
        // The runs add up to 0.25, 0.35 and 0.55 seconds since the break, and each check sits on
        // one side of an event.
        w.run(0.25);
        EXPECT_FALSE(w.get<ScriptforEvents>("Mechanic").isHit);
        w.run(0.1);
        EXPECT_TRUE(w.get<ScriptforEvents>("Mechanic").isHit);
        // The crack and the impact share one source, so the clip is replaced when he lands.
        EXPECT_EQ(sound.clip, "fall_impact");
        // The impact comes first; the notice and the damage have to wait for the next stage.
        EXPECT_FALSE(w.obj("Notice").activeSelf());
        EXPECT_FALSE(w.logged("DIEEEEEEEEEEE"));
        w.run(0.2);
        EXPECT_TRUE(w.obj("Notice").activeSelf());
        EXPECT_EQ(w.get<Text>("Notice").text, "Floor Cracked");
        EXPECT_TRUE(w.logged("DIEEEEEEEEEEE"));
    }
}

// The handlers are called directly with hand-made collisions, so the test does not depend on when
// the physics would report a contact.
TEST(PlayTheDangerousSound, SoundsAtEveryBumpAndOnceOnLeavingTheGroundAfterSettling) {
    TestWorld w;
    // The ground's top is at y 0 and the bucket is 0.5 high with its centre at 0.25, so it starts
    // resting on the ground and does not fall.
    w.load(scene(R"({"name": "Ground", "tag": "Ground", "position": [0, -0.5, 0],
                     "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
                    {"name": "Bucket", "position": [0, 0.25, 0], "components": [
                      {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "Rigidbody"},
                      {"type": "AudioSource", "clip": "bump"}, {"type": "PlayTheDangerousSound"}]})"));
    w.step();
    auto& noisy = w.get<PlayTheDangerousSound>("Bucket");
    AudioSource& a = w.get<AudioSource>("Bucket");
    Collision ground;
    ground.object = &w.obj("Ground");
    noisy.OnCollisionExit(ground);  // still settling: silent
    EXPECT_FALSE(a.isPlaying());
    // The wait lets the settling time pass; Istime then allows the sound on leaving the ground.
    w.run(0.75);
    EXPECT_TRUE(noisy.Istime);
    noisy.OnCollisionExit(ground);
    EXPECT_TRUE(a.isPlaying());
    // Stopped by hand so that isPlaying() reports only what the next call does.
    a.stop();
    noisy.OnCollisionExit(ground);  // once only
    EXPECT_FALSE(a.isPlaying());
    Collision player;
    SceneObject* p = w->createObject("Player");
    p->tag = "Player";
    player.object = p;
    // Bumps have no once-only limit, unlike leaving the ground: after the stop the second bump has
    // to sound again, and both are logged.
    noisy.OnCollisionEnter(player);
    a.stop();
    noisy.OnCollisionEnter(player);
    EXPECT_TRUE(a.isPlaying());
    EXPECT_EQ(w.countLogged("Player Triggered"), 2);
}

}  // namespace
}  // namespace nl::test
