// Baking and querying real Recast/Detour meshes built from hand-made boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/base/Log.h"
#include "engine/nav/NavMesh.h"
#include "tests/engine/nav/NavLevels.h"

namespace nw {
namespace {

using navtest::Geometry;

// The expected clearances are computed from this value while nearly all bakes pass default
// settings, so it has to match the default agentRadius. If that default changes, the corner,
// raycast and doorway bounds change with it.
constexpr float kRadius = 0.4f;

// Declare it before the bake whose messages a test wants to see. The log is handed the address of
// the member sink, so the destructor must unregister it, or a later message would reach a
// destroyed object.
class LogCapture {
public:
    LogCapture() { Log::AddSink(&sink); }
    ~LogCapture() { Log::RemoveSink(&sink); }
    RecordingSink sink;
};

// True when the segment a-b (in x/z) passes through the rectangle [minX,maxX] x [minZ,maxZ].
bool SegmentCrossesRect(Vector3 a, Vector3 b, float minX, float maxX, float minZ, float maxZ) {
    // Tests 201 points with both ends included, so a 10 m segment is probed about every 5 cm, fine
    // enough for a 0.4 m thick wall. The comparisons are strict: a point exactly on the
    // rectangle's edge counts as outside.
    for (int i = 0; i <= 200; ++i) {
        const Vector3 p = Vector3::Lerp(a, b, static_cast<float>(i) / 200.0f);
        if (p.x > minX && p.x < maxX && p.z > minZ && p.z < maxZ) return true;
    }
    return false;
}

TEST(NavMeshBake, FloorWithWallGivesAWalkableMeshErodedByTheAgentRadius) {
    const Geometry g = navtest::FloorWithWall();
    NavMesh mesh;
    ASSERT_TRUE(mesh.Bake(g.vertices, g.indices, {}, "WallRoom"));
    EXPECT_FALSE(mesh.empty());
    EXPECT_GT(mesh.polygonCount(), 0);
    EXPECT_GE(mesh.tileCount(), 2);  // 20 m does not fit one 19.2 m tile

    NavMeshHit hit;
    // On open floor: the point itself, on the floor's top.
    ASSERT_TRUE(mesh.SamplePosition({3, 0.5f, 6}, 1.0f, hit));
    EXPECT_NEAR(hit.position.x, 3, 0.05f);
    EXPECT_NEAR(hit.position.z, 6, 0.05f);
    // Recast builds the surface from voxels, so height gets a looser tolerance than x and z. The
    // query point is 0.5 m above the floor, which is also the distance expected below.
    EXPECT_NEAR(hit.position.y, 0, 0.15f);
    EXPECT_NEAR(hit.distance, 0.5f, 0.15f);
    EXPECT_TRUE(hit.hit);

    // Beside the wall: pushed out to about a radius from its face (z = -0.2).
    ASSERT_TRUE(mesh.SamplePosition({0, 0, -0.3f}, 2.0f, hit));
    // The wall face at -0.2 less the 0.4 radius puts the mesh edge near z = -0.6. Voxel rounding
    // moves it a little, so anything between -0.8 and -0.44 passes.
    EXPECT_LT(hit.position.z, -0.2f - kRadius + 0.16f);
    EXPECT_GT(hit.position.z, -0.2f - kRadius - 0.2f);

    // The wall's 0.4 m top is too narrow for the agent: nothing walkable up there.
    ASSERT_TRUE(mesh.SamplePosition({0, 3.0f, 0}, 3.5f, hit));
    // The query point lies right on the wall's top, so a walkable top would win at distance zero.
    // The nearest floor is about 3.06 m away (3 down, 0.6 sideways), just inside the 3.5 m reach.
    EXPECT_LT(hit.position.y, 0.2f);

    // Nothing within reach: no sample.
    EXPECT_FALSE(mesh.SamplePosition({0, 10, 0}, 2.0f, hit));
    // The previous successful sample left this flag set, so the check also proves that a failed
    // query clears it.
    EXPECT_FALSE(hit.hit);
    EXPECT_FALSE(mesh.SamplePosition({50, 0, 50}, 5.0f, hit));
    // Broken input finds nothing rather than crashing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(mesh.SamplePosition({nan, 0, 0}, 1.0f, hit));
    EXPECT_FALSE(mesh.SamplePosition({0, 0, 0}, nan, hit));
    EXPECT_FALSE(mesh.SamplePosition({0, 0, 0}, -1.0f, hit));
}

TEST(NavMeshPathing, PathAroundTheWallTurnsAtItsEnds) {
    const Geometry g = navtest::FloorWithWall();
    NavMesh mesh;
    ASSERT_TRUE(mesh.Bake(g.vertices, g.indices, {}, "WallRoom"));
    const Vector3 from{0, 0, -5}, to{0, 0, 5};
    NavMeshPath path;
    ASSERT_TRUE(mesh.CalculatePath(from, to, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(Vector3::Distance(path.corners.front(), from), 0, 0.15f);
    EXPECT_NEAR(Vector3::Distance(path.corners.back(), to), 0, 0.15f);
    bool turnsPastAnEnd = false;
    // An eroded wall end lies near x = 5.4, and the 0.16 slack accepts corners from 5.24 outwards.
    // The absolute value allows either end, since both routes are equally long.
    for (const Vector3& c : path.corners) turnsPastAnEnd |= std::fabs(c.x) >= 5.0f + kRadius - 0.16f;
    EXPECT_TRUE(turnsPastAnEnd);
    for (size_t i = 1; i < path.corners.size(); ++i)
        EXPECT_FALSE(SegmentCrossesRect(path.corners[i - 1], path.corners[i], -5, 5, -0.2f, 0.2f)) << "segment " << i;
    // Going round: at least the two legs to a wall end and back.
    EXPECT_GT(path.Length(), 2.0f * std::sqrt(25.0f + 25.0f) - 0.5f);
    EXPECT_NEAR(mesh.FindPath(from, to).Length(), path.Length(), 1e-4f);

    // In the open, a straight line: two corners.
    ASSERT_TRUE(mesh.CalculatePath({-8, 0, 6}, {8, 0, 6}, path));
    // Corners mark turns, not polygon borders, so a straight run yields just its start and end.
    // The path object still held the route round the wall, so this also shows that old corners are
    // replaced.
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_NEAR(path.Length(), 16.0f, 0.1f);
}

TEST(NavMeshPathing, PathsCrossRoomsThroughDoorsAndTiles) {
    const Geometry g = navtest::Rooms(4, 3);
    NavMesh mesh;
    ASSERT_TRUE(mesh.Bake(g.vertices, g.indices, {}, "Ward"));
    // 32 / 19.2 and 24 / 19.2 both round up to 2, hence 2 x 2 tiles.
    EXPECT_EQ(mesh.tileCount(), 4);  // 32 x 24 m in 19.2 m tiles: the path crosses tile borders
    const Vector3 from = navtest::RoomCentre(0, 0), to = navtest::RoomCentre(3, 2);
    NavMeshPath path;
    ASSERT_TRUE(mesh.CalculatePath(from, to, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    // Manhattan through door centres is the longest it should be; the straight line the shortest.
    EXPECT_GE(path.Length(), Vector3::Distance(from, to));
    // The room centres are (4, 4) and (28, 20): 28.8 m in a straight line, 24 + 16 = 40 m along
    // the axes, plus 0.5 m of slack.
    EXPECT_LE(path.Length(), 3 * 8.0f + 2 * 8.0f + 0.5f);
    // Every turn in a doorway or a room, never inside a wall.
    for (const Vector3& c : path.corners) {
        // Walls stand on multiples of 8 m, so the remainder gives the corner's place within its
        // room. A remainder below 0.34 or above 7.66 is closer to a wall line than the eroded mesh
        // allows, except in a door.
        const float fx = std::fmod(c.x, 8.0f), fz = std::fmod(c.z, 8.0f);
        const bool nearWallX = fx < 0.1f + kRadius - 0.16f || fx > 8.0f - 0.1f - kRadius + 0.16f;
        const bool nearWallZ = fz < 0.1f + kRadius - 0.16f || fz > 8.0f - 0.1f - kRadius + 0.16f;
        if (nearWallX) {
            // A door's half width of 0.8 less the 0.4 radius leaves 0.4 m either side of its
            // centre at 4. With 0.1 of slack, the corner must lie between 3.5 and 4.5.
            EXPECT_NEAR(fz, 4.0f, 0.8f - kRadius + 0.1f) << ToString(c);  // in a door
        }
        if (nearWallZ) {
            EXPECT_NEAR(fx, 4.0f, 0.8f - kRadius + 0.1f) << ToString(c);
        }
    }
}

TEST(NavMeshPathing, UnreachableTargetGivesAPartialPathToTheNearestPoint) {
    Geometry g;
    g.AddFloor(-6, -3, 0, 3);
    g.AddFloor(4, -3, 10, 3);  // an island across a 4 m gap
    NavMesh mesh;
    ASSERT_TRUE(mesh.Bake(g.vertices, g.indices, {}, "Gap"));
    NavMeshPath path;
    // A partial path still returns true, so callers have to read the status to learn whether the
    // target was reached.
    ASSERT_TRUE(mesh.CalculatePath({-4, 0, 0}, {7, 0, 0}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Partial);
    ASSERT_FALSE(path.corners.empty());
    // The near floor ends at x = 0 and erosion pulls its edge back to about -0.4, the closest the
    // agent can get to the island.
    EXPECT_NEAR(path.corners.back().x, 0 - kRadius, 0.2f);

    // Source or target beyond snapping reach: no path at all.
    EXPECT_FALSE(mesh.CalculatePath({-4, 0, 0}, {30, 0, 0}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);
    EXPECT_TRUE(path.corners.empty());
}

TEST(NavMeshRaycast, StopsAtWallsAndPassesInTheOpen) {
    const Geometry g = navtest::FloorWithWall();
    NavMesh mesh;
    ASSERT_TRUE(mesh.Bake(g.vertices, g.indices, {}, "WallRoom"));
    NavMeshHit hit;
    // Raycast returns true when the way is blocked, the reverse of SamplePosition and
    // CalculatePath, where true means something was found.
    EXPECT_TRUE(mesh.Raycast({1, 0, -5}, {1, 0, 5}, hit));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.z, -0.2f - kRadius, 0.2f);
    EXPECT_NEAR(hit.position.x, 1, 0.01f);
    EXPECT_NEAR(hit.distance, 5 - 0.2f - kRadius, 0.2f);
    // The normal points back towards the start of the ray, here along -z.
    EXPECT_NEAR(hit.normal.z, -1, 0.05f);

    EXPECT_FALSE(mesh.Raycast({-8, 0, -5}, {-8, 0, 5}, hit));
    EXPECT_FALSE(hit.hit);
    // An unblocked ray reports its own end point and full length, so position and distance are
    // usable either way.
    EXPECT_NEAR(hit.position.z, 5, 1e-4f);
    EXPECT_NEAR(hit.distance, 10, 0.1f);

    // From nowhere the walk is blocked at once.
    EXPECT_TRUE(mesh.Raycast({50, 0, 50}, {51, 0, 50}, hit));
    EXPECT_EQ(hit.distance, 0);
}

TEST(NavMeshRaycast, SlopesAndStepsFollowTheAgentsLimits) {
    struct Case {
        const char* what;
        float rise;    // over a 4 m run
        bool walkable;
    };
    const Case cases[] = {
        {"gentle ramp (14 deg)", 1.0f, true},
        {"steep ramp (56 deg)", 6.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Geometry g;
        g.AddFloor(-6, -2, 0, 2);
        g.AddFloor(4, -2, 10, 2, c.rise);
        // A ramp from x = 0 (y = 0) to x = 4 (y = rise), 4 m wide.
        const int b = static_cast<int>(g.vertices.size());
        // The base index is taken before this insert, so the ramp's indices start at 16, after the
        // two floor boxes. The winding makes the normal point up; Recast would not treat a
        // downward-facing sheet as walkable.
        g.vertices.insert(g.vertices.end(), {{0, 0, -2}, {0, 0, 2}, {4, c.rise, 2}, {4, c.rise, -2}});
        g.indices.insert(g.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        NavMesh mesh;
        ASSERT_TRUE(mesh.Bake(g.vertices, g.indices, {}, "Ramp"));
        NavMeshPath path;
        // Both floors are walkable in either case, so a path comes back even when the ramp is too
        // steep. The status alone tells the cases apart.
        ASSERT_TRUE(mesh.CalculatePath({-4, 0, 0}, {7, c.rise, 0}, path));
        EXPECT_EQ(path.status == NavMeshPathStatus::Complete, c.walkable);
    }
    struct Step {
        float height;
        bool climbable;
    };
    // The two slabs meet at x = 0 with no ramp, so the tops connect only if the default climb
    // limit covers the height difference.
    for (const Step s : {Step{0.3f, true}, Step{0.7f, false}}) {
        SCOPED_TRACE("step " + std::to_string(s.height));
        Geometry g;
        g.AddFloor(-6, -2, 0, 2);
        g.AddFloor(0, -2, 6, 2, s.height);
        NavMesh mesh;
        ASSERT_TRUE(mesh.Bake(g.vertices, g.indices, {}, "Step"));
        NavMeshPath path;
        ASSERT_TRUE(mesh.CalculatePath({-4, 0, 0}, {4, s.height, 0}, path));
        EXPECT_EQ(path.status == NavMeshPathStatus::Complete, s.climbable);
    }
}

TEST(NavMeshBake, NothingWalkableWarnsNamingTheSceneAndLeavesAnEmptyMesh) {
    Geometry wallsOnly;
    wallsOnly.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
    wallsOnly.indices = {0, 1, 2, 0, 2, 3};
    Geometry shelf;  // flat but too small to stand on
    // Eroding 0.4 m from both sides of a 0.5 m slab leaves nothing.
    shelf.AddFloor(0, 0, 0.5f, 0.5f, 1.0f);
    struct Case {
        const char* scene;
        Geometry geometry;
    };
    const Case cases[] = {{"Void", Geometry{}}, {"Cliffs", wallsOnly}, {"Shelf", shelf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        LogCapture log;
        NavMesh mesh;
        EXPECT_FALSE(mesh.Bake(c.geometry.vertices, c.geometry.indices, {}, c.scene));
        EXPECT_TRUE(mesh.empty());
        EXPECT_TRUE(log.sink.Contains(LogLevel::Warning, c.scene));
        EXPECT_TRUE(log.sink.Contains(LogLevel::Warning, "no walkable geometry"));
        NavMeshHit hit;
        EXPECT_FALSE(mesh.SamplePosition({0, 0, 0}, 10, hit));
        NavMeshPath path;
        EXPECT_FALSE(mesh.CalculatePath({0, 0, 0}, {1, 0, 1}, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);
        // On an empty mesh a ray counts as blocked, the same answer as for a start off the mesh.
        EXPECT_TRUE(mesh.Raycast({0, 0, 0}, {1, 0, 0}, hit));
    }
}

TEST(NavMeshBake, BrokenGeometryAndSettingsAreErrorsNamingWhatIsWrong) {
    const Geometry good = navtest::FloorWithWall();
    NavMeshBuildSettings noRadius;
    noRadius.agentRadius = 0;
    NavMeshBuildSettings nanCell;
    nanCell.cellSize = std::numeric_limits<float>::quiet_NaN();
    NavMeshBuildSettings vertical;
    vertical.agentMaxSlope = 90;
    struct Case {
        const char* what;
        std::vector<Vector3> vertices;
        std::vector<int> indices;
        NavMeshBuildSettings settings;
        const char* expected;
    };
    std::vector<Vector3> nanVerts = good.vertices;
    nanVerts[5].y = std::numeric_limits<float>::quiet_NaN();
    std::vector<int> badIndex = good.indices;
    // Slot 7 belongs to triangle 2 (7 / 3, counting from zero), which the message has to name. The
    // level has 16 vertices, so 9999 is far out of range.
    badIndex[7] = 9999;
    std::vector<int> negIndex = good.indices;
    negIndex[0] = -1;
    std::vector<int> ragged = good.indices;
    // Two boxes give 72 indices; dropping one leaves 71, an incomplete last triangle.
    ragged.pop_back();
    const Case cases[] = {
        {"index past the vertices", good.vertices, badIndex, {}, "index 9999 of triangle 2 is out of range"},
        {"negative index", good.vertices, negIndex, {}, "index -1 of triangle 0"},
        {"ragged triangle list", good.vertices, ragged, {}, "not a multiple of 3"},
        {"NaN vertex", nanVerts, good.indices, {}, "vertex 5 is not a finite point"},
        {"zero agent radius", good.vertices, good.indices, noRadius, "agentRadius"},
        {"NaN cell size", good.vertices, good.indices, nanCell, "cellSize"},
        {"vertical slopes", good.vertices, good.indices, vertical, "agentMaxSlope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        NavMesh mesh;
        EXPECT_FALSE(mesh.Bake(c.vertices, c.indices, c.settings, "Broken Ward"));
        EXPECT_TRUE(mesh.empty());
        EXPECT_TRUE(log.sink.Contains(LogLevel::Error, c.expected));
        EXPECT_TRUE(log.sink.Contains(LogLevel::Error, "Broken Ward"));
    }
}

TEST(NavMeshBake, SameGeometryIsServedFromTheCache) {
    // The cache is shared by the whole process, so an earlier bake of the same rooms could
    // otherwise make the first one here a cache hit.
    NavMesh::ClearBakeCache();
    const Geometry g = navtest::Rooms(3, 3);
    NavMesh first, second;
    ASSERT_TRUE(first.Bake(g.vertices, g.indices, {}, "Ward"));
    EXPECT_FALSE(first.fromCache());
    // The scene name differs on purpose: it must not be part of what identifies a cached bake.
    ASSERT_TRUE(second.Bake(g.vertices, g.indices, {}, "Ward again"));
    EXPECT_TRUE(second.fromCache());
    EXPECT_EQ(second.polygonCount(), first.polygonCount());
    EXPECT_EQ(second.geometryHash(), first.geometryHash());
    EXPECT_NEAR(second.FindPath(navtest::RoomCentre(0, 0), navtest::RoomCentre(2, 2)).Length(),
                first.FindPath(navtest::RoomCentre(0, 0), navtest::RoomCentre(2, 2)).Length(), 1e-5f);

    // Different walls or a different walker: a fresh bake.
    Geometry moved = g;
    // One coordinate of one outer wall vertex changes while the counts stay the same, so the cache
    // has to tell geometry apart by content, not by size.
    moved.vertices[20].x += 0.5f;
    NavMesh third;
    ASSERT_TRUE(third.Bake(moved.vertices, moved.indices, {}, "Ward"));
    EXPECT_FALSE(third.fromCache());
    NavMeshBuildSettings wide;
    // The geometry is identical here, so a miss proves that the build settings count towards the
    // cache lookup too.
    wide.agentRadius = 0.6f;
    NavMesh fourth;
    ASSERT_TRUE(fourth.Bake(g.vertices, g.indices, wide, "Ward"));
    EXPECT_FALSE(fourth.fromCache());

    // The first mesh outlives the cache that fed it.
    NavMesh::ClearBakeCache();
    EXPECT_EQ(NavMesh::bakeCacheSize(), 0);
    EXPECT_EQ(first.FindPath(navtest::RoomCentre(0, 0), navtest::RoomCentre(2, 2)).status, NavMeshPathStatus::Complete);
}

}  // namespace
}  // namespace nw
