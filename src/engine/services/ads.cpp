// The ad service stand-in: readiness and outcome from the world's options, results delivered
// on the main thread after the ad closes.
#include "platform/ads.h"

namespace nl {

// Simulates an ad service on a timer: a show request marks an ad as open until a time on the
// unscaled clock, and afterUpdate notices the close, queues the result and then runs the queued
// callbacks. Only one ad is open at a time, and a request that cannot be met queues a failure
// rather than calling back inside show. A scene change drops the results still waiting. Requests
// and outcomes go to a list and to the world's log.
const char* showResultName(ShowResult r) {
    switch (r) {
    case ShowResult::Finished: return "finished";
    case ShowResult::Skipped: return "skipped";
    case ShowResult::Failed: return "failed";
    }
    return "failed";
}

Ads::Ads(World& w) : world_(w) {}

void Ads::note(const std::string& line) {
    requests_.push_back(line);
    world_.log("ads: " + line);
}

void Ads::initialise(const std::string& gameId, bool testMode) {
    note("initialise " + gameId + " test=" + (testMode ? "1" : "0") + (initialised_ ? " (already initialised)" : ""));
    if (initialised_) return;
    initialised_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
}

bool Ads::isReady(const std::string& placement) {
    // Interstitials keep a gap counted from the close of the last one: closed at 100 with a gap of
    // 30, the next is ready from 130. show does not check the gap.
    const bool spaced = placement == "rewardedVideo" || interstitialGapSeconds <= 0 ||
                        world_.unscaledTime() - lastInterstitialAt_ >= interstitialGapSeconds;
    const bool ready = initialised_ && !showing_ && world_.options().ads == "ready" && spaced;
    note("isReady " + (placement.empty() ? std::string("default") : placement) + " -> " + (ready ? "1" : "0"));
    return ready;
}

void Ads::show(const std::string& placement, std::function<void(ShowResult)> callback) {
    const std::string name = placement.empty() ? "default" : placement;
    const bool ready = initialised_ && !showing_ && world_.options().ads == "ready";
    if (!ready) {
        note("show " + name + " -> failed (not ready)");
        due_.emplace_back(std::move(callback), ShowResult::Failed);
        return;
    }
    note("show " + name);
    showing_ = true;
    placement_ = name;
    closesAt_ = world_.unscaledTime() + adSeconds;
    result_ = ShowResult::Finished;
    // Only this placement takes its outcome from the options; a value other than skipped or failed
    // counts as finished.
    if (placement == "rewardedVideo") {
        const std::string& r = world_.options().adResult;
        result_ = r == "skipped" ? ShowResult::Skipped : r == "failed" ? ShowResult::Failed : ShowResult::Finished;
    }
    callback_ = std::move(callback);
}

void Ads::close(ShowResult result) {
    if (!showing_) return;
    result_ = result;
    closesAt_ = world_.unscaledTime();
}

void Ads::afterUpdate() {
    if (showing_ && world_.unscaledTime() + 1e-9 >= closesAt_) {
        showing_ = false;
        if (placement_ != "rewardedVideo") lastInterstitialAt_ = world_.unscaledTime();
        note("closed " + placement_ + ": " + showResultName(result_));
        due_.emplace_back(std::move(callback_), result_);
        callback_ = {};
    }
    // Callbacks run here, on the main thread, after the ad has closed; one may show another ad.
    auto due = std::move(due_);
    // The queue is emptied before the callbacks run, so a show that fails inside one queues its
    // result for the next afterUpdate.
    due_.clear();
    for (auto& [cb, r] : due)
        if (cb) {
            try {
                cb(r);
            } catch (const std::exception& e) {
                world_.fault(nullptr, "ads callback", e.what());
            }
        }
}

void Ads::onSceneUnloading() {
    if (callback_) {
        note("result of " + placement_ + " dropped: the scene changed");
        // showing_ stays set, so the ad still runs to its close, where the empty callback is
        // skipped.
        callback_ = {};
    }
    if (!due_.empty()) note("results dropped: the scene changed");
    due_.clear();
}

}  // namespace nl
