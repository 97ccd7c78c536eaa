#pragma once
// Building a Detour navigation mesh with Recast from a triangle soup.
#include "platform/math.h"

#include <string>
#include <vector>

class dtNavMesh;

namespace nl {

class World;

struct NavGeometry {
    std::vector<float> verts;  ///< x, y, z triples, world space
    std::vector<int> tris;     ///< index triples; walkable surfaces face up (counter-clockwise seen from above)
    void addTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
};

struct NavBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;  ///< degrees
    float cellSize = 0.15f;
    float cellHeight = 0.1f;
    /// From the scene's settings ("navmesh.agentRadius" ...), with the defaults above.
    static NavBuildSettings fromScene(const World& w);
};

/// The static, non-trigger colliders of the scene's active objects, as triangles. Colliders
/// on bodies, character capsules and objects that carry an agent are left out.
NavGeometry gatherStaticGeometry(World& w);

/// Builds a single-tile mesh; null with `error` set when it cannot.
dtNavMesh* buildNavMesh(const NavGeometry& geo, const NavBuildSettings& s, std::string& error);

}  // namespace nl
