#include "engine/services/asset_files.h"

#include "engine/scene_loader.h"

#include <cmath>
#include <stdexcept>

namespace nl::services {

bool validAssetName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.find("..") != std::string::npos) return false;
    for (char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                        ch == '_' || ch == '-' || ch == '.' || ch == ' ';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> assetPath(const World& w, const std::string& folder, const std::string& name) {
    if (!validAssetName(name)) return std::nullopt;
    return w.options().contentDir + "/" + folder + "/" + name + ".json";
}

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
    if (j.is_number_integer()) return j.get<int>();
    if (j.is_number()) return j.get<float>();
    if (j.is_string()) return j.get<std::string>();
    if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number())
        return Vec3{j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    throw std::runtime_error("an argument is none, a number, a bool, a string or three numbers");
}

float numberOr(const nlohmann::json& o, const char* key, float fallback, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_number() || !std::isfinite(it->get<double>()))
        throw std::runtime_error(where + ": \"" + key + "\" must be a finite number");
    return it->get<float>();
}

}  // namespace nl::services
