#pragma once
// The ad service stand-in, with the flow of the real one: initialise with a game identifier
// and a test-mode flag, ask whether a placement is ready, show it, and hear how it ended.
//
// Readiness and the outcome of a rewarded video come from WorldOptions::ads ("ready" or
// "never") and WorldOptions::adResult ("finished", "skipped" or "failed"), which the runner's
// --ads and --ad-result flags fill. An ad "plays" for `adSeconds` of unscaled time (it shows
// while the game is paused); its callback then runs on the main thread, in the frame's
// after-update step. Every request is logged as "ads: ...". A scene switch drops the handlers
// of the old scene.
#include "platform/world.h"

#include <functional>
#include <string>
#include <vector>

namespace nl {

enum class ShowResult { Finished, Skipped, Failed };
const char* showResultName(ShowResult r);

class Ads : public Service {
public:
    explicit Ads(World& w);

    /// Logs "ads: initialise <gameId> test=<0|1>". Later calls are logged and change nothing.
    void initialise(const std::string& gameId, bool testMode);
    bool initialised() const { return initialised_; }
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }

    /// Logs "ads: isReady <placement> -> <0|1>". Not ready before initialise, while an ad
    /// shows, when the options say "never", or (an interstitial) within
    /// interstitialGapSeconds of the last.
    bool isReady(const std::string& placement = "");
    /// Shows a placement ("" the default interstitial, "rewardedVideo"). The callback gets the
    /// outcome after the ad closes; an interstitial always finishes. Showing when not ready
    /// (or while another shows) calls back Failed on the next after-update step.
    void show(const std::string& placement = "", std::function<void(ShowResult)> callback = {});
    bool showing() const { return showing_; }
    const std::string& showingPlacement() const { return placement_; }
    /// How long an ad plays, unscaled seconds (0: it closes at the next after-update step).
    float adSeconds = 1.0f;
    /// Unscaled seconds after the last interstitial closed (or after the start) within which
    /// no other is ready, as a real ad service spaces them out (0: every one is ready). The
    /// desktop front end sets it for a player, so that a pause is not an ad each time.
    float interstitialGapSeconds = 0;
    /// The player closes the showing ad by hand (the desktop's skip and close buttons): it
    /// ends with `result` at the next after-update step. Nothing when no ad shows.
    void close(ShowResult result);

    /// Every request, in order, as logged (without the "ads: " prefix).
    const std::vector<std::string>& requests() const { return requests_; }

    void afterUpdate() override;
    /// A scene switch drops results not yet delivered (their handlers belong to the old
    /// scene's behaviours), with a log line; an ad still showing keeps showing.
    void onSceneUnloading() override;

private:
    void note(const std::string& line);
    World& world_;
    bool initialised_ = false, testMode_ = false, showing_ = false;
    std::string gameId_, placement_;
    double closesAt_ = 0;
    double lastInterstitialAt_ = 0;  // unscaled time the last interstitial closed
    ShowResult result_ = ShowResult::Finished;
    std::function<void(ShowResult)> callback_;
    std::vector<std::pair<std::function<void(ShowResult)>, ShowResult>> due_;
    std::vector<std::string> requests_;
};

}  // namespace nl
