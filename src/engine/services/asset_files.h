#pragma once
// Helpers the services share for their asset files under content/.
#include "platform/value.h"
#include "platform/world.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace nl::services {

/// Asset names are file stems: letters, digits, '_', '-', '.', ' ' and no "..", so a level can
/// never name a path outside the asset folder.
bool validAssetName(const std::string& name);
/// content/<folder>/<name>.json, or nothing when the name is not valid.
std::optional<std::string> assetPath(const World& w, const std::string& folder, const std::string& name);
/// Reads and parses a JSON file; throws std::runtime_error naming the file.
nlohmann::json readJsonFile(const std::string& path);
/// An event argument from JSON: none, int, float, bool, string, or a 3-vector.
Arg argFromJson(const nlohmann::json& j);
/// A number member, or `fallback`; throws when present and not a finite number.
float numberOr(const nlohmann::json& o, const char* key, float fallback, const std::string& where);

}  // namespace nl::services
