// Stored settings: values and kinds, when they reach the disk, durability under a killed
// writer, a damaged file set aside, and the game's keys with their defaults.
#include "levelflow/settings_keys.h"
#include "platform/settings.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace nl::test {
namespace {

namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Settings, ThePlayersDataFolder) {
    const char* saved = std::getenv("NIGHTLATCH_DATA_DIR");
    const std::string keep = saved ? saved : "";
    ::setenv("NIGHTLATCH_DATA_DIR", "/tmp/nl-data-here", 1);
    EXPECT_EQ(defaultDataDir(), "/tmp/nl-data-here");
    ::unsetenv("NIGHTLATCH_DATA_DIR");
    EXPECT_NE(defaultDataDir().find("nightlatch"), std::string::npos);
    if (saved) ::setenv("NIGHTLATCH_DATA_DIR", keep.c_str(), 1);
}

TEST(Settings, ValuesOfEachKindAndTheirAbsence) {
    TempDir dir;
    {
        Settings s(dir.path);
        EXPECT_EQ(s.getInt("none"), 0);
        EXPECT_EQ(s.getFloat("none"), 0.0f);
        EXPECT_EQ(s.getString("none"), "");
        EXPECT_FALSE(s.hasKey("none"));
        s.setInt("level", 3);
        s.setFloat("slider", 0.16f);
        s.setString("name", "Night \"latch\" \u00e9");
        s.setFloat("huge", INFINITY);  // the file cannot hold infinity: the largest float instead
        s.setInt("gone", 1);
        s.deleteKey("gone");
        EXPECT_EQ(s.getInt("level"), 3) << "a write is visible at once";
        EXPECT_EQ(s.getInt("slider"), 0) << "a key of another kind reads as absent";
        EXPECT_TRUE(s.hasKey("slider"));
        EXPECT_TRUE(s.save());
    }
    const std::string text = readText(dir.path + "/settings.json");
    EXPECT_NE(text.find(R"("level": {"int": 3})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("slider": {"float": 0.16})"), std::string::npos) << text;
    Settings again(dir.path);
    EXPECT_TRUE(again.warning().empty()) << again.warning();
    EXPECT_EQ(again.getInt("level"), 3);
    EXPECT_EQ(again.getFloat("slider"), 0.16f);
    EXPECT_EQ(again.getString("name"), "Night \"latch\" \u00e9");
    EXPECT_EQ(again.getFloat("huge"), FLT_MAX);
    EXPECT_FALSE(again.hasKey("gone"));
}

TEST(Settings, ReachTheDiskOnSaveSceneChangeExitAndSoonAfterAChange) {
    TempDir dir;
    const std::string file = dir.path + "/settings.json";
    auto stored = [&](std::string_view key) { return Settings(dir.path).getInt(key); };
    {
        TestWorld w(1, dir.path);
        w.load(R"({"objects": []})");
        w->settings().setInt("soon", 1);
        w.run(1.0);
        EXPECT_EQ(stored("soon"), 0) << "not at once";
        w.run(2.5);
        EXPECT_EQ(stored("soon"), 1) << "a few seconds after the change";

        w->settings().setInt("scene", 1);
        w.load(R"({"objects": []})");
        EXPECT_EQ(stored("scene"), 1) << "on a scene change";

        w->settings().setInt("save", 1);
        w->settings().save();
        EXPECT_EQ(stored("save"), 1);

        w->settings().setInt("exit", 1);
        EXPECT_EQ(stored("exit"), 0);
    }
    EXPECT_EQ(stored("exit"), 1) << "at exit";
    EXPECT_FALSE(fs::exists(file + ".tmp"));
}

// The writer is killed at random points while it saves, many times over. Each time the file
// on disk must read back whole: every save writes "a" and "b" equal, and "pad" of a length
// that goes with them, so a file mixing two saves or cut short shows.
TEST(Settings, AKilledWriterNeverLeavesAHalfWrittenFile) {
    TempDir dir;
    const std::string file = dir.path + "/settings.json";
    std::mt19937 rng(20261223);
    int last = 0, rounds = 0, advanced = 0;
    for (rounds = 0; rounds < 150; ++rounds) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Settings s(dir.path);
            if (!s.warning().empty()) ::_exit(3);
            for (int i = s.getInt("a") + 1; i < 1000000; ++i) {
                s.setInt("a", i);
                s.setString("pad", std::string(static_cast<size_t>(i % 3000), 'x'));
                s.setFloat("f", static_cast<float>(i) / 8);
                s.setInt("b", i);
                s.save();
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 6000)(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the child found a damaged file";

        if (!fs::exists(file)) continue;  // killed before its first save
        std::map<std::string, Settings::Value, std::less<>> values;
        std::string error;
        const std::string text = readText(file);
        ASSERT_TRUE(Settings::parse(text, values, error)) << "round " << rounds << ": " << error << "\n" << text;
        const int a = std::get<int>(values.at("a"));
        ASSERT_EQ(a, std::get<int>(values.at("b"))) << "round " << rounds;
        ASSERT_EQ(std::get<std::string>(values.at("pad")).size(), static_cast<size_t>(a % 3000));
        ASSERT_EQ(std::get<float>(values.at("f")), static_cast<float>(a) / 8);
        ASSERT_GE(a, last) << "a save that completed was lost";
        advanced += a > last;
        last = a;
    }
    EXPECT_GT(advanced, 10) << "the writer was killed too soon to show anything";
    for (auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
    // the temporaries of the killed saves go at the next start; the file stays as it was
    const std::string before = readText(file);
    { Settings again(dir.path); }
    EXPECT_EQ(readText(file), before);
    for (auto& e : fs::directory_iterator(dir.path)) EXPECT_EQ(e.path().filename().string(), "settings.json");
}

// Only the temporaries of the store's own naming go at start-up: settings.json.tmp- and six
// letters or digits, a file. Anything else beside them stays.
TEST(Settings, LeftoversOfCutSavesAreRemovedAtStartUp) {
    TempDir dir;
    std::ofstream(dir.path + "/settings.json") << "{\"LevelsCleared\": {\"int\": 4}}\n";
    for (const char* gone : {"settings.json.tmp-a1B2c3", "settings.json.tmp-XXXXXX", "settings.json.tmp-000000"})
        std::ofstream(dir.path + "/" + gone) << "{\"half";
    const char* kept[] = {"settings.json.tmp-abc", "settings.json.tmp-abcdefg", "settings.json.tmp-ab.cde",
                          "other.json.tmp-abcdef", "settings.json.damaged", "notes.txt"};
    for (const char* k : kept) std::ofstream(dir.path + "/" + k) << "mine";
    fs::create_directories(dir.path + "/settings.json.tmp-folder");  // a folder of that shape
    fs::create_directories(dir.path + "/settings.json.tmp-FOLDER");
    Settings s(dir.path);
    EXPECT_TRUE(s.warning().empty()) << s.warning();
    EXPECT_EQ(s.getInt("LevelsCleared"), 4);
    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(dir.path)) left.insert(e.path().filename().string());
    std::set<std::string> want(std::begin(kept), std::end(kept));
    want.insert({"settings.json", "settings.json.tmp-folder", "settings.json.tmp-FOLDER"});
    EXPECT_EQ(left, want);
}

TEST(Settings, ADamagedFileIsSetAsideWithOneWarning) {
    const char* damaged[] = {
        "{\"LevelsCleared\": {\"int\": 3}",         // cut short
        "[1, 2, 3]",                                // not an object
        "{\"sound\": 1}",                           // a bare value
        "{\"sound\": {\"int\": \"1\"}}",            // the wrong kind
        "{\"sound\": {\"int\": 1, \"float\": 2}}",  // two kinds
        "{\"sound\": {\"int\": 99999999999}}",      // out of range
        "{\"SliderValue\": {\"float\": 1e300}}",    // no float holds it
        "{\"sound\": {\"int\": 1},\n \"sound\": {\"int\": 0}}",  // a key given twice
        "\x01\x02\xff garbage",
        "",
    };
    for (const char* text : damaged) {
        TempDir dir;
        const std::string file = dir.path + "/settings.json";
        std::ofstream(file, std::ios::binary) << text;
        TestWorld w(1, dir.path);
        EXPECT_EQ(w.countLogged("warning: the settings file"), 1) << text << "\n" << w.logText();
        EXPECT_EQ(w->settings().getInt("sound"), 0) << text;
        EXPECT_TRUE(w->settings().values().empty()) << text;
        EXPECT_EQ(readText(file + ".damaged"), text) << "kept as it was";
        EXPECT_FALSE(fs::exists(file)) << "the damaged file is moved, not left in place";
        w->settings().setInt("sound", 1);
        w->settings().save();
        EXPECT_EQ(Settings(dir.path).getInt("sound"), 1) << "the game goes on with a good file";
    }

    // A second damaged file does not overwrite the first one set aside.
    TempDir dir;
    const std::string file = dir.path + "/settings.json";
    std::ofstream(file) << "first";
    { Settings s(dir.path); }
    std::ofstream(file) << "second";
    Settings s(dir.path);
    EXPECT_NE(s.warning().find("settings.json.damaged-1"), std::string::npos) << s.warning();
    EXPECT_NE(s.warning().find("(line 1, column 1: syntax error"), std::string::npos) << "where the damage is: " << s.warning();
    EXPECT_EQ(readText(file + ".damaged"), "first");
    EXPECT_EQ(readText(file + ".damaged-1"), "second");
}

// A save that cannot be written says so once, naming the folder and the reason, and is tried
// again later; a stale temporary beside the file never blocks a save. (/proc/self refuses new
// files even to root, who can write a read-only folder.)
TEST(Settings, AFailedSaveIsOneWarningNamingTheFolder) {
    {
        TempDir dir;
        fs::create_directories(dir.path + "/settings.json.tmp");  // what used to block every save
        Settings s(dir.path);
        s.setInt("LevelsCleared", 2);
        EXPECT_TRUE(s.save());
        EXPECT_EQ(Settings(dir.path).getInt("LevelsCleared"), 2);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2) << "no temporaries left";
    }
    TestWorld w(1, "/proc/self");
    w->settings().setInt("LevelsCleared", 3);
    w.run(7.0);  // the save 2 s after the change, then its retries
    EXPECT_EQ(w.countLogged("warning: settings not saved in /proc/self ("), 1) << w.logText();
    EXPECT_TRUE(w->settings().saveFailing());
    EXPECT_TRUE(w->settings().dirty()) << "the values wait for the next try";

    if (::geteuid() != 0) {  // a damaged file in a read-only folder cannot be set aside
        TempDir ro;
        std::ofstream(ro.path + "/settings.json") << "garbage";
        fs::permissions(ro.path, fs::perms::owner_read | fs::perms::owner_exec);
        Settings damaged(ro.path);
        EXPECT_EQ(damaged.warning().find("kept as"), std::string::npos) << damaged.warning();
        EXPECT_NE(damaged.warning().find("could not be set aside"), std::string::npos) << damaged.warning();
        fs::permissions(ro.path, fs::perms::owner_all);
    }
}

// The game's own keys, exactly as the level data and the earlier installs know them.
TEST(SettingsKeys, NamesTypesAndDefaults) {
    struct Int {
        const keys::IntKey& key;
        const char* name;
        int fallback;
    };
    const Int ints[] = {
        {keys::LevelsCleared, "LevelsCleared", 0}, {keys::sound, "sound", 0},
        {keys::QualitySettings, "QualitySettings", 0}, {keys::MB, "MB", 0},
        {keys::vignette, "vignette", 0}, {keys::Bloom, "Bloom", 0},
        {keys::AA, "AA", 0}, {keys::AO, "AO", 0}, {keys::SSR, "SSR", 0},
        {keys::firstTime, "firstTime", 0}, {keys::finished, "finished", 0},
        {keys::notfinished, "notfinished", 0}, {keys::adss_gameover, "adss_gameover", 0},
        {keys::adss_pause, "adss_pause", 0}, {keys::adss_clear, "adss_clear", 0},
        {keys::adss_rewardVideo, "adss_rewardVideo", 0},
    };
    TempDir dir;
    Settings fresh(dir.path);
    ASSERT_EQ(std::size(ints), keys::kIntKeys.size());
    for (const Int& k : ints) {
        EXPECT_EQ(k.key.name, k.name);
        EXPECT_EQ(k.key.fallback, k.fallback) << k.name;
        EXPECT_EQ(keys::get(fresh, k.key), k.fallback) << k.name;
        EXPECT_FALSE(keys::has(fresh, k.key)) << k.name << ": a fresh install has no keys";
        EXPECT_NE(std::find_if(keys::kIntKeys.begin(), keys::kIntKeys.end(),
                               [&](const keys::IntKey& t) { return t.name == k.name; }),
                  keys::kIntKeys.end())
            << k.name;
    }
    EXPECT_EQ(keys::SliderValue.name, "SliderValue");
    EXPECT_EQ(keys::get(fresh, keys::SliderValue), 0.0f);
    EXPECT_EQ(keys::kFirstRunSliderValue, 0.16f);
    EXPECT_EQ(keys::kMaxLevelsCleared, 6);
    EXPECT_EQ(keys::kAdMarkerKeys.size(), 4u);

    // Through the helpers, each key keeps its kind on disk.
    keys::set(fresh, keys::LevelsCleared, 2);
    keys::set(fresh, keys::SliderValue, keys::kFirstRunSliderValue);
    keys::set(fresh, keys::firstTime, keys::kFirstTimeWritten);
    fresh.save();
    Settings back(dir.path);
    EXPECT_EQ(keys::get(back, keys::LevelsCleared), 2);
    EXPECT_EQ(keys::get(back, keys::SliderValue), 0.16f);
    EXPECT_TRUE(keys::has(back, keys::firstTime));
}

}  // namespace
}  // namespace nl::test
