#include "platform/settings.h"

#include "engine/json_dom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <cfloat>
#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>  // the writer escapes keys and strings with it
#include <sstream>

namespace nl {

namespace fs = std::filesystem;

namespace {

bool readAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Writes `text` to `path` so that a crash at any point leaves either the old file or the new
// one: a temporary file beside it, flushed to the device, renamed over the old one, and the
// folder flushed so the rename itself lasts.
bool writeDurably(const std::string& path, const std::string& text, std::string& why) {
    // A fresh name each time, so nothing left beside the file (a stale temporary, even a
    // folder of that name) can block a save.
    std::string tmp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    auto fail = [&](const char* step) {
        why = std::string(step) + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    if (fd < 0) {
        why = std::string("cannot create a file: ") + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("cannot flush");
    if (::close(fd) != 0) {
        fd = -1;
        return fail("cannot write");
    }
    fd = -1;
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace the file");
    const std::string dir = fs::path(path).parent_path().string();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string floatText(float v) {
    // JSON has no infinity or NaN: a value the game set that way is written as the nearest
    // value the file can hold, so the file always reads back.
    if (std::isnan(v)) v = 0.0f;
    else if (std::isinf(v)) v = v > 0 ? FLT_MAX : -FLT_MAX;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string defaultDataDir() {
    if (const char* d = std::getenv("NIGHTLATCH_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "nightlatch").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local/share/nightlatch").string();
    return (fs::temp_directory_path() / "nightlatch").string();
}

namespace {

// What a save killed half-way leaves beside the file: writeDurably's temporary,
// "settings.json.tmp-" and mkstemp's six letters and digits. Only such files go.
void removeLeftovers(const std::string& dataDir) {
    static constexpr std::string_view kPrefix = "settings.json.tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != kPrefix.size() + 6 || name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kPrefix.size()), name.end(),
                         [](unsigned char c) { return std::isalnum(c); }))
            continue;
        std::error_code rec;
        if (it->is_regular_file(rec) && !it->is_symlink(rec)) fs::remove(it->path(), rec);
    }
}

}  // namespace

Settings::Settings(std::string dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    path_ = (fs::path(dataDir) / "settings.json").string();
    removeLeftovers(dataDir);
    std::string text;
    if (!readAll(path_, text)) return;  // no file yet: defaults
    std::string error;
    if (parse(text, values_, error)) return;
    values_.clear();
    // Keep the damaged file for whoever wants to look at it; never overwrite an older one.
    std::string aside = path_ + ".damaged";
    for (int i = 1; fs::exists(aside); ++i) aside = path_ + ".damaged-" + std::to_string(i);
    fs::rename(path_, aside, ec);
    if (!ec) damagedCopy_ = aside;
    if (!ec)
        warning_ = "the settings file " + path_ + " is damaged (" + error + "); it was kept as " + aside +
                   " and the game starts from defaults";
    else
        warning_ = "the settings file " + path_ + " is damaged (" + error + "); it could not be set aside (" +
                   ec.message() + ") and the game starts from defaults";
}

Settings::~Settings() { save(); }

bool Settings::parse(std::string_view text, std::map<std::string, Value, std::less<>>& out, std::string& error) {
    using Type = jdom::Value::Type;
    jdom::Value root;
    jdom::ParseError pe;
    if (!jdom::parse(text, root, pe)) {
        auto [line, column] = jdom::lineColumn(text, pe.offset);
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + pe.message;
        return false;
    }
    if (root.type != Type::Object) {
        error = "not a JSON object";
        return false;
    }
    std::map<std::string, Value, std::less<>> values;
    for (const jdom::Member& m : root.members) {
        const std::string& key = m.key;
        const jdom::Value& v = m.value;
        if (v.type != Type::Object || v.members.size() != 1) {
            error = "key '" + key + "' is not {\"int\": n}, {\"float\": x} or {\"string\": s}";
            return false;
        }
        const jdom::Member& it = v.members.front();
        if (it.key == "int" && it.value.type == Type::Int) {
            const int64_t n = it.value.i;
            if (n < INT_MIN || n > INT_MAX) {
                error = "key '" + key + "' is out of range";
                return false;
            }
            values[key] = static_cast<int>(n);
        } else if (it.key == "float" && it.value.isNumber()) {
            const double d = it.value.number();
            // A float key holds a float: a larger value would turn into infinity, which the
            // file cannot hold.
            // (the shortest text of the largest float reads back a hair above it: that rounds)
            const double most = static_cast<double>(FLT_MAX) * (1.0 + std::ldexp(1.0, -24));
            if (!std::isfinite(d) || std::fabs(d) > most) {
                error = "key '" + key + "' is not a finite float";
                return false;
            }
            values[key] = static_cast<float>(std::clamp(d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
        } else if (it.key == "string" && it.value.type == Type::String) {
            values[key] = it.value.s;
        } else {
            error = "key '" + key + "' has a value of the wrong kind";
            return false;
        }
    }
    out = std::move(values);
    return true;
}

std::string Settings::serialise(const std::map<std::string, Value, std::less<>>& values) {
    std::string s = "{\n";
    bool first = true;
    for (auto& [k, v] : values) {
        if (!first) s += ",\n";
        first = false;
        s += "  " + nlohmann::json(k).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ": ";
        if (auto* i = std::get_if<int>(&v)) s += "{\"int\": " + std::to_string(*i) + "}";
        else if (auto* f = std::get_if<float>(&v)) s += "{\"float\": " + floatText(*f) + "}";
        else s += "{\"string\": " + nlohmann::json(std::get<std::string>(v)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
    }
    s += first ? "}\n" : "\n}\n";
    return s;
}

int Settings::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}

float Settings::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

std::string Settings::getString(std::string_view key, std::string fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return fallback;
}

bool Settings::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Settings::setInt(std::string_view key, int v) {
    values_.insert_or_assign(std::string(key), v);
    changed();
}
void Settings::setFloat(std::string_view key, float v) {
    values_.insert_or_assign(std::string(key), v);
    changed();
}
void Settings::setString(std::string_view key, std::string v) {
    values_.insert_or_assign(std::string(key), std::move(v));
    changed();
}
void Settings::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    changed();
}

void Settings::changed() {
    if (!dirty_) changedAt_ = -1;  // stamped by the next saveIfDue
    dirty_ = true;
}

bool Settings::save() {
    if (!dirty_ || path_.empty()) {
        if (path_.empty()) dirty_ = false;
        return true;
    }
    std::string why;
    if (!writeDurably(path_, serialise(values_), why)) {
        saveFailure_ = why;
        if (!failing_)  // one line for a run of failures, not one a retry
            saveWarning_ = "settings not saved in " + fs::path(path_).parent_path().string() + " (" + why +
                           "); trying again in a few seconds";
        failing_ = true;
        return false;
    }
    dirty_ = false;
    failing_ = false;
    saveFailure_.clear();
    return true;
}

std::string Settings::takeSaveWarning() {
    std::string w;
    w.swap(saveWarning_);
    return w;
}

void Settings::saveIfDue(double now, double delay) {
    if (!dirty_) return;
    if (changedAt_ < 0) changedAt_ = now;
    if (now - changedAt_ >= delay && !save()) changedAt_ = now;  // a failed write tries again later
}

}  // namespace nl
