/*
 * Turns a world's colliders into world-space triangles and runs them through Recast into a
 * single-tile Detour mesh. The settings and the triangles are gathered separately, then
 * buildNavMesh voxelises the triangles, filters and erodes the walkable cells, and traces them
 * into polygons that are packed for Detour. Each stage reads the result of the one before, so
 * their order is fixed. The caller owns the returned mesh and frees it with dtFreeNavMesh.
 */
#include "engine/navigation/navmesh_build.h"

#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/world.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nl {

// Vertices are not shared: each triangle appends three of its own. The second triangle added to an
// empty geometry therefore gets base 3 and uses indices 3, 4 and 5.
void NavGeometry::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    const int base = int(verts.size() / 3);
    for (const Vec3* v : {&a, &b, &c}) verts.insert(verts.end(), {v->x, v->y, v->z});
    // Recast takes the face normal from cross(b - a, c - a); make every face usable from above.
    const Vec3 n = glm::cross(b - a, c - a);
    // For a = (0,0,0), b = (1,0,0), c = (0,0,1) the cross product is (0,-1,0), so the last two
    // indices are swapped.
    if (n.y < 0) tris.insert(tris.end(), {base, base + 2, base + 1});
    else tris.insert(tris.end(), {base, base + 1, base + 2});
}

NavBuildSettings NavBuildSettings::fromScene(const World& w) {
    NavBuildSettings s;
    // A value that is not finite or lies outside its range gives the default, not the nearest
    // limit: a slope of 95 becomes 45. The cell sizes have lower limits above zero because
    // buildNavMesh divides by them.
    auto get = [&](const char* key, float def, float lo, float hi) {
        const double v = w.sceneSetting(key, def);
        return std::isfinite(v) && v >= lo && v <= hi ? float(v) : def;
    };
    s.agentRadius = get("navmesh.agentRadius", s.agentRadius, 0, 50);
    s.agentHeight = get("navmesh.agentHeight", s.agentHeight, 0.05f, 50);
    s.agentClimb = get("navmesh.agentClimb", s.agentClimb, 0, 50);
    s.agentSlope = get("navmesh.agentSlope", s.agentSlope, 0, 89.9f);
    s.cellSize = get("navmesh.cellSize", s.cellSize, 0.01f, 10);
    s.cellHeight = get("navmesh.cellHeight", s.cellHeight, 0.01f, 10);
    return s;
}

namespace {

// A box in the object's local space, `half` extents around `center`, as 12 triangles.
void addBox(NavGeometry& g, const Transform& t, const Vec3& center, const Vec3& half) {
    // Bits 0, 1 and 2 of the index choose the positive side on x, y and z: corner 5 is +x, -y, +z.
    Vec3 p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = t.transformPoint(center + Vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                              (i & 4) ? half.z : -half.z));
    // Corners run around the rim of each face, so the two triangles below share a diagonal and
    // cover it. The winding can differ between faces because addTriangle turns them.
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (auto& f : faces) {
        g.addTriangle(p[f[0]], p[f[1]], p[f[2]]);
        g.addTriangle(p[f[0]], p[f[2]], p[f[3]]);
    }
}

}  // namespace

NavGeometry gatherStaticGeometry(World& w) {
    NavGeometry g;
    w.visit([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return true;
        if (o.getComponentInParent<NavMeshAgent>()) return true;  // moves with its agent
        for (Collider* c : o.getComponents<Collider>()) {
            if (!c->enabled() || c->isTrigger || !c->navigationStatic || dynamic_cast<CharacterController*>(c))
                continue;
            if (c->attachedRigidbody()) continue;
            const Transform& t = o.transform();
            if (auto* b = dynamic_cast<BoxCollider*>(c)) {
                // A negative size describes the same box, so only its magnitude counts.
                addBox(g, t, b->center, glm::abs(b->size) * 0.5f);
            } else if (auto* s = dynamic_cast<SphereCollider*>(c)) {
                // A sphere is represented by its enclosing cube, as a capsule below is by its
                // enclosing box.
                addBox(g, t, s->center, Vec3(s->radius));
            } else if (auto* k = dynamic_cast<CapsuleCollider*>(c)) {
                Vec3 half(k->radius);
                // The height includes the round ends, so it cannot count for less than the radius.
                // Height 2 and radius 0.5 give half extents of 1 along the axis and 0.5 across it.
                half[int(k->direction) % 3] = std::max(k->height * 0.5f, k->radius);
                addBox(g, t, k->center, half);
            } else if (auto* m = dynamic_cast<MeshCollider*>(c)) {
                const int nv = int(m->vertices.size() / 3);
                auto vert = [&](int i) {
                    return t.transformPoint(Vec3(m->vertices[i * 3], m->vertices[i * 3 + 1], m->vertices[i * 3 + 2]));
                };
                // An incomplete triple at the end is dropped, and a triangle with an index outside
                // the vertex array is skipped before vert() reads it.
                for (size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
                    const int a = m->triangles[i], b = m->triangles[i + 1], d = m->triangles[i + 2];
                    if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) continue;
                    g.addTriangle(vert(a), vert(b), vert(d));
                }
            }
        }
        return true;
    });
    return g;
}

dtNavMesh* buildNavMesh(const NavGeometry& geo, const NavBuildSettings& s, std::string& error) {
    const int nverts = int(geo.verts.size() / 3);
    const int ntris = int(geo.tris.size() / 3);
    if (ntris == 0) {
        error = "no static colliders to walk on";
        return nullptr;
    }
    // Checked before the bounds are taken, since one NaN or infinity would spoil the grid size
    // computed from them.
    for (float v : geo.verts)
        if (!std::isfinite(v)) {
            error = "a static collider has a position that is not a finite number";
            return nullptr;
        }
    rcConfig cfg{};
    float bmin[3], bmax[3];
    rcCalcBounds(geo.verts.data(), nverts, bmin, bmax);
    bmax[1] += s.agentHeight;  // room above the highest floor
    // A level too wide (or too tall) for one tile at the asked resolution gets coarser cells
    // rather than no mesh.
    constexpr float kMaxCells = 2048, kMaxLayers = 8000;
    const float extent = std::max(bmax[0] - bmin[0], bmax[2] - bmin[2]);
    // With cells of 0.15 this takes effect above 307.2 units: a level 614.4 wide gets cells of
    // 0.3.
    cfg.cs = std::max(s.cellSize, extent / kMaxCells);
    cfg.ch = std::max(s.cellHeight, (bmax[1] - bmin[1]) / kMaxLayers);
    cfg.walkableSlopeAngle = s.agentSlope;
    // Rounding favours clearance: height and radius go up, climb goes down. By default a radius of
    // 0.5 over cells of 0.15 is 3.33, which becomes 4 cells. Recast needs a walkable height of at
    // least 3.
    cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = int(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas are counted in cells, so they grow with the cell size. At 0.15, 64 cells cover
    // 1.44 square units and 400 cover 9.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // A level narrower than half a cell rounds to zero cells. The margin of 2 allows for rounding
    // at the size limit.
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > kMaxCells + 2 || cfg.height > kMaxCells + 2) {
        error = "the level's bounds cannot be divided into navmesh cells";
        return nullptr;
    }

    rcContext ctx(false);
    // Returns a null pointer so a stage can set the error and leave in one statement; the
    // unique_ptrs release what was built so far.
    auto fail = [&](const char* what) {
        error = what;
        return nullptr;
    };
    std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> solid(rcAllocHeightfield(), rcFreeHeightField);
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the height field");
    // Zero is Recast's unwalkable area. The marking call only raises triangles within the slope
    // limit.
    std::vector<unsigned char> areas(size_t(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geo.verts.data(), nverts, geo.tris.data(), ntris,
                            areas.data());
    // Span tops are rounded up to whole cells; a floor lying exactly on a cell boundary would
    // come out a cell high from rounding error alone. A hair lower, it stays where it is.
    std::vector<float> lowered = geo.verts;
    // Only y is lowered, and in a copy, since the caller's geometry is const. At a cell height of
    // 0.1 the drop is 0.001.
    for (size_t i = 1; i < lowered.size(); i += 3) lowered[i] -= cfg.ch * 0.01f;
    if (!rcRasterizeTriangles(&ctx, lowered.data(), nverts, geo.tris.data(), areas.data(), ntris, *solid,
                              cfg.walkableClimb))
        return fail("rasterising the level failed");
    // This filter makes low obstacles walkable again, while the next two remove ledges and spots
    // under low ceilings. Run last, it could restore what they removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(rcAllocCompactHeightfield(),
                                                                               rcFreeCompactHeightfield);
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("building the compact height field failed");
    solid.reset();
    // Keeps the agent's centre a radius away from walls and edges, so paths can treat it as a
    // point. It has to precede the distance field and the regions, which are built from the
    // remaining area.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("eroding by the agent radius failed");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("building the distance field failed");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("building regions failed");
    std::unique_ptr<rcContourSet, void (*)(rcContourSet*)> cset(rcAllocContourSet(), rcFreeContourSet);
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("building contours failed");
    std::unique_ptr<rcPolyMesh, void (*)(rcPolyMesh*)> pmesh(rcAllocPolyMesh(), rcFreePolyMesh);
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("building polygons failed");
    std::unique_ptr<rcPolyMeshDetail, void (*)(rcPolyMeshDetail*)> dmesh(rcAllocPolyMeshDetail(),
                                                                         rcFreePolyMeshDetail);
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("building the detail mesh failed");
    // An empty result is not an error to Recast, so it is tested here. The vertex limit below
    // comes from 16-bit indices, with 0xffff reserved as the null index.
    if (pmesh->npolys == 0) return fail("no surface is walkable for agents of this radius, height and slope");
    if (pmesh->nverts >= 0xffff) return fail("the mesh has too many vertices for one tile");

    // Detour's query filter accepts polygons by their flags, and one with no flags set is never
    // passable.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    // The parameters only point into pmesh and dmesh, so both must live until dtCreateNavMeshData
    // has copied them. The agent sizes are in world units here, not in cells as in cfg.
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return fail("creating the navmesh data failed");
    dtNavMesh* nav = dtAllocNavMesh();
    // On success the mesh owns the data through DT_TILE_FREE_DATA; on failure it is still ours to
    // free.
    if (!nav || dtStatusFailed(nav->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(nav);
        return fail("initialising the navmesh failed");
    }
    return nav;
}

}  // namespace nl
