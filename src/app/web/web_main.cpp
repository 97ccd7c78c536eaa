// The browser build's entry point: the game's options from the page's address, the stored
// settings kept in the browser's IndexedDB, links opened in a new tab; then the desktop front
// end's frames, called from the browser's animation frame.
#include "app/desktop/app.h"
#include "platform/application.h"
#include "platform/rendering.h"
#include "platform/settings.h"
#include "platform/world.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// A value of the page's address (?scene=1&seed=3&input=...), "" when absent.
EM_JS(char*, nl_web_query, (const char* key), {
    const v = new URLSearchParams(location.search).get(UTF8ToString(key));
    if (v === null) return 0;
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

// The store's state, as the page set it up before the game started (index.html): "" when the
// stored settings were read, else why not.
EM_JS(char*, nl_web_store_problem, (), {
    const v = Module.nlStoreProblem || "";
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

// Writes the data folder to IndexedDB. IDBFS puts every changed file in one transaction, and
// the settings file changes only by a rename over it, so the store holds the old file or the
// new one, whole. Module.nlSync: 1 while writing, 0 when the last write held, -1 when it failed.
EM_JS(void, nl_web_sync, (), {
    const id = (Module.nlSyncId || 0) + 1;
    Module.nlSyncId = id;
    Module.nlSync = 1;
    let timer = 0;
    const finished = function(err) {
        if (id !== Module.nlSyncId || Module.nlSync !== 1) return;  // an answer to a write given up on
        clearTimeout(timer);
        Module.nlSync = err ? -1 : 0;
        if (err) {
            Module.nlSyncError = String(err && err.message || err);
            console.warn("nightlatch: the browser did not store the settings: " + Module.nlSyncError);
        }
    };
    // A transaction the browser aborts (a full disk) never calls back: no answer is a failure too.
    timer = setTimeout(function() { finished(new Error("the browser's storage did not answer")); }, 10000);
    try {
        FS.syncfs(false, finished);
    } catch (e) {
        finished(e || new Error("the browser's storage threw"));
    }
});
EM_JS(int, nl_web_width, (), { return window.innerWidth || 915; });
// A fine pointer (a mouse) comes with a keyboard; a phone's finger does not.
EM_JS(int, nl_web_has_keyboard, (), { return matchMedia("(pointer: fine)").matches ? 1 : 0; });
EM_JS(int, nl_web_height, (), { return window.innerHeight || 412; });
EM_JS(int, nl_web_sync_state, (), { return Module.nlSync || 0; });

// The canvas's pixels per CSS pixel (index.html caps it by the device's and a pixel budget).
EM_JS(void, nl_web_pixel_scale, (double scale), { if (Module.nlSetPixelScale) Module.nlSetPixelScale(scale); });

// Store links: a new tab, with no hold on this page.
// (With noopener the browser gives no window back, so a blocked pop-up cannot be told apart.)
EM_JS(int, nl_web_open, (const char* url), {
    const u = UTF8ToString(url);
    const scheme = u.slice(0, 8).toLowerCase();  // (no slashes pair here: the macro would take it for a comment)
    if (scheme.indexOf("https:") !== 0 && scheme.indexOf("http:") !== 0) return 0;
    window.open(u, "_blank", "noopener,noreferrer");
    return 1;
});

// A level's own files: 1 once they are in the file system, the share fetched while they come,
// -1 when the fetch failed; asking starts (or retries) the fetch.
EM_JS(double, nl_web_level_state, (int index), {
    const s = Module.nlLevelState[index];
    if (s === undefined || s < 0) {
        if (!Module.nlFetchLevel) return 1;
        if (s < 0) delete Module.nlLevelState[index];
        Module.nlFetchLevel(index);
        return Module.nlLevelState[index] === undefined ? 0 : Math.max(0, Module.nlLevelState[index]);
    }
    return s;
});

/// A background load waits at the switch for its level's files: its progress shows their
/// download, and the switch goes ahead once they are there (as the game asked meanwhile).
struct LevelFetch {
    std::shared_ptr<nl::AsyncLoad> held;
    bool gameAllows = true;

    void frame(nl::World& w) {
        const std::shared_ptr<nl::AsyncLoad>& load = w.currentAsyncLoad();
        if (held && held != load) held.reset();
        if (!load || load->done) return;
        const double state = nl_web_level_state(load->buildIndex);
        if (state >= 1) {
            if (held == load) load->allowActivation = gameAllows;
            held.reset();
            return;
        }
        if (held != load) {
            held = load;
            gameAllows = load->allowActivation;
        } else if (load->allowActivation) {
            gameAllows = true;  // the game let the switch go since the last frame
        }
        load->allowActivation = false;
        load->progress = std::min(load->progress, 0.9f * static_cast<float>(std::max(0.0, state)));
    }
};
LevelFetch levels;

std::string query(const char* key) {
    char* v = nl_web_query(key);
    if (!v) return "";
    std::string s = v;
    std::free(v);
    return s;
}

bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty() || s.size() > 19) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::strtoll(s.c_str(), nullptr, 10);
    return out >= lo && out <= hi;
}

/// An input script named in the address: a file of the served content (content/...), by a
/// plain relative name; nothing outside the content folder.
bool safeContentName(const std::string& s) {
    if (s.empty() || s.size() > 200 || s[0] == '/') return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == '/'))
            return false;
    return s.find("..") == std::string::npos;
}

/// Keeps the browser's copy of the settings up to date: the settings file is replaced by a
/// rename at every save, so a new inode means a save to pass on.
struct Store {
    ino_t synced = 0;
    bool writing = false;
    bool failed = false;
    std::string problem;  // the store could not be read at start
    double failedAt = 0;

    void frame(nl::World& w) {
        const int state = nl_web_sync_state();
        if (writing && state != 1) {
            writing = false;
            failed = state < 0;
            if (failed) {
                failedAt = w.unscaledTime();
                synced = 0;  // tried again in a moment
            }
        }
        if (writing || (failed && w.unscaledTime() - failedAt < 3.0)) return;
        struct stat st {};
        if (::stat("/data/settings.json", &st) != 0 || st.st_ino == synced) return;
        synced = st.st_ino;
        writing = true;
        nl_web_sync();
    }
    std::string notice(nl::World* w) const {
        (void)w;  // a save that fails in the game's own folder is told by the desktop's notices
        if (failed) return "Progress not saved: the browser refused to store it (trying again)";
        if (!problem.empty()) return "Progress will not be kept: " + problem;
        return "";
    }
};

Store store;
nl::World* world = nullptr;

}  // namespace

int main() {
    nl::desktop::PlayOptions o;
    o.dataDir = "/data";
    o.content = "/content";
    o.windowed = true;
    o.width = std::max(160, nl_web_width());  // the page's size in CSS pixels; SDL follows it from here
    o.height = std::max(120, nl_web_height());
    long long v = 0;
    if (parseInt(query("scene"), 0, 99, v)) o.scene = static_cast<int>(v);
    if (parseInt(query("seed"), 1, 999999999999999999LL, v)) o.seed = static_cast<uint64_t>(v);
    else o.seed = static_cast<uint64_t>(emscripten_get_now() * 1000.0) + 1;
    const std::string input = query("input");
    if (!input.empty()) {
        if (!safeContentName(input)) {
            std::fprintf(stderr, "nightlatch: input '%s' is not a file name of the content folder\n", input.c_str());
            return 2;
        }
        o.input = "/content/" + input;
        o.fixedSteps = 1;  // a replay runs at the runner's frame time
    }
    // steps of the world per drawn frame, for a replay faster than the clock (tests)
    if (parseInt(query("steps"), 1, 240, v)) o.fixedSteps = static_cast<int>(v);
    // A phone's screen has two or three pixels to each CSS pixel: drawing them all would cost
    // its GPU six times the work of one per CSS pixel. The quality level chooses (see onFrame).
    o.highDpi = true;
    const bool everyPixel = query("hidpi") == "1";
    if (query("stats") == "1") o.stats = true;
    o.keyHints = nl_web_has_keyboard() != 0;  // a phone's buttons show no keys
    if (query("sound") == "0") o.sound = false;
    if (const std::string ads = query("ads"); ads == "ready" || ads == "never") o.ads = ads;
    if (const std::string r = query("adResult"); r == "finished" || r == "skipped" || r == "failed") o.adResult = r;
    {
        char* p = nl_web_store_problem();
        store.problem = p ? p : "";
        std::free(p);
    }
    o.onWorld = [](nl::World& w) {
        world = &w;
        w.service<nl::Application>().setOpener([](const std::string& url) { return nl_web_open(url.c_str()) != 0; });
    };
    // The resolution follows the quality level: Low one canvas pixel per CSS pixel, Medium 1.5,
    // High 2 (never more than the screen has, nor more than about two million pixels);
    // &hidpi=1 every pixel of the screen.
    o.onFrame = [everyPixel](nl::World& w) {
        store.frame(w);
        levels.frame(w);
        static int shownLevel = -2;
        const int level = w.service<nl::Rendering>().qualityLevel();
        if (level != shownLevel) {
            shownLevel = level;
            nl_web_pixel_scale(everyPixel ? 100.0 : level <= 0 ? 1.0 : level == 1 ? 1.5 : 2.0);
        }
    };
    o.notice = [] { return store.notice(world); };
    const nl::desktop::PlayResult r = nl::desktop::play(o);
    return r == nl::desktop::PlayResult::Failed ? 1 : 0;
}

// What the browser tests ask of the running game (they find buttons and watch the player).
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* nl_web_layout() {
    static std::string text;
    text = nl::desktop::screenLayout();
    return text.c_str();
}
/// An address through the game's own opener, as a store button opens it (the tests give it
/// the addresses the game must refuse).
EMSCRIPTEN_KEEPALIVE int nl_web_open_url(const char* url) {
    return world && url && world->service<nl::Application>().openURL(url) ? 1 : 0;
}
/// "x y z" of the object at this path, "" when there is none (or no world yet).
EMSCRIPTEN_KEEPALIVE const char* nl_web_position(const char* path) {
    static std::string text;
    text.clear();
    if (world && path)
        if (nl::SceneObject* o = world->findByPath(path)) {
            const nl::Vec3 p = o->transform().position();
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f", p.x, p.y, p.z);
            text = buf;
        }
    return text.c_str();
}
}
