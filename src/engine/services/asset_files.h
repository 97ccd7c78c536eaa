#pragma once
// Helpers the services share for their asset files under content/.
#include "platform/value.h"
#include "platform/world.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace nl::services {

/// The asset-name guard (platform/asset_file.h).
inline bool validAssetName(const std::string& name) { return nl::validAssetName(name); }
/// content/<folder>/<name>.json, or nothing when the name is not valid.
inline std::optional<std::string> assetPath(const World& w, const std::string& folder, const std::string& name) {
    return nl::assetFilePath(w, folder, name);
}
/// Reads and parses a JSON file; throws std::runtime_error naming the file.
nlohmann::json readJsonFile(const std::string& path);
/// An event argument from JSON: none, int, float, bool, string, or a 3-vector; numbers are
/// checked against the type they land in (see argFromText in platform/value.h).
Arg argFromJson(const nlohmann::json& j);
/// A number member, or `fallback`; throws when present and not a finite number.
float numberOr(const nlohmann::json& o, const char* key, float fallback, const std::string& where);

}  // namespace nl::services
