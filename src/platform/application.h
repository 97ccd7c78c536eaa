#pragma once
// The application: opening an address in the system's browser or store, quitting, and the
// build's own settings (content/config/build_config.json: the store pages and the ad game
// identifier).
#include "platform/world.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

/// Settings of the build, read from content/config/build_config.json.
struct BuildConfig {
    std::string gameStoreUrl;   ///< the game's store page
    std::string makerStoreUrl;  ///< the maker's page
    std::string adGameId;       ///< the ad service's game identifier
    bool adTestMode = true;
};

class Application : public Service {
public:
    /// Hands one address to the system; returns whether it was started. systemOpen runs the
    /// system opener (xdg-open) by posix_spawnp with {opener, url} as its argument list: no
    /// shell sees the address. Only a front end with a player at it (the desktop) sets it:
    /// without an opener the world is headless and an address is only logged.
    using Opener = std::function<bool(const std::string& url)>;

    explicit Application(World& w);

    /// Opens an http or https address ("http://" or "https://", any case, with a host) in the
    /// system's browser: logs "application: open <url>" (headless, also "application:
    /// headless: <url> is not opened", and returns true). Anything else (file:, javascript:,
    /// mailto:, a bare path, control characters, an empty host) is refused with
    /// "application: refused to open <url>: <reason>" and nothing runs. Returns whether the
    /// opener was asked and said yes.
    bool openURL(const std::string& url);
    /// Null: headless, nothing is opened.
    void setOpener(Opener o);
    /// Why an address would be refused, or "" when it is allowed.
    static std::string refusal(const std::string& url);
    /// The system opener (exposed so the desktop front end can keep it).
    static bool systemOpen(const std::string& url);

    /// Ends the game at the end of this frame (World::quit); logs "application: quit".
    void quit();

    /// The build's settings; a missing or damaged file gives empty addresses and one log line.
    const BuildConfig& config();
    /// Reads a config file (`shown` names it in messages; default: the path); throws
    /// std::runtime_error "file:line:column: field: why".
    static BuildConfig readConfig(const std::string& file, const std::string& shown = "");
    /// The same from the file's text.
    static BuildConfig parseConfig(std::string_view json, const std::string& file);

private:
    World& world_;
    Opener opener_;
    BuildConfig config_;
    bool configRead_ = false;
};

}  // namespace nl
