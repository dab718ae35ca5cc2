// Trigger and collision callbacks: enter / stay / exit in order, who gets them, the pair rules,
// contact data, and objects that vanish while touching.
#include "PhysicsTestSupport.h"

using namespace nw;
using namespace nw::test;

namespace {

using Lines = std::vector<std::string>;

// Keeps only lines matching a prefix, to read one side at a time.
Lines Only(const Lines& lines, const std::string& prefix) {
    Lines out;
    // rfind with start position 0 can match only at the beginning, which makes this a starts-with
    // test. Callers include the dot, as in "Zone.", so that a name which merely begins the same
    // way does not match.
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

TEST(Triggers, BodyFallingThroughAVolumeEntersStaysAndExitsOnceEach) {
    Engine engine;
    Lines log;
    // The volume fills y from -0.5 to 0.5. It has no body of its own, so the rock's body is what
    // makes the pair count.
    auto* zone = Box("Zone", {0, 0, 0}, {4, 1, 4});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    Listen(zone, log);
    auto* rock = Ball("Rock", {0, 3, 0}, 0.25f);
    Listen(rock, log);
    engine.RunFrames(120);  // two seconds: falls from 3 m through the volume and well below

    EXPECT_LT(rock->transform()->position().y, -5.0f);
    // Runs folds consecutive equal lines into one with an " x<count>" suffix and leaves single
    // lines unchanged. The filter has to come first: the two sides alternate in the log, so
    // unfiltered Stay lines would never be neighbours.
    const Lines zoneSide = Runs(Only(log, "Zone."));
    // Three runs are Enter, the folded Stays and Exit. A repeated Enter or Exit would show up as a
    // suffix or as an extra run.
    ASSERT_EQ(zoneSide.size(), 3u) << ::testing::PrintToString(zoneSide);
    EXPECT_EQ(zoneSide[0], "Zone.TriggerEnter:Rock");
    EXPECT_EQ(zoneSide[1].rfind("Zone.TriggerStay:Rock x", 0), 0u);
    EXPECT_EQ(zoneSide[2], "Zone.TriggerExit:Rock");
    const Lines rockSide = Runs(Only(log, "Rock."));
    ASSERT_EQ(rockSide.size(), 3u);
    EXPECT_EQ(rockSide[0], "Rock.TriggerEnter:Zone");
    EXPECT_EQ(rockSide[2], "Rock.TriggerExit:Zone");
    // The text from " x" onwards is the repeat count, so this requires both sides to have heard
    // the same number of Stays.
    EXPECT_EQ(rockSide[1].substr(rockSide[1].find(" x")), zoneSide[1].substr(zoneSide[1].find(" x")));
    // A 1.5 m fall gives about 5.4 m/s at the volume: 1.5 m of overlap is about 14 steps.
    const int stays = std::stoi(zoneSide[1].substr(zoneSide[1].find(" x") + 2));
    EXPECT_GE(stays, 8);
    EXPECT_LE(stays, 20);
    // Both sides hear about a step together: zone first (lower instance id), then the rock.
    EXPECT_EQ(log[0], "Zone.TriggerEnter:Rock");
    EXPECT_EQ(log[1], "Rock.TriggerEnter:Zone");
}

TEST(Triggers, PairRulesNeedABodyOrMoverOnOneSide) {
    struct Case {
        const char* name;
        // The kinematic flags are read only when the matching body flag is set, and visitorTrigger
        // has no effect on a mover, which is created without a box.
        bool zoneBody, zoneKinematic, visitorBody, visitorKinematic, visitorMover, visitorTrigger;
        bool expectEvents;
    };
    // The two rows that expect silence are the ones where neither side has a body or a mover.
    // Every other row has one on at least one side, and a kinematic body is enough.
    const Case cases[] = {
        {"static trigger, static collider", false, false, false, false, false, false, false},
        {"static trigger, static trigger", false, false, false, false, false, true, false},
        {"static trigger, kinematic body", false, false, true, true, false, false, true},
        {"static trigger, dynamic body", false, false, true, false, false, false, true},
        {"kinematic trigger, static collider", true, true, false, false, false, false, true},
        {"static trigger, mover", false, false, false, false, true, false, true},
        {"kinematic trigger, static trigger", true, true, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        Lines log;
        auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
        zone->GetComponent<BoxCollider>()->isTrigger = true;
        if (c.zoneBody) {
            auto* rb = zone->AddComponent<Rigidbody>();
            rb->SetIsKinematic(c.zoneKinematic);
            // Without gravity a dynamic body stays inside the volume for the whole run, so the
            // result depends on the pair rule alone.
            rb->SetUseGravity(false);
        }
        Listen(zone, log);
        GameObject* visitor = nullptr;
        if (c.visitorMover) {
            visitor = GameObject::Create("Visitor");
            visitor->AddComponent<CharacterMover>()->height = 1.0f;
        } else {
            visitor = Box("Visitor", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
            visitor->GetComponent<BoxCollider>()->isTrigger = c.visitorTrigger;
        }
        if (c.visitorBody) {
            auto* rb = visitor->AddComponent<Rigidbody>();
            rb->SetIsKinematic(c.visitorKinematic);
            rb->SetUseGravity(false);
        }
        // Places the visitor well inside the zone, which reaches 1 unit from the origin on each
        // axis. The overlap exists from the start and no face has to be crossed.
        visitor->transform()->SetPosition({0.2f, 0.1f, 0});
        engine.RunFrames(6);
        // Only the zone listens, so the log is empty exactly when the pair produced no events for
        // it.
        EXPECT_EQ(!log.empty(), c.expectEvents) << ::testing::PrintToString(log);
        if (c.expectEvents) {
            EXPECT_EQ(log[0], "Zone.TriggerEnter:Visitor");
        }
    }
}

TEST(Triggers, MoverWalkingThroughAVolumeIsReportedToBothSides) {
    Engine engine;
    Lines log;
    Floor();
    // The zone spans z from 2.5 to 3.5 and stands on the ground, across the player's path along z.
    auto* zone = Box("Zone", {0, 1, 3}, {4, 2, 1});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    Listen(zone, log);
    auto* player = GameObject::Create("Player");
    player->transform()->SetPosition({0, 1.05f, 0});
    auto* mover = player->AddComponent<CharacterMover>();
    Listen(player, log);
    // About 1.5 s at 4 units per second carries the player some 6 units, well past the far face at
    // 3.5. The small downward part keeps pressing the mover towards the floor.
    for (int i = 0; i < 90; ++i) {
        engine.Frame();
        // Move takes a displacement, so the velocity is scaled by the frame time, read after Frame
        // has advanced it.
        mover->Move(Vector3(0, -0.1f, 4.0f) * Time::deltaTime());
    }
    EXPECT_GT(player->transform()->position().z, 5.0f);
    EXPECT_EQ(Runs(Only(log, "Zone.")).front(), "Zone.TriggerEnter:Player");
    EXPECT_EQ(Runs(Only(log, "Zone.")).back(), "Zone.TriggerExit:Player");
    EXPECT_EQ(Runs(Only(log, "Player.")).front(), "Player.TriggerEnter:Zone");
    // Enter, one folded run of Stays and Exit: the touch must not flicker while the mover walks
    // through.
    EXPECT_EQ(Runs(Only(log, "Player.")).size(), 3u);
    EXPECT_TRUE(Only(log, "Player.Collision").empty()) << "walking on static ground gives no collision calls";
}

TEST(Triggers, BodyOnAParentHearsAboutItsChildColliders) {
    Engine engine;
    Lines log;
    auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    // The cart has a body but no collider. Whatever it hears comes from the wheel's collider below
    // it in the hierarchy.
    auto* cart = GameObject::Create("Cart");
    cart->transform()->SetPosition({0, 5, 0});
    auto* rb = cart->AddComponent<Rigidbody>();
    // Kinematic, so the cart stays where it is put and does not fall into the zone before the
    // first check.
    rb->SetIsKinematic(true);
    Listen(cart, log, "Cart");
    auto* wheel = Box("Wheel", {0, 5, 0}, {0.5f, 0.5f, 0.5f});
    // The wheel is already at the cart's position, so parenting leaves it with no offset. Moving
    // the cart to the origin then carries the wheel into the zone.
    wheel->transform()->SetParent(cart->transform());
    Listen(wheel, log, "Wheel");
    engine.RunFrames(3);
    // At y = 5 the wheel's underside is at 4.75, far above the zone's top at 1.
    EXPECT_TRUE(log.empty());
    cart->transform()->SetPosition({0, 0, 0});
    engine.RunFrames(3);
    ASSERT_GE(log.size(), 2u);
    // The object that owns the collider is called first, then the parent object that owns the
    // body.
    EXPECT_EQ(log[0], "Wheel.TriggerEnter:Zone");
    EXPECT_EQ(log[1], "Cart.TriggerEnter:Zone");
}

TEST(Triggers, LeavingTheWorldEndsPairsSilentlyAndComingBackEntersAgain) {
    Engine engine;
    Lines log;
    auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    auto* zoneCollider = zone->GetComponent<BoxCollider>();
    zoneCollider->isTrigger = true;
    Listen(zone, log);
    auto* visitor = Ball("Visitor", {0, 0, 0}, 0.3f);
    visitor->GetComponent<Rigidbody>()->SetUseGravity(false);
    Listen(visitor, log);
    Steps(3);
    // The first step gives Enter and the next two give Stay. The sides alternate, so Runs finds no
    // neighbours to fold and the lines appear singly.
    EXPECT_EQ(Runs(log), (Lines{"Zone.TriggerEnter:Visitor", "Visitor.TriggerEnter:Zone", "Zone.TriggerStay:Visitor",
                                "Visitor.TriggerStay:Zone", "Zone.TriggerStay:Visitor", "Visitor.TriggerStay:Zone"}));
    // The functions capture this test's locals by reference, so they are valid only within it.
    struct Leave {
        const char* name;
        std::function<void()> leave, back;
    };
    const Leave ways[] = {
        {"collider disabled", [&] { zoneCollider->SetEnabled(false); }, [&] { zoneCollider->SetEnabled(true); }},
        {"object inactive", [&] { visitor->SetActive(false); }, [&] { visitor->SetActive(true); }},
        {"body disabled (collider becomes scenery)", [&] { visitor->GetComponent<Rigidbody>()->SetEnabled(false); },
         [&] { visitor->GetComponent<Rigidbody>()->SetEnabled(true); }},
    };
    // All rows share one engine and one log. Each back must restore the touching state, because
    // the next row starts from it.
    for (const Leave& w : ways) {
        SCOPED_TRACE(w.name);
        log.clear();
        w.leave();
        Steps(3);
        // The expected outcome is picked by looking for "body" in the row's name, so renaming a
        // row can change what it is tested against.
        if (std::string(w.name).find("body") == std::string::npos)
            EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
        else  // the collider stays, but scenery and a static trigger do not pair: a normal exit
            EXPECT_EQ(log, (Lines{"Zone.TriggerExit:Visitor", "Visitor.TriggerExit:Zone"}));
        log.clear();
        w.back();
        // A single step is enough for the new Enter, and stopping there keeps Stay lines out of
        // the comparison.
        Steps(1);
        EXPECT_EQ(log, (Lines{"Zone.TriggerEnter:Visitor", "Visitor.TriggerEnter:Zone"}));
    }
}

TEST(Triggers, TurningATriggerSolidEndsOneKindOfTouchAndStartsTheOther) {
    Engine engine;
    Lines log;
    auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    auto* box = zone->GetComponent<BoxCollider>();
    box->isTrigger = true;
    Listen(zone, log);
    // The ball's centre is just under the zone's top face at y = 1 and its underside is at 0.65,
    // so it is clearly overlapping when the zone turns solid.
    auto* visitor = Ball("Visitor", {0, 0.95f, 0}, 0.3f);
    visitor->GetComponent<Rigidbody>()->SetUseGravity(false);
    Steps(2);
    // Drops the Enter and Stay lines of the trigger phase, so only the effect of the switch is
    // compared.
    log.clear();
    box->isTrigger = false;
    Steps(1);
    // Both lines come from the same single step, the end of the old touch before the start of the
    // new one. Only the zone listens, so the visitor's side does not appear.
    EXPECT_EQ(log, (Lines{"Zone.TriggerExit:Visitor", "Zone.CollisionEnter:Visitor"}));
}

// Destroys the other side from inside a callback.
class Smasher : public Component {
public:
    bool immediate = true;
    // Counts Enter, Stay and Exit together, so the expected total also rules out any Stay or Exit
    // after the destroy.
    int calls = 0;
    // In immediate mode the other object is gone when this returns, so nothing may use the
    // collider pointer after the call.
    void OnTriggerEnter(Collider* other) override {
        ++calls;
        if (immediate)
            DestroyImmediate(other->gameObject());
        else
            Destroy(other->gameObject());
    }
    void OnTriggerStay(Collider*) override { ++calls; }
    void OnTriggerExit(Collider*) override { ++calls; }
};

TEST(Triggers, DestroyedObjectsMidContactGetNoFurtherCalls) {
    for (bool immediate : {true, false}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate in the callback" : "Destroy in the callback");
        Engine engine;
        Lines log;
        auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
        zone->GetComponent<BoxCollider>()->isTrigger = true;
        // Must be added before Listen, since components on one object are called in the order they
        // were added and the smasher has to act first.
        auto* smasher = zone->AddComponent<Smasher>();
        smasher->immediate = immediate;
        Listen(zone, log);
        auto* a = Ball("A", {0, 0, 0}, 0.3f);
        // The centres are 0.7 apart and the radii add up to 0.6, so A and B never touch each other
        // and every event involves the zone.
        auto* b = Ball("B", {0.7f, 0, 0}, 0.3f);
        for (auto* go : {a, b}) {
            go->GetComponent<Rigidbody>()->SetUseGravity(false);
            Listen(go, log);
        }
        // The raw pointers are useless once the balls are destroyed. A Ref tests false after its
        // object is gone, so it can still be asked.
        const Ref<GameObject> ra(a), rb(b);
        engine.RunFrames(10);
        EXPECT_FALSE(ra) << "the smasher destroyed A";
        EXPECT_FALSE(rb);
        // Zone's listener comes after the smasher on the same object: with an immediate destroy
        // it never hears of A or B; with a deferred one it does, once, as they are alive.
        if (immediate) {
            EXPECT_EQ(log, Lines{});
        } else {
            EXPECT_EQ(Runs(log), (Lines{"Zone.TriggerEnter:A", "A.TriggerEnter:Zone", "Zone.TriggerEnter:B", "B.TriggerEnter:Zone"}));
        }
        // One Enter for each ball and nothing afterwards.
        EXPECT_EQ(smasher->calls, 2);
        // The pairs must also be gone from the physics system's own bookkeeping, not merely
        // silent.
        EXPECT_EQ(Sys().stats().touchingPairs, 0);
    }
}

TEST(Collisions, BallLandingOnAFloorReportsContactsOnTheSurfaces) {
    Engine engine;
    Lines log;
    auto* floor = Floor();
    auto* floorLog = Listen(floor, log);
    auto* ball = Ball("Ball", {0, 2, 0}, 0.5f, 2.0f);
    auto* ballLog = Listen(ball, log);
    // About two seconds of steps. The 1.5 m fall takes roughly 0.55 s, which leaves time for the
    // ball to come to rest.
    Steps(100);

    const Lines ballSide = Runs(Only(log, "Ball."));
    ASSERT_GE(ballSide.size(), 2u) << ::testing::PrintToString(ballSide);
    EXPECT_EQ(ballSide[0], "Ball.CollisionEnter:Floor");
    EXPECT_EQ(ballSide[1].rfind("Ball.CollisionStay:Floor x", 0), 0u);
    EXPECT_EQ(Runs(Only(log, "Floor.")).front(), "Floor.CollisionEnter:Ball");
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);

    // The first record belongs to the Enter, when the ball is still arriving at full speed. Read
    // through this reference only before the later Steps call, which records more collisions and
    // may move the stored ones.
    const Collision& hit = ballLog->collisions.front();
    EXPECT_EQ(hit.collider, floor->GetComponent<BoxCollider>());
    // The floor has no body, so this is null while the collider, object and transform are still
    // filled in.
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.gameObject, floor);
    EXPECT_EQ(hit.transform, floor->transform());
    ASSERT_GE(hit.contactCount(), 1);
    // The point is midway between the two surfaces, which are |separation| apart (Bullet stops
    // a falling body just short of the floor, or finds it a little way in).
    for (const ContactPoint& cp : hit.contacts) {
        // The midpoint lies half the separation away from the floor's top at y = 0, plus a
        // millimetre of tolerance. A separation of -0.1 allows 0.051.
        const float slack = std::fabs(cp.separation) * 0.5f + 1e-3f;
        EXPECT_LE(std::fabs(cp.point.y), slack) << "on the floor's top";
        // One step of 0.02 s at 5.4 m/s is about 0.11, which fits under this limit.
        EXPECT_LE(std::fabs(cp.separation), 0.15f) << "no more than one step of travel off";
        EXPECT_NEAR(cp.point.x, 0.0f, 0.03f);
        EXPECT_NEAR(cp.point.z, 0.0f, 0.03f);
        EXPECT_GT(cp.normal.y, 0.99f) << "from the floor towards the ball";
        EXPECT_EQ(cp.thisCollider, ball->GetComponent<SphereCollider>());
        EXPECT_EQ(cp.otherCollider, floor->GetComponent<BoxCollider>());
    }
    // Fell 1.5 m: about 5.4 m/s; the floor is still, so relative velocity is that, upwards.
    EXPECT_NEAR(hit.relativeVelocity.y, 5.4f, 0.4f);
    // 2 kg times 5.4 m/s is about 10.8, so the limit asks for roughly half and leaves room for the
    // solver spreading the stop over several steps.
    EXPECT_GT(hit.impulse.y, 5.0f) << "stopping 2 kg at 5 m/s takes about 10 N s";

    // The floor's record describes the same touch from the other side: the collider and body are
    // the ball's, while normal, relative velocity and impulse change sign.
    const Collision& floorHit = floorLog->collisions.front();
    EXPECT_EQ(floorHit.collider, ball->GetComponent<SphereCollider>());
    EXPECT_EQ(floorHit.rigidbody, ball->GetComponent<Rigidbody>());
    EXPECT_LT(floorHit.contacts.at(0).normal.y, -0.99f);
    EXPECT_NEAR(floorHit.relativeVelocity.y, -hit.relativeVelocity.y, 1e-4f);
    EXPECT_LT(floorHit.impulse.y, -5.0f);

    // Lifted off: one exit each side, with no contacts. Contacts are found at the start of a
    // step, so the step that launches it still reports the touch.
    log.clear();
    // At 6 m/s upwards the ball climbs about 1 m in the ten steps, so it cannot come down and
    // touch again within the run.
    ball->GetComponent<Rigidbody>()->SetVelocity({0, 6, 0});
    Steps(10);
    EXPECT_EQ(Runs(log), (Lines{"Floor.CollisionStay:Ball", "Ball.CollisionStay:Floor", "Floor.CollisionExit:Ball",
                                "Ball.CollisionExit:Floor"}));
    EXPECT_EQ(ballLog->collisions.back().contactCount(), 0);
}

TEST(Collisions, ContactPointsLieOnTheSurfacesOfATiltedBoxAndACapsule) {
    Engine engine;
    Floor();
    auto* crate = Box("Crate", {0, 0.6f, 0}, {1, 1, 1});
    // Turned about the vertical axis so that the crate's corners do not line up with the world
    // axes. A contact reported in the wrong frame would then fail the check below.
    crate->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
    crate->AddComponent<Rigidbody>();
    std::vector<std::string> log;
    auto* crateLog = Listen(crate, log);
    // This is a capsule shaped like a log; the variable named log holds the recorded lines.
    auto* log2 = GameObject::Create("Log");
    log2->transform()->SetPosition({3, 0.5f, 0});
    auto* cap = log2->AddComponent<CapsuleCollider>();
    cap->radius = 0.25f;
    cap->height = 2.0f;
    // Direction 0 lays the capsule along x. Of its height of 2, the two round ends take 0.25 each,
    // leaving a straight part of 1.5 from x = 2.25 to 3.75.
    cap->direction = 0;
    log2->AddComponent<Rigidbody>();
    auto* capLog = Listen(log2, log);
    Steps(60);
    ASSERT_FALSE(crateLog->collisions.empty());
    const Collision& resting = crateLog->collisions.back();
    EXPECT_GE(resting.contactCount(), 3) << "a box face on a floor touches at its corners";
    for (const ContactPoint& cp : resting.contacts) {
        EXPECT_NEAR(cp.point.y, 0.0f, 0.02f);
        // Subtracting the position and undoing the rotation gives the point in the crate's own
        // axes, where each bottom corner has |x| = |z| = 0.5.
        const Vector3 local = Quaternion::Inverse(crate->transform()->rotation()) * (cp.point - crate->transform()->position());
        EXPECT_NEAR(std::fabs(local.x), 0.5f, 0.03f) << "at the crate's corners";
        EXPECT_NEAR(std::fabs(local.z), 0.5f, 0.03f);
    }
    ASSERT_FALSE(capLog->collisions.empty());
    for (const ContactPoint& cp : capLog->collisions.back().contacts) {
        EXPECT_NEAR(cp.point.y, 0.0f, 0.02f);
        EXPECT_LE(std::fabs(cp.point.x - 3.0f), 0.76f) << "along the straight part";
        // Clamping x to the straight part gives the nearest point on the capsule's axis. A true
        // surface point is one radius away: (3, 0, 0) is 0.25 from (3, 0.25, 0).
        EXPECT_NEAR(Vector3::Distance(cp.point, {Mathf::Clamp(cp.point.x, 2.25f, 3.75f), 0.25f, 0}), 0.25f, 0.02f);
    }
}

class DestroyOnHit : public Component {
public:
    // Destroy is deferred, so the object hit remains alive for the rest of this step's callbacks.
    void OnCollisionEnter(const Collision& c) override { Destroy(c.gameObject); }
};

TEST(Collisions, ObjectDestroyedWhileTouchingEndsThePairSilently) {
    Engine engine;
    Lines log;
    auto* floor = Floor();
    Listen(floor, log);
    // At y = 0.49 a ball of radius 0.5 starts 0.01 inside the floor, so both balls touch it from
    // the first step.
    auto* a = Ball("A", {-2, 0.49f, 0}, 0.5f);
    auto* b = Ball("B", {2, 0.49f, 0}, 0.5f);
    Listen(a, log);
    Listen(b, log);
    b->AddComponent<DestroyOnHit>();  // B destroys what it hits: the floor
    const Ref<GameObject> floorRef(floor);
    engine.RunFrames(3);
    EXPECT_FALSE(floorRef) << "destroyed at the end of the frame";
    // Discards the lines from while the floor was alive. From here on no line may mention it, not
    // even an Exit.
    log.clear();
    // Half a second of free fall is about 1.2 m, enough to take A below zero.
    engine.RunFrames(30);
    for (const auto& line : log) EXPECT_EQ(line.find("Floor"), std::string::npos) << line;
    EXPECT_LT(a->transform()->position().y, 0.0f) << "nothing holds A up now";
}

TEST(Collisions, CallbacksComeInInstanceIdOrder) {
    Engine engine;
    Lines log;
    auto* floor = Floor();
    Listen(floor, log);
    std::vector<GameObject*> balls;
    // The centres are at x = -3, -1, 1 and 3, so the balls are 1 unit apart and touch only the
    // floor. Creating them in order after the floor gives them rising ids.
    for (int i = 0; i < 4; ++i) balls.push_back(Ball(("B" + std::to_string(i)).c_str(), {i * 2.0f - 3, 0.49f, 0}, 0.5f));
    for (auto* b : balls) Listen(b, log);
    Steps(1);
    // Pairs are ordered by id, and the two sides of a pair are called back to back before the next
    // pair begins.
    EXPECT_EQ(log, (Lines{"Floor.CollisionEnter:B0", "B0.CollisionEnter:Floor", "Floor.CollisionEnter:B1", "B1.CollisionEnter:Floor",
                          "Floor.CollisionEnter:B2", "B2.CollisionEnter:Floor", "Floor.CollisionEnter:B3", "B3.CollisionEnter:Floor"}));
}

}  // namespace

namespace {
// A bullet that hides itself the moment it touches anything.
class HideOnTouch : public Component {
public:
    // Deactivates its own object during the callback, before the other side has been told of the
    // touch.
    void OnTriggerEnter(Collider*) override { gameObject()->SetActive(false); }
    void OnCollisionEnter(const Collision&) override { gameObject()->SetActive(false); }
};
class CountTouches : public Component {
public:
    int triggers = 0, collisions = 0;
    void OnTriggerEnter(Collider*) override { ++triggers; }
    // Counts only Enter, so a total of 1 means the touch was reported exactly once.
    void OnCollisionEnter(const Collision&) override { ++collisions; }
};
}  // namespace

TEST(Triggers, BothSidesHearATouchEvenWhenTheFirstHidesItself) {
    for (bool trigger : {true, false}) {
        Engine engine;
        // The bullet is made first, so its side is called first.
        auto* bullet = Ball("Bullet", {0, 3, 0}, 0.1f);
        bullet->AddComponent<HideOnTouch>();
        auto* target = Box("Target", {0, 0, 0}, {2, 1, 2});
        target->GetComponent<BoxCollider>()->isTrigger = trigger;
        auto* count = target->AddComponent<CountTouches>();
        // The bullet needs about 0.7 s to reach the target's top at y = 0.5, well within these two
        // seconds.
        engine.RunFrames(120);
        EXPECT_FALSE(bullet->activeSelf());
        EXPECT_EQ(trigger ? count->triggers : count->collisions, 1) << (trigger ? "trigger" : "solid");
    }
}
