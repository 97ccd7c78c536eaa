/*
 * Checks the ad service and the application service of a test world. Each ad test starts from a
 * world whose ad availability and outcome are fixed up front, calls initialise before show, and
 * then steps frames, because results reach the handler while the world steps and not inside show()
 * or close(). The application tests swap the opener to see which addresses reach it, and the rest
 * cover the build config and quitting.
 */
#include "fixtures.h"
#include "platform/ads.h"
#include "platform/application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace nl::test {
namespace {

// Availability and outcome go in through WorldOptions, so they are set before the world exists. As
// the world is held by pointer, `w->` reaches TestWorld (run, step, log) and `(*w)->` goes on to
// the World inside it.
std::unique_ptr<TestWorld> adWorld(const std::string& ads, const std::string& result) {
    WorldOptions o;
    o.ads = ads;
    o.adResult = result;
    auto w = std::make_unique<TestWorld>(1, "", o);
    w->load(R"({"objects": []})");
    return w;
}

TEST(Ads, RewardedVideoDeliversEachOutcomeOnTheMainThreadAfterTheAdCloses) {
    for (auto [flag, expected] : {std::pair{"finished", ShowResult::Finished}, std::pair{"skipped", ShowResult::Skipped},
                                  std::pair{"failed", ShowResult::Failed}}) {
        SCOPED_TRACE(flag);
        auto w = adWorld("ready", flag);
        Ads& ads = (*w)->service<Ads>();
        ads.initialise("1234567", true);
        ASSERT_TRUE(ads.isReady());
        std::vector<ShowResult> got;
        // No frame has number -1, so the check for above 0 holds only if the handler stored a real
        // frame count.
        int64_t frame = -1;
        (*w)->setTimeScale(0);  // the offer stands the game still; the ad plays on
        ads.show("rewardedVideo", [&](ShowResult r) {
            got.push_back(r);
            frame = (*w)->frameCount();
        });
        EXPECT_TRUE(got.empty());  // never from inside show()
        EXPECT_TRUE(ads.showing());
        // An ad on screen makes the service not ready, even though this world has ads.
        EXPECT_FALSE(ads.isReady());
        // Half the ad's length must bring no result. The second run takes the total to 1.5 times
        // adSeconds, past the close, and by then exactly one result must be there.
        w->run(ads.adSeconds * 0.5);
        EXPECT_TRUE(got.empty());
        w->run(ads.adSeconds);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], expected);
        EXPECT_GT(frame, 0);
        EXPECT_FALSE(ads.showing());
        EXPECT_TRUE(w->logged(std::string("ads: closed rewardedVideo: ") + flag));
    }
}

TEST(Ads, EveryRequestIsLoggedAndNeverMeansNotReady) {
    auto w = adWorld("never", "finished");
    Ads& ads = (*w)->service<Ads>();
    EXPECT_FALSE(ads.isReady());  // before initialise
    ads.initialise("1234567", false);
    // A second initialise is logged but does not replace the game id.
    ads.initialise("other", true);
    EXPECT_EQ(ads.gameId(), "1234567");
    EXPECT_FALSE(ads.isReady("rewardedVideo"));
    std::vector<ShowResult> got;
    ads.show("rewardedVideo", [&](ShowResult r) { got.push_back(r); });
    // Even an immediate failure waits for the next frame, so callers can rely on the handler not
    // running inside show().
    EXPECT_TRUE(got.empty());
    w->step();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], ShowResult::Failed);
    // One entry per request in call order, readiness queries included; the first comes from the
    // isReady() made before initialise.
    EXPECT_EQ(ads.requests(), (std::vector<std::string>{
                                  "isReady default -> 0", "initialise 1234567 test=0",
                                  "initialise other test=1 (already initialised)", "isReady rewardedVideo -> 0",
                                  "show rewardedVideo -> failed (not ready)"}));
}

// The configured outcome, skipped here, applies to rewarded videos only. The second show arrives
// while the first ad is up, so it fails and is not queued behind it.
TEST(Ads, InterstitialFinishesWhateverTheRewardedOutcomeAndASecondShowFails) {
    auto w = adWorld("ready", "skipped");
    Ads& ads = (*w)->service<Ads>();
    ads.initialise("g", true);
    std::vector<ShowResult> first, second;
    ads.show("", [&](ShowResult r) { first.push_back(r); });
    ads.show("rewardedVideo", [&](ShowResult r) { second.push_back(r); });
    // The extra 0.1 second is about six frames, room for the close and the delivery after it.
    w->run(ads.adSeconds + 0.1);
    EXPECT_EQ(first, std::vector<ShowResult>{ShowResult::Finished});
    EXPECT_EQ(second, std::vector<ShowResult>{ShowResult::Failed});
}

// Spaced out as a real service spaces them: with a gap, no interstitial is ready in the first
// minutes nor within the gap after the last one; a rewarded video is ready all the while.
TEST(Ads, InterstitialsAreSpacedByTheGapAndRewardedVideosAreNot) {
    auto w = adWorld("ready", "finished");
    Ads& ads = (*w)->service<Ads>();
    ads.initialise("g", true);
    ads.interstitialGapSeconds = 10;
    EXPECT_FALSE(ads.isReady());
    EXPECT_TRUE(ads.isReady("rewardedVideo"));
    // The gap also counts from the start: 10.1 seconds pass the 10 needed for the first
    // interstitial.
    w->run(10.1);
    ASSERT_TRUE(ads.isReady());
    ads.show();
    w->run(ads.adSeconds + 0.1);
    EXPECT_FALSE(ads.isReady()) << "two in a row";
    // Counted from the ad's close, about 9.1 seconds have now passed, short of 10; the further 1.2
    // make about 10.3.
    w->run(9.0);
    EXPECT_FALSE(ads.isReady());
    w->run(1.2);
    EXPECT_TRUE(ads.isReady());
}

TEST(Ads, ClosingByHandEndsTheAdWithThatResult) {
    auto w = adWorld("ready", "finished");
    Ads& ads = (*w)->service<Ads>();
    ads.initialise("g", true);
    std::vector<ShowResult> got;
    ads.close(ShowResult::Skipped);  // nothing shows: nothing happens
    ads.show("rewardedVideo", [&](ShowResult r) { got.push_back(r); });
    w->step();
    ads.close(ShowResult::Skipped);
    EXPECT_TRUE(got.empty());
    // Closing by hand delivers on the next frame too, like an ad that ends by itself.
    w->step();
    EXPECT_EQ(got, std::vector<ShowResult>{ShowResult::Skipped});
    // Running on shows that the ad's normal end does not deliver a second result.
    w->run(2.0);
    EXPECT_EQ(got.size(), 1u);
}

TEST(Ads, ASceneSwitchDropsTheOldScenesHandler) {
    auto w = adWorld("ready", "finished");
    Ads& ads = (*w)->service<Ads>();
    ads.initialise("g", true);
    int calls = 0;
    ads.show("rewardedVideo", [&](ShowResult) { ++calls; });
    // Loaded with no step in between, so the ad is still up when its scene goes away.
    w->load(R"({"objects": []})");
    w->run(2.0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(w->logged("ads: result of rewardedVideo dropped: the scene changed"));
    EXPECT_TRUE(ads.isReady());  // the ad closed all the same
}

// ---------------------------------------------------------------- application

TEST(Application, OpensOnlyHttpAndHttpsAndRefusesTheRestWithALogLine) {
    TestWorld w;
    auto& app = w->service<Application>();
    std::vector<std::string> opened;
    // This opener always reports success, so a false from openURL can only come from the refusal.
    app.setOpener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    // The scheme is matched without regard to case, a host must follow the slashes, and a line
    // break refuses an otherwise good address.
    struct Case {
        std::string url;
        bool opens;
    } cases[] = {
        {"https://example.com/page", true},
        {"HTTP://Example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"mailto:a@b.c", false},
        {"ftp://example.com", false},
        {"/usr/bin/xterm", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://example.com/\nrm -rf ~", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        w.clearLog();
        EXPECT_EQ(app.openURL(c.url), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(w.logged("application: refused to open"), !c.opens) << w.logText();
    }
}

// Headless nothing is opened; the system opener (the desktop's) gets the address as one argument.
TEST(Application, UrlWithShellCharactersReachesTheOpenerAsOneLiteralArgument) {
    // A stand-in xdg-open on PATH that writes down how many arguments it got and the first.
    TempDir bin;
    const std::string out = bin.path + "/args.txt";
    {
        // The inner block closes the stream, so the script is complete and no longer open for
        // writing when it is run.
        std::ofstream s(bin.path + "/xdg-open");
        s << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > '" << out << "'\n";
    }
    std::filesystem::permissions(bin.path + "/xdg-open", std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (bin.path + ":" + saved).c_str(), 1);

    const std::string url = "https://example.com/?q=1;touch pwned&x=$(id)|`id` 'a' \"b\" >c";
    TestWorld w;
    // headless (the runner, soak): the address is logged and nothing runs
    EXPECT_TRUE(w->service<Application>().openURL(url));
    EXPECT_TRUE(w.logged("application: headless: " + url + " is not opened")) << w.logText();
    // Gives a process started by mistake time to write its file before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(out)) << "a headless world started the opener";
    // the desktop sets the system opener
    w->service<Application>().setOpener(&Application::systemOpen);
    bool ok = w->service<Application>().openURL(url);
    // Restored before the assertion, which leaves the test at once on failure and would otherwise
    // pass the changed PATH on to later tests.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(ok);
    std::string text;
    // The opener runs on its own, so this polls for up to 200 times 10 ms, two seconds, until two
    // newlines are there. With no newline yet, npos + 1 wraps to 0 and the outer find also gives
    // npos, so the loop goes on.
    for (int i = 0; i < 200 && text.find('\n', text.find('\n') + 1) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(text, "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(bin.path + "/c"));
}

TEST(Application, BuildConfigComesFromContentAndQuitEndsTheGame) {
    TestWorld w;
    auto& app = w->service<Application>();
    const BuildConfig& c = app.config();
    EXPECT_EQ(Application::refusal(c.gameStoreUrl), "");
    EXPECT_EQ(Application::refusal(c.makerStoreUrl), "");
    EXPECT_FALSE(c.adGameId.empty());
    app.quit();
    // The request is visible at once, without a step.
    EXPECT_TRUE(w->quitRequested());

    Content bad;
    bad.write("config/build_config.json", R"({"gameStoreUrl": "file:///etc/passwd", "adGameId": "1"})");
    EXPECT_THROW(Application::readConfig(bad.dir.path + "/config/build_config.json"), std::runtime_error);
    // readConfig throws on this file, but a world built on the same folder still starts, without
    // the bad address and with the reason logged.
    TestWorld w2(1, "", bad.options());
    EXPECT_EQ(w2->service<Application>().config().gameStoreUrl, "");
    EXPECT_TRUE(w2.logged("only http and https"));
}

}  // namespace
}  // namespace nl::test
