// Opening addresses and quitting. The opener gets the address as one argument of its own; no
// shell ever reads it.
#include "platform/application.h"

#include "engine/scene_loader.h"
#include "engine/services/asset_files.h"

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cctype>
#include <vector>

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace nl {

// The World reference is kept for the life of the object; logging, quitting and the content folder
// for the config go through it.
Application::Application(World& w) : world_(w) {}

// Returns why an address is turned away, or an empty string when it passes. openURL and
// parseConfig share this test, so a store address the config accepts also passes when it is
// opened.
std::string Application::refusal(const std::string& url) {
    if (url.empty()) return "empty address";
    // Read as unsigned, bytes of 0x80 and up pass this test; as signed chars they could be
    // negative and count as control characters.
    for (unsigned char ch : url)
        if (ch < 0x20 || ch == 0x7f) return "control character in the address";
    // Eight characters are enough for the longer prefix, so the scheme matches in any letter case
    // while url itself stays as given.
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t rest = 0;
    if (lower.rfind("https://", 0) == 0) rest = 8;
    else if (lower.rfind("http://", 0) == 0) rest = 7;
    else return "only http and https addresses are opened";
    // rest is the index where the host begins. An https address of exactly 8 characters has
    // nothing there, and a '/', '?' or '#' at that index means the host was left out.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return "no host";
    return "";
}

bool Application::systemOpen(const std::string& url) {
#ifdef __EMSCRIPTEN__
    return false;  // no programs to start in a browser: its front end sets an opener
#else
    // Openers we started and have not reaped yet; xdg-open hands over and ends quickly.
    static std::vector<pid_t> running;
    // With WNOHANG, waitpid gives 0 while the child still runs; any other result means it was
    // reaped or is no longer ours to wait for. Without this step, ended openers would stay as
    // zombies.
    std::erase_if(running, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
    std::string opener = "xdg-open";
    std::string arg = url;
    // argv needs writable, null-terminated strings, hence the local copies; they outlive the spawn
    // call.
    char* argv[] = {opener.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // Success means that the opener was started. Its exit status is dropped when it is reaped.
    if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    running.push_back(pid);
    return true;
#endif
}

void Application::setOpener(Opener o) { opener_ = std::move(o); }

// The refusal test comes first, so the opener is not called with a refused address. Headless
// counts as success.
bool Application::openURL(const std::string& url) {
    const std::string why = refusal(url);
    if (!why.empty()) {
        world_.log("application: refused to open " + url + ": " + why);
        return false;
    }
    world_.log("application: open " + url);
    if (!opener_) {  // headless (the runner, soak, tests): the address is only logged
        world_.log("application: headless: " + url + " is not opened");
        return true;
    }
    const bool ok = opener_(url);
    if (!ok) world_.log("application: the system could not open " + url);
    return ok;
}

void Application::quit() {
    world_.log("application: quit");
    world_.quit();
}

// Throws when the file can't be read or parsed; messages use shown, or the path when shown is
// empty.
BuildConfig Application::readConfig(const std::string& file, const std::string& shown) {
    std::string text;
    const std::string name = shown.empty() ? file : shown;
    if (!readFile(file, text)) throw std::runtime_error(name + ": cannot read the file");
    return parseConfig(text, name);
}

BuildConfig Application::parseConfig(std::string_view text, const std::string& file) {
    const jdom::Document doc = services::parseDocument(text, file);
    const services::FileReader r(doc);
    r.expectObject(doc.root, "", "", "the build config is an object");
    // Every key the build config has: the ones read here.
    static const services::FileReader::Keys kKeys{"the build config", {"gameStoreUrl", "makerStoreUrl", "adGameId", "adTestMode"}};
    const services::FileReader::Fields j = r.fields(doc.root, kKeys, "");
    BuildConfig c;
    // Each current value of c is its own fallback, so an absent key keeps the default from
    // BuildConfig.
    c.gameStoreUrl = j.text("gameStoreUrl", c.gameStoreUrl, "");
    c.makerStoreUrl = j.text("makerStoreUrl", c.makerStoreUrl, "");
    c.adGameId = j.text("adGameId", c.adGameId, "");
    c.adTestMode = j.boolean("adTestMode", c.adTestMode, "");
    for (const char* k : {"gameStoreUrl", "makerStoreUrl"}) {
        const std::string& u = k[0] == 'g' ? c.gameStoreUrl : c.makerStoreUrl;
        // An empty address is accepted here, although refusal rejects one when it is opened.
        if (!u.empty() && !refusal(u).empty()) r.fail(j.member(k)->offset, "", k, u + ": " + refusal(u));
    }
    return c;
}

const BuildConfig& Application::config() {
    if (!configRead_) {
        // Set before reading, so a bad file is tried and logged once. The throw comes before the
        // assignment, so config_ then keeps its defaults.
        configRead_ = true;
        try {
            config_ = readConfig(world_.options().contentDir + "/config/build_config.json", "config/build_config.json");
        } catch (const std::exception& e) {
            world_.log(std::string("application: ") + e.what());
        }
    }
    return config_;
}

}  // namespace nl
