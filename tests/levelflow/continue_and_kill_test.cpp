// The kill sequence, the player's death and the rewarded-video continue.
#include "level_fixture.h"

#include "levelflow/settings_keys.h"
#include "platform/ads.h"

using namespace nl;
using namespace nl::test;

namespace {

WorldOptions ads(const std::string& ready, const std::string& result) {
    WorldOptions o;
    o.ads = ready;
    o.adResult = result;
    return o;
}

// Plays until the controls are in, puts the monster 1.5 from the player and lets it strike.
void killed(Level& l) {
    l.w.load(levelScene());
    l.w.run(5.5);
    const Vec3 p = l.w.obj("Player").transform().position();
    l.w.obj("Mechanic").transform().setPosition(p + Vec3(0, 0, 1.5f));
    l.events().EndAttack();
    l.w.run(0.35);  // Finishit after 0.3 s
}

}  // namespace

TEST(KillSequence, ABlowWithinReachKillsAndOneJustBeyondDoesNothing) {
    for (float d : {2.2f, 2.21f}) {
        Level l;
        l.w.load(levelScene());
        l.w.run(1);
        const Vec3 p = l.w.obj("Player").transform().position();
        l.w.obj("Mechanic").transform().setPosition(p + Vec3(d, 0, 0));
        l.events().StartAttack();
        EXPECT_EQ(l.w.get<AudioSource>("Mechanic").clip, "roar");
        EXPECT_TRUE(l.w.get<CutscenePlayer>("Mechanic/Feet").isPlaying());
        l.events().EndAttack();
        l.w.run(0.5);
        const bool kills = d <= 2.2f;
        EXPECT_EQ(l.w.logged("Player Health: 100"), kills) << d;
        EXPECT_EQ(l.w.logged("DIEEEEEEEEEEE"), kills) << d;
        EXPECT_EQ(l.w.get<Text>("Ui/Floor").text == "Vorlek Saw You", kills) << d;
        EXPECT_EQ(l.on("Player"), !kills) << d;
        EXPECT_EQ(l.w.get<AudioSource>("Mechanic").enabled(), !kills) << d;
        if (kills) {
            EXPECT_EQ(l.w.get<AudioSource>("Mechanic").clip, "hit");
        }
    }
}

TEST(KillSequence, ADeadPlayerGetsNoSecondMessageOrBlow) {
    Level l;
    killed(l);
    l.w.clearLog();
    l.events().Finishit();
    EXPECT_FALSE(l.w.logged("Player Health"));
    EXPECT_FALSE(l.w.logged("DIEEEEEEEEEEE"));
}

TEST(KillSequence, WatchdogGivesTheControlsBackAfterSixSecondsOfGameTimeInTotal) {
    Level l;
    l.w.load(levelScene());
    l.w.step(1);
    auto& look = l.w.get<MouseLook>("Player");
    auto& camLook = l.w.get<lookAtTarget>("Player/View/Camera");
    look.setEnabled(false);
    camLook.setEnabled(true);
    l.w.run(3);
    look.setEnabled(true);  // back on: the countdown holds
    l.w.run(4);
    look.setEnabled(false);
    l.w->setTimeScale(0);  // paused: no countdown
    l.w.run(5);
    EXPECT_FALSE(look.enabled());
    l.w->setTimeScale(1);
    l.w.run(2.8);  // 5.8 s off in total
    EXPECT_FALSE(look.enabled());
    l.w.run(0.2);
    EXPECT_TRUE(look.enabled());
    EXPECT_TRUE(l.w.get<MouseLook>("Player/View").enabled());
    EXPECT_TRUE(l.w.get<FirstPersonController>("Player").enabled());
    EXPECT_FALSE(camLook.enabled());
    // never restarted: a later switch-off is undone on the next frame
    look.setEnabled(false);
    l.w.step(1);
    EXPECT_TRUE(look.enabled());
}

TEST(PlayerDeath, AnyDamageKillsAndGameOverFollowsTwoSecondsLater) {
    for (float damage : {0.01f, 100000.0f}) {
        Level l;
        l.w.load(levelScene());
        l.w.run(1);
        l.health().TakeDamage(damage);
        EXPECT_EQ(l.health().Health, 0.0f);
        EXPECT_FALSE(l.on("Player"));
        ASSERT_TRUE(l.gc().DeadPlayer.exists());
        EXPECT_EQ(l.gc().DeadPlayer->transform().position(), l.w.obj("Player").transform().position());
        l.w.run(1.9);
        EXPECT_FALSE(l.on("Ui/WatchAd"));
        l.w.run(0.2);
        EXPECT_TRUE(l.on("Ui/WatchAd")) << damage;
    }
}

TEST(PlayerDeath, TwoBlowsInOneFrameMakeOneBodyAndOneGameOver) {
    Level l;
    l.w.load(levelScene());
    l.w.run(1);
    l.health().TakeDamage(10);
    l.health().TakeDamage(10);
    EXPECT_EQ(l.w.countLogged("DIEEEEEEEEEEE"), 1);
    l.w.step(1);
    EXPECT_EQ(l.w->findObjectsOfType<DeadBody>().size(), 1u);
    l.w.run(2.1);
    EXPECT_TRUE(l.on("Ui/WatchAd"));
    EXPECT_FALSE(l.on("Ui/GameOver"));  // one game over: the offer, not the screen as well
}

TEST(Continue, AFinishedVideoRestoresThePlayerAndTheMonsterReturnsToItsSpawnTenSecondsLater) {
    Level l(3);
    killed(l);
    const Vec3 spawn = [&] {
        const int d = l.gc().RandomValue;
        return Vec3(d == 0 || d == 2 ? 10.0f : d == 3 || d == 5 ? 20.0f : 30.0f, 0, 0);
    }();
    l.w.run(2);  // the offer
    ASSERT_TRUE(l.on("Ui/WatchAd"));
    const Ref<SceneObject> body = l.gc().DeadPlayer;
    l.gc().WatchAd();
    EXPECT_EQ(l.key("adss_rewardVideo"), 1);
    // the video plays for a second of unscaled time; the loop restores on the next frame
    for (int i = 0; i < 120 && l.w->timeScale() == 0.0f; ++i) l.w.step(1);
    ASSERT_EQ(l.w->timeScale(), 1.0f);
    EXPECT_EQ(l.key("finished"), 0);
    EXPECT_TRUE(l.on("Player"));
    EXPECT_FALSE(body.exists());
    EXPECT_FALSE(l.on("Mechanic"));
    EXPECT_FALSE(l.on("Ui/WatchAd"));
    EXPECT_EQ(l.w->timeScale(), 1.0f);
    EXPECT_TRUE(l.w.logged("The camera rotation is"));
    EXPECT_FALSE(l.w.get<lookAtTarget>("Player/View/Camera").enabled());
    EXPECT_EQ(l.health().Health, 0.0f);
    l.w.run(5.95);
    EXPECT_EQ(l.health().Health, 0.0f);
    l.w.run(0.1);  // 8 s of game time since the death: 6 s after the continue
    EXPECT_EQ(l.health().Health, 100.0f);
    EXPECT_FALSE(l.on("Mechanic"));
    l.w.run(3.9);
    EXPECT_FALSE(l.on("Mechanic"));
    l.w.run(0.1);  // 10 s after the continue
    EXPECT_TRUE(l.on("Mechanic"));
    EXPECT_EQ(l.w.obj("Mechanic").transform().position(), spawn);
    EXPECT_TRUE(l.w.get<BehaviourTreeRunner>("Mechanic").enabled());

    // a second death goes straight to the game-over screen
    l.health().TakeDamage(1);
    l.w.run(2.1);
    EXPECT_TRUE(l.on("Ui/GameOver"));
    EXPECT_FALSE(l.on("Ui/WatchAd"));
}

TEST(Continue, SkippedFailedOrUnavailableVideosGrantNothingAndDecliningShowsGameOver) {
    struct Case {
        const char* ready;
        const char* result;
    };
    for (const Case& c : {Case{"ready", "skipped"}, Case{"ready", "failed"}, Case{"never", "finished"}}) {
        Level l(1, "", ads(c.ready, c.result));
        killed(l);
        l.w.run(2);
        l.gc().WatchAd();
        EXPECT_EQ(l.key("adss_rewardVideo"), 1) << c.ready << c.result;
        l.w.run(2);
        EXPECT_EQ(l.key("finished"), 0);
        EXPECT_TRUE(l.on("Ui/WatchAd")) << c.ready << c.result;
        EXPECT_FALSE(l.on("Player"));
        l.w.clearLog();
        l.gc().ShowRewardPanel(0);  // anything but 1 only shows the marker
        EXPECT_TRUE(l.on("Ui/WatchAd"));
        l.gc().ShowRewardPanel(1);
        EXPECT_FALSE(l.on("Ui/WatchAd"));
        EXPECT_TRUE(l.on("Ui/GameOver"));
        EXPECT_EQ(l.goal().icon, "goal");  // over the game-over screen
        EXPECT_TRUE(l.w.get<WeaponCrosshair>("Player").hideCursor);
        EXPECT_EQ(l.w->timeScale(), 0.0f);
        EXPECT_FALSE(l.w.logged("ads: show"));  // no ad on the way to game over
    }
}

TEST(Continue, NoticeAndPendingContinueInOneFrameBothEndAtZero) {
    Level l;
    killed(l);
    l.w.run(2);
    l.w->settings().setInt("notfinished", 1);
    l.w->settings().setInt("finished", 1);
    l.w.step(1);
    EXPECT_EQ(l.key("notfinished"), 0);
    EXPECT_EQ(l.key("finished"), 0);
    EXPECT_TRUE(l.on("Player"));
    EXPECT_FALSE(l.on("Ui/WatchAd/Notice"));  // shown, then switched off by the restore
}

TEST(Continue, AGameOverWithoutADeathStillRestoresAfterTheVideo) {
    // the key-failure trap calls GameOver on a living player: no dead body to remove
    Level l;
    l.w.load(levelScene());
    l.w.run(5.5);
    l.gc().GameOver();
    ASSERT_TRUE(l.on("Ui/WatchAd"));
    l.gc().WatchAd();
    l.w.run(1.5);
    EXPECT_EQ(l.key("finished"), 0);
    EXPECT_FALSE(l.on("Ui/WatchAd"));
    EXPECT_EQ(l.w->timeScale(), 1.0f);
    EXPECT_FALSE(l.w.logged("fault: gamecontroller.Update"));
    l.w.run(10.1);
    EXPECT_TRUE(l.on("Mechanic"));
}

TEST(Continue, NoEnemyHasThePlayerInReachOrInSightWhenControlReturns) {
    // The player dies at (60, 1, 60). Near: came from far off to 2 m of him. Post: stands
    // there from the start. Watcher: 25 m off in the open. Walled: 25 m off behind a wall.
    Level l;
    l.w.load(levelScene("", R"(,
      {"name": "Near", "tag": "Enemy", "position": [40, 0, 0]},
      {"name": "Post", "tag": "EnemyD", "position": [62, 0, 60]},
      {"name": "Watcher", "tag": "Enemy", "position": [60, 0, 0]},
      {"name": "Walled", "tag": "Enemy", "position": [60, 0, 85]},
      {"name": "Wall", "position": [60, 2, 72], "components": [{"type": "BoxCollider", "size": [12, 6, 1]}]})"));
    l.w.run(5.5);
    l.w.obj("Player").transform().setPosition(Vec3(60, 1, 60));
    l.w.obj("Near").transform().setPosition(Vec3(58, 0, 60));
    l.w.obj("Watcher").transform().setPosition(Vec3(85, 0, 60));
    l.w.step();
    l.health().TakeDamage(1);
    l.w.run(2.1);
    ASSERT_TRUE(l.on("Ui/WatchAd"));
    l.w->settings().setInt("finished", 1);
    l.w.step();
    ASSERT_TRUE(l.on("Player"));
    EXPECT_EQ(l.w.obj("Near").transform().position(), Vec3(40, 0, 0));
    EXPECT_EQ(l.w.obj("Watcher").transform().position(), Vec3(60, 0, 0));
    EXPECT_FALSE(l.on("Post")) << "its own start is by the player: withdrawn, as the monster is";
    EXPECT_TRUE(l.on("Walled"));
    EXPECT_EQ(l.w.obj("Walled").transform().position(), Vec3(60, 0, 85));
    for (const char* e : {"Near", "Watcher", "Walled"})
        EXPECT_FALSE(l.gc().threatensPlayer(l.w.obj(e).transform().position(), &l.w.obj(e))) << e;
    EXPECT_TRUE(l.w.logged("continue: Near sent back to its start"));
    EXPECT_TRUE(l.w.logged("continue: Post withdrawn for 20 s"));
    l.w.run(19.9);
    EXPECT_FALSE(l.on("Post"));
    // its time is up, but its start is still beside the player: it waits...
    l.w.run(0.2);
    EXPECT_FALSE(l.on("Post"));
    // ...until he has gone from there
    l.w.obj("Player").transform().setPosition(Vec3(0, 1, -80));
    l.w.run(5.0);
    EXPECT_TRUE(l.on("Post"));
    EXPECT_EQ(l.w.obj("Post").transform().position(), Vec3(62, 0, 60));
    EXPECT_FALSE(l.w.logged("fault:")) << l.w.logText();
}

// Killed beside an enemy's post and continued: the enemy is withdrawn, as its post is by him.
static void continueBesidePost(Level& l) {
    l.w.load(levelScene("", R"(, {"name": "Post", "tag": "EnemyD", "position": [62, 0, 60]})"));
    l.w.run(5.5);
    l.w.obj("Player").transform().setPosition(Vec3(60, 1, 60));
    l.w.step();
    l.health().TakeDamage(1);
    l.w.run(2.1);
    l.w->settings().setInt("finished", 1);
    l.w.step();
}

TEST(Continue, AWithdrawnEnemyIsNotKeptAwayForGoodByAPlayerWhoStays) {
    Level l;
    continueBesidePost(l);
    ASSERT_FALSE(l.on("Post"));
    // he steps back to where its post sees him from afar, out of its reach
    l.w.obj("Player").transform().setPosition(Vec3(62, 1, 60 - gamecontroller::kFairReach - 5));
    const float most = gamecontroller::kWithdrawSeconds + gamecontroller::kWithdrawAgainTimes * gamecontroller::kWithdrawAgainSeconds;
    l.w.run(most - 0.2);
    EXPECT_FALSE(l.on("Post"));
    l.w.run(0.4);
    EXPECT_TRUE(l.on("Post"));
}

TEST(Continue, AWithdrawnEnemyNeverComesBackWithinReachOfThePlayer) {
    Level l;
    continueBesidePost(l);
    // he lingers beside its post well past every put-off
    l.w.run(gamecontroller::kWithdrawSeconds + 6 * gamecontroller::kWithdrawAgainSeconds);
    EXPECT_FALSE(l.on("Post")) << "back beside him";
    l.w.obj("Player").transform().setPosition(Vec3(0, 1, -80));
    l.w.run(gamecontroller::kWithdrawAgainSeconds + 0.2);
    EXPECT_TRUE(l.on("Post"));
}
