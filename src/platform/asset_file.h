#pragma once
// Asset files under content/: the one guard every asset name goes through, the one way they
// are read (with line and column), the kinds of asset a field may name, and the checkers lint
// runs on each folder of content/. The kinds and checkers a world uses are its own copy: one
// registered on a world never reaches another world in the same process.
#include "platform/json_tree.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

class World;

/// Asset names are file stems: letters, digits, '_', '-', '.', ' ' and no "..", so a level can
/// never name a path outside its asset folder. A prefab also allows '/' between folders
/// ("prefabs/house/body.json"), never at the start.
bool validAssetName(std::string_view name);
bool validContentPath(std::string_view path);
/// content/<folder>/<name>.json, or nothing when the name fails the guard.
std::optional<std::string> assetFilePath(const World& w, const std::string& folder, const std::string& name);
/// Reads content/<folder>/<name>.json through the guard; messages name "<folder>/<name>.json".
bool readAssetDocument(const World& w, const std::string& folder, const std::string& name, jdom::Document& out,
                       std::string& error);

/// Reads content/<folder>/<name>.json as text through the guard; false with `error` ("'x' is
/// not an asset name ...", "<folder>/<name>.json: cannot read the file").
bool readAssetText(const World& w, const std::string& folder, const std::string& name, std::string& text,
                   std::string& error);

/// Whether `name` is a known asset of a kind ("animset", "cutscene", "clip", "prefab", ...),
/// for the loader and lint. At static initialisation: a default every world starts with.
using AssetExists = std::function<bool(World&, const std::string&)>;
void registerAssetKind(const std::string& kind, AssetExists exists);
/// For one world only (a test's own kind).
void registerAssetKind(World& w, const std::string& kind, AssetExists exists);
/// Null when the kind was never registered.
const AssetExists* assetKind(World& w, const std::string& kind);

/// One problem of an asset file: its place (0 when the file as a whole) and the message.
struct AssetProblem {
    int line = 0, column = 0;
    std::string message;
};
/// Checks a file of one kind ("tree", "animset", "cutscene", "clips", "quality", "config"; lint
/// finds a file's kind by its folder under content/) from its text and its name for messages.
using AssetChecker = std::function<std::vector<AssetProblem>(World&, std::string_view text, const std::string& file)>;
void registerAssetChecker(const std::string& kind, AssetChecker check);
void registerAssetChecker(World& w, const std::string& kind, AssetChecker check);
const AssetChecker* assetChecker(World& w, const std::string& kind);

}  // namespace nl
