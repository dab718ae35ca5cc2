// Agents walking real Detour crowds inside a headless engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/base/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "tests/engine/nav/NavLevels.h"

namespace nw {
namespace {

using navtest::Geometry;

// Distance on the ground plane. Height is left out so that a small difference between the mesh and
// the floor does not count as a miss.
float Flat(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The log is handed the address of the sink member, so the destructor has to take it off the list
// before that member goes away. Create one before the call whose messages are to be checked.
class LogCapture {
public:
    LogCapture() { Log::AddSink(&sink); }
    ~LogCapture() { Log::RemoveSink(&sink); }
    RecordingSink sink;
};

// Each test gets a new fixture and with it a new engine, so no agents or meshes carry over. The
// engine has to be declared before nav, because members are initialised in that order and nav is
// fetched from it; nav is a borrowed pointer.
class NavAgentTest : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    NavSystem* nav = engine->GetSystem<NavSystem>();

    // A failed ASSERT in here returns from this helper alone; the calling test is marked as failed
    // but runs on.
    void Bake(const Geometry& g, const char* scene = "Test Ward") {
        ASSERT_NE(nav, nullptr);
        ASSERT_TRUE(nav->Bake(g.vertices, g.indices, scene));
    }
    NavAgent* Spawn(const char* name, Vector3 at) {
        GameObject* go = GameObject::Create(name);
        // The position is set before the component is added, so the agent finds itself in the
        // right place from the start.
        go->transform()->SetPosition(at);
        return go->AddComponent<NavAgent>();
    }
    // Frames until `done` holds (true) or the budget runs out (false).
    template <class Fn>
    bool RunUntil(Fn&& done, int maxFrames) {
        // Runs a frame before each check, so the condition is not looked at in the starting state.
        // Several tests use the condition to take a sample per frame as well, which works because
        // it is called exactly once after each one.
        for (int i = 0; i < maxFrames; ++i) {
            engine->Frame();
            if (done()) return true;
        }
        return false;
    }
};

// The same walk is done twice, once right up to the goal and once stopping 1.5 m short of it.
TEST_F(NavAgentTest, WalksAroundTheWallAndStopsWithinStoppingDistance) {
    Bake(navtest::FloorWithWall());
    for (float stop : {0.0f, 1.5f}) {
        SCOPED_TRACE("stoppingDistance " + std::to_string(stop));
        // Start and goal face each other across the middle of the wall, so the straight line
        // between them is blocked.
        NavAgent* agent = Spawn("Orderly", {0, 0, -5});
        agent->stoppingDistance = stop;
        const Vector3 goal{0, 0, 5};
        ASSERT_TRUE(agent->SetDestination(goal));
        EXPECT_TRUE(agent->hasPath());
        EXPECT_FALSE(agent->pathPending());
        EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Complete);
        EXPECT_NEAR(Flat(agent->destination(), goal), 0, 0.05f);

        float widest = 0;
        bool throughWall = false;
        const bool arrived = RunUntil(
            [&] {
                const Vector3 p = agent->transform()->position();
                widest = std::max(widest, std::fabs(p.x));
                // The wall is taken as 10 m long and 0.4 m thick around the origin. The agent's
                // centre counts as inside when it comes closer to the wall's face than half its
                // radius, which leaves some slack for cutting the corner at the end.
                throughWall |= std::fabs(p.x) < 5.0f && std::fabs(p.z) < 0.2f + agent->radius * 0.5f;
                // With a stopping distance of 0 this holds once the remaining distance has come
                // down to exactly 0, so getting very close is not enough.
                return agent->remainingDistance() <= agent->stoppingDistance;
            },
            60 * 15);
        ASSERT_TRUE(arrived) << "still " << agent->remainingDistance() << " m to go at "
                             << ToString(agent->transform()->position());
        EXPECT_FALSE(throughWall);
        // Both ends of the wall are at 5 m from the middle, so a path round it has to go beyond
        // that.
        EXPECT_GT(widest, 5.0f);

        // It holds there: it does not creep on or drift back.
        engine->RunFrames(60);
        const Vector3 end = agent->transform()->position();
        // Measured once along the path and once directly to the goal, so an agent that merely
        // reported having arrived would be caught.
        EXPECT_LE(agent->remainingDistance(), stop + 0.01f);
        EXPECT_LE(Flat(end, goal), stop + 0.05f);
        engine->RunFrames(30);
        EXPECT_NEAR(Flat(agent->transform()->position(), end), 0, 1e-3f);
        EXPECT_LT(agent->velocity().magnitude(), 0.05f);
        // Arriving does not use up the path; it remains until it is reset or replaced.
        EXPECT_TRUE(agent->hasPath());
        if (stop == 0) {
            EXPECT_NEAR(agent->remainingDistance(), 0, 1e-3f);
        }
        // Removed at once, so the second pass does not have to walk round the first agent standing
        // near the goal.
        DestroyImmediate(agent->gameObject());
    }
}

TEST_F(NavAgentTest, CornersGoAroundTheWallAndRemainingDistanceFollowsThem) {
    Bake(navtest::FloorWithWall());
    // At x = 2 the way round the +x end is the shorter one, though the checks below accept either
    // end.
    NavAgent* agent = Spawn("Nurse", {2, 0, -5});
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));  // no path yet
    EXPECT_TRUE(agent->corners().empty());
    ASSERT_TRUE(agent->SetDestination({2, 0, 5}));
    const std::vector<Vector3> corners = agent->corners();
    // A path with a bend has at least three corners: the start, one turn and the goal.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_NEAR(Flat(corners.front(), {2, 0, -5}), 0, 0.05f);
    EXPECT_NEAR(Flat(corners.back(), {2, 0, 5}), 0, 0.05f);
    float length = 0;
    bool roundAnEnd = false;
    for (size_t i = 0; i < corners.size(); ++i) {
        // The first corner has no predecessor, hence the test for 0. The sum of the segments is
        // what remainingDistance should report, not the straight line to the goal.
        if (i) length += Vector3::Distance(corners[i - 1], corners[i]);
        roundAnEnd |= std::fabs(corners[i].x) > 5.0f;
    }
    EXPECT_TRUE(roundAnEnd);
    EXPECT_NEAR(agent->remainingDistance(), length, 1e-3f);
    // The first corner is the agent's own position, so the one to steer for is the second.
    EXPECT_NEAR(Flat(agent->steeringTarget(), corners[1]), 0, 1e-4f);

    // Half a second on, the path is shorter by about what was walked.
    engine->RunFrames(30);
    // From rest, with the default acceleration of 8 and speed of 3.5, thirty frames cover about a
    // metre, so half of that leaves room to spare.
    EXPECT_LT(agent->remainingDistance(), length - 0.5f);
    EXPECT_NEAR(Flat(agent->corners().front(), agent->transform()->position()), 0, 1e-3f);
    // Facing where it goes, turning at most angularSpeed.
    const Vector3 fwd = agent->transform()->forward();
    const Vector3 vel = agent->velocity();
    EXPECT_GT(vel.magnitude(), 1.0f);
    // The body turns at a limited rate and may lag behind the movement, so a wide angle is
    // allowed; walking sideways or backwards is not.
    EXPECT_LT(Vector3::Angle({fwd.x, 0, fwd.z}, {vel.x, 0, vel.z}), 60.0f);

    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Invalid);
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));
    // The agent was walking when its path was dropped, so it gets a second to come to rest before
    // its place is noted.
    engine->RunFrames(60);
    const Vector3 stood = agent->transform()->position();
    engine->RunFrames(10);
    EXPECT_NEAR(Flat(agent->transform()->position(), stood), 0, 1e-3f);
}

// The agent starts facing away from its goal, so it needs a half turn. At 90 degrees a second that
// takes 2 seconds, which is the 120 frames run below.
TEST_F(NavAgentTest, TurnsNoFasterThanItsAngularSpeed) {
    Bake(navtest::FloorWithWall());
    NavAgent* agent = Spawn("Porter", {-6, 0, 6});
    agent->angularSpeed = 90;
    agent->transform()->SetRotation(Quaternion::LookRotation({-1, 0, 0}));  // facing away
    ASSERT_TRUE(agent->SetDestination({6, 0, 6}));
    Quaternion before = agent->transform()->rotation();
    for (int i = 0; i < 120; ++i) {
        engine->Frame();
        const Quaternion now = agent->transform()->rotation();
        // One frame is a sixtieth of a second, so the limit is 90 / 60 = 1.5 degrees, plus a
        // little for rounding.
        EXPECT_LE(Quaternion::Angle(before, now), 90.0f / 60.0f + 0.01f);
        before = now;
    }
    // Together with the limit above, this shows that the turn used its full rate: much slower and
    // it would not be finished by now.
    EXPECT_LT(Vector3::Angle(agent->transform()->forward(), {1, 0, 0}), 2.0f);
}

TEST_F(NavAgentTest, AgentsWalkingAtEachOtherNeverOverlap) {
    struct Case {
        const char* what;
        Geometry level;
        float span;
    };
    // The corridor is the harder case, as there is little room to step aside for one another.
    const Case cases[] = {{"open floor", navtest::FloorWithWall(), 6}, {"3 m corridor", navtest::Corridor(16, 3), 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bake(c.level, c.what);
        const float z = c.level.vertices.size() > 24 ? 6.0f : 0.0f;  // keep clear of the wall room's wall
        NavAgent* a = Spawn("Left", {-c.span, 0, z});
        NavAgent* b = Spawn("Right", {c.span, 0, z});
        // The goals are swapped, so both agents set out along the same line towards each other.
        ASSERT_TRUE(a->SetDestination({c.span, 0, z}));
        ASSERT_TRUE(b->SetDestination({-c.span, 0, z}));
        float closest = 100;
        const bool bothThere = RunUntil(
            [&] {
                // Sampled after every frame, because an overlap halfway would not show in the
                // final positions. The starting value of 100 is larger than the 12 m between them
                // at the start.
                closest = std::min(closest, Flat(a->transform()->position(), b->transform()->position()));
                return a->remainingDistance() < 0.3f && b->remainingDistance() < 0.3f;
            },
            60 * 20);
        EXPECT_TRUE(bothThere);
        // Two round bodies touch when their centres are the sum of their radii apart; 2 cm are
        // allowed for the solver.
        EXPECT_GE(closest, a->radius + b->radius - 0.02f);
        DestroyImmediate(a->gameObject());
        DestroyImmediate(b->gameObject());
    }
}

TEST_F(NavAgentTest, ACrowdSentToOneSpotKeepsApart) {
    Bake(navtest::Rooms(2, 2));
    std::vector<NavAgent*> agents;
    // Five rows of six, 1.2 m apart across and 1.4 m between rows, filling x from 1 to 7 and z
    // from 1 to 6.6. That is wider than two radii, so nobody overlaps before the walk begins.
    for (int i = 0; i < 30; ++i)
        agents.push_back(Spawn(("Patient " + std::to_string(i)).c_str(),
                               {1.0f + static_cast<float>(i % 6) * 1.2f, 0, 1.0f + static_cast<float>(i / 6) * 1.4f}));
    // Into the far corner of the next room, where walls squeeze them.
    const Vector3 corner{15.4f, 0, 15.4f};
    for (NavAgent* a : agents) ASSERT_TRUE(a->SetDestination(corner));
    float closest = 100;
    // Runs the full 40 seconds without an early exit, since thirty bodies cannot all reach the
    // same point and there is no moment of arrival to wait for.
    for (int f = 0; f < 60 * 40; ++f) {
        engine->Frame();
        // Compares each pair once, 435 for thirty agents, in every frame.
        for (size_t i = 0; i < agents.size(); ++i)
            for (size_t j = i + 1; j < agents.size(); ++j)
                closest = std::min(closest, Flat(agents[i]->transform()->position(), agents[j]->transform()->position()));
    }
    EXPECT_GE(closest, 0.8f - 0.02f);
    // They got there, as a huddle round the spot.
    // They all made it through the doors into the corner's room, huddled round the spot.
    for (NavAgent* a : agents) {
        // Everyone started at 7 or less on both axes, so being above 8.1 on both means having got
        // through to the far room.
        const Vector3 p = a->transform()->position();
        EXPECT_TRUE(p.x > 8.1f && p.z > 8.1f) << a->gameObject()->name() << " at " << ToString(p);
    }
}

// Lets the agent get going first, so that freezing has to hold back a moving agent and not one at
// rest.
TEST_F(NavAgentTest, TimeScaleZeroFreezesAgents) {
    Bake(navtest::FloorWithWall());
    NavAgent* agent = Spawn("Sleepwalker", {-8, 0, 6});
    ASSERT_TRUE(agent->SetDestination({8, 0, 6}));
    engine->RunFrames(20);
    const Vector3 moving = agent->transform()->position();
    EXPECT_GT(Flat(moving, {-8, 0, 6}), 0.3f);
    Time::SetTimeScale(0);
    engine->RunFrames(60);
    // Compared exactly: with no time passing, not even a rounding error may shift it.
    EXPECT_EQ(agent->transform()->position(), moving);
    // Paths can still be asked for while frozen; nobody moves.
    ASSERT_TRUE(agent->SetDestination({8, 0, 7}));
    engine->RunFrames(10);
    EXPECT_EQ(agent->transform()->position(), moving);
    Time::SetTimeScale(1);
    // No new request is made after the freeze; the agent goes on with the destination it accepted
    // while time stood still.
    engine->RunFrames(10);
    EXPECT_GT(Flat(agent->transform()->position(), moving), 0.2f);
}

TEST_F(NavAgentTest, EmptyBakeLeavesAgentsWithoutPathsAndStill) {
    LogCapture log;
    // Baking nothing reports failure through the return value and a warning that names the scene,
    // and must leave the system usable for the calls below.
    EXPECT_FALSE(nav->Bake({}, {}, "Empty Basement"));
    EXPECT_TRUE(log.sink.Contains(LogLevel::Warning, "Empty Basement"));
    NavAgent* agent = Spawn("Lost", {1, 0, 1});
    EXPECT_FALSE(agent->SetDestination({5, 0, 5}));
    EXPECT_FALSE(agent->Warp({2, 0, 2}));
    // There is no path to drop here, and the call has to cope with that.
    agent->ResetPath();
    engine->RunFrames(30);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));
    EXPECT_TRUE(agent->corners().empty());
    EXPECT_EQ(agent->transform()->position(), Vector3(1, 0, 1));
    // The component exists, but without a mesh to stand on it is not a member of the crowd.
    EXPECT_EQ(nav->agentCount(), 0);

    // The floor is taken away under a walking agent: it stops where it is.
    Bake(navtest::FloorWithWall());
    // The agent has been waiting since before there was a floor. It can be sent off right after
    // the bake, with no frame in between.
    ASSERT_TRUE(agent->SetDestination({8, 0, 8}));
    engine->RunFrames(20);
    const Vector3 at = agent->transform()->position();
    // Returns false but still takes the old mesh away, and the agent's path with it.
    EXPECT_FALSE(nav->Bake({}, {}, "Empty Basement"));
    engine->RunFrames(30);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->transform()->position(), at);
}

// Zero, negative and not-a-number sizes. The last needs a case of its own because every ordering
// comparison with it is false, so a plain test for "zero or less" would let it through.
TEST_F(NavAgentTest, BadAgentSizesAreReportedOnceByNameAndGetNoPath) {
    Bake(navtest::FloorWithWall());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* field;
        float radius, height;
    };
    const Case cases[] = {{"radius", 0, 1.8f}, {"radius", -1, 1.8f}, {"radius", nan, 1.8f},
                          {"height", 0.4f, 0}, {"height", 0.4f, nan}};
    int n = 0;
    for (const Case& c : cases) {
        // The number makes the name unique, so the count below picks up messages about this agent
        // and no earlier one.
        const std::string name = "Broken Zombie " + std::to_string(n++);
        SCOPED_TRACE(name + " " + c.field);
        LogCapture log;
        NavAgent* agent = Spawn(name.c_str(), {-6, 0, 6});
        agent->radius = c.radius;
        agent->height = c.height;
        EXPECT_FALSE(agent->SetDestination({6, 0, 6}));
        // The agent is kept alive with its bad size for half a second, so a report repeated each
        // frame would push the count above 1.
        engine->RunFrames(30);
        EXPECT_FALSE(agent->hasPath());
        EXPECT_EQ(agent->transform()->position(), Vector3(-6, 0, 6));
        // An error counts when it names both the object and the field at fault, which is what
        // someone needs to find it in a scene.
        int reports = 0;
        for (const LogEntry& e : log.sink.Entries())
            if (e.level == LogLevel::Error && e.message.find(name) != std::string::npos &&
                e.message.find(c.field) != std::string::npos)
                ++reports;
        EXPECT_EQ(reports, 1);
        // Fixed, it walks.
        agent->radius = 0.4f;
        agent->height = 1.8f;
        // Good sizes on the same component are enough; it does not have to be created again.
        EXPECT_TRUE(agent->SetDestination({6, 0, 6}));
        engine->RunFrames(10);
        EXPECT_GT(Flat(agent->transform()->position(), {-6, 0, 6}), 0.1f);
        DestroyImmediate(agent->gameObject());
    }
}

TEST_F(NavAgentTest, DestinationsOffTheMeshSnapNearbyOrAreRefused) {
    Bake(navtest::FloorWithWall());
    NavAgent* agent = Spawn("Doctor", {-6, 0, 6});
    // Inside the wall, just off the floor's edge, above the floor: snapped.
    struct Snap {
        // The point asked for, and how far away on the ground the accepted destination may lie.
        Vector3 asked;
        float within;
    };
    // From the middle of the wall the nearest ground is half its thickness, 0.2 m, plus the
    // clearance an agent needs, so 0.8 m is allowed. The point above the floor merely has to drop
    // straight down, hence 0.1.
    for (const Snap s : {Snap{{0, 1.5f, 0}, 0.8f}, Snap{{10.5f, 0, 6}, 1.2f}, Snap{{6, 2.0f, 6}, 0.1f}}) {
        SCOPED_TRACE(ToString(s.asked));
        ASSERT_TRUE(agent->SetDestination(s.asked));
        EXPECT_LE(Flat(agent->destination(), s.asked), s.within);
        EXPECT_NEAR(agent->destination().y, 0, 0.2f);
    }
    // Far away or broken: refused, and the last path stays.
    const Vector3 kept = agent->destination();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One point is far outside the floor, one is above it but 30 m up, and one is not a number.
    // The second shows that the search has a limit in height too.
    for (Vector3 bad : {Vector3{60, 0, 60}, Vector3{0, 30, 0}, Vector3{nan, 0, 0}}) {
        EXPECT_FALSE(agent->SetDestination(bad));
        EXPECT_TRUE(agent->hasPath());
        // An exact match, as a refused request must not touch the destination already held.
        EXPECT_EQ(agent->destination(), kept);
    }
}

TEST_F(NavAgentTest, DisabledOrInactiveAgentsLeaveTheCrowdWhereTheyStand) {
    Bake(navtest::FloorWithWall());
    NavAgent* agent = Spawn("Janitor", {-8, 0, 6});
    NavAgent* other = Spawn("Visitor", {-8, 0, 8});
    ASSERT_TRUE(agent->SetDestination({8, 0, 6}));
    engine->RunFrames(20);
    EXPECT_EQ(nav->agentCount(), 2);

    // The two ways of switching an agent off are tested with the same steps. The lambdas capture
    // nothing, so they fit in plain function pointers.
    struct Switch {
        const char* what;
        void (*off)(NavAgent*);
        void (*on)(NavAgent*);
    };
    const Switch switches[] = {
        {"disabled", [](NavAgent* a) { a->SetEnabled(false); }, [](NavAgent* a) { a->SetEnabled(true); }},
        {"inactive", [](NavAgent* a) { a->gameObject()->SetActive(false); }, [](NavAgent* a) { a->gameObject()->SetActive(true); }},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.what);
        // Needed in each pass, because coming back does not bring the old path back.
        ASSERT_TRUE(agent->SetDestination({8, 0, 6}));
        engine->RunFrames(10);
        const Vector3 at = agent->transform()->position();
        s.off(agent);
        // Checked without running a frame: leaving the crowd takes effect at once.
        EXPECT_EQ(nav->agentCount(), 1);
        EXPECT_FALSE(agent->hasPath());
        // An agent that is switched off refuses new destinations too, instead of keeping them for
        // later.
        EXPECT_FALSE(agent->SetDestination({8, 0, 6}));
        engine->RunFrames(30);
        EXPECT_EQ(agent->transform()->position(), at);
        s.on(agent);
        // Joining again is given one frame, unlike leaving.
        engine->RunFrames(1);
        EXPECT_EQ(nav->agentCount(), 2);
        // It rejoins at the place where it stood, within a small allowance for being put on the
        // mesh.
        EXPECT_NEAR(Flat(agent->transform()->position(), at), 0, 0.05f);
        EXPECT_FALSE(agent->hasPath());
    }
    // Destroyed mid-walk: gone from the crowd, nothing else disturbed.
    ASSERT_TRUE(other->SetDestination({8, 0, 8}));
    // Frames are run after this before the count is checked, unlike the DestroyImmediate calls
    // elsewhere in these tests.
    Destroy(agent->gameObject());
    engine->RunFrames(5);
    EXPECT_EQ(nav->agentCount(), 1);
    // The remaining agent still reaches its goal, so removing one did not upset the other's path.
    EXPECT_TRUE(RunUntil([&] { return other->remainingDistance() < 0.1f; }, 60 * 10));
}

TEST_F(NavAgentTest, StoppedAgentsBrakeAndKeepThePath) {
    Bake(navtest::FloorWithWall());
    NavAgent* agent = Spawn("Guard", {-8, 0, 6});
    ASSERT_TRUE(agent->SetDestination({8, 0, 6}));
    engine->RunFrames(30);
    agent->isStopped = true;
    // A second for braking; the place is noted after that, so the distance covered while slowing
    // down is not taken for drifting.
    engine->RunFrames(60);
    const Vector3 held = agent->transform()->position();
    engine->RunFrames(30);
    EXPECT_NEAR(Flat(agent->transform()->position(), held), 0, 1e-3f);
    EXPECT_TRUE(agent->hasPath());
    // Most of the way is still ahead, which shows that it was held up and had not simply arrived.
    EXPECT_GT(agent->remainingDistance(), 1.0f);
    // Clearing the flag is all it takes to go on, with no new request for a destination.
    agent->isStopped = false;
    EXPECT_TRUE(RunUntil([&] { return agent->remainingDistance() <= 0; }, 60 * 10));
}

TEST_F(NavAgentTest, WarpAndOutsideMovesCarryThePathAlong) {
    Bake(navtest::FloorWithWall());
    NavAgent* agent = Spawn("Ghost", {-8, 0, 6});
    ASSERT_TRUE(agent->SetDestination({8, 0, 6}));
    engine->RunFrames(10);

    // This spot is on the other side of the wall from the goal. The destination is kept and the
    // path is planned anew from where the agent now stands, as its first corner shows.
    ASSERT_TRUE(agent->Warp({-2, 0, -6}));
    EXPECT_NEAR(Flat(agent->transform()->position(), {-2, 0, -6}), 0, 0.05f);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_NEAR(Flat(agent->destination(), {8, 0, 6}), 0, 0.05f);
    EXPECT_NEAR(Flat(agent->corners().front(), {-2, 0, -6}), 0, 0.05f);
    EXPECT_FALSE(agent->Warp({60, 0, 60}));  // nowhere to stand: nothing changes
    EXPECT_NEAR(Flat(agent->transform()->position(), {-2, 0, -6}), 0, 0.05f);

    // A cutscene puts the object somewhere else: the agent carries on from there.
    agent->transform()->SetPosition({7, 0, -7});
    // The move was made on the transform and not through Warp, so the agent has a frame to notice
    // it. It may already have started walking, hence the 0.2 m allowed below.
    engine->Frame();
    EXPECT_LT(Flat(agent->transform()->position(), {7, 0, -7}), 0.2f);
    // The way leads from z = -7 back to z = 6, so the path has to be planned again from the new
    // place; the old corners would no longer do.
    EXPECT_TRUE(RunUntil([&] { return agent->remainingDistance() <= 0; }, 60 * 10));
    EXPECT_NEAR(Flat(agent->transform()->position(), {8, 0, 6}), 0, 0.06f);
}

// With updatePosition off, the simulated agent and the object go separate ways: the one walks on
// while the other has to stay exactly where it was put.
TEST_F(NavAgentTest, UpdatePositionOffSimulatesWithoutMovingTheObject) {
    Bake(navtest::FloorWithWall());
    NavAgent* agent = Spawn("Puppet", {-8, 0, 6});
    agent->updatePosition = false;
    agent->baseOffset = 0.5f;
    ASSERT_TRUE(agent->SetDestination({8, 0, 6}));
    engine->RunFrames(30);
    EXPECT_EQ(agent->transform()->position(), Vector3(-8, 0, 6));
    EXPECT_GT(agent->nextPosition().x, -7.0f);
    // The simulated position includes baseOffset: ground at about 0 plus 0.5, with 0.15 allowed
    // for the height of the mesh.
    EXPECT_NEAR(agent->nextPosition().y, 0.5f, 0.15f);
    EXPECT_GT(agent->desiredVelocity().magnitude(), 1.0f);
    // Switching it back on brings the object to the simulated position in the next frame; the
    // simulation does not return to the object.
    agent->updatePosition = true;
    engine->Frame();
    EXPECT_NEAR(Flat(agent->transform()->position(), agent->nextPosition()), 0, 1e-4f);
    EXPECT_NEAR(agent->transform()->position().y, 0.5f, 0.15f);
}

TEST_F(NavAgentTest, RebakeKeepsAgentsAndTheirDestinations) {
    Geometry open;
    open.AddFloor(-10, -10, 10, 10);
    Bake(open);
    NavAgent* agent = Spawn("Wanderer", {0, 0, -6});
    ASSERT_TRUE(agent->SetDestination({0, 0, 6}));
    // Just the start and the goal: on an open floor the path is a straight line.
    EXPECT_EQ(agent->corners().size(), 2u);
    engine->RunFrames(10);
    // The wall goes up (a door slams): the walk now goes round it.
    Bake(navtest::FloorWithWall());
    // No frame has run since the bake, so the paths must be renewed as part of baking. Were the
    // old one kept, the agent would walk through the new wall.
    EXPECT_TRUE(agent->hasPath());
    EXPECT_GE(agent->corners().size(), 3u);
    bool throughWall = false;
    EXPECT_TRUE(RunUntil(
        [&] {
            const Vector3 p = agent->transform()->position();
            throughWall |= std::fabs(p.x) < 5.0f && std::fabs(p.z) < 0.3f;
            return agent->remainingDistance() <= 0;
        },
        60 * 15));
    EXPECT_FALSE(throughWall);
}

TEST_F(NavAgentTest, ManyAgentsAllJoinTheCrowd) {
    Bake(navtest::Rooms(3, 3));
    std::vector<NavAgent*> agents;
    // Fifteen across at 1.5 m and ten rows at 2.2 m, covering x from 1 to 22 and z from 1 to 20.8,
    // so the agents begin spread over several rooms.
    for (int i = 0; i < 150; ++i)
        agents.push_back(Spawn("Extra", {1.0f + static_cast<float>(i % 15) * 1.5f, 0, 1.0f + static_cast<float>(i / 15) * 2.2f}));
    // One frame has to be enough to take in all 150, with nobody left waiting for a place.
    engine->Frame();
    EXPECT_EQ(nav->agentCount(), 150);
    for (NavAgent* a : agents) EXPECT_TRUE(a->SetDestination(navtest::RoomCentre(1, 1)));
    engine->RunFrames(60);
    // Looked at again a second later, so a path lost in the crush would show.
    for (NavAgent* a : agents) EXPECT_TRUE(a->hasPath());
}

// A level put together from box colliders, as a scene file or code would build it.
TEST_F(NavAgentTest, BakesFromTheSceneBoxColliders) {
    Scene* scene = engine->world().CreateScene("Collider Ward");
    // GameObject::Create is not told which scene to use, so this one is made active before
    // anything is built.
    engine->world().SetActiveScene(scene);
    // The position is the middle of the box, so the floor at -0.1 with a height of 0.2 has its top
    // at 0, and the wall at 1.5 with a height of 3 stands on it.
    auto box = [](const char* name, Vector3 at, Vector3 size) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* collider = go->AddComponent<BoxCollider>();
        collider->size = size;
        return collider;
    };
    box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
    BoxCollider* wall = box("Wall", {0, 1.5f, 0}, {10, 3, 0.4f});
    NavAgent* agent = Spawn("Orderly", {0, 0, -5});

    ASSERT_TRUE(nav->Rebake());
    ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
    bool roundAnEnd = false;
    for (const Vector3& c : agent->corners()) roundAnEnd |= std::fabs(c.x) > 5.0f;
    EXPECT_TRUE(roundAnEnd);
    EXPECT_TRUE(RunUntil([&] { return agent->remainingDistance() <= 0; }, 60 * 15));

    // What does not stand in the way is left out: triggers, and layers outside the mask.
    struct Case {
        const char* what;
        void (*apply)(BoxCollider*, NavSystem*);
    };
    const Case cases[] = {
        {"trigger", [](BoxCollider* c, NavSystem*) { c->isTrigger = true; }},
        {"other layer", [](BoxCollider* c, NavSystem* n) {
             c->gameObject()->SetLayer(8);
             // Clears bit 8 and leaves the other layers in, so the floor on its own layer is still
             // baked.
             n->layerMask = ~(1u << 8);
         }},
        {"inactive", [](BoxCollider* c, NavSystem*) { c->gameObject()->SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply(wall, nav);
        ASSERT_TRUE(nav->Rebake());
        // The agent finished its last walk on the far side, so it is brought back across before
        // being sent again.
        ASSERT_TRUE(agent->Warp({0, 0, -5}));
        ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
        EXPECT_EQ(agent->corners().size(), 2u);  // straight through where the wall was
        // Undoes all the changes whichever case made them, so the next one starts from a solid
        // wall and a full mask.
        wall->isTrigger = false;
        wall->gameObject()->SetLayer(0);
        wall->gameObject()->SetActive(true);
        nav->layerMask = 0xffffffffu;
    }

    // A scene with nothing to stand on: the warning names it, agents stay put.
    Scene* empty = engine->world().CreateScene("Flooded Cellar");
    // The empty scene becomes the active one before the old one is unloaded, and the capture
    // starts before the engine is told of it, so that the warning is not missed.
    engine->world().SetActiveScene(empty);
    engine->world().UnloadScene(scene);
    LogCapture log;
    engine->NotifySceneLoaded(*empty);
    EXPECT_TRUE(log.sink.Contains(LogLevel::Warning, "Flooded Cellar"));
    EXPECT_TRUE(nav->navMesh().empty());
}

// A scene file with a walled room and a zombie: loading it bakes the mesh and the zombie walks
// with its authored settings.
TEST_F(NavAgentTest, LoadingASceneBakesItAndAuthoredAgentsWalk) {
    // The same floor and wall as in the collider test, now written as data. The agent's fields
    // differ from the defaults, so values that were not read would show.
    const Json scene = Json::parse(R"({
      "name": "Ward B",
      "objects": [
        { "id": "floor", "name": "Floor", "position": [0, -0.1, 0],
          "components": [ { "type": "BoxCollider", "fields": { "size": [20, 0.2, 20] } } ] },
        { "id": "wall", "name": "Wall", "position": [0, 1.5, 0],
          "components": [ { "type": "BoxCollider", "fields": { "size": [10, 3, 0.4] } } ] },
        { "id": "z1", "name": "Zombie", "position": [0, 0, -5],
          "components": [ { "type": "NavAgent", "fields": { "speed": 1.5, "stoppingDistance": 1.0, "angularSpeed": 240 } } ] }
      ] })");
    ASSERT_TRUE(engine->scenes().LoadSceneJsonNow(scene, "content/scenes/WardB.scene.json"));
    // No frame has run yet: the mesh must be there as soon as the load returns.
    EXPECT_FALSE(nav->navMesh().empty());
    GameObject* zombie = GameObject::Find("Zombie");
    ASSERT_NE(zombie, nullptr);
    NavAgent* agent = zombie->GetComponent<NavAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->speed, 1.5f);
    EXPECT_EQ(agent->stoppingDistance, 1.0f);
    ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
    float fastest = 0;
    // The way round the wall is at least 14.1 m, and less the 1 m stopping distance that takes
    // nearly 9 seconds at 1.5 m a second, so 20 seconds are ample.
    EXPECT_TRUE(RunUntil(
        [&] {
            fastest = std::max(fastest, agent->velocity().magnitude());
            return agent->remainingDistance() <= agent->stoppingDistance;
        },
        60 * 20));
    // The two limits pin down the speed: an agent walking at the default 3.5 breaks the first, and
    // one that hardly gets going breaks the second.
    EXPECT_LE(fastest, 1.5f + 0.01f);
    EXPECT_GT(fastest, 1.2f);
}

// Scene files refer to components and fields by these strings, so renaming one would break content
// that still uses the old name.
TEST(NavAgentType, IsRegisteredForContentFiles) {
    const TypeInfo* type = TypeRegistry::Get().Find("NavAgent");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->isComponent);
    for (const char* field : {"speed", "acceleration", "angularSpeed", "stoppingDistance", "radius", "height",
                              "baseOffset", "updatePosition", "updateRotation", "isStopped"})
        EXPECT_NE(type->FindField(field), nullptr) << field;
    EXPECT_NE(type->FindMethod("ResetPath"), nullptr);
    // Made without a game object, just to read the default values. The estimates of walking time
    // in other tests depend on these as well.
    NavAgent defaults;
    EXPECT_EQ(defaults.speed, 3.5f);
    EXPECT_EQ(defaults.acceleration, 8.0f);
    EXPECT_EQ(defaults.angularSpeed, 120.0f);
    EXPECT_EQ(defaults.stoppingDistance, 0.0f);
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {
TEST_F(NavAgentTest, AChaserThatHasCaughtUpHoldsWhenAskedAgainEveryFrame) {
    Bake(navtest::FloorWithWall());
    NavAgent* agent = Spawn("Chaser", {0, 0, -5});
    // The target is 3 m away, so the agent walks about half of that and stops.
    agent->stoppingDistance = 1.5f;
    Vector3 target{3, 0, -5};
    ASSERT_TRUE(agent->SetDestination(target));
    ASSERT_TRUE(RunUntil([&] { return agent->remainingDistance() <= agent->stoppingDistance; }, 60 * 5));
    engine->RunFrames(30);
    const Vector3 held = agent->transform()->position();
    // The target sways a little within reach; the chaser is asked again every frame, as an
    // enemy's Update does, and must not creep towards it.
    for (int i = 0; i < 120; ++i) {
        // The target moves by at most 5 cm to either side, completing a swing in about 31 frames.
        target.z = -5 + 0.05f * std::sin(i * 0.2f);
        // The result is not checked, as what counts is that asking again does not set a waiting
        // agent moving. Starting afresh with each request would let it edge forward a little every
        // time.
        agent->SetDestination(target);
        engine->Frame();
    }
    EXPECT_NEAR(Flat(agent->transform()->position(), held), 0, 0.02f);
    EXPECT_GE(Flat(agent->transform()->position(), target), 1.3f);
    // Out of reach again, it follows.
    target = {3, 0, 0};
    agent->SetDestination(target);
    EXPECT_TRUE(RunUntil([&] { return agent->remainingDistance() <= agent->stoppingDistance; }, 60 * 5));
}

TEST_F(NavAgentTest, TwoChasersOfOneTargetBothGetWithinReach) {
    Bake(navtest::FloorWithWall());
    NavAgent* a = Spawn("Left", {-1, 0, -9});
    NavAgent* b = Spawn("Right", {1, 0, -9});
    const Vector3 target{0, 0, -3};
    // The reach is larger than a body, so there is room round the target for both.
    for (NavAgent* n : {a, b}) n->stoppingDistance = 1.5f;
    for (int i = 0; i < 60 * 6; ++i) {
        // Asked every frame for the whole 6 seconds, including after arrival, so one agent
        // settling down must not shut the other out.
        a->SetDestination(target);
        b->SetDestination(target);
        engine->Frame();
    }
    // The extra 0.35 m is for the one that has to make way for the other.
    for (NavAgent* n : {a, b}) EXPECT_LE(Flat(n->transform()->position(), target), 1.5f + 0.35f) << n->GetName();
    EXPECT_GE(Flat(a->transform()->position(), b->transform()->position()), 2 * a->radius - 0.03f);
}
}  // namespace
}  // namespace nw
