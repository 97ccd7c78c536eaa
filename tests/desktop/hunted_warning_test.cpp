// The warning before death, on the levels' own enemy scenarios: every kind of enemy that kills
// the player (the monster, guards, soldiers, police, the zombie, wolves, the tower guard, the
// sleeping guard) shows on the screen's warning seconds before its blow, from the side it comes;
// the death screen then names it and the dead body's view ends on its face.
#include "app/desktop/screens.h"
#include "levels/level_scenario.h"
#include "platform/physics.h"
#include "player/death_view.h"
#include "player/player_health.h"

#include <gtest/gtest.h>

#include <map>

using namespace nl;
using namespace nl::desktop;
using namespace nl::test;

TEST(HuntedWarning, EveryKillerKindWarnsSecondsBeforeItsBlowAndIsNamedAfter) {
    struct Case {
        int level;
        const char* script;
        const char* cause;  // the death screen's line
    };
    const Case cases[] = {
        {1, "house-enemy-monster.txt", "Caught by the monster"},
        {2, "cellblock-enemy-police.txt", "Shot by a guard"},
        {2, "cellblock-enemy-soldier.txt", "Shot by a soldier"},
        {3, "yard-enemy-police.txt", "Shot by the police"},
        {3, "yard-enemy-sleeper.txt", "Shot by a guard"},
        {3, "yard-enemy-towerguard.txt", "Caught by a guard"},
        {3, "yard-enemy-escort.txt", "Shot by the police"},
        {4, "farmhouse-enemy-zombie.txt", "Caught by a zombie"},
        {5, "garage-enemy-wolf.txt", "Bitten by a wolf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TestWorld w(1);
        InputScript s = InputScript::load(std::string(NIGHTLATCH_CONTENT_DIR) + "/scenarios/" + c.script);
        w.loadBuild(c.level);
        w->inputSource = [&s](World& world) { s.apply(world); };
        double warned = -1;  // since when the warning has shown without a break
        float strongest = 0;
        // as the screens tell an enemy that moves: faster than 0.4 m/s over a quarter second
        struct Seen {
            Vec3 at;
            double time;
            bool moving;
        };
        std::map<const SceneObject*, Seen> seen;
        auto moving = [&](const SceneObject& o) {
            auto [it, fresh] = seen.try_emplace(&o, Seen{o.transform().position(), w->unscaledTime(), false});
            Seen& m = it->second;
            if (!fresh && w->unscaledTime() - m.time >= 0.25) {
                m.moving = glm::distance(o.transform().position(), m.at) > 0.4f * static_cast<float>(w->unscaledTime() - m.time);
                m.at = o.transform().position();
                m.time = w->unscaledTime();
            }
            return m.moving;
        };
        while (!w->quitRequested() && w->unscaledTime() < 150 && !w.logged("DIEEEEEEEEEEE")) {
            w.step(1, 1.0f / 60.0f);
            SceneObject* eye = w->findWithTag("MainCamera");
            if (!eye || !eye->activeInHierarchy()) continue;
            const auto threats = threatsAround(w.world(), eye->transform().position(), eye->transform().rotation(), moving);
            float now = 0;
            for (const Threat& t : threats) now = std::max(now, t.strength);
            if (now > 0 && warned < 0) warned = w->time();
            if (now == 0) warned = -1;
            strongest = std::max(strongest, now);
        }
        w->inputSource = nullptr;
        ASSERT_TRUE(w.logged("DIEEEEEEEEEEE")) << "the scenario's enemy did not kill";
        const double died = w->time();
        ASSERT_GE(warned, 0) << "no warning before the blow";
        std::printf("%s: warned %.1f s before the blow, strongest %.2f\n", c.script, died - warned, strongest);
        EXPECT_GE(died - warned, 1.5) << "the warning came at the last instant";
        const auto& health = w.get<PlayerHealth>("Player");
        EXPECT_EQ(health.deathCause(), c.cause);
        // the dead body's view ends on the killer's face, from this side of any wall
        SceneObject* killer = health.killer();
        ASSERT_NE(killer, nullptr);
        w.run(1.5);
        const DeathView* view = w->findObjectOfType<DeathView>();
        ASSERT_NE(view, nullptr);
        const Vec3 eye = view->transform().position();
        const Vec3 toHead = DeathView::headOf(*killer) - eye;
        const float off = math::angleBetween(view->transform().forward(), toHead);
        EXPECT_LT(off, 12.0f) << "the view ends " << off << " degrees off the killer's head";
        const Vec3 middle = view->transform().parent()->parent()->position();
        RaycastHit wall;
        const Vec3 out = eye - middle;
        if (glm::length(out) > 0.05f && Physics::of(w.world()).raycast(middle, glm::normalize(out), wall, glm::length(out))) {
            bool his = false;
            for (const Transform* t = wall.object ? &wall.object->transform() : nullptr; t; t = t->parent())
                his = his || &t->object() == killer;
            EXPECT_TRUE(his) << "the eye is behind " << (wall.object ? wall.object->path() : "?");
        }
    }
}

// A death that no enemy deals names its own cause on the death screen, not the nearest enemy's:
// the Plant's blast, with the level's soldiers and the monster about.
TEST(DeathCause, ABlastNamesItselfAndTheNextDeathIsTheEnemyAgain) {
    TestWorld w(1);
    InputScript s = InputScript::load(std::string(NIGHTLATCH_CONTENT_DIR) + "/scenarios/plant-blast-death.txt");
    w.loadBuild(6);
    w->inputSource = [&s](World& world) { s.apply(world); };
    while (!w->quitRequested() && w->unscaledTime() < 120 && !w.logged("DIEEEEEEEEEEE")) w.step(1, 1.0f / 60.0f);
    w->inputSource = nullptr;
    ASSERT_TRUE(w.logged("DIEEEEEEEEEEE")) << "the blast did not kill";
    auto& health = w.get<PlayerHealth>("Player");
    EXPECT_EQ(health.deathCause(), "Caught in the blast");
    EXPECT_EQ(health.killer(), nullptr);
    // a cause noted for a player already dead is not kept for the next death
    health.noteCause("Fell through the floor");
    health.TakeDamage(1000);
    EXPECT_EQ(health.deathCause(), "Caught in the blast");
}
