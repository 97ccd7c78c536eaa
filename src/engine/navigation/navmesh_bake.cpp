/*
 * Turns a scene's navigation mesh into a byte string with a fixed header, and back. A bake loads
 * the scene into a world of its own, builds the mesh, hashes the scene text and the mesh input,
 * and replaces the file only if the bytes changed. Reading runs the other way: header() must
 * accept the bytes before a hash or the tile is used, and it serves both the mesh reader and the
 * lint check. The put() calls and the get() offsets describe the same field order, so they must
 * change together.
 */
#include "engine/navigation/navmesh_bake.h"

#include "engine/lint.h"
#include "engine/scene_loader.h"
#include "platform/navigation.h"
#include "platform/world.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace nl {

namespace {

constexpr char kMagic[8] = {'N', 'L', 'N', 'A', 'V', 'M', '1', '\0'};
constexpr uint32_t kVersion = 1;
// Magic 8, version 4, tile size 4 and two hashes of 8 make 32, the offset at which the tile data
// starts.
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 8 + 8;

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    // The state carries over between calls, so hashing "ab" and then "c" equals hashing "abc" in
    // one go; block boundaries leave no trace in the result.
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        // Hashes the value's raw memory, so T must have no padding bytes, and floats 0.0 and -0.0
        // hash differently.
        bytes(&v, sizeof v);
    }
};

template <class T>
void put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
T get(const std::string& in, size_t at) {
    T v;
    // Copying avoids an aligned read through a cast pointer. Nothing here checks the range, so the
    // caller must know that at + sizeof v lies within the string.
    std::memcpy(&v, in.data() + at, sizeof v);
    return v;
}

bool readAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool header(const std::string& bytes, uint32_t& tileBytes, uint64_t& textHash, uint64_t& inputHash) {
    // The size test comes first, so the magic comparison and the fixed-offset reads below stay
    // inside the string.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, 8) != 0) return false;
    if (get<uint32_t>(bytes, 8) != kVersion) return false;
    tileBytes = get<uint32_t>(bytes, 12);
    textHash = get<uint64_t>(bytes, 16);
    inputHash = get<uint64_t>(bytes, 24);
    // The length must match exactly: a tile size of 1000 needs a file of 1032 bytes, so both a
    // cut-off file and one with extra bytes are refused.
    return bytes.size() == kHeaderBytes + tileBytes;
}

// Lint: a baked mesh whose scene text changed since the bake is stale.
[[maybe_unused]] const bool kLintRegistered = [] {
    registerSceneLintCheck([](World&, std::string_view text, const std::string& file, std::vector<Problem>& out) {
        const std::string baked = bakedNavMeshPath(file);
        std::error_code ec;
        // A scene with no baked file is not a problem; only an unreadable or outdated one is
        // reported.
        if (!std::filesystem::exists(baked, ec)) return;
        const auto recorded = bakedTextHash(baked);
        if (!recorded)
            out.push_back(Problem{file, 1, 1, "", "", "navmesh",
                                  "the baked navmesh " + baked + " cannot be read; run ./nightlatch bake", true});
        else if (*recorded != navTextHash(text))
            out.push_back(Problem{file, 1, 1, "", "", "navmesh",
                                  "the baked navmesh " + baked +
                                      " was baked from an older version of the scene (load rebuilds it if the geometry changed); run ./nightlatch bake",
                                  true});
    });
    return true;
}();

}  // namespace

uint64_t navTextHash(std::string_view text) {
    Fnv f;
    f.bytes(text.data(), text.size());
    return f.h;
}

uint64_t navInputHash(const NavGeometry& geo, const NavBuildSettings& s) {
    Fnv f;
    // With the version in the hash, raising kVersion also changes the input hash of unchanged
    // geometry.
    f.value(kVersion);
    for (float v : {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight}) f.value(v);
    // counts as 64 bits whatever size_t is, so that a 32-bit build (the browser's) reads the
    // same baked files
    f.value(static_cast<uint64_t>(geo.verts.size()));
    f.bytes(geo.verts.data(), geo.verts.size() * sizeof(float));
    f.value(static_cast<uint64_t>(geo.tris.size()));
    f.bytes(geo.tris.data(), geo.tris.size() * sizeof(int));
    return f.h;
}

std::string bakedNavMeshPath(const std::string& scenePath) {
    std::filesystem::path p(scenePath);
    p.replace_extension(".navmesh");
    return p.string();
}

std::optional<uint64_t> bakedTextHash(const std::string& path) {
    std::string bytes;
    uint32_t n;
    uint64_t text, input;
    if (!readAll(path, bytes) || !header(bytes, n, text, input)) return std::nullopt;
    return text;
}

dtNavMesh* readBakedNavMesh(const std::string& path, uint64_t inputHash, std::string& why) {
    why.clear();
    std::string bytes;
    if (!readAll(path, bytes)) return nullptr;
    uint32_t n;
    uint64_t text, input;
    if (!header(bytes, n, text, input)) {
        why = "not a baked navmesh of this version";
        return nullptr;
    }
    // Only the input hash decides here. An edit that changes the text but not the gathered
    // geometry or settings leaves the tile usable.
    if (input != inputHash) {
        why = "baked from another version of the scene";
        return nullptr;
    }
    // The tile is copied into Detour's own allocator because DT_TILE_FREE_DATA hands the buffer to
    // the mesh, which frees it together with itself.
    auto* data = static_cast<unsigned char*>(dtAlloc(n, DT_ALLOC_PERM));
    if (!data) {
        why = "out of memory";
        return nullptr;
    }
    std::memcpy(data, bytes.data() + kHeaderBytes, n);
    dtNavMesh* nav = dtAllocNavMesh();
    if (!nav || dtStatusFailed(nav->init(data, int(n), DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(nav);
        why = "its tile data is damaged";
        return nullptr;
    }
    return nav;
}

std::string bakedNavMeshBytes(const dtNavMesh& nav, uint64_t textHash, uint64_t inputHash) {
    const dtMeshTile* tile = nav.getTile(0);
    std::string out(kMagic, 8);
    // Without a tile the size is 0 and the result is the header alone, which header() still
    // accepts as 32 + 0 bytes.
    const uint32_t n = tile && tile->data ? uint32_t(tile->dataSize) : 0;
    put(out, kVersion);
    put(out, n);
    put(out, textHash);
    put(out, inputHash);
    if (n) out.append(reinterpret_cast<const char*>(tile->data), n);
    return out;
}

bool bakeSceneNavMesh(const std::string& contentDir, const std::string& scenePath, std::string& message) {
    std::string text;
    if (!readFile(scenePath, text)) {
        message = "cannot read the file";
        return false;
    }
    WorldOptions o;
    o.contentDir = contentDir;
    o.logSink = [](const World&, std::string_view) {};
    World w(o);
    try {
        w.loadSceneText(text, scenePath);
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
    const std::string out = bakedNavMeshPath(scenePath);
    // A scene without agents counts as success and returns before any file is read or written.
    if (w.findObjectsOfType<NavMeshAgent>(true).empty()) {
        message = "no agents, no navmesh";
        return true;
    }
    const NavBuildSettings s = NavBuildSettings::fromScene(w);
    const NavGeometry geo = gatherStaticGeometry(w);
    std::string error;
    dtNavMesh* nav = buildNavMesh(geo, s, error);
    if (!nav) {
        message = "navmesh build failed: " + error;
        return false;
    }
    // The text hash covers the text exactly as read from disk, while the input hash covers what
    // the loaded world yielded.
    const std::string bytes = bakedNavMeshBytes(*nav, navTextHash(text), navInputHash(geo, s));
    dtFreeNavMesh(nav);
    std::string old;
    if (readAll(out, old) && old == bytes) {
        message = out + " up to date";
        return true;
    }
    // Writing beside the target and renaming afterwards keeps the previous bake in place if the
    // write fails. The inner block closes the stream before the rename.
    const std::string tmp = out + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), std::streamsize(bytes.size()));
        if (!f.flush()) {
            message = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) {
        message = "cannot write " + out + ": " + ec.message();
        return false;
    }
    message = out + " written (" + std::to_string(bytes.size()) + " bytes)";
    return true;
}

}  // namespace nl
