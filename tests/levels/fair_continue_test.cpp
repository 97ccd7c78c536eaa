// The continue on each level with its own enemies: every enemy but the monster is brought to
// the player as he dies; when control comes back none has him in reach or in sight, and he
// lives on.
#include "level_scenario.h"

#include "levelflow/gamecontroller.h"
#include "player/player_health.h"

#include <gtest/gtest.h>

using namespace nl;
using namespace nl::test;

TEST(FairContinue, EveryEnemyKindOnEveryLevelIsOutOfReachAndSightWhenControlReturns) {
    struct Case {
        int level;
        const char* kinds;  // what the level places, for the trace
    };
    const Case cases[] = {{2, "soldiers, patrol officers"}, {3, "police, tower guard, sleeping guard"},
                          {4, "guard chaser, sleeping guard"}, {5, "wolves, guard chaser"},
                          {6, "soldiers, police"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + ": " + c.kinds);
        TestWorld w(3);
        w.loadBuild(c.level);
        w.run(6.0);
        SceneObject& player = w.obj("Player");
        auto& gc = w.get<gamecontroller>("LevelController");
        std::vector<SceneObject*> enemies;
        for (const char* tag : {"Enemy", "EnemyD"})
            for (SceneObject* e : w->findAllWithTag(tag))
                if (e != gc.Enemy.get()) enemies.push_back(e);
        ASSERT_FALSE(enemies.empty());
        // all of them round the player as he dies
        const Vec3 p = player.transform().position();
        for (size_t i = 0; i < enemies.size(); ++i) {
            const float a = 6.2832f * static_cast<float>(i) / static_cast<float>(enemies.size());
            enemies[i]->transform().setPosition(p + Vec3(2.5f * std::cos(a), 0, 2.5f * std::sin(a)));
        }
        w.step();
        player.getComponent<PlayerHealth>()->TakeDamage(1);
        w.run(2.1);
        ASSERT_TRUE(w.obj("Canvas/WatchAdCanvas").activeInHierarchy());
        w->settings().setInt("finished", 1);
        w.step();
        ASSERT_TRUE(player.activeInHierarchy());
        std::vector<SceneObject*> away;
        for (SceneObject* e : enemies) {
            if (!e->activeInHierarchy()) {  // withdrawn for a while
                away.push_back(e);
                continue;
            }
            EXPECT_FALSE(gc.threatensPlayer(e->transform().position(), e)) << e->path();
        }
        const int deaths = w.countLogged("DIEEEEEEEEEEE");
        // room to get clear: the withdrawn stay away well past the monster's 10 s
        w.run(15.0);
        EXPECT_EQ(w.countLogged("DIEEEEEEEEEEE"), deaths) << "killed again after the continue";
        for (SceneObject* e : away) EXPECT_FALSE(e->activeInHierarchy()) << e->path() << " back within 15 s";
        EXPECT_EQ(firstFault(w), "");
    }
}

// After the House's continue the monster is held away, and with it its death cutscene, which
// stands half played while its object is switched off: the HUD must come back with the player
// all the same (it stayed hidden for the whole 25 s).
TEST(FairContinue, TheHouseHudComesBackWithThePlayer) {
    TestWorld w(3);
    ASSERT_TRUE(playUntilDeath(w, 1, "house-caught.txt"));
    auto& gc = w.get<gamecontroller>("LevelController");
    w.run(2.1);
    ASSERT_TRUE(w.obj("Canvas/WatchAdCanvas").activeInHierarchy());
    w->settings().setInt("finished", 1);
    w.step(2);
    std::vector<const SceneObject*> keep;
    EXPECT_FALSE(gc.hudHidden(keep)) << "back in play after the continue";
    w.run(5.0);
    keep.clear();
    EXPECT_FALSE(gc.hudHidden(keep)) << "5 s after the continue";
}
