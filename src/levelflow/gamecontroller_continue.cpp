// gamecontroller: the rewarded-video continue. The first game over of a level run shows the
// offer (GameOver, gamecontroller_screens.cpp); its buttons call WatchAd and ShowRewardPanel;
// a finished video reaches the level loop through the stored "finished", and the loop runs the
// restore below.
#include "levelflow/gamecontroller.h"

#include "levelflow/log_text.h"
#include "levelflow/player_controls.h"
#include "levelflow/settings_keys.h"

namespace nl {

void gamecontroller::onRewardedVideoResult(World& world, ShowResult result) {
    // Skipped or failed: nothing; the offer stays for another try or a decline.
    if (result == ShowResult::Finished) keys::set(world.settings(), keys::finished, 1);
}

void gamecontroller::WatchAd() {
    Ads& ads = world().service<Ads>();
    if (ads.isReady("rewardedVideo")) {
        World* w = &world();
        ads.show("rewardedVideo", [w](ShowResult r) { onRewardedVideoResult(*w, r); });
    }
    // Stored whether or not a video could be shown.
    keys::set(world().settings(), keys::adss_rewardVideo, 1);
}

void gamecontroller::ShowRewardPanel(int value) {
    if (value == 1) {  // decline: the ordinary game over, without an ad
        hideInGameInterface();
        gameoverPanel->setActive(true);
        WatchAdCanvas->setActive(false);
        setMusicMuted(true);
        Text1->object().setActive(false);
        releaseListener();
        Watchadtext->setActive(false);
        world().setTimeScale(0);
        WeaponCrosshair->hideCursor = true;
    }
    // Every value: after a decline the marker shows over the game-over screen.
    showGoalMarker();
}

void gamecontroller::DisappearWatchadText() { Watchadtext->setActive(false); }

void gamecontroller::continueRestore() {
    Enemy->setActive(false);  // withdrawn until EnableEnemy, 10 s of game time later
    Player->setActive(true);
    // A game over that no death caused (the key-failure trap calls GameOver on a living
    // player) leaves no body: there is nothing to remove, and the restore must still finish,
    // or "finished" would stay 1 and the offer would hang with a fault every frame.
    if (DeadPlayer) world().destroy(*DeadPlayer);
    Text1->object().setActive(false);
    WatchAdCanvas->setActive(false);
    releaseListener();
    world().setTimeScale(1);
    Watchadtext->setActive(false);
    giveControlsBack(*Player, *Mouselook, *Camera1);
    world().log("The camera rotation is" + logText(Camera1->transform().rotation()));
    // The offer hid the goal marker; without this the player would go without it for the
    // rest of the level.
    showGoalMarker();
}

}  // namespace nl
