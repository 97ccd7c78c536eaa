#pragma once
// Baked navigation meshes: `./nightlatch bake` (and the build) writes each level's mesh next
// to its scene, `scenes/house.json` -> `scenes/house.navmesh`; loading the level reads the
// baked tile instead of running Recast.
//
// The file (little-endian): "NLNAVM1\0", uint32 format version, uint32 tile bytes, uint64 hash
// of the scene file's text, uint64 hash of the mesh's input (the static geometry gathered from
// the loaded scene and the navmesh settings), then the Detour tile data. The same scene gives
// the same bytes. Load uses the tile only when the input hash matches the scene as loaded, so
// a stale file can never give a wrong mesh (it is rebuilt at load, with one warning); lint
// warns when the text hash shows the scene changed since the bake.
#include "engine/navigation/navmesh_build.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class dtNavMesh;

namespace nl {

uint64_t navTextHash(std::string_view text);
uint64_t navInputHash(const NavGeometry& geo, const NavBuildSettings& s);
/// `dir/name.json` -> `dir/name.navmesh`.
std::string bakedNavMeshPath(const std::string& scenePath);

/// The baked mesh at `path` if its input hash is `inputHash`; null otherwise, with `why` empty
/// when there is no file and set when there is one that cannot be used.
dtNavMesh* readBakedNavMesh(const std::string& path, uint64_t inputHash, std::string& why);
/// The text hash recorded in the baked file, or nothing when there is no readable one.
std::optional<uint64_t> bakedTextHash(const std::string& path);
/// The file's bytes for `nav` (a single-tile mesh).
std::string bakedNavMeshBytes(const dtNavMesh& nav, uint64_t textHash, uint64_t inputHash);

/// Bakes the scene file `scenePath` (loaded in a world of its own from `contentDir`): writes
/// its .navmesh when the bytes differ from the file there. Returns false with `message` set on
/// failure; `message` otherwise says what was done ("written", "up to date", "no agents").
bool bakeSceneNavMesh(const std::string& contentDir, const std::string& scenePath, std::string& message);

}  // namespace nl
