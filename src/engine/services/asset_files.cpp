#include "engine/services/asset_files.h"

#include "engine/scene_loader.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace nl::services {

nlohmann::json readJsonFile(const std::string& path) {
    std::string text;
    if (!readFile(path, text)) throw std::runtime_error(path + ": cannot read the file");
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

Arg argFromJson(const nlohmann::json& j) {
    if (j.is_null()) return std::monostate{};
    if (j.is_boolean()) return j.get<bool>();
    std::string why;
    if (j.is_number()) {
        Arg a;
        if (!argFromNumber(j.get<double>(), j.is_number_integer(), j.is_number_integer() ? ArgKind::Int : ArgKind::Float, a, why))
            throw std::runtime_error("argument " + j.dump() + ": " + why);
        return a;
    }
    if (j.is_string()) return j.get<std::string>();
    if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number()) {
        Vec3 v;
        for (int i = 0; i < 3; ++i)
            if (!toFloat(j[static_cast<size_t>(i)].get<double>(), v[i], why)) throw std::runtime_error("argument " + j.dump() + ": " + why);
        return v;
    }
    throw std::runtime_error("an argument is none, a number, a bool, a string or three numbers");
}

float numberOr(const nlohmann::json& o, const char* key, float fallback, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    float x = 0;
    std::string why;
    if (!it->is_number() || !toFloat(it->get<double>(), x, why))
        throw std::runtime_error(where + ": \"" + key + "\" must be a finite number a float can hold");
    return x;
}

}  // namespace nl::services

namespace nl {

bool validAssetName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.find("..") != std::string::npos) return false;
    for (char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                        ch == '_' || ch == '-' || ch == '.' || ch == ' ';
        if (!ok) return false;
    }
    return true;
}

bool validContentPath(std::string_view path) {
    if (path.empty() || path.size() > 512 || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (!validAssetName(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> assetFilePath(const World& w, const std::string& folder, const std::string& name) {
    if (!validAssetName(name)) return std::nullopt;
    return w.options().contentDir + "/" + folder + "/" + name + ".json";
}

bool readAssetDocument(const World& w, const std::string& folder, const std::string& name, jdom::Document& out,
                       std::string& error) {
    const std::string shown = folder + "/" + name + ".json";
    auto path = assetFilePath(w, folder, name);
    if (!path) {
        error = "'" + name + "' is not an asset name (letters, digits, '_', '-', '.', ' '; no \"..\")";
        return false;
    }
    return jdom::readDocument(*path, out, error, shown);
}

namespace {
// Defaults, filled at static initialisation only; each world copies them on first use.
struct Tables {
    std::map<std::string, AssetExists> kinds;
    std::map<std::string, AssetChecker> checkers;
};
Tables& defaults() {
    static Tables t;
    return t;
}
Tables& of(World& w) {
    struct PerWorld {
        Tables t;
        PerWorld() : t(defaults()) {}
    };
    return w.classState<PerWorld>().t;
}
}  // namespace

void registerAssetKind(const std::string& kind, AssetExists exists) { defaults().kinds[kind] = std::move(exists); }
void registerAssetKind(World& w, const std::string& kind, AssetExists exists) { of(w).kinds[kind] = std::move(exists); }
const AssetExists* assetKind(World& w, const std::string& kind) {
    auto& k = of(w).kinds;
    auto it = k.find(kind);
    return it == k.end() ? nullptr : &it->second;
}
void registerAssetChecker(const std::string& folder, AssetChecker check) { defaults().checkers[folder] = std::move(check); }
void registerAssetChecker(World& w, const std::string& folder, AssetChecker check) {
    of(w).checkers[folder] = std::move(check);
}
const AssetChecker* assetChecker(World& w, const std::string& folder) {
    auto& k = of(w).checkers;
    auto it = k.find(folder);
    return it == k.end() ? nullptr : &it->second;
}

}  // namespace nl
