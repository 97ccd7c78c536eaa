#pragma once
// One kind of parsed asset file (animation sets, cutscenes, behaviour trees), read once per
// owner: the first ask of a name reads content/<folder>/<name>.json through the asset-name
// guard and hands its text to the kind's parser; later asks give the same object. A file that
// is missing or bad stays null from then on, its reason logged once.
#include "platform/asset_file.h"
#include "platform/world.h"

#include <exception>
#include <map>
#include <memory>
#include <string>

namespace nl {

template <class T>
class AssetCache {
public:
    struct Kind {
        const char* folder;        ///< under content/: "animsets", "cutscenes", "ai"
        const char* logAs;         ///< a failure's log line starts "<logAs>: "
        bool logUnreadable;        ///< a missing or unreadable file is logged too (else null quietly)
    };
    explicit AssetCache(Kind kind) : kind_(kind) {}

    /// The asset `name`, parsed by `parse(text, shown)` (shown: "<folder>/<name>.json"; it
    /// returns a T, or throws with the reason) on the first ask; null when it failed.
    template <class Parse>
    const T* get(World& w, const std::string& name, Parse&& parse) {
        if (auto it = items_.find(name); it != items_.end()) return it->second.get();
        std::unique_ptr<T> loaded;
        std::string error;
        if (auto made = read(w, name, parse, error)) loaded = std::move(made);
        else if (!error.empty()) w.log(std::string(kind_.logAs) + ": " + error);
        return (items_[name] = std::move(loaded)).get();
    }

    /// Reads and parses without keeping it; null with `error` (empty when the file is missing
    /// or unreadable and the kind does not log that).
    template <class Parse>
    std::unique_ptr<T> read(const World& w, const std::string& name, Parse&& parse, std::string& error) const {
        std::string text;
        if (!readAssetText(w, kind_.folder, name, text, error)) {
            if (!kind_.logUnreadable) error.clear();
            return nullptr;
        }
        try {
            return std::make_unique<T>(parse(text, std::string(kind_.folder) + "/" + name + ".json"));
        } catch (const std::exception& e) {
            error = e.what();
            return nullptr;
        }
    }

private:
    Kind kind_;
    std::map<std::string, std::unique_ptr<T>, std::less<>> items_;
};

}  // namespace nl
