/*
 * Turns a level's triangles into a tiled Detour navigation mesh and answers nearest-point, ray and
 * path queries on it. A bake checks its input, hashes it, and either takes finished tiles from a
 * process-wide cache or runs the Recast pipeline tile by tile. The resulting bytes are then copied
 * into a Detour mesh and query object owned by this NavMesh, so cached data is shared while live
 * meshes are not. Queries first snap their points to a polygon and report failure when the mesh is
 * empty or a point is not finite.
 */
#include "engine/nav/NavMesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <mutex>

#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "Recast.h"
#include "engine/base/Log.h"

namespace nw {

// Module-internal: the agents' crowd runs on the same Detour mesh.
dtNavMesh* DetourMeshOf(const NavMesh& mesh);

namespace {

// Stamped on each baked polygon and required by the query filter. The two uses must agree, or
// queries would find no polygon at all.
constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxQueryNodes = 4096;
// Sizes of buffers that live on the stack during a query: polygon references here, corner points
// (three floats each) below.
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 256;
constexpr size_t kBakeCacheCapacity = 8;

// A finished bake as plain bytes: what the cache keeps and every mesh is rebuilt from.
struct BakedData {
    dtNavMeshParams params{};
    std::vector<std::vector<unsigned char>> tiles;
    Vector3 boundsMin{}, boundsMax{};
    int polygons = 0;
};

// Keeps the most recently used bakes. `order` and `entries` hold the same keys, each once, and
// both change under the mutex.
struct BakeCache {
    std::mutex mutex;
    std::list<uint64_t> order;  // most recent first
    std::map<uint64_t, std::shared_ptr<const BakedData>> entries;

    std::shared_ptr<const BakedData> Find(uint64_t key) {
        std::lock_guard lock(mutex);
        auto it = entries.find(key);
        if (it == entries.end()) return nullptr;
        // Moves the key to the front so a bake in use is evicted last. The list is short, so a
        // linear remove is enough.
        order.remove(key);
        order.push_front(key);
        return it->second;
    }
    void Put(uint64_t key, std::shared_ptr<const BakedData> data) {
        std::lock_guard lock(mutex);
        // Baking happens outside the lock, so two threads may bake the same input and both store
        // it. Without this remove the key would stand in `order` twice, and evicting one copy
        // would drop an entry the other still names.
        if (entries.count(key)) order.remove(key);
        entries[key] = std::move(data);
        order.push_front(key);
        while (order.size() > kBakeCacheCapacity) {
            // Erases the map entry first, while back() still names the key. Whoever holds the
            // shared pointer keeps the evicted data alive.
            entries.erase(order.back());
            order.pop_back();
        }
    }
};
BakeCache& Cache() {
    static BakeCache cache;
    return cache;
}

// FNV-1a over the raw bytes; the key of the bake cache.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    template <class T>
    void Value(const T& v) { Bytes(&v, sizeof(v)); }
};

// Covers what shapes the bake: both counts, the geometry and the settings. The scene name is left
// out, so two scenes with identical geometry and settings share one cache entry. A new setting
// that affects the bake must be added here, or a changed value would return the old mesh.
uint64_t HashInput(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                   const NavMeshBuildSettings& s) {
    Hasher h;
    h.Value(vertices.size());
    for (const Vector3& v : vertices) {
        h.Value(v.x);
        h.Value(v.y);
        h.Value(v.z);
    }
    h.Value(indices.size());
    if (!indices.empty()) h.Bytes(indices.data(), indices.size() * sizeof(int));
    const float fs[] = {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight,
                        s.minRegionArea, s.mergeRegionArea, s.maxEdgeLength, s.maxSimplificationError,
                        s.detailSampleDistance, s.detailSampleMaxError};
    h.Bytes(fs, sizeof(fs));
    h.Value(s.tileSize);
    return h.h;
}

std::string SceneLabel(std::string_view sceneName) {
    return sceneName.empty() ? std::string("(unnamed)") : std::string(sceneName);
}

// Recast reports its own failures through the context; pass them on with the scene's name.
class BakeContext : public rcContext {
public:
    explicit BakeContext(std::string scene) : rcContext(false), scene_(std::move(scene)) {}

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR)
            Log::Error("NavMesh bake of scene '" + scene_ + "': " + std::string(msg, static_cast<size_t>(len)));
    }

private:
    std::string scene_;
};

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Positive(float v) { return std::isfinite(v) && v > 0; }

// Returns the first problem as text, or an empty string when all settings are usable. The isfinite
// tests also turn away NaN and infinity. Cell sizes must be above zero because they are divisors
// later.
std::string CheckSettings(const NavMeshBuildSettings& s) {
    auto bad = [](const char* name, float v) { return std::string(name) + " is " + std::to_string(v) + ", must be a positive number"; };
    if (!Positive(s.agentRadius)) return bad("agentRadius", s.agentRadius);
    if (!Positive(s.agentHeight)) return bad("agentHeight", s.agentHeight);
    if (!(std::isfinite(s.agentMaxClimb) && s.agentMaxClimb >= 0)) return bad("agentMaxClimb", s.agentMaxClimb);
    // 90 degrees is excluded because its cosine is about 0, and the slope test would then accept
    // vertical walls as floor.
    if (!(std::isfinite(s.agentMaxSlope) && s.agentMaxSlope >= 0 && s.agentMaxSlope < 90))
        return "agentMaxSlope is " + std::to_string(s.agentMaxSlope) + ", must be in [0, 90) degrees";
    if (!Positive(s.cellSize)) return bad("cellSize", s.cellSize);
    if (!Positive(s.cellHeight)) return bad("cellHeight", s.cellHeight);
    if (s.tileSize < 16 || s.tileSize > 1024) return "tileSize is " + std::to_string(s.tileSize) + ", must be 16..1024 cells";
    if (!Positive(s.maxEdgeLength)) return bad("maxEdgeLength", s.maxEdgeLength);
    if (!Positive(s.maxSimplificationError)) return bad("maxSimplificationError", s.maxSimplificationError);
    if (!(std::isfinite(s.minRegionArea) && s.minRegionArea >= 0)) return bad("minRegionArea", s.minRegionArea);
    if (!(std::isfinite(s.mergeRegionArea) && s.mergeRegionArea >= 0)) return bad("mergeRegionArea", s.mergeRegionArea);
    if (!(std::isfinite(s.detailSampleDistance) && s.detailSampleDistance >= 0)) return bad("detailSampleDistance", s.detailSampleDistance);
    if (!(std::isfinite(s.detailSampleMaxError) && s.detailSampleMaxError >= 0)) return bad("detailSampleMaxError", s.detailSampleMaxError);
    return {};
}

// Smallest power of two not below v, for v of at least 1. Copying the top bit into all lower bits
// and adding 1 does it: 15 becomes 14 (1110), then 1111, then 16. The first decrement makes 16
// stay 16.
unsigned NextPow2(unsigned v) {
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}
// Rounds down, which is exact for the powers of two passed in: 16 takes four shifts to reach 1 and
// gives 4, and 1 gives 0.
unsigned Log2(unsigned v) {
    unsigned r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

// One tile of the grid: voxelise the triangles that touch it, then walk the Recast pipeline
// down to Detour tile data. Returns false (with the reason logged) on a Recast failure; an empty
// `out` with true means the tile has nothing to walk on.
bool BakeTile(BakeContext& ctx, const rcConfig& base, const float* verts, int nverts, const std::vector<int>& tris,
              const std::vector<unsigned char>& areas, int tx, int ty, const NavMeshBuildSettings& s,
              std::vector<unsigned char>& out) {
    out.clear();
    rcConfig cfg = base;
    // Places the tile on the grid and widens it by the border on all four sides; ty counts along
    // z. With 64 cells of 0.25 m a tile is 16 m wide, so tile 2 spans 32 to 48 m from the origin.
    // A border of 5 cells adds 1.25 m per side: 30.75 to 49.25, which is the 74 cells of
    // cfg.width. The height range stays that of the whole level.
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    cfg.bmin[0] = base.bmin[0] + static_cast<float>(tx) * tileWorld;
    cfg.bmin[2] = base.bmin[2] + static_cast<float>(ty) * tileWorld;
    cfg.bmax[0] = cfg.bmin[0] + tileWorld;
    cfg.bmax[2] = cfg.bmin[2] + tileWorld;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] -= border;
    cfg.bmin[2] -= border;
    cfg.bmax[0] += border;
    cfg.bmax[2] += border;
    const int ntris = static_cast<int>(tris.size() / 3);

    // Frees the intermediate Recast objects on each of the many early returns. Stages not reached
    // leave their pointers null, which the Recast free functions accept.
    struct Owned {
        rcHeightfield* hf = nullptr;
        rcCompactHeightfield* chf = nullptr;
        rcContourSet* cset = nullptr;
        rcPolyMesh* pmesh = nullptr;
        rcPolyMeshDetail* dmesh = nullptr;
        ~Owned() {
            rcFreeHeightField(hf);
            rcFreeCompactHeightfield(chf);
            rcFreeContourSet(cset);
            rcFreePolyMesh(pmesh);
            rcFreePolyMeshDetail(dmesh);
        }
    } o;

    o.hf = rcAllocHeightfield();
    if (!o.hf || !rcCreateHeightfield(&ctx, *o.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), ntris, *o.hf, cfg.walkableClimb)) return false;
    // The order matters. The first filter makes low obstacles such as kerbs walkable when they can
    // be stepped onto from a walkable span below. The next two then take away ledges and places
    // with too little headroom, including any the first one added.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *o.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *o.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *o.hf);

    o.chf = rcAllocCompactHeightfield();
    if (!o.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *o.hf, *o.chf)) return false;
    rcFreeHeightField(o.hf);
    // The heightfield is no longer needed once compacted, so its memory goes early. The null keeps
    // the destructor from freeing it a second time.
    o.hf = nullptr;
    if (o.chf->spanCount == 0) return true;
    // Pulls the walkable area back from walls and drops by the agent's radius, so a path may run
    // right along the mesh edge while the agent's body stays clear. The distance field is built
    // after this because the regions are grown from it and must see the shrunken area.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *o.chf)) return false;
    if (!rcBuildDistanceField(&ctx, *o.chf)) return false;
    if (!rcBuildRegions(&ctx, *o.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    o.cset = rcAllocContourSet();
    if (!o.cset || !rcBuildContours(&ctx, *o.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *o.cset)) return false;
    if (o.cset->nconts == 0) return true;
    o.pmesh = rcAllocPolyMesh();
    if (!o.pmesh || !rcBuildPolyMesh(&ctx, *o.cset, cfg.maxVertsPerPoly, *o.pmesh)) return false;
    o.dmesh = rcAllocPolyMeshDetail();
    if (!o.dmesh || !rcBuildPolyMeshDetail(&ctx, *o.pmesh, *o.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *o.dmesh))
        return false;
    if (o.pmesh->npolys == 0) return true;
    // Polygons name their vertices with 16-bit indices, and 0xffff marks an unused slot, so the
    // count has to stay below it.
    if (o.pmesh->nverts >= 0xffff) {
        ctx.log(RC_LOG_ERROR, "tile (%d, %d) has too many vertices (%d); lower tileSize", tx, ty, o.pmesh->nverts);
        return false;
    }
    for (int i = 0; i < o.pmesh->npolys; ++i) {
        // Recast's walkable marker becomes area 0 for Detour, and the flag set beside it is what
        // lets the query filter accept the polygon.
        if (o.pmesh->areas[i] == RC_WALKABLE_AREA) o.pmesh->areas[i] = 0;
        o.pmesh->flags[i] = kWalkFlag;
    }

    dtNavMeshCreateParams p;
    std::memset(&p, 0, sizeof(p));
    p.verts = o.pmesh->verts;
    p.vertCount = o.pmesh->nverts;
    p.polys = o.pmesh->polys;
    p.polyAreas = o.pmesh->areas;
    p.polyFlags = o.pmesh->flags;
    p.polyCount = o.pmesh->npolys;
    p.nvp = o.pmesh->nvp;
    p.detailMeshes = o.dmesh->meshes;
    p.detailVerts = o.dmesh->verts;
    p.detailVertsCount = o.dmesh->nverts;
    p.detailTris = o.dmesh->tris;
    p.detailTriCount = o.dmesh->ntris;
    // Detour takes these three in metres, as set by the caller, not in the cell counts that Recast
    // used above.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    p.tileX = tx;
    p.tileY = ty;
    p.tileLayer = 0;
    // These bounds come from the polygon mesh rather than cfg, because Recast has already taken
    // the border off them. Neighbouring tiles therefore meet edge to edge.
    rcVcopy(p.bmin, o.pmesh->bmin);
    rcVcopy(p.bmax, o.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        ctx.log(RC_LOG_ERROR, "tile (%d, %d): could not build Detour tile data", tx, ty);
        return false;
    }
    // Detour allocated the block with its own allocator, so the bytes are copied out and the block
    // goes back through dtFree.
    out.assign(data, data + size);
    dtFree(data);
    return true;
}

// Recast wants the polygon count fitting in the bits a tile reference leaves it.
std::shared_ptr<BakedData> BakeAll(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                                   const NavMeshBuildSettings& s, const std::string& scene, bool& failed) {
    // A failure sets `failed` and returns null. A level with nowhere to walk is no failure: it
    // returns a result without tiles, which the caller can cache.
    failed = false;
    auto baked = std::make_shared<BakedData>();
    BakeContext ctx(scene);
    const int nverts = static_cast<int>(vertices.size());
    std::vector<float> verts(vertices.size() * 3);
    for (size_t i = 0; i < vertices.size(); ++i) {
        verts[i * 3] = vertices[i].x;
        verts[i * 3 + 1] = vertices[i].y;
        verts[i * 3 + 2] = vertices[i].z;
    }
    float bmin[3], bmax[3];
    rcCalcBounds(verts.data(), nverts, bmin, bmax);

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Metres become whole cells, rounded to the strict side: height and radius up, climb down.
    // With cells 0.25 m wide and 0.2 m high, a radius of 0.4 is 1.6 and becomes 2 cells, a height
    // of 1.9 is 9.5 and becomes 10, and a climb of 0.5 is 2.5 and becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    // Areas are given in square metres and divided by the area of one cell: 2 square metres at
    // 0.25 m cells is 2 / 0.0625 = 32 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    // The border must be wider than the erosion radius, so that erosion and region building at a
    // tile's edge see the same geometry as the neighbouring tile does. A radius of 2 cells gives a
    // border of 5.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // Zero turns off the extra height samples inside polygons. Larger values count in cells: 6 at
    // 0.25 m is a sample every 1.5 m.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    // Spans reach up to the agent's height above the highest triangle.
    bmax[1] += s.agentHeight + 1.0f;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);

    int gw = 0, gh = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &gw, &gh);
    // Rounds up to whole tiles. A grid of 300 x 150 cells with 64-cell tiles gives (300 + 63) / 64
    // = 5 by (150 + 63) / 64 = 3, so 15 tiles. That rounds up to 16 and needs 4 bits.
    const int tw = std::max(1, (gw + cfg.tileSize - 1) / cfg.tileSize);
    const int th = std::max(1, (gh + cfg.tileSize - 1) / cfg.tileSize);
    const unsigned tileBits = std::max(1u, Log2(NextPow2(static_cast<unsigned>(tw * th))));
    if (tileBits > 14) {
        Log::Error("NavMesh bake of scene '" + scene + "': the level is " + std::to_string(bmax[0] - bmin[0]) + " x " +
                   std::to_string(bmax[2] - bmin[2]) + " m, too big for tiles of " + std::to_string(cfg.tileSize) +
                   " cells; raise tileSize or cellSize");
        failed = true;
        return nullptr;
    }
    // A 32-bit Detour reference holds tile, polygon and salt bits, and Detour wants at least 10
    // for the salt, which leaves 22 to share. Using 4 bits for tiles leaves 18, or 262144 polygons
    // per tile. The limit of 14 tile bits above still leaves 8 bits, or 256 polygons.
    const unsigned polyBits = 22 - tileBits;

    // Static colliders come from several shape builders and winding is not ours to trust, so a
    // triangle is walkable by the steepness of its plane, whichever way it faces.
    std::vector<unsigned char> allAreas(indices.size() / 3, 0);
    // The upward part of a unit normal is the cosine of the slope. For a 45 degree limit minUp is
    // about 0.707; a 60 degree ramp gives 0.5 and is refused.
    const float minUp = std::cos(s.agentMaxSlope * 3.14159265f / 180.0f);
    for (size_t t = 0; t < allAreas.size(); ++t) {
        const Vector3 a = vertices[static_cast<size_t>(indices[t * 3])];
        const Vector3 n = Vector3::Cross(vertices[static_cast<size_t>(indices[t * 3 + 1])] - a,
                                         vertices[static_cast<size_t>(indices[t * 3 + 2])] - a);
        const float len = n.magnitude();
        // The length test skips triangles without area, whose normal has no direction. Triangles
        // that fail keep area 0 but stay in the list, so walls are still voxelised and block the
        // way.
        if (len > 1e-12f && std::fabs(n.y) / len >= minUp) allAreas[t] = RC_WALKABLE_AREA;
    }

    // Hand each tile the triangles whose bounds touch it (with its border).
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    std::vector<std::vector<int>> tileTris(static_cast<size_t>(tw * th));
    std::vector<std::vector<unsigned char>> tileAreas(static_cast<size_t>(tw * th));
    for (size_t t = 0; t < allAreas.size(); ++t) {
        const int* tri = &indices[t * 3];
        float mnx = verts[tri[0] * 3], mxx = mnx, mnz = verts[tri[0] * 3 + 2], mxz = mnz;
        for (int k = 1; k < 3; ++k) {
            mnx = std::min(mnx, verts[tri[k] * 3]);
            mxx = std::max(mxx, verts[tri[k] * 3]);
            mnz = std::min(mnz, verts[tri[k] * 3 + 2]);
            mxz = std::max(mxz, verts[tri[k] * 3 + 2]);
        }
        // A triangle goes to each tile that its bounds reach once widened by the border. With 16 m
        // tiles and a 1.25 m border, one spanning x 16.5 to 17 lies in tile 1, yet (16.5 - 1.25) /
        // 16 rounds down to 0, so tile 0 gets it too. The clamp keeps triangles at the level's rim
        // inside the grid.
        const int x0 = std::clamp(static_cast<int>(std::floor((mnx - border - bmin[0]) / tileWorld)), 0, tw - 1);
        const int x1 = std::clamp(static_cast<int>(std::floor((mxx + border - bmin[0]) / tileWorld)), 0, tw - 1);
        const int z0 = std::clamp(static_cast<int>(std::floor((mnz - border - bmin[2]) / tileWorld)), 0, th - 1);
        const int z1 = std::clamp(static_cast<int>(std::floor((mxz + border - bmin[2]) / tileWorld)), 0, th - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                auto& list = tileTris[static_cast<size_t>(z * tw + x)];
                list.insert(list.end(), tri, tri + 3);
                // One area per triangle, pushed together with its three indices, because Recast
                // pairs the two lists by position.
                tileAreas[static_cast<size_t>(z * tw + x)].push_back(allAreas[t]);
            }
    }

    // The same origin and tile size that BakeTile uses to place its tiles. Detour finds a tile
    // from a position with them, so they must not drift apart.
    rcVcopy(baked->params.orig, bmin);
    baked->params.tileWidth = tileWorld;
    baked->params.tileHeight = tileWorld;
    baked->params.maxTiles = 1 << tileBits;
    baked->params.maxPolys = 1 << polyBits;

    for (int z = 0; z < th; ++z)
        for (int x = 0; x < tw; ++x) {
            const auto idx = static_cast<size_t>(z * tw + x);
            if (tileTris[idx].empty()) continue;
            std::vector<unsigned char> data;
            if (!BakeTile(ctx, cfg, verts.data(), nverts, tileTris[idx], tileAreas[idx], x, z, s, data)) {
                failed = true;
                return nullptr;
            }
            if (data.empty()) continue;
            // Detour tile data begins with its header, so the polygon count can be read without
            // loading the tile.
            const auto* header = reinterpret_cast<const dtMeshHeader*>(data.data());
            if (header->polyCount > static_cast<int>(baked->params.maxPolys)) {
                Log::Error("NavMesh bake of scene '" + scene + "': a tile has " + std::to_string(header->polyCount) +
                           " polygons, more than " + std::to_string(baked->params.maxPolys) + "; lower tileSize");
                failed = true;
                return nullptr;
            }
            baked->polygons += header->polyCount;
            baked->tiles.push_back(std::move(data));
        }
    baked->boundsMin = {bmin[0], bmin[1], bmin[2]};
    // Takes off the headroom added before the bake, so the reported bounds are those of the
    // geometry itself.
    baked->boundsMax = {bmax[0], bmax[1] - s.agentHeight - 1.0f, bmax[2]};
    return baked;
}

}  // namespace

// Owns the live Detour mesh, its query object and the filter shared by all queries. The query
// refers to the mesh, so it is released first. A half-finished Load needs no cleanup by the
// caller, since the destructor frees what was made.
struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    int polygons = 0;
    int tiles = 0;

    Impl() {
        filter.setIncludeFlags(kWalkFlag);
        filter.setExcludeFlags(0);
    }
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // False when Detour would not take the data (only on a broken invariant).
    bool Load(const BakedData& data) {
        mesh = dtAllocNavMesh();
        query = dtAllocNavMeshQuery();
        if (!mesh || !query || dtStatusFailed(mesh->init(&data.params))) return false;
        for (const auto& tile : data.tiles) {
            // Each mesh gets its own copy because Detour writes polygon links into the tile data
            // and, with DT_TILE_FREE_DATA, frees it later. The cached bytes must stay unchanged
            // for the next load. The copy comes from dtAlloc to match that later dtFree.
            auto* copy = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
            std::memcpy(copy, tile.data(), tile.size());
            if (dtStatusFailed(mesh->addTile(copy, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
                // Detour takes ownership only when addTile succeeds, so a refused copy is still
                // ours to free.
                dtFree(copy);
                return false;
            }
        }
        if (dtStatusFailed(query->init(mesh, kMaxQueryNodes))) return false;
        polygons = data.polygons;
        tiles = static_cast<int>(data.tiles.size());
        return true;
    }

    // Finds the closest polygon within a box reaching `extents` to each side of p. Returns 0 when
    // there is none, and `nearest` may then be unset, so callers test the reference before reading
    // the point.
    dtPolyRef Nearest(Vector3 p, Vector3 extents, float* nearest) const {
        const float c[3] = {p.x, p.y, p.z};
        const float e[3] = {extents.x, extents.y, extents.z};
        dtPolyRef ref = 0;
        if (dtStatusFailed(query->findNearestPoly(c, e, &filter, &ref, nearest))) return 0;
        return ref;
    }
};

// The pointer stays owned by the NavMesh and is dead after Clear or a new Bake; anything running
// on it must be rebuilt then.
dtNavMesh* DetourMeshOf(const NavMesh& mesh) {
    return mesh.impl() ? mesh.impl()->mesh : nullptr;
}

float NavMeshPath::Length() const {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i) total += Vector3::Distance(corners[i - 1], corners[i]);
    return total;
}

// Defined here because Impl is complete only in this file, and destroying or moving its owner
// needs the full type.
NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

void NavMesh::Clear() {
    impl_.reset();
    hash_ = 0;
    fromCache_ = false;
    boundsMin_ = boundsMax_ = Vector3{};
}

bool NavMesh::empty() const { return !impl_ || impl_->polygons == 0; }
int NavMesh::polygonCount() const { return impl_ ? impl_->polygons : 0; }
int NavMesh::tileCount() const { return impl_ ? impl_->tiles : 0; }

// Returns true only when there is a mesh to walk on. The old mesh is cleared first, so any failure
// leaves this one empty rather than stale. Indices and points are checked before the empty case
// and before baking, because BakeAll uses them unchecked.
bool NavMesh::Bake(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                   const NavMeshBuildSettings& settings, std::string_view sceneName) {
    Clear();
    settings_ = settings;
    const std::string scene = SceneLabel(sceneName);
    const std::string where = "NavMesh bake of scene '" + scene + "': ";

    if (std::string problem = CheckSettings(settings); !problem.empty()) {
        Log::Error(where + problem + "; nothing baked");
        return false;
    }
    if (indices.size() % 3 != 0) {
        Log::Error(where + std::to_string(indices.size()) + " triangle indices is not a multiple of 3; nothing baked");
        return false;
    }
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size()) {
            Log::Error(where + "index " + std::to_string(indices[i]) + " of triangle " + std::to_string(i / 3) +
                       " is out of range (" + std::to_string(vertices.size()) + " vertices); nothing baked");
            return false;
        }
    for (size_t i = 0; i < vertices.size(); ++i)
        if (!Finite(vertices[i])) {
            Log::Error(where + "vertex " + std::to_string(i) + " is not a finite point (" + ToString(vertices[i]) +
                       "); nothing baked");
            return false;
        }
    if (indices.empty()) {
        Log::Warning(where + "no walkable geometry; agents will stay put");
        return false;
    }

    hash_ = HashInput(vertices, indices, settings);
    std::shared_ptr<const BakedData> baked = Cache().Find(hash_);
    fromCache_ = baked != nullptr;
    if (!baked) {
        const auto start = std::chrono::steady_clock::now();
        bool failed = false;
        std::shared_ptr<BakedData> fresh = BakeAll(vertices, indices, settings, scene, failed);
        if (failed) {
            Log::Error(where + "the bake failed; the scene has no navigation mesh");
            hash_ = 0;
            return false;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        Log::Info(where + std::to_string(fresh->tiles.size()) + " tiles, " + std::to_string(fresh->polygons) +
                  " polygons in " + std::to_string(static_cast<int>(ms)) + " ms");
        // An empty result is stored as well, so loading the same unwalkable level again skips the
        // bake and goes straight to the warning below.
        Cache().Put(hash_, fresh);
        baked = std::move(fresh);
    }
    if (baked->polygons == 0) {
        Log::Warning(where + "no walkable geometry (nothing flat and roomy enough); agents will stay put");
        return false;
    }
    auto impl = std::make_unique<Impl>();
    if (!impl->Load(*baked)) {
        Log::Error(where + "Detour refused the baked data; the scene has no navigation mesh");
        return false;
    }
    impl_ = std::move(impl);
    boundsMin_ = baked->boundsMin;
    boundsMax_ = baked->boundsMax;
    return true;
}

bool NavMesh::SamplePosition(Vector3 point, float maxDistance, NavMeshHit& hit) const {
    hit = NavMeshHit{};
    // Written as a negated comparison so that NaN is refused along with negative distances.
    if (empty() || !Finite(point) || !(maxDistance >= 0) || !std::isfinite(maxDistance)) return false;
    float nearest[3];
    const dtPolyRef ref = impl_->Nearest(point, {maxDistance, maxDistance, maxDistance}, nearest);
    if (!ref) return false;
    const Vector3 p{nearest[0], nearest[1], nearest[2]};
    const float d = Vector3::Distance(p, point);
    // The search covers a box, whose corners lie farther out than maxDistance: for 2 m they are
    // about 3.46 m away. This cuts the result back to a sphere, with a little slack for rounding.
    if (d > maxDistance + 1e-4f) return false;
    hit.hit = true;
    hit.position = p;
    hit.normal = Vector3::up();
    hit.distance = d;
    return true;
}

// Returns true when the way is blocked. The result starts as blocked at the source, so an empty
// mesh, a bad point or a source off the mesh counts as blocked and not as a clear line.
bool NavMesh::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit) const {
    hit = NavMeshHit{};
    hit.hit = true;
    hit.position = source;
    if (empty() || !Finite(source) || !Finite(target)) return true;
    float start[3];
    const dtPolyRef startRef = impl_->Nearest(source, {kSnapHorizontal, kSnapVertical, kSnapHorizontal}, start);
    if (!startRef) return true;
    const float end[3] = {target.x, target.y, target.z};
    float t = 0, normal[3] = {0, 0, 0};
    dtPolyRef path[kMaxPathPolys];
    int npath = 0;
    if (dtStatusFailed(impl_->query->raycast(startRef, start, end, &impl_->filter, &t, normal, path, &npath, kMaxPathPolys)))
        return true;
    const Vector3 s{start[0], start[1], start[2]};
    // Detour walks the ray in the xz plane, and t is the share of it covered before a wall: from x
    // 0 to x 10 with t 0.4 it stops at x 4. A t of 1 or more means the target was reached.
    Vector3 stop = t >= 1.0f ? target : Vector3{s.x + (end[0] - s.x) * t, s.y, s.z + (end[2] - s.z) * t};
    if (npath > 0) {
        float h = stop.y;
        const float q[3] = {stop.x, stop.y, stop.z};
        // The flat ray carries no ground height, so it is read from the last polygon crossed. If
        // that fails, the earlier y stays.
        if (dtStatusSucceed(impl_->query->getPolyHeight(path[npath - 1], q, &h))) stop.y = h;
    }
    hit.position = stop;
    hit.distance = Vector3::Distance(s, stop);
    if (t >= 1.0f) {
        hit.hit = false;
        return false;
    }
    hit.normal = Vector3{normal[0], normal[1], normal[2]};
    return true;
}

// Const for the caller, but the search uses the query object's node pool, so two threads must not
// plan on one NavMesh at the same time. On failure the path stays as Clear left it.
bool NavMesh::CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path) const {
    path.Clear();
    if (empty() || !Finite(source) || !Finite(target)) return false;
    const Vector3 ext{kSnapHorizontal, kSnapVertical, kSnapHorizontal};
    float start[3], end[3];
    const dtPolyRef startRef = impl_->Nearest(source, ext, start);
    const dtPolyRef endRef = impl_->Nearest(target, ext, end);
    if (!startRef || !endRef) return false;
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    const dtStatus st = impl_->query->findPath(startRef, endRef, start, end, &impl_->filter, polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    // The flag tells that the target cannot be reached. A route cut off by the size of the polygon
    // buffer does not carry it, so the last polygon is compared with the target's as well.
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != endRef;
    // Moves the end onto the last polygon reached, so the corners stop at the closest point there
    // and not at a target outside the corridor.
    if (partial) impl_->query->closestPointOnPoly(polys[npolys - 1], end, end, nullptr);
    float straight[kMaxCorners * 3];
    int nstraight = 0;
    if (dtStatusFailed(impl_->query->findStraightPath(start, end, polys, npolys, straight, nullptr, nullptr, &nstraight,
                                                      kMaxCorners)))
        return false;
    path.corners.reserve(static_cast<size_t>(nstraight));
    for (int i = 0; i < nstraight; ++i) path.corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
    path.status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
    return true;
}

// Drops the success flag, so callers judge the result by the path's status or its corners.
NavMeshPath NavMesh::FindPath(Vector3 source, Vector3 target) const {
    NavMeshPath path;
    CalculatePath(source, target, path);
    return path;
}

// Meshes already loaded are unaffected, since they hold their own copies of the tiles.
void NavMesh::ClearBakeCache() {
    BakeCache& c = Cache();
    std::lock_guard lock(c.mutex);
    c.entries.clear();
    c.order.clear();
}

int NavMesh::bakeCacheSize() {
    BakeCache& c = Cache();
    std::lock_guard lock(c.mutex);
    return static_cast<int>(c.entries.size());
}

}  // namespace nw
