#pragma once
// Stored settings: int, float and string values under string keys, kept across runs.
// Reading an absent key gives 0, 0.0 or "". Writes are visible at once; the store reaches disk
// durably (a temporary file, flushed, renamed over the old one) on save(), on a scene change,
// at exit and a few seconds after a change.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace nl {

/// The player's own data folder: `$NIGHTLATCH_DATA_DIR`, else `$XDG_DATA_HOME/nightlatch`, else
/// `~/.local/share/nightlatch` (what `play` uses when no `--data-dir` is given).
std::string defaultDataDir();

class Settings {
public:
    using Value = std::variant<int, float, std::string>;

    Settings() = default;  ///< in memory only, never written
    /// Backed by `<dataDir>/settings.json`. A damaged file is set aside and the store starts
    /// empty; `warning()` then says what happened, once. The temporaries of saves cut short
    /// (`settings.json.tmp-XXXXXX`) are removed; nothing else in the folder is touched.
    explicit Settings(std::string dataDir);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string fallback = "") const;
    bool hasKey(std::string_view key) const;
    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setString(std::string_view key, std::string v);
    void deleteKey(std::string_view key);

    /// Writes the file now if anything changed. Returns false (and keeps the change pending)
    /// when the write failed.
    bool save();
    /// Saves when a change is older than `delaySeconds`; `nowSeconds` is any steady clock (the
    /// world passes its unscaled time, which is real time in the desktop game).
    void saveIfDue(double nowSeconds, double delaySeconds = 2.0);
    bool dirty() const { return dirty_; }
    /// The last save failed and its values are not on disk (yet): a full disk, a read-only
    /// folder. Cleared by the next save that works.
    bool saveFailing() const { return failing_; }
    /// "settings not saved in <folder> (<reason>); ..." once for each run of failed saves,
    /// then empty until a save works and another fails.
    std::string takeSaveWarning();
    /// While saveFailing(): why the last try failed ("cannot write: No space left on device"),
    /// which the desktop's notice shows; empty once a save works.
    const std::string& saveFailure() const { return saveFailure_; }
    const std::string& path() const { return path_; }
    /// Set once when the file on disk could not be read; empty otherwise.
    const std::string& warning() const { return warning_; }
    /// Where a damaged file was kept (`settings.json.damaged`...); empty when none was, or it
    /// could not be moved.
    const std::string& damagedCopy() const { return damagedCopy_; }
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

    /// The file's text for `values` (exposed for tests and fuzzing).
    static std::string serialise(const std::map<std::string, Value, std::less<>>& values);
    /// Parses a file's text; false when it is damaged.
    static bool parse(std::string_view text, std::map<std::string, Value, std::less<>>& out, std::string& error);

private:
    void changed();
    std::map<std::string, Value, std::less<>> values_;
    std::string path_;
    std::string warning_;
    std::string damagedCopy_;
    bool dirty_ = false;
    bool failing_ = false;
    std::string saveWarning_;
    std::string saveFailure_;
    double changedAt_ = -1;
};

}  // namespace nl
