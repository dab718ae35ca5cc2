// The simulation behind the physics components: Bullet's discrete dynamics world, kept in line
// with the scene (colliders follow their Transforms, bodies write theirs back), plus the
// contact bookkeeping that turns Bullet's manifolds into enter/stay/exit callbacks.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeMath.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace nw {

// Before the navigation system (300), so agents see this frame's bodies; physics work itself
// happens in FixedStep.
NW_REGISTER_SYSTEM(PhysicsSystem, 100);

namespace physics_detail {

using namespace shape_math;

namespace {

// Contacts closer than this count as touching for collision callbacks; triggers need overlap.
// A contact the solver pushed on this step counts too: Bullet stops a fast body short of a
// surface it is about to reach, and that is the impact.
constexpr float kContactOffset = 0.01f;

// At distance 0.005 a solid pair touches and a trigger pair does not; at 0.02 a solid pair touches
// if its applied impulse is positive.
bool Touching(const btManifoldPoint& pt, bool trigger) {
    if (trigger) return pt.getDistance() <= 0.0f;
    return pt.getDistance() <= kContactOffset || pt.getAppliedImpulse() > 0.0f;
}
constexpr float kDefaultFriction = 0.6f;
// Largest distance a "to infinity" ray is traced past the edge of everything in the world.
constexpr float kRayPastWorld = 1.0f;

// Stored as a collision object's user index, the tag tells what its user pointer points at: a
// ColliderProxy or a BodyProxy. SideOf(), ColliderAt() and the queries look at the tag before they
// cast the pointer.
enum ObjectTag : int { kTagCollider = 1, kTagBody = 2 };

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Origins may differ by up to 1e-5 units, as 1e-10 is a squared length. The quaternion dot is
// taken as an absolute value because q and -q are the same rotation. The tolerance absorbs
// rounding when a local pose is worked out from two world poses, which would otherwise have a body
// rebuilt for merely moving.
bool NearlySame(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(qa.dot(qb)) > 1.0f - 1e-7f;
}

std::string Describe(const Component& c) {
    return c.type().name + " on '" + (c.gameObject() ? c.gameObject()->Path() : std::string("?")) + "'";
}

// Bullet keeps a velocity factor (1 - d)^dt per second; the engine's drag scales velocity by
// max(0, 1 - drag * dt) per fixed step.
float BulletDamping(float drag, float dt) {
    // Drag 1 at dt 0.02 keeps 0.98 per step, so the result is 1 - 0.98^50, about 0.64, and
    // Bullet's (1 - 0.64)^0.02 gives the 0.98 back. Drag that takes the whole velocity in one
    // step, 50 or more at this dt, returns 1. Negative or non-finite drag counts as none.
    if (!std::isfinite(drag) || drag <= 0.0f || dt <= 0.0f) return 0.0f;
    const float perStep = std::max(0.0f, 1.0f - drag * dt);
    if (perStep <= 0.0f) return 1.0f;
    return Mathf::Clamp01(1.0f - std::pow(perStep, 1.0f / dt));
}

// Bullet reads a body's start pose from here when the body is constructed and reads a kinematic
// body's pose again at each step; for a moving dynamic body it writes the new pose back.
// RebuildBody() and SyncBody() therefore set `pose` along with the body's own transform.
class PoseMotion : public btMotionState {
public:
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = pose; }
    void setWorldTransform(const btTransform& t) override { pose = t; }
};

}  // namespace

struct BodyProxy;

// What a collider's shape looks like, to notice changes made through plain fields. Compared
// bytewise so a NaN value does not count as a change on every step.
struct ShapeKey {
    // Slots: 0 shape type, 1 trigger flag, 2 to 4 center, 5 to 7 world scale (a mover, which
    // ignores scale, keeps slopeLimit and stepOffset in 5 and 6), 8 to 10 the shape's own sizes,
    // 11 whether the pose is finite, 12 whether the attached body is dynamic. Unused slots stay 0
    // so that they compare equal.
    std::array<float, 13> f{};
    uint64_t revision = 0;
    // A byte compare also takes 0 and -0 as different, which costs a needless rebuild and nothing
    // more.
    bool operator==(const ShapeKey& o) const {
        return revision == o.revision && std::memcmp(f.data(), o.f.data(), sizeof(float) * f.size()) == 0;
    }
};

struct Simulation;

// The simulation's record of one registered collider. Collider::proxy_, body part lists and Bullet
// user pointers refer to it by address, so Simulation::colliders holds it through a unique_ptr. It
// exists while the collider is registered, even if the shape is unusable. A usable one is placed
// either as its own `object` or as a part of `body`, not both.
struct ColliderProxy {
    Simulation* owner = nullptr;
    Collider* collider = nullptr;  // deregisters itself before it dies
    uint64_t id = 0;
    ColliderShape shapeType = ColliderShape::Box;
    bool isMover = false;
    // Also set for a trigger on a body, which is not a part of it but still must not interact with
    // that body's other colliders.
    BodyProxy* body = nullptr;  // attached body
    ShapeKey key;
    bool hasKey = false;
    bool poseFinite = true;
    std::string problem;
    // False until the first sync; afterwards it says whether ProblemOf() found nothing to report.
    bool usable = false;
    // Placement: an object of its own (static solid, trigger, mover) or a part of its body.
    bool trigger = false;
    bool isPart = false;
    bool onBodyObject = false;  // a part on the body's own object (moves with it)
    // Index in the body's compound, equal to the one in BodyProxy::parts; -1 while the body is out
    // of the simulation.
    int childIndex = -1;
    btTransform partLocal = btTransform::getIdentity();  // relative to the body object's pose
    // The order of these three members matters: the shape reads the mesh's triangles and the
    // object points at the shape, so destruction in reverse order releases the object first and
    // the mesh last.
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    // The Transform version seen at the last sync; Invalidate() sets it to 0 to stand for not
    // synced.
    uint64_t syncedVersion = 0;
    int layer = 0;
    float volume = 0.0f;
};

// The simulation's record of one Rigidbody. The btRigidBody is made by the first rebuild and kept
// from then on, also while it is out of the world, so its velocities survive later rebuilds. Its
// origin is the centre of mass and not the object's origin; `com` is the offset that converts
// between the two.
struct BodyProxy {
    Simulation* owner = nullptr;
    Rigidbody* rb = nullptr;
    uint64_t id = 0;
    PoseMotion motion;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    // Borrowed pointers: the proxies belong to Simulation::colliders. Unplace() empties this list
    // through TakeBodyOut() before a part goes away.
    std::vector<ColliderProxy*> parts;  // index = compound child index
    btVector3 com{0, 0, 0};             // centre of mass in the body object's frame
    bool direct = false;                // its one part's shape is the body's shape (no compound)
    btVector3 linearBefore{0, 0, 0}, angularBefore{0, 0, 0};  // at the start of the last step
    btVector3 comBefore{0, 0, 0};
    bool inWorld = false;
    // Asks for a rebuild at the next sync of either kind; it starts true so that a new body gets
    // built.
    bool dirty = true;
    bool kinematic = false;  // as placed in the simulation
    // Set by SetPosition() and SetRotation() and cleared once the new pose has been taken over. It
    // makes a difference for kinematic bodies, which would otherwise travel to the new place and
    // push things on the way.
    bool teleport = false;
    std::string problem;
    uint64_t syncedVersion = 0;
    int layer = 0;
};

// One side of a pair as the filter sees it.
struct Side {
    ColliderProxy* collider = nullptr;  // null for a body (then see `body`)
    BodyProxy* body = nullptr;          // the body itself, or the collider's attached body
    bool trigger = false;
    bool hasBody = false;  // a body or a mover: enough for a trigger pair
    bool dynamic = false;
    int layer = 0;
};

struct Simulation;

// Bullet's near callback is a plain function pointer with no user data, so the simulation travels
// in this subclass, where NearCallback() finds it.
struct Dispatcher : btCollisionDispatcher {
    Simulation* sim;
    Dispatcher(btCollisionConfiguration* config, Simulation* s);
};

// Takes the place of Bullet's group and mask test, which is why objects are added with the same
// group and an open mask. The broadphase asks it when two boxes begin to overlap, so a later
// change of layers has to be caught by NearCallback() or by adding the objects again.
struct PairFilter : btOverlapFilterCallback {
    Simulation* sim = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

using PairKey = std::pair<uint64_t, uint64_t>;

struct RawContact {
    Vector3 point;
    Vector3 normalToA;  // from b towards a
    float separation = 0.0f;
    float impulse = 0.0f;
};

// One touching pair after a step, with its manifolds merged. The colliders are held through Ref<>
// because a callback may destroy either of them while the pairs are still being worked through.
struct Pair {
    PairKey key;
    Ref<Collider> a, b;  // a has the lower instance id
    bool trigger = false;
    std::vector<RawContact> contacts;
    // Filled for solid pairs with contacts: each side's velocity at the middle of the contact
    // points, as it was before the solver ran.
    Vector3 velocityA, velocityB;
};

enum class Phase { Enter, Stay, Exit };

// Owns the Bullet world and the proxies that tie it to the components. Registering just creates a
// proxy; shapes and bodies are built by the next Sync(). A step runs Sync(), Bullet, WriteBack(),
// Gather() and Deliver() in that order. Bullet's pieces are declared in order of dependence, so
// the world is destroyed before the solver, broadphase, dispatcher and configuration it uses.
struct Simulation {
    PhysicsSystem* system;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    PairFilter filter;

    Vector3 gravity{0, -9.81f, 0};
    // Bit j of entry i says whether layers i and j collide. IgnoreLayerCollision() changes both
    // entries of a pair, which keeps the matrix symmetric.
    std::array<uint32_t, 32> layerMasks;
    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<BodyProxy>> bodies;
    // Raised when a collider joins or when a body joins or leaves; the next Sync() then works out
    // again which body each collider belongs to.
    bool attachDirty = true;
    // The step length the current damping values were worked out for.
    float dampingDt = 0.02f;
    // Touching pairs after the last step and during this one, sorted by key.
    std::vector<Pair> previous, current;

    static PhysicsSystem* OwnerOf(const Collider& c) { return c.proxy_ ? c.proxy_->owner->system : nullptr; }

    explicit Simulation(PhysicsSystem* s) : system(s) {
        layerMasks.fill(0xFFFFFFFFu);
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<Dispatcher>(config.get(), this);
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->setGravity(ToBt(gravity));
        filter.sim = this;
        world->getPairCache()->setOverlapFilterCallback(&filter);
        // Static scenery does not move by itself; moved objects get their boxes updated here.
        world->setForceUpdateAllAabbs(false);
    }

    // Components may outlive the simulation, so each proxy_ is cleared and a later OnDisable() or
    // destructor finds nothing to leave. Objects come out of the world before the proxies free
    // their shapes, and bodies are freed before colliders because a body's shape may belong to one
    // of its parts.
    ~Simulation() {
        for (auto& b : bodies) {
            if (b->inWorld) world->removeRigidBody(b->body.get());
            b->inWorld = false;
            b->rb->proxy_ = nullptr;
        }
        for (auto& c : colliders) {
            if (c->objectInWorld) world->removeCollisionObject(c->object.get());
            c->objectInWorld = false;
            c->collider->proxy_ = nullptr;
        }
        bodies.clear();
        colliders.clear();
    }

    // ------------------------------------------------------------------------------------------
    // Membership

    void AddCollider(Collider& c) {
        // Joining twice changes nothing. A new proxy has no shape yet and enters the Bullet world
        // at the next sync.
        if (c.proxy_) return;
        auto p = std::make_unique<ColliderProxy>();
        p->owner = this;
        p->collider = &c;
        p->id = c.GetInstanceID();
        p->shapeType = c.shapeType();
        p->isMover = p->shapeType == ColliderShape::Mover;
        c.proxy_ = p.get();
        colliders.push_back(std::move(p));
        attachDirty = true;
    }

    // Clears both lists, because a callback can remove a collider while Deliver() is still going
    // through the pairs. With its pairs gone, neither side gets an Exit. Erasing keeps the sort
    // order that FindPair() relies on.
    void ForgetPairsOf(uint64_t id) {
        for (auto* v : {&previous, &current})
            std::erase_if(*v, [&](const Pair& p) { return p.key.first == id || p.key.second == id; });
    }

    // A binary search, so the list must be sorted by key; Gather() builds it from a sorted list.
    static const Pair* FindPair(const std::vector<Pair>& v, const PairKey& key) {
        auto it = std::lower_bound(v.begin(), v.end(), key, [](const Pair& p, const PairKey& k) { return p.key < k; });
        return it != v.end() && it->key == key ? &*it : nullptr;
    }

    // This also runs from ~Collider, when the derived shape class is already gone. Unplace() and
    // what it calls work on proxies and Bullet objects alone, and must not start calling the
    // collider's virtual functions.
    void RemoveCollider(Collider& c) {
        ColliderProxy* p = c.proxy_;
        if (!p) return;
        Unplace(*p);
        ForgetPairsOf(p->id);
        c.proxy_ = nullptr;
        std::erase_if(colliders, [&](auto& u) { return u.get() == p; });
    }

    void AddBody(Rigidbody& rb) {
        if (rb.proxy_) return;
        auto b = std::make_unique<BodyProxy>();
        b->owner = this;
        b->rb = &rb;
        b->id = rb.GetInstanceID();
        rb.proxy_ = b.get();
        bodies.push_back(std::move(b));
        // Colliders on or below this object may now belong to the new body, so the next sync looks
        // at all of them again.
        attachDirty = true;
    }

    void RemoveBody(Rigidbody& rb) {
        BodyProxy* b = rb.proxy_;
        if (!b) return;
        // The velocity goes back into the component so that a body disabled in flight can resume
        // with it: enabling it again leads to a new btRigidBody that starts from these values.
        if (b->body) {
            rb.velocity_ = FromBt(b->body->getLinearVelocity());
            rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
        }
        TakeBodyOut(*b);
        // Covers triggers as well as solid parts: each collider that points at this proxy has to
        // let go before the proxy is erased below.
        for (auto& c : colliders)
            if (c->body == b) {
                Unplace(*c);
                c->body = nullptr;
                Invalidate(*c);  // placed afresh as scenery (or on another body) at the next sync
            }
        rb.proxy_ = nullptr;
        std::erase_if(bodies, [&](auto& u) { return u.get() == b; });
        attachDirty = true;
    }

    // ------------------------------------------------------------------------------------------
    // Keeping the simulation in line with the scene

    static const Transform* TransformOf(const Component& c) { return c.gameObject()->transform(); }

    // Looked at afresh by the next sync of either kind.
    static void Invalidate(ColliderProxy& c) {
        c.hasKey = false;
        c.syncedVersion = 0;
    }

    // Before a step: everything, including shape fields changed in place. Before a query: only
    // what moved (a Transform version changed), which is all a query needs to be right about
    // within a frame; shape field edits are seen from the next step (or SyncTransforms).
    void Sync(bool full = true) {
        // Attachments come first, because SyncCollider() places a collider according to its body.
        // Bodies come after all the colliders, since syncing a collider can mark its body dirty
        // and the rebuild then uses the finished shapes.
        if (attachDirty) ResolveAttachments();
        if (full) {
            for (auto& c : colliders) SyncCollider(*c);
        } else {
            for (auto& cp : colliders) {
                ColliderProxy& c = *cp;
                // Parts on the body's own object move with it; the body's own check covers them.
                if (c.onBodyObject) continue;
                if (TransformOf(*c.collider)->version() != c.syncedVersion) SyncCollider(c);
            }
        }
        for (auto& b : bodies) {
            if (full) {
                // In pair filtering a solid part counts with the layer of its body's object, not
                // its own (see SideOf), so this is where a body's change of layer takes effect.
                // The body and its neighbours are woken because what held them up may stop doing
                // so.
                const int layer = b->rb->gameObject()->layer() & 31;
                if (layer != b->layer && b->inWorld) {
                    b->body->activate(true);
                    WakeBodiesAround(*b->body);
                }
                b->layer = layer;
            }
            if (b->dirty)
                RebuildBody(*b);
            else
                SyncBody(*b);
        }
    }

    BodyProxy* WantedBody(const ColliderProxy& c) const {
        // A mover stands alone even below a Rigidbody. If the nearest body is not registered with
        // a simulation it has no proxy, and the collider is treated as scenery.
        if (c.isMover) return nullptr;
        Rigidbody* rb = c.collider->attachedRigidbody();
        return rb ? rb->proxy_ : nullptr;
    }

    void ResolveAttachments() {
        attachDirty = false;
        for (auto& c : colliders) {
            BodyProxy* want = WantedBody(*c);
            if (want != c->body) {
                Unplace(*c);
                c->body = want;
                Invalidate(*c);
            }
        }
    }

    // Works out the key the collider has now, for SyncCollider() to compare with the stored one.
    // If the Transform has not moved, world scale and the finite flag are taken from the last sync
    // instead of being worked out through the parents again, which keeps resting scenery cheap.
    void ComputeKey(const ColliderProxy& c, bool moved, ShapeKey& k) const {
        const Collider& col = *c.collider;
        const Transform* t = TransformOf(col);
        // Scale and pose only change with the Transform's version.
        const bool fresh = moved || !c.hasKey;
        k.f[0] = static_cast<float>(c.shapeType);
        k.f[1] = col.isTrigger ? 1.0f : 0.0f;
        k.f[2] = col.center.x, k.f[3] = col.center.y, k.f[4] = col.center.z;
        if (!c.isMover) {
            if (fresh) {
                const Vector3 s = t->lossyScale();
                k.f[5] = s.x, k.f[6] = s.y, k.f[7] = s.z;
            } else {
                k.f[5] = c.key.f[5], k.f[6] = c.key.f[6], k.f[7] = c.key.f[7];
            }
        }
        switch (c.shapeType) {
            case ColliderShape::Box: {
                const Vector3 size = static_cast<const BoxCollider&>(col).size;
                k.f[8] = size.x, k.f[9] = size.y, k.f[10] = size.z;
                break;
            }
            case ColliderShape::Sphere:
                k.f[8] = static_cast<const SphereCollider&>(col).radius;
                break;
            case ColliderShape::Capsule: {
                const auto& cap = static_cast<const CapsuleCollider&>(col);
                k.f[8] = cap.radius, k.f[9] = cap.height, k.f[10] = static_cast<float>(cap.direction);
                break;
            }
            case ColliderShape::Mesh:
                // The revision stands for the whole triangle list, so thousands of vertices need
                // not be compared at each step.
                k.revision = static_cast<const MeshCollider&>(col).revision();
                break;
            case ColliderShape::Mover: {
                const auto& m = static_cast<const CharacterMover&>(col);
                k.f[8] = m.radius, k.f[9] = m.height, k.f[10] = m.skinWidth;
                k.f[5] = m.slopeLimit, k.f[6] = m.stepOffset;
                break;
            }
        }
        bool finite = c.poseFinite;
        if (fresh) finite = Finite(t->position()) && Finite(t->rotation()) && Finite(t->lossyScale());
        k.f[11] = finite ? 1.0f : 0.0f;
        // Switching a body between dynamic and kinematic changes the key, which makes ProblemOf()
        // judge a solid mesh collider anew.
        k.f[12] = c.body && !c.body->rb->isKinematic() ? 1.0f : 0.0f;
    }

    std::string ProblemOf(const ColliderProxy& c) const {
        const Collider& col = *c.collider;
        // The pose is judged before the shape, because a scale that is not finite would otherwise
        // be reported as flattening the shape.
        if (c.key.f[11] == 0.0f) {
            const Transform* t = col.transform();
            return "position " + Format(t->position()) + ", rotation or scale " + Format(t->lossyScale()) + " is not finite";
        }
        std::string p = col.Problem();
        if (!p.empty()) return p;
        // A trigger mesh passes, since it gets an object of its own and does not become a part of
        // the body.
        if (col.shapeType() == ColliderShape::Mesh && !col.isTrigger && c.body && !c.body->rb->isKinematic())
            return "a mesh collider cannot move with a dynamic Rigidbody (make the body kinematic or use boxes, spheres "
                   "and capsules)";
        return {};
    }

    // Brings one collider in line in one of two ways. If its key changed, it is taken out, checked
    // and built from scratch. If it merely moved, the shape is kept, and either its object is put
    // at the new pose or, for a part that shifted within its body, the body is marked for a
    // rebuild.
    void SyncCollider(ColliderProxy& c) {
        Collider& col = *c.collider;
        const Transform* t = TransformOf(col);
        const int layer = col.gameObject()->layer() & 31;
        if (layer != c.layer && c.objectInWorld) WakeBodiesAround(*c.object);  // what rested on it may fall now
        c.layer = layer;
        const uint64_t v = t->version();
        const bool moved = v != c.syncedVersion;
        if (moved && !c.isMover) {
            // A re-parented collider may belong to another body now.
            BodyProxy* want = WantedBody(c);
            if (want != c.body) {
                Unplace(c);
                c.body = want;
                Invalidate(c);
            }
        }
        ShapeKey key;
        ComputeKey(c, moved, key);
        const bool changed = !c.hasKey || !(key == c.key);
        if (!changed && !moved) return;
        c.syncedVersion = v;
        if (changed) {
            // Stored before the check, so a collider with a bad value is not examined again until
            // something in the key changes.
            c.key = key;
            c.hasKey = true;
            c.poseFinite = key.f[11] != 0.0f;
            Unplace(c);
            std::string problem = ProblemOf(c);
            // An unchanged problem is logged once, while a change from radius -1 to -2 gives a new
            // text and a new message. A valid shape clears the text, so the same problem is
            // reported again if it comes back.
            if (!problem.empty() && problem != c.problem)
                Log::Error(Describe(col) + ": " + problem + "; it takes no part in collisions", col.gameObject());
            c.problem = std::move(problem);
            c.usable = c.problem.empty();
            if (c.usable) {
                BuildShape(c);
                Place(c);
            }
            return;
        }
        if (!c.usable) return;
        if (c.isPart) {
            if (!c.body) return;
            // The pose relative to the body's object tells a real shift from a shared move: with
            // the body at x = 5 and the part at x = 6 it is 1, and it is still 1 at 10 and 11. If
            // it does change, the rebuild also finds a new centre of mass.
            const btTransform local = BodyObjectPose(*c.body).inverse() * ColliderPose(c);
            if (!NearlySame(local, c.partLocal)) c.body->dirty = true;
            return;
        }
        if (c.objectInWorld) {
            const bool scenery = !c.body && !c.isMover;
            if (scenery) WakeBodiesAround(*c.object);  // where it was, and where it is now
            // Setting both transforms makes the object jump, with no motion in between for Bullet
            // to see. Its box is updated by hand because the world refreshes the boxes of active
            // objects alone.
            c.object->setWorldTransform(ColliderPose(c));
            c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
            world->updateSingleAabb(c.object.get());
            if (scenery) WakeBodiesAround(*c.object);
        }
    }

    // Where a collider's shape sits in the world. Mesh triangles carry centre and scale already.
    btTransform ColliderPose(const ColliderProxy& c) const {
        const Collider& col = *c.collider;
        const Transform* t = col.transform();
        if (c.isMover) {
            const auto& m = static_cast<const CharacterMover&>(col);
            // The capsule itself stays upright; the object's rotation just moves its centre.
            return btTransform(btQuaternion::getIdentity(), ToBt(m.CapsuleCenter()));
        }
        const btQuaternion q = ToBt(t->rotation());
        if (col.shapeType() == ColliderShape::Mesh) return btTransform(q, ToBt(t->position()));
        return btTransform(q, ToBt(t->TransformPoint(col.center)));
    }

    static btTransform BodyObjectPose(const BodyProxy& b) {
        const Transform* t = b.rb->transform();
        return btTransform(ToBt(t->rotation()), ToBt(t->position()));
    }

    void BuildShape(ColliderProxy& c) {
        const Collider& col = *c.collider;
        // The shape is released before the mesh it reads. SyncCollider() has called Unplace() by
        // now, so neither the collider's own object nor its body is in the world with the old
        // shape.
        c.shape.reset();
        c.mesh.reset();
        c.volume = 0.0f;
        switch (col.shapeType()) {
            case ColliderShape::Box: {
                // For half extents (1, 0.02, 1) the margin is 0.25 * 0.02 = 0.005; the plain 0.04
                // would be thicker than the box.
                const Vector3 he = static_cast<const BoxCollider&>(col).WorldHalfExtents();
                auto box = std::make_unique<btBoxShape>(ToBt(he));
                // The margin sits inside the box; keep it small against thin boxes.
                box->setMargin(std::min(0.04f, 0.25f * std::min(he.x, std::min(he.y, he.z))));
                c.shape = std::move(box);
                // RebuildBody() weighs the parts by these volumes to find the centre of mass.
                c.volume = 8.0f * he.x * he.y * he.z;
                break;
            }
            case ColliderShape::Sphere: {
                const float r = static_cast<const SphereCollider&>(col).WorldRadius();
                c.shape = std::make_unique<btSphereShape>(r);
                c.volume = 4.0f / 3.0f * Mathf::PI * r * r * r;
                break;
            }
            case ColliderShape::Capsule: {
                const auto& cap = static_cast<const CapsuleCollider&>(col);
                // Bullet's capsule height is the distance between the cap centres, hence twice the
                // half segment and not the component's tip-to-tip height. Problem() has limited
                // direction to 0..2 by now, so it is used as it stands. The volume is the cylinder
                // between the caps plus one whole sphere.
                const float r = cap.WorldRadius(), hs = cap.WorldHalfSegment();
                const int axis = cap.direction;
                if (axis == 0)
                    c.shape = std::make_unique<btCapsuleShapeX>(r, 2.0f * hs);
                else if (axis == 2)
                    c.shape = std::make_unique<btCapsuleShapeZ>(r, 2.0f * hs);
                else
                    c.shape = std::make_unique<btCapsuleShape>(r, 2.0f * hs);
                c.volume = Mathf::PI * r * r * (2.0f * hs) + 4.0f / 3.0f * Mathf::PI * r * r * r;
                break;
            }
            case ColliderShape::Mesh: {
                const auto& m = static_cast<const MeshCollider&>(col);
                const Vector3 s = col.transform()->lossyScale();
                c.mesh = std::make_unique<btTriangleMesh>();
                const auto& v = m.vertices();
                const auto& idx = m.triangles();
                for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                    // Centre and scale are baked into the vertices, because ColliderPose() gives a
                    // mesh the object's plain position and rotation. Changing either one changes
                    // the key and leads back here.
                    const Vector3 a = Vector3::Scale(v[static_cast<size_t>(idx[i])] + col.center, s);
                    const Vector3 b = Vector3::Scale(v[static_cast<size_t>(idx[i + 1])] + col.center, s);
                    const Vector3 d = Vector3::Scale(v[static_cast<size_t>(idx[i + 2])] + col.center, s);
                    if (Vector3::Cross(b - a, d - a).sqrMagnitude() <= 1e-16f) continue;  // no area: nothing to hit
                    c.mesh->addTriangle(ToBt(a), ToBt(b), ToBt(d), false);
                }
                auto shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true);
                // The volume stays 0 for a mesh: a dynamic body cannot have a solid one, and a
                // kinematic body takes no centre of mass from its parts.
                shape->setMargin(0.0f);
                c.shape = std::move(shape);
                break;
            }
            case ColliderShape::Mover: {
                const auto& m = static_cast<const CharacterMover&>(col);
                c.shape = std::make_unique<btCapsuleShape>(m.radius, 2.0f * m.HalfSegment());
                break;
            }
        }
    }

    void Place(ColliderProxy& c) {
        const Collider& col = *c.collider;
        // A solid collider on a body gets no object of its own; RebuildBody() adds its shape to
        // the body. A trigger does get one, because the no-response flag applies to a whole
        // collision object and would switch off the body's solid parts as well.
        if (!c.isMover && !col.isTrigger && c.body) {
            c.isPart = true;
            c.body->dirty = true;
            return;
        }
        c.trigger = !c.isMover && col.isTrigger;
        // Movers and triggers attached to a body are moved by the scene and not by the solver, so
        // Bullet is told they are kinematic.
        const bool kinematic = c.isMover || c.body != nullptr;
        if (!c.object) c.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *c.object;
        o.setCollisionShape(c.shape.get());
        o.setUserPointer(&c);
        o.setUserIndex(kTagCollider);
        int flags = kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o.setCollisionFlags(flags);
        o.setFriction(kDefaultFriction);
        o.setWorldTransform(ColliderPose(c));
        o.setInterpolationWorldTransform(o.getWorldTransform());
        // Group 1 and mask -1 let all pairs through here; PairFilter makes the actual choice.
        world->addCollisionObject(&o, 1, -1);
        // Moving things stay awake so their pairs are refreshed; scenery sleeps.
        o.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        c.objectInWorld = true;
        // New scenery may appear against sleeping bodies, which would not notice it by themselves.
        if (!kinematic) WakeBodiesAround(o);
    }

    // Undoes Place() for either kind of placement, and does no harm if nothing is placed. Removing
    // a part takes the whole body out of the simulation until a sync rebuilds it from the parts
    // that remain. Shape and object stay allocated here; BuildShape() replaces the one and Place()
    // reuses the other.
    void Unplace(ColliderProxy& c) {
        if (c.objectInWorld) {
            WakeBodiesAround(*c.object);  // sleeping bodies resting on it must notice it is gone
            world->removeCollisionObject(c.object.get());
            c.objectInWorld = false;
        }
        if (c.isPart) {
            if (c.body) TakeBodyOut(*c.body);
            c.isPart = false;
            c.childIndex = -1;
        }
        c.trigger = false;
    }

    // Out of the simulation, its compound emptied (so no part's shape is referenced while it is
    // rebuilt); rebuilt at the next sync.
    void TakeBodyOut(BodyProxy& b) {
        if (b.inWorld) {
            WakeBodiesAround(*b.body);
            world->removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        // Children are taken off from the end, where removing one leaves the indices of the others
        // alone.
        if (b.compound)
            while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
        for (ColliderProxy* p : b.parts) p->childIndex = -1, p->onBodyObject = false;
        b.parts.clear();
        b.direct = false;
        b.dirty = true;
    }

    // Copies drag, constraints and gravity from the component to Bullet without a rebuild, so
    // setters can call it at any moment. Before the body is first built it does nothing, and
    // RebuildBody() applies the values later. A factor of 0 makes Bullet ignore forces and
    // impulses along or about that axis.
    void ApplyBodySettings(BodyProxy& b) {
        if (!b.body) return;
        const Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        body.setDamping(BulletDamping(rb.drag_, dampingDt), BulletDamping(rb.angularDrag_, dampingDt));
        const auto c = rb.constraints_;
        using RC = RigidbodyConstraints;
        body.setLinearFactor(btVector3(HasAny(c, RC::FreezePositionX) ? 0.0f : 1.0f, HasAny(c, RC::FreezePositionY) ? 0.0f : 1.0f,
                                       HasAny(c, RC::FreezePositionZ) ? 0.0f : 1.0f));
        body.setAngularFactor(btVector3(HasAny(c, RC::FreezeRotationX) ? 0.0f : 1.0f, HasAny(c, RC::FreezeRotationY) ? 0.0f : 1.0f,
                                        HasAny(c, RC::FreezeRotationZ) ? 0.0f : 1.0f));
        // Bullet keeps a gravity value per body and overwrites it when the body is added or the
        // world's gravity is set, unless the flag is on. A body without gravity therefore needs
        // both the flag and a zero value.
        if (rb.useGravity_ && !b.kinematic) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(ToBt(gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
    }

    // Builds the body from its Rigidbody and its usable parts: checks the values, finds the centre
    // of mass, fills the compound, sets mass, flags and pose, and adds the result to the world.
    // The colliders must be synced first, since their shapes and volumes are used here. With a bad
    // mass or pose it stops early and leaves the body and its parts out.
    void RebuildBody(BodyProxy& b) {
        TakeBodyOut(b);
        // Cleared before the checks, so a body with a bad value is not tried again at each sync;
        // setting the mass or moving the Transform raises it again.
        b.dirty = false;
        Rigidbody& rb = *b.rb;
        Transform* t = rb.transform();
        b.kinematic = rb.isKinematic_;
        b.syncedVersion = t->version();
        b.teleport = false;

        std::string problem;
        if (!std::isfinite(rb.mass_) || rb.mass_ <= 0.0f)
            problem = "mass " + Format(rb.mass_) + " must be positive and finite";
        else if (!Finite(t->position()) || !Finite(t->rotation()))
            problem = "position " + Format(t->position()) + " or rotation is not finite";
        if (!problem.empty() && problem != b.problem)
            Log::Error(Describe(rb) + ": " + problem + "; the body and its colliders take no part in the simulation", rb.gameObject());
        b.problem = problem;
        if (!problem.empty()) return;

        // A part's position in this list becomes its child index in the compound, by which
        // ColliderAt() later finds the collider behind a contact.
        for (auto& c : colliders)
            if (c->body == &b && c->isPart && c->usable) b.parts.push_back(c.get());
        const btTransform objPose = BodyObjectPose(b);
        const btTransform toObj = objPose.inverse();
        // The centre of mass is the mean of the parts' centres weighted by volume, as if all had
        // the same density. Volume 1 at x = 0 and volume 3 at x = 2 give (0 * 1 + 2 * 3) / 4 =
        // 1.5. A kinematic body keeps 0, so its frame is the object's own pose.
        btVector3 com(0, 0, 0);
        float volume = 0.0f;
        for (ColliderProxy* c : b.parts) {
            c->partLocal = toObj * ColliderPose(*c);
            if (!b.kinematic) {
                com += c->partLocal.getOrigin() * c->volume;
                volume += c->volume;
            }
        }
        if (volume > 0.0f) com /= volume;
        b.com = com;
        // Bullet turns a body about its origin, so the origin is moved to the centre of mass. The
        // children are shifted back by the same amount below, which leaves each shape where its
        // collider is.
        const btTransform frame = objPose * btTransform(btQuaternion::getIdentity(), com);

        if (!b.compound) b.compound = std::make_unique<btCompoundShape>();
        if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
        const btTransform shift(btQuaternion::getIdentity(), -com);
        for (size_t i = 0; i < b.parts.size(); ++i) {
            b.compound->addChildShape(shift * b.parts[i]->partLocal, b.parts[i]->shape.get());
            b.parts[i]->childIndex = static_cast<int>(i);
            b.parts[i]->onBodyObject = b.parts[i]->collider->gameObject() == rb.gameObject();
        }
        // One part sitting square on the centre of mass is the body's shape itself: cheaper, and
        // Bullet only sweeps fast bodies (below) when their shape is convex, not a compound.
        b.direct = b.parts.size() == 1 && NearlySame(b.compound->getChildTransform(0), btTransform::getIdentity());
        btCollisionShape* shape = b.parts.empty() ? static_cast<btCollisionShape*>(b.empty.get())
                                                  : (b.direct ? b.parts[0]->shape.get() : static_cast<btCollisionShape*>(b.compound.get()));

        // Bullet takes mass 0 to mean a body that forces cannot move.
        const float mass = b.kinematic ? 0.0f : rb.mass_;
        btVector3 inertia(0, 0, 0);
        // With no parts there is no volume to take inertia from, and Bullet reads an inertia of 0
        // as one that torque cannot turn. Such a body gets a value in proportion to its mass
        // instead.
        if (!b.kinematic) {
            if (b.parts.empty())
                inertia = btVector3(1, 1, 1) * (0.1f * mass);
            else
                shape->calculateLocalInertia(mass, inertia);
        }
        // Set before construction, since the btRigidBody constructor reads its start pose from the
        // motion state.
        b.motion.pose = frame;
        if (!b.body) {
            btRigidBody::btRigidBodyConstructionInfo info(mass, &b.motion, shape, inertia);
            info.m_friction = kDefaultFriction;
            b.body = std::make_unique<btRigidBody>(info);
            // The component's stored velocity enters here, when the Bullet body is made. Later
            // rebuilds take the other branch and keep the velocity the body has, so adding a
            // collider to a flying object does not stop it.
            b.body->setLinearVelocity(ToBt(rb.velocity_));
            b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
        } else {
            b.body->setCollisionShape(shape);
            b.body->setMassProps(mass, inertia);
        }
        btRigidBody& body = *b.body;
        body.updateInertiaTensor();
        // The two flags are cleared first because an earlier build may have set them. A body
        // without parts gives no contact response.
        int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.parts.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body.setCollisionFlags(flags);
        // Current and previous pose are made equal, so the rebuild is not taken for a movement.
        body.setWorldTransform(frame);
        body.setInterpolationWorldTransform(frame);
        if (b.kinematic) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        body.setUserPointer(&b);
        body.setUserIndex(kTagBody);
        body.setSleepingThresholds(0.1f, 0.1f);
        // Small fast things (thrown or shot) would pass through thin walls between steps: when a
        // body moves more than half its smallest size in a step, Bullet sweeps it instead.
        if (!b.kinematic && !b.parts.empty()) {
            // A ball of radius 0.1 gets a threshold of 0.1, so at 0.02 s per step it is swept once
            // it goes faster than 5 units per second. The sweep then uses a sphere of radius 0.08.
            btVector3 lo, hi;
            shape->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 half = (hi - lo) * 0.5f;
            const float smallest = std::min(half.x(), std::min(half.y(), half.z()));
            body.setCcdMotionThreshold(smallest);
            body.setCcdSweptSphereRadius(smallest * 0.8f);
        } else {
            body.setCcdMotionThreshold(0.0f);
        }
        // The gravity flag must be in place before adding, because the world hands its own gravity
        // to a body without it.
        ApplyBodySettings(b);
        world->addRigidBody(&body, 1, -1);
        ApplyBodySettings(b);  // adding resets gravity from the world
        // Velocities handed over from outside the world respect the frozen axes too.
        body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
        body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
        if (b.kinematic)
            body.forceActivationState(DISABLE_DEACTIVATION);
        else {
            // The rebuild may have changed the body's mass, shape or support, so it has to be
            // awake to settle again.
            body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
        b.inWorld = true;
        // The parts' poses have just been used, so the next query need not look at them again.
        for (ColliderProxy* c : b.parts) c->syncedVersion = c->collider->transform()->version();
    }

    void SyncBody(BodyProxy& b) {
        if (!b.inWorld) {
            // Left out for a bad value: look again when something about it changes.
            if (b.rb->gameObject()->transform()->version() != b.syncedVersion) b.dirty = true;
            return;
        }
        Transform* t = b.rb->gameObject()->transform();
        const uint64_t v = t->version();
        // WriteBack() records the version after its own writes, so a difference here means that
        // something else moved the object.
        if (v == b.syncedVersion) return;
        b.syncedVersion = v;
        if (!Finite(t->position()) || !Finite(t->rotation())) {
            // A pose that is no longer finite goes through RebuildBody(), which takes the body out
            // and logs the reason.
            RebuildBody(b);
            return;
        }
        const btTransform frame = BodyObjectPose(b) * btTransform(btQuaternion::getIdentity(), b.com);
        btRigidBody& body = *b.body;
        // Both are set because a kinematic body's pose is read from the motion state at each step.
        // Its speed comes from the distance to the old interpolation pose: moved by 0.1 in a step
        // of 0.02 s, it pushes at 5 units per second.
        b.motion.pose = frame;
        body.setWorldTransform(frame);
        // A kinematic body that was moved (not teleported) travels there during the step and
        // pushes what is in the way; everything else jumps.
        if (!b.kinematic || b.teleport) body.setInterpolationWorldTransform(frame);
        if (!b.kinematic) body.activate(true);
        // The box has to follow now, as a query may come before the next step.
        world->updateSingleAabb(&body);
        b.teleport = false;
    }

    struct WakeCallback : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            // Kinematic bodies are left out because they are kept awake anyway.
            if (btRigidBody* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
            return true;
        }
    };

    void WakeBodiesAround(btCollisionObject& o) {
        // Without a broadphase handle the object is not in the world, and its box says nothing
        // about neighbours.
        if (!o.getBroadphaseHandle()) return;
        btVector3 lo, hi;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
        // A body resting on a surface can end just short of the exact box, so the search reaches
        // 0.05 further on each side.
        const btVector3 pad(0.05f, 0.05f, 0.05f);
        WakeCallback cb;
        broadphase->aabbTest(lo - pad, hi + pad, cb);
    }

    // ------------------------------------------------------------------------------------------
    // Who interacts with whom

    bool LayersCollide(int a, int b) const { return (layerMasks[static_cast<size_t>(a & 31)] >> (b & 31)) & 1u; }

    // Reads the filter's view of an object from its tag and proxy. Layers come from the proxies,
    // so a change counts once a sync has copied it. A trigger on a body reports hasBody but not
    // dynamic, whatever the body is, because its own object is moved by the scene. Returns false
    // for an object with neither tag.
    static bool SideOf(const btCollisionObject* o, Side& s) {
        const int tag = o->getUserIndex();
        if (tag == kTagCollider) {
            auto* c = static_cast<ColliderProxy*>(o->getUserPointer());
            s.collider = c;
            s.body = c->body;
            s.trigger = c->trigger;
            s.hasBody = c->body != nullptr || c->isMover;
            s.dynamic = false;
            s.layer = c->layer;
            return true;
        }
        if (tag == kTagBody) {
            auto* b = static_cast<BodyProxy*>(o->getUserPointer());
            s.collider = nullptr;
            s.body = b;
            s.trigger = false;
            s.hasBody = true;
            s.dynamic = !b->kinematic;
            s.layer = b->layer;
            return true;
        }
        return false;
    }

    bool Interact(const Side& a, const Side& b) const {
        // Two pieces of scenery both have a null body and must not be taken for parts of the same
        // one, hence the first test.
        if (a.body && a.body == b.body) return false;
        if (!LayersCollide(a.layer, b.layer)) return false;
        // Triggers are decided before the solid rule, so a kinematic body that enters one counts
        // although neither side is dynamic.
        if (a.trigger || b.trigger) return a.hasBody || b.hasBody;
        return a.dynamic || b.dynamic;
    }

    bool Interact(const btCollisionObject* a, const btCollisionObject* b) const {
        Side sa, sb;
        return SideOf(a, sa) && SideOf(b, sb) && Interact(sa, sb);
    }

    // The collider behind a collision object, given the compound child index where it applies.
    static ColliderProxy* ColliderAt(const btCollisionObject* o, int index) {
        const int tag = o->getUserIndex();
        if (tag == kTagCollider) return static_cast<ColliderProxy*>(o->getUserPointer());
        if (tag != kTagBody) return nullptr;
        auto* b = static_cast<BodyProxy*>(o->getUserPointer());
        // A body that uses its one part's shape directly has no compound and so no child index,
        // but with a single part the answer is clear. With several parts and an index out of range
        // the result is null, which callers have to expect.
        if (index >= 0 && static_cast<size_t>(index) < b->parts.size()) return b->parts[static_cast<size_t>(index)];
        return b->parts.size() == 1 ? b->parts[0] : nullptr;
    }

    // Runs in each step for the pairs the broadphase holds. The filter is asked again because the
    // broadphase asked it just once, when the boxes began to overlap.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto& dispatcher = static_cast<Dispatcher&>(d);
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!dispatcher.sim->Interact(a, b)) {
            // Layers changed since the pair was made: drop what it knew, so nothing stale pushes.
            if (pair.m_algorithm) {
                btManifoldArray manifolds;
                pair.m_algorithm->getAllContactManifolds(manifolds);
                for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
            }
            return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }

    // ------------------------------------------------------------------------------------------
    // The step

    void Step(float dt) {
        // Bullet's damping value depends on the step length (see BulletDamping), so a new dt needs
        // new values for the same drag. A dt of 0 or less keeps the old ones.
        if (std::fabs(dt - dampingDt) > 1e-6f && dt > 0.0f) {
            dampingDt = dt;
            for (auto& b : bodies) ApplyBodySettings(*b);
        }
        Sync();
        // Impact speeds are the ones bodies had coming in, not what the solver left them with.
        for (auto& b : bodies)
            if (b->inWorld) {
                b->linearBefore = b->body->getLinearVelocity();
                b->angularBefore = b->body->getAngularVelocity();
                b->comBefore = b->body->getCenterOfMassPosition();
            }
        // With a substep limit of 0 Bullet advances once by exactly dt, instead of saving up time
        // and interpolating.
        world->stepSimulation(dt, 0, dt);
        // Transforms are written before callbacks run, so handlers see where things are after the
        // step. Gather() reads the manifolds and impulses this step left, and Deliver() works from
        // its list.
        WriteBack();
        Gather();
        Deliver();
    }

    void WriteBack() {
        for (auto& bp : bodies) {
            BodyProxy& b = *bp;
            // Kinematic bodies follow their Transforms and are not written back. Sleeping ones
            // have not moved, and skipping them leaves their Transform versions unchanged.
            if (!b.inWorld || b.kinematic || !b.body->isActive()) continue;
            // Takes off the offset that RebuildBody() put between the object's pose and the centre
            // of mass.
            const btTransform pose = b.body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -b.com);
            Transform* t = b.rb->transform();
            t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
            // Recording the new versions keeps the next sync from taking this write for a move by
            // game code. Triggers on the body are not in `parts`, so they do count as moved and
            // follow at that sync.
            b.syncedVersion = t->version();
            for (ColliderProxy* c : b.parts) c->syncedVersion = c->collider->transform()->version();
        }
    }

    // Speed of a collider at a point: the linear velocity plus the angular velocity crossed with
    // the offset from the centre of mass. Turning at (0, 0, 2) with an offset of (1, 0, 0) adds
    // (0, 2, 0). A body's values are those from before the step; scenery counts as still.
    Vector3 VelocityAt(const ColliderProxy* c, Vector3 point) const {
        if (!c) return {};
        if (c->isMover) return static_cast<const CharacterMover*>(c->collider)->velocity();
        if (c->body && c->body->inWorld) {
            const BodyProxy& b = *c->body;
            return FromBt(b.linearBefore + b.angularBefore.cross(ToBt(point) - b.comBefore));
        }
        return {};
    }

    // Turns Bullet's manifolds into `current` in three passes: note which colliders touch in which
    // manifold, sort by key and merge each pair while copying its contact points, then work out
    // the velocities at the middle of the contacts. The sort gives FindPair() its order and makes
    // callbacks run in order of instance ids.
    void Gather() {
        current.clear();
        // Manifold points, one entry per touching pair and manifold, merged per pair below.
        struct Touch {
            PairKey key;
            ColliderProxy *a, *b;
            bool trigger;
            const btPersistentManifold* m;
        };
        std::vector<Touch> touches;
        const int n = dispatcher->getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) continue;
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            Side s0, s1;
            // Asking the filter once more means that a manifold left over from a pair that no
            // longer interacts reports nothing.
            if (!SideOf(o0, s0) || !SideOf(o1, s1) || !Interact(s0, s1)) continue;
            const bool trigger = s0.trigger || s1.trigger;
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (!Touching(pt, trigger)) continue;
                // A point's child indices lead to the parts of a compound, so the points of one
                // manifold need not belong to the same two colliders.
                ColliderProxy* c0 = ColliderAt(o0, pt.m_index0);
                ColliderProxy* c1 = ColliderAt(o1, pt.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
                // The lower id becomes a, so a pair has one key whichever way round Bullet holds
                // it: ids 7 and 3 give {3, 7} in both cases.
                const bool firstIsA = c0->id < c1->id;
                Touch t{firstIsA ? PairKey{c0->id, c1->id} : PairKey{c1->id, c0->id}, firstIsA ? c0 : c1, firstIsA ? c1 : c0,
                        trigger, m};
                // Compared with the last entry, so a run of points from the same pair and manifold
                // adds one entry.
                if (touches.empty() || touches.back().key != t.key || touches.back().m != m) touches.push_back(t);
            }
        }
        // A stable sort keeps the manifolds of a pair in the order the dispatcher listed them.
        std::stable_sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
        for (size_t i = 0; i < touches.size(); ++i) {
            const Touch& t = touches[i];
            if (current.empty() || current.back().key != t.key) {
                Pair p;
                p.key = t.key;
                p.a = Ref<Collider>(t.a->collider);
                p.b = Ref<Collider>(t.b->collider);
                p.trigger = t.trigger;
                current.push_back(std::move(p));
            }
            // Trigger callbacks receive just the other collider, so no points are copied for them.
            if (t.trigger) continue;
            // The points of this pair in this manifold.
            Pair& p = current.back();
            for (int j = 0; j < t.m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = t.m->getContactPoint(j);
                if (!Touching(pt, false)) continue;
                const ColliderProxy* c0 = ColliderAt(t.m->getBody0(), pt.m_index0);
                const ColliderProxy* c1 = ColliderAt(t.m->getBody1(), pt.m_index1);
                // Other points of this manifold may belong to another part of the compound.
                if (!((c0 == t.a && c1 == t.b) || (c0 == t.b && c1 == t.a))) continue;
                RawContact rc;
                rc.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
                const Vector3 onB = FromBt(pt.m_normalWorldOnB);  // from body1 towards body0
                // The sign is turned when body 0 is the pair's b, so the normal points towards a
                // for either order.
                rc.normalToA = c0 == t.a ? onB : -onB;
                rc.separation = pt.getDistance();
                rc.impulse = pt.getAppliedImpulse();
                p.contacts.push_back(rc);
            }
        }
        for (Pair& p : current) {
            if (p.trigger || p.contacts.empty()) continue;
            Vector3 mid;
            for (const RawContact& rc : p.contacts) mid += rc.point;
            mid /= static_cast<float>(p.contacts.size());
            p.velocityA = VelocityAt(p.a->proxy_, mid);
            p.velocityB = VelocityAt(p.b->proxy_, mid);
        }
    }

    // The collider must still exist and also still be registered: a disabled one is alive but has
    // no proxy.
    static bool Live(const Ref<Collider>& r) {
        const Collider* c = r.get();
        return c && c->proxy_ != nullptr;
    }

    // Components to call for one side: the collider's object, then its body's object.
    // The engine's own physics components and transforms do nothing with these calls.
    static bool Listens(const Component* c) {
        // IsA() is expected to match derived types too, so Collider stands for the shapes and the
        // mover here.
        static const TypeInfo* const quiet[] = {&nw::detail::ComponentTypeOf<Transform>(), &nw::detail::ComponentTypeOf<Collider>(),
                                                &nw::detail::ComponentTypeOf<Rigidbody>()};
        const TypeInfo& t = c->type();
        for (const TypeInfo* q : quiet)
            if (t.IsA(q)) return false;
        return true;
    }

    static bool ObjectListens(const GameObject* go) {
        for (const Component* c : go->components())
            if (Listens(c)) return true;
        return false;
    }

    // Whether anyone on either side would hear about this pair (most scenery has no scripts).
    static bool HasListeners(const Pair& p) {
        // Asked before the pair is copied and its Collision values are built, which keeps contacts
        // between objects without scripts cheap. If either collider is gone when its turn comes,
        // the pair stays silent.
        for (const Collider* c : {p.a.get(), p.b.get()}) {
            if (!c) return false;
            if (ObjectListens(c->gameObject())) return true;
            const ColliderProxy* cp = c->proxy_;
            if (cp && cp->body && cp->body->rb->gameObject() != c->gameObject() && ObjectListens(cp->body->rb->gameObject())) return true;
        }
        return false;
    }

    // Returns Ref<> values and not pointers, because a handler may destroy components further down
    // the list. The body's object is added just when it differs from the collider's, so a
    // component is not called twice.
    static std::vector<Ref<Component>> TargetsOf(const Collider& self) {
        std::vector<Ref<Component>> out;
        const GameObject* go = self.gameObject();
        for (Component* c : go->components())
            if (Listens(c)) out.emplace_back(c);
        const ColliderProxy* p = self.proxy_;
        if (p && p->body && p->body->rb->gameObject() != go)
            for (Component* c : p->body->rb->gameObject()->components())
                if (Listens(c)) out.emplace_back(c);
        return out;
    }

    // Builds the event as one side sees it: for a the stored normals and velocityB - velocityA,
    // for b the opposite of both. An Exit is made from the last step's pair, so it carries the
    // velocities of that step but no contacts and no impulse.
    static Collision MakeCollision(const Pair& p, bool forA, Phase phase) {
        Collider* self = forA ? p.a.get() : p.b.get();
        Collider* other = forA ? p.b.get() : p.a.get();
        Collision c;
        c.collider = other;
        const ColliderProxy* op = other->proxy_;
        c.rigidbody = op && op->body ? op->body->rb : nullptr;
        c.gameObject = other->gameObject();
        c.transform = c.rigidbody ? c.rigidbody->transform() : other->transform();
        c.relativeVelocity = forA ? p.velocityB - p.velocityA : p.velocityA - p.velocityB;
        if (phase == Phase::Exit) return c;
        for (const RawContact& rc : p.contacts) {
            ContactPoint cp;
            cp.point = rc.point;
            cp.normal = forA ? rc.normalToA : -rc.normalToA;
            cp.separation = rc.separation;
            cp.thisCollider = self;
            cp.otherCollider = other;
            c.contacts.push_back(cp);
            // Summed along each normal, so it points the way this side was pushed: two contacts of
            // 3 with the normal (0, 1, 0) give (0, 6, 0).
            c.impulse += cp.normal * rc.impulse;
        }
        return c;
    }

    // Both sides of a touch found by a step hear about it, even when the first side's handler
    // switches its own object off (a bullet that hides itself on impact); a side that was
    // destroyed in between is not called with a dead collider.
    void CallSide(const Pair& p, bool forA, Phase phase, const Collision& collision) {
        Collider* self = forA ? p.a.get() : p.b.get();
        const Ref<Collider>& otherRef = forA ? p.b : p.a;
        if (!self || !otherRef) return;
        const std::vector<Ref<Component>> targets = TargetsOf(*self);
        for (const Ref<Component>& ref : targets) {
            // Both references are read again for each target, since the call before may have
            // destroyed the component or the other collider.
            Component* c = ref.get();
            Collider* other = otherRef.get();
            if (!other) return;
            if (!c || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
            if (p.trigger) {
                if (phase == Phase::Enter) c->OnTriggerEnter(other);
                else if (phase == Phase::Stay) c->OnTriggerStay(other);
                else c->OnTriggerExit(other);
            } else {
                if (phase == Phase::Enter) c->OnCollisionEnter(collision);
                else if (phase == Phase::Stay) c->OnCollisionStay(collision);
                else c->OnCollisionExit(collision);
            }
        }
    }

    // Compares this step's pairs with the last step's: a key in both lists is a Stay, in `current`
    // alone an Enter, in `previous` alone an Exit. The order is settled before the first call, so
    // handlers cannot disturb it, and each entry is looked up again by key when its turn comes.
    void Deliver() {
        std::vector<std::pair<PairKey, Phase>> order;
        order.reserve(current.size() + 4);
        for (const Pair& p : current) {
            const Pair* before = FindPair(previous, p.key);
            // A collider that turned from trigger to solid (or back) ends one kind of touch and
            // starts the other.
            if (before && before->trigger != p.trigger) order.push_back({p.key, Phase::Exit});
            order.push_back({p.key, before && before->trigger == p.trigger ? Phase::Stay : Phase::Enter});
        }
        for (const Pair& p : previous)
            if (!FindPair(current, p.key)) order.push_back({p.key, Phase::Exit});
        for (const auto& [key, phase] : order) {
            // A callback may have ended this pair (a side left the world): then it is skipped.
            const Pair* found = FindPair(phase == Phase::Exit ? previous : current, key);
            if (!found) continue;
            const Pair& pair = *found;
            if (!HasListeners(pair)) continue;
            const Pair copy = pair;  // callbacks may change the lists
            if (!Live(copy.a) || !Live(copy.b)) continue;
            Collision forA, forB;
            if (!copy.trigger) {
                // Both values are built before the first call, so what a's handler does to
                // velocities does not alter what b is told.
                forA = MakeCollision(copy, true, phase);
                forB = MakeCollision(copy, false, phase);
            }
            CallSide(copy, true, phase, forA);
            CallSide(copy, false, phase, forB);
        }
        // The finished list becomes the one the next step compares with. Pairs forgotten during
        // the callbacks are missing from it, so a collider that leaves and joins again starts with
        // Enter.
        previous.swap(current);
        current.clear();
    }

    // ------------------------------------------------------------------------------------------
    // Queries

    // Whether a query with this mask and trigger choice considers the collider.
    static bool Accepts(const ColliderProxy& c, uint32_t layerMask, bool includeTriggers) {
        if (!c.usable) return false;
        if (c.trigger && !includeTriggers) return false;
        // The object's layer as it is now: it may have changed since the last step.
        return (layerMask >> (c.collider->gameObject()->layer() & 31)) & 1u;
    }

    // For a ray on a body's compound: the part hit. Bullet gives the child index for convex
    // parts; for a mesh part it gives the triangle instead, so pick the mesh part nearest the point.
    static ColliderProxy* PartHit(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info, Vector3 point) {
        if (o->getUserIndex() != kTagBody) return ColliderAt(o, -1);
        auto* b = static_cast<BodyProxy*>(o->getUserPointer());
        // For a compound child Bullet sets the shape part to -1 and puts the child index into
        // m_triangleIndex.
        if (info && info->m_shapePart == -1) return ColliderAt(o, info->m_triangleIndex);
        ColliderProxy* best = nullptr;
        float bestD = Mathf::Infinity;
        for (ColliderProxy* c : b->parts) {
            if (c->collider->shapeType() != ColliderShape::Mesh) continue;
            const float d = (c->collider->ClosestPoint(point) - point).sqrMagnitude();
            if (d < bestD) bestD = d, best = c;
        }
        // Without a mesh part a body with one part still has a clear answer; with several the
        // result is null.
        return best ? best : ColliderAt(o, -1);
    }

    // Where a collider's simulated shape is now: its own object, or its slot in its body.
    static btTransform SimPose(const ColliderProxy& c) {
        // A direct part's shape is the body's own, so it shares the body's pose. Otherwise the
        // child transform, which is relative to the centre of mass, has to be added.
        if (c.isPart && c.body && c.body->inWorld && c.childIndex >= 0)
            return c.body->direct ? c.body->body->getWorldTransform()
                                  : c.body->body->getWorldTransform() * c.body->compound->getChildTransform(c.childIndex);
        return c.object ? c.object->getWorldTransform() : btTransform::getIdentity();
    }

    // Exact ray tests against the simulated box, sphere and capsule shapes (Bullet's general
    // convex ray test is slower and rounds box edges); false for meshes and misses.
    static bool RayShape(const ColliderProxy& c, Vector3 o, Vector3 d, float& t, Vector3& n) {
        const btTransform pose = SimPose(c);
        const Vector3 at = FromBt(pose.getOrigin());
        switch (c.shapeType) {
            case ColliderShape::Box: {
                // Sizes are read from the Bullet shape and not from the component, so a field
                // edited since the last sync does not mix with the old pose.
                const auto* box = static_cast<const btBoxShape*>(c.shape.get());
                return RayBox(o, d, at, FromBt(pose.getRotation()), FromBt(box->getHalfExtentsWithMargin()), t, n);
            }
            case ColliderShape::Sphere:
                return RaySphere(o, d, at, static_cast<const btSphereShape*>(c.shape.get())->getRadius(), t, n);
            case ColliderShape::Capsule:
            case ColliderShape::Mover: {
                const auto* cap = static_cast<const btCapsuleShape*>(c.shape.get());
                // Taking the column of the capsule's long axis lets one branch serve the x, y and
                // z variants.
                const Vector3 axis = FromBt(pose.getBasis().getColumn(cap->getUpAxis()));
                return RayCapsule(o, d, at, axis, cap->getHalfHeight(), cap->getRadius(), t, n);
            }
            case ColliderShape::Mesh:
                return false;
        }
        return false;
    }

    // Collects hits for Ray() from two sources: boxes, spheres and capsules are tested inside
    // needsCollision(), while meshes go on to Bullet and come back through addSingleResult(). Both
    // end in Offer(). Bullet declares needsCollision() const, which is why `hits` is mutable.
    struct RayCallback : btCollisionWorld::RayResultCallback {
        uint32_t mask;
        bool triggers;
        bool all;
        Vector3 origin, dir;
        float length;
        mutable std::vector<RaycastHit> hits;

        void Offer(const ColliderProxy& c, float distance, Vector3 normal) const {
            RaycastHit hit;
            hit.point = origin + dir * distance;
            hit.normal = normal;
            hit.distance = distance;
            hit.collider = c.collider;
            hit.rigidbody = c.body ? c.body->rb : nullptr;
            hit.transform = hit.rigidbody ? hit.rigidbody->transform() : c.collider->transform();
            // When all hits are wanted the closest fraction is left alone, so Bullet does not
            // shorten the ray and farther meshes are still tested.
            if (all) {
                hits.push_back(hit);
                return;
            }
            const float fraction = distance / length;
            if (hits.empty() || fraction < m_closestHitFraction) {
                // Also tells Bullet how far the mesh tests still need to look.
                const_cast<RayCallback*>(this)->m_closestHitFraction = fraction;
                hits.assign(1, hit);
            }
        }

        // RayShape() knows no maximum distance, so a hit beyond the end of the ray is dropped
        // here.
        void TestExactly(const ColliderProxy& c) const {
            float t;
            Vector3 n;
            if (RayShape(c, origin, dir, t, n) && t <= length) Offer(c, t, n);
        }

        // Boxes, spheres and capsules are answered here; only meshes go on to Bullet.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kTagCollider) {
                const auto* c = static_cast<const ColliderProxy*>(o->getUserPointer());
                if (!Accepts(*c, mask, triggers)) return false;
                if (c->shapeType != ColliderShape::Mesh) {
                    TestExactly(*c);
                    return false;
                }
                return true;
            }
            if (o->getUserIndex() != kTagBody) return false;
            // Convex parts are answered at once; Bullet is sent into the body just when an
            // accepted part is a mesh.
            bool mesh = false;
            for (const ColliderProxy* c : static_cast<const BodyProxy*>(o->getUserPointer())->parts) {
                if (!Accepts(*c, mask, triggers)) continue;
                if (c->shapeType == ColliderShape::Mesh)
                    mesh = true;
                else
                    TestExactly(*c);
            }
            return mesh;
        }

        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const float distance = r.m_hitFraction * length;
            ColliderProxy* c = PartHit(r.m_collisionObject, r.m_localShapeInfo, origin + dir * distance);
            // Once Bullet enters a compound it tests the convex parts too. TestExactly() has
            // answered those already, so their hits are dropped, and returning the unchanged
            // fraction lets the search go on.
            if (!c || c->shapeType != ColliderShape::Mesh || !Accepts(*c, mask, triggers)) return m_closestHitFraction;
            const Vector3 normal = FromBt(normalInWorldSpace ? r.m_hitNormalLocal
                                                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal)
                                       .normalized();
            Offer(*c, distance, normal);
            return m_closestHitFraction;
        }
    };

    // How far a ray may usefully go: to where it leaves the box around everything, if it
    // crosses it at all. Keeps "infinite" rays short enough for float precision.
    bool ClipRay(Vector3 origin, Vector3 dir, float& maxDistance) const {
        btVector3 lo, hi;
        broadphase->getBroadphaseAabb(lo, hi);
        // Narrows the span t0..t1 in which the ray is inside the widened box, one axis at a time.
        // For a world from -10 to 10 on x, widened to -11..11, a ray from x = -20 along +x has the
        // span 9..31, so its length becomes 31. An empty span means that the ray misses the box
        // altogether.
        float t0 = 0.0f, t1 = maxDistance;
        for (int a = 0; a < 3; ++a) {
            const float o = origin[a], d = dir[a], l = lo[a] - kRayPastWorld, h = hi[a] + kRayPastWorld;
            // A ray parallel to this pair of faces never crosses them, and dividing by d would be
            // useless: it lies between them for its whole length or not at all.
            if (std::fabs(d) < 1e-12f) {
                if (o < l || o > h) return false;
                continue;
            }
            float ta = (l - o) / d, tb = (h - o) / d;
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) return false;
        }
        maxDistance = t1;
        return true;
    }

    std::vector<RaycastHit> Ray(Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask, bool triggers, bool all) {
        std::vector<RaycastHit> none;
        const Vector3 dir = direction.normalized();
        // A unit vector has squared length 1, so a value under 0.5 shows that the input had no
        // usable direction. An infinite maxDistance is allowed and is cut down by ClipRay(); NaN
        // is refused.
        if (!Finite(origin) || !Finite(dir) || dir.sqrMagnitude() < 0.5f || std::isnan(maxDistance) || maxDistance <= 0.0f) return none;
        // Comes before the object count and the broadphase box are read, as syncing may add or
        // move objects.
        Sync(false);
        if (world->getNumCollisionObjects() == 0) return none;
        float length = maxDistance;
        if (!ClipRay(origin, dir, length) || length <= 0.0f) return none;
        RayCallback cb;
        cb.mask = mask;
        cb.triggers = triggers;
        cb.all = all;
        cb.origin = origin;
        cb.dir = dir;
        cb.length = length;
        // Makes Bullet skip triangles seen from behind.
        cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        world->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
        if (all) {
            // One hit per collider (the nearest), nearest first.
            std::sort(cb.hits.begin(), cb.hits.end(), [](const RaycastHit& x, const RaycastHit& y) {
                // Equal distances are ordered by instance id, which keeps the result repeatable.
                if (x.distance != y.distance) return x.distance < y.distance;
                return x.collider->GetInstanceID() < y.collider->GetInstanceID();
            });
            std::vector<RaycastHit> out;
            // A mesh can report several triangles. In sorted order its nearest hit comes first, so
            // later ones on the same collider are dropped. Searching `out` each time is quadratic
            // in the number of hits.
            for (const RaycastHit& h : cb.hits)
                if (std::none_of(out.begin(), out.end(), [&](const RaycastHit& o) { return o.collider == h.collider; })) out.push_back(h);
            return out;
        }
        return cb.hits;
    }

    struct CollectCallback : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*> found;
        bool process(const btBroadphaseProxy* proxy) override {
            found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    };

    struct NearestTriangle : btTriangleCallback {
        // Given in the mesh's local space, like the triangles it is compared with.
        btVector3 p;
        float best = Mathf::Infinity;
        void processTriangle(btVector3* t, int, int) override {
            const Vector3 q = ClosestOnTriangle(FromBt(p), FromBt(t[0]), FromBt(t[1]), FromBt(t[2]));
            best = std::min(best, (q - FromBt(p)).magnitude());
        }
    };

    // Distance from p to the collider (0 inside a convex one); mesh colliders use their tree.
    float DistanceTo(const ColliderProxy& c, Vector3 p, float radius) const {
        if (c.collider->shapeType() != ColliderShape::Mesh) return Vector3::Distance(c.collider->ClosestPoint(p), p);
        const btTransform pose = SimPose(c);
        NearestTriangle cb;
        // Scale is baked into the triangles, so this pose just turns and shifts, and distances in
        // mesh space equal those in the world.
        cb.p = pose.invXform(ToBt(p));
        const btVector3 r(radius, radius, radius);
        // The tree is searched within the box around the sphere alone. If no triangle is found
        // there, the result stays infinite and fails the caller's comparison with the radius.
        static_cast<const btConcaveShape*>(c.shape.get())->processAllTriangles(&cb, cb.p - r, cb.p + r);
        return cb.best;
    }

    std::vector<Collider*> Overlap(Vector3 center, float radius, uint32_t mask, bool triggers) {
        std::vector<Collider*> out;
        // A radius of 0 is allowed and asks which colliders hold or touch the point.
        if (!Finite(center) || !std::isfinite(radius) || radius < 0.0f) return out;
        Sync(false);
        CollectCallback cb;
        const btVector3 r(radius, radius, radius);
        // The broadphase finds candidates by their boxes, and DistanceTo() decides below. A body
        // is one broadphase object, so each of its parts becomes a candidate to be measured by
        // itself.
        broadphase->aabbTest(ToBt(center) - r, ToBt(center) + r, cb);
        std::vector<ColliderProxy*> candidates;
        for (const btCollisionObject* o : cb.found) {
            if (o->getUserIndex() == kTagCollider)
                candidates.push_back(static_cast<ColliderProxy*>(o->getUserPointer()));
            else if (o->getUserIndex() == kTagBody)
                for (ColliderProxy* c : static_cast<BodyProxy*>(o->getUserPointer())->parts) candidates.push_back(c);
        }
        for (ColliderProxy* c : candidates)
            if (Accepts(*c, mask, triggers) && DistanceTo(*c, center, radius) <= radius) out.push_back(c->collider);
        std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // ------------------------------------------------------------------------------------------
    // The mover's sweeps: static solids, kinematic bodies and other movers; not triggers, not
    // dynamic bodies (those are pushed by the mover's capsule in the simulation).

    bool MoverBlocksOn(const ColliderProxy& self, const btCollisionObject* o) const {
        // The mover's own capsule is in the world too and would otherwise block its sweeps.
        if (o == self.object.get()) return false;
        Side s;
        // A kinematic body comes through with a null collider and is judged by the layer of its
        // body.
        if (!SideOf(o, s) || s.trigger || s.dynamic) return false;
        if (s.collider && !s.collider->usable) return false;
        return LayersCollide(self.layer, s.layer);
    }

    struct SweepCallback : btCollisionWorld::ConvexResultCallback {
        const Simulation* sim;
        const ColliderProxy* self;
        btVector3 dir;
        PhysicsSystem::SweepHit hit;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return sim->MoverBlocksOn(*self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            // `dir` has unit length, so the dot product tested below is -1 for a head-on hit and 0
            // for motion along the surface.
            const btVector3 n = (normalInWorldSpace ? r.m_hitNormalLocal
                                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal)
                                    .normalized();
            // Surfaces we move along or away from do not block.
            if (n.dot(dir) > -1e-3f) return m_closestHitFraction;
            // Hits need not arrive in order of distance. A nearer one replaces the last, and the
            // fraction returned shortens what is left of the sweep.
            if (r.m_hitFraction < m_closestHitFraction) {
                m_closestHitFraction = r.m_hitFraction;
                hit.hit = true;
                hit.normal = FromBt(n);
                hit.point = FromBt(r.m_hitPointLocal);
                ColliderProxy* c = PartHit(r.m_hitCollisionObject, r.m_localShapeInfo, hit.point);
                hit.collider = c ? c->collider : nullptr;
            }
            return m_closestHitFraction;
        }
    };

    // Sweeps a temporary upright capsule of the mover's size from `center`, wherever the Transform
    // is, so a caller can try out positions without moving anything. It does not sync by itself
    // and sees the world as the last sync left it. An unusable mover, a zero direction or a
    // distance of 0 gives no hit.
    PhysicsSystem::SweepHit SweepMover(const CharacterMover& mover, Vector3 center, Vector3 direction, float distance) {
        PhysicsSystem::SweepHit out;
        const ColliderProxy* self = mover.proxy_;
        if (!self || !self->usable || distance <= 0.0f) return out;
        const Vector3 dir = direction.normalized();
        if (dir.sqrMagnitude() < 0.5f) return out;
        btCapsuleShape shape(mover.radius, 2.0f * mover.HalfSegment());
        SweepCallback cb;
        cb.sim = this;
        cb.self = self;
        cb.dir = ToBt(dir);
        const btTransform from(btQuaternion::getIdentity(), ToBt(center));
        const btTransform to(btQuaternion::getIdentity(), ToBt(center + dir * distance));
        world->convexSweepTest(&shape, from, to, cb, 0.0f);
        out = cb.hit;
        // The fraction is a share of the distance asked for: 0.25 of a sweep over 2 units is 0.5.
        if (out.hit) out.distance = cb.m_closestHitFraction * distance;
        return out;
    }

    struct ProbeCallback : btCollisionWorld::ClosestRayResultCallback {
        const Simulation* sim;
        const ColliderProxy* self;
        ProbeCallback(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return sim->MoverBlocksOn(*self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
    };

    // Shares MoverBlocksOn() with the sweeps, so it considers the same objects they do. Unlike
    // Ray() it leaves convex shapes to Bullet's own test.
    PhysicsSystem::SweepHit ProbeMover(const CharacterMover& mover, Vector3 origin, Vector3 direction, float distance) {
        PhysicsSystem::SweepHit out;
        const ColliderProxy* self = mover.proxy_;
        const Vector3 dir = direction.normalized();
        if (!self || distance <= 0.0f || dir.sqrMagnitude() < 0.5f) return out;
        const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
        ProbeCallback cb(from, to);
        cb.sim = this;
        cb.self = self;
        // Back faces are skipped as for game ray casts; the second flag selects Bullet's GJK ray
        // test for convex shapes.
        cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world->rayTest(from, to, cb);
        if (!cb.hasHit()) return out;
        out.hit = true;
        out.distance = cb.m_closestHitFraction * distance;
        out.point = FromBt(cb.m_hitPointWorld);
        out.normal = FromBt(cb.m_hitNormalWorld).normalized();
        // No shape info is available at this point, so a hit on a body with several convex parts
        // and no mesh gives a null collider. Point, normal and distance are still filled in.
        ColliderProxy* c = PartHit(cb.m_collisionObject, nullptr, out.point);
        out.collider = c ? c->collider : nullptr;
        return out;
    }

    struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
        const Simulation* sim;
        const ColliderProxy* self;
        const btCollisionObject* probe;
        std::vector<PhysicsSystem::Penetration> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return sim->MoverBlocksOn(*self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper*, int,
                                 int) override {
            // Bullet can also report points where the shapes do not overlap yet; those need no
            // push.
            if (cp.getDistance() >= 0.0f) return 0;
            // The probe may be on either side of the contact. The normal is turned to point from
            // the obstacle towards the probe, and a distance of -0.03 becomes a depth of 0.03.
            const bool probeIsA = w0->getCollisionObject() == probe;
            const Vector3 n = FromBt(cp.m_normalWorldOnB);  // from B towards A
            found.push_back({probeIsA ? n : -n, -cp.getDistance()});
            return 0;
        }
    };

    std::vector<PhysicsSystem::Penetration> MoverPenetrations(const CharacterMover& mover, Vector3 center) {
        const ColliderProxy* self = mover.proxy_;
        if (!self || !self->usable) return {};
        btCapsuleShape shape(mover.radius, 2.0f * mover.HalfSegment());
        // The probe is a loose object that is not added to the world. Each overlapping contact
        // point gives an entry, so one obstacle can appear several times in the result.
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
        PenetrationCallback cb;
        cb.sim = this;
        cb.self = self;
        cb.probe = &probe;
        world->contactTest(&probe, cb);
        return cb.found;
    }

    void PlaceMover(const CharacterMover& mover) {
        ColliderProxy* c = mover.proxy_;
        if (!c) return;
        // Recording the version keeps the next sync from placing the capsule a second time.
        c->syncedVersion = mover.transform()->version();
        if (!c->objectInWorld) return;
        c->object->setWorldTransform(ColliderPose(*c));
        c->object->setInterpolationWorldTransform(c->object->getWorldTransform());
        world->updateSingleAabb(c->object.get());
    }
};

Dispatcher::Dispatcher(btCollisionConfiguration* config, Simulation* s) : btCollisionDispatcher(config), sim(s) {
    setNearCallback(&Simulation::NearCallback);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    return sim->Interact(static_cast<const btCollisionObject*>(p0->m_clientObject), static_cast<const btCollisionObject*>(p1->m_clientObject));
}

}  // namespace physics_detail

using physics_detail::Simulation;

// ---------------------------------------------------------------------------------------------
// PhysicsSystem

PhysicsSystem::PhysicsSystem() : sim_(std::make_unique<Simulation>(this)) {}
// Defaulted here and not in the header, where Simulation is an incomplete type that unique_ptr
// could not delete.
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::FixedStep(float dt) { sim_->Step(dt); }

// A registered collider answers with the simulation it joined, which need not belong to the engine
// that is current now.
PhysicsSystem* PhysicsSystem::For(const Collider& collider) {
    PhysicsSystem* owner = Simulation::OwnerOf(collider);
    return owner ? owner : Engine::System<PhysicsSystem>();
}

Vector3 PhysicsSystem::gravity() const { return sim_->gravity; }

void PhysicsSystem::SetGravity(Vector3 g) {
    // A value that is not finite would spread into the velocity of each falling body, so it is
    // refused as a whole.
    if (!shape_math::Finite(g)) {
        Log::Error("Physics.gravity: " + shape_math::Format(g) + " is not finite; gravity unchanged");
        return;
    }
    sim_->gravity = g;
    sim_->world->setGravity(physics_detail::ToBt(g));
    // Each Bullet body keeps its own gravity, so the settings are applied to all of them, sleeping
    // ones and those without gravity included. Waking is needed because a body at rest would not
    // react to the new value.
    for (auto& b : sim_->bodies) {
        sim_->ApplyBodySettings(*b);
        if (b->inWorld && !b->kinematic) b->body->activate(true);
    }
}

namespace {
bool ValidLayer(int layer, const char* what) {
    if (layer >= 0 && layer < Physics::LayerCount) return true;
    Log::Error(std::string(what) + ": layer " + std::to_string(layer) + " is outside 0..31");
    return false;
}
}  // namespace

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a, "Physics.IgnoreLayerCollision") || !ValidLayer(b, "Physics.IgnoreLayerCollision")) return;
    auto& m = sim_->layerMasks;
    const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    // Ignoring layers 3 and 5 clears bit 5 of entry 3 and bit 3 of entry 5, so the answer is the
    // same from either side.
    if (ignore) {
        m[ua] &= ~(1u << ub);
        m[ub] &= ~(1u << ua);
    } else {
        m[ua] |= 1u << ub;
        m[ub] |= 1u << ua;
    }
    // A sleeping body may rest on something that no longer holds it, and asleep it would not
    // notice.
    for (auto& b : sim_->bodies)
        if (b->inWorld && !b->kinematic) b->body->activate(true);
    // Pairs the broadphase turned away before must be offered again: everything re-enters.
    if (!ignore) {
        auto& objects = sim_->world->getCollisionObjectArray();
        // Removing an object changes the order of Bullet's array, so the pointers are copied
        // before the loop starts.
        std::vector<btCollisionObject*> all(objects.size());
        for (int i = 0; i < objects.size(); ++i) all[static_cast<size_t>(i)] = objects[i];
        for (btCollisionObject* o : all) {
            const int group = o->getBroadphaseHandle()->m_collisionFilterGroup, mask = o->getBroadphaseHandle()->m_collisionFilterMask;
            sim_->world->removeCollisionObject(o);
            if (btRigidBody* rb = btRigidBody::upcast(o)) {
                // Adding a body again can change its activation state and its gravity, so the
                // state is put back and the component's settings are applied once more.
                const int state = rb->getActivationState();
                sim_->world->addRigidBody(rb, group, mask);
                rb->forceActivationState(state);
                if (auto* bp = static_cast<physics_detail::BodyProxy*>(rb->getUserPointer())) sim_->ApplyBodySettings(*bp);
            } else {
                const int state = o->getActivationState();
                sim_->world->addCollisionObject(o, group, mask);
                o->forceActivationState(state);
            }
        }
    }
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
    // An out-of-range layer is answered without a log entry, here with false and in
    // LayerCollisionMask() with 0.
    if (a < 0 || a >= Physics::LayerCount || b < 0 || b >= Physics::LayerCount) return false;
    return !sim_->LayersCollide(a, b);
}

uint32_t PhysicsSystem::LayerCollisionMask(int layer) const {
    if (layer < 0 || layer >= Physics::LayerCount) return 0;
    return sim_->layerMasks[static_cast<size_t>(layer)];
}

void PhysicsSystem::SyncTransforms() { sim_->Sync(true); }
void PhysicsSystem::SyncMoved() { sim_->Sync(false); }

bool PhysicsSystem::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, uint32_t layerMask,
                            bool includeTriggers) {
    // With `all` false Ray() returns at most one hit, the nearest.
    std::vector<RaycastHit> hits = sim_->Ray(origin, direction, maxDistance, layerMask, includeTriggers, false);
    if (hits.empty()) return false;
    if (hit) *hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                                                  bool includeTriggers) {
    return sim_->Ray(origin, direction, maxDistance, layerMask, includeTriggers, true);
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(Vector3 center, float radius, uint32_t layerMask, bool includeTriggers) {
    return sim_->Overlap(center, radius, layerMask, includeTriggers);
}

PhysicsSystem::SweepHit PhysicsSystem::SweepMover(const CharacterMover& mover, Vector3 capsuleCenter, Vector3 direction, float distance) {
    return sim_->SweepMover(mover, capsuleCenter, direction, distance);
}

std::vector<PhysicsSystem::Penetration> PhysicsSystem::MoverPenetrations(const CharacterMover& mover, Vector3 capsuleCenter) {
    return sim_->MoverPenetrations(mover, capsuleCenter);
}

void PhysicsSystem::PlaceMover(const CharacterMover& mover) { sim_->PlaceMover(mover); }

PhysicsSystem::SweepHit PhysicsSystem::ProbeMover(const CharacterMover& mover, Vector3 origin, Vector3 direction, float distance) {
    return sim_->ProbeMover(mover, origin, direction, distance);
}

void PhysicsSystem::AddCollider(Collider& collider) { sim_->AddCollider(collider); }
void PhysicsSystem::RemoveCollider(Collider& collider) { sim_->RemoveCollider(collider); }
void PhysicsSystem::AddBody(Rigidbody& body) { sim_->AddBody(body); }
void PhysicsSystem::RemoveBody(Rigidbody& body) { sim_->RemoveBody(body); }

PhysicsSystem::Stats PhysicsSystem::stats() const {
    Stats s;
    s.colliders = static_cast<int>(sim_->colliders.size());
    s.bodies = static_cast<int>(sim_->bodies.size());
    s.simulatedObjects = sim_->world->getNumCollisionObjects();
    // Deliver() swaps each finished list into `previous`, so that is where the last step's pairs
    // are found between steps.
    s.touchingPairs = static_cast<int>(sim_->previous.size());
    return s;
}

// ---------------------------------------------------------------------------------------------
// Physics (the game's view)

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

namespace Physics {
namespace {
PhysicsSystem* System() { return Engine::System<PhysicsSystem>(); }
}  // namespace

bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask, bool includeTriggers) {
    PhysicsSystem* s = System();
    return s && s->Raycast(origin, direction, &hit, maxDistance, layerMask, includeTriggers);
}
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, bool includeTriggers) {
    PhysicsSystem* s = System();
    return s && s->Raycast(origin, direction, nullptr, maxDistance, layerMask, includeTriggers);
}
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, bool includeTriggers) {
    PhysicsSystem* s = System();
    return s ? s->RaycastAll(origin, direction, maxDistance, layerMask, includeTriggers) : std::vector<RaycastHit>{};
}
std::vector<Collider*> OverlapSphere(Vector3 center, float radius, uint32_t layerMask, bool includeTriggers) {
    PhysicsSystem* s = System();
    return s ? s->OverlapSphere(center, radius, layerMask, includeTriggers) : std::vector<Collider*>{};
}
bool CheckSphere(Vector3 center, float radius, uint32_t layerMask, bool includeTriggers) {
    // Runs the whole overlap, sorting included, so it costs as much as OverlapSphere().
    return !OverlapSphere(center, radius, layerMask, includeTriggers).empty();
}
Vector3 gravity() {
    PhysicsSystem* s = System();
    // Without an engine this is the value a new simulation starts with.
    return s ? s->gravity() : Vector3(0, -9.81f, 0);
}
void SetGravity(Vector3 g) {
    if (PhysicsSystem* s = System()) s->SetGravity(g);
}
void IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (PhysicsSystem* s = System()) s->IgnoreLayerCollision(layer1, layer2, ignore);
}
bool GetIgnoreLayerCollision(int layer1, int layer2) {
    PhysicsSystem* s = System();
    return s && s->GetIgnoreLayerCollision(layer1, layer2);
}
uint32_t GetLayerCollisionMask(int layer) {
    PhysicsSystem* s = System();
    // A new simulation lets all layers collide, and the same answer is given without an engine.
    return s ? s->LayerCollisionMask(layer) : AllLayers;
}
void SyncTransforms() {
    if (PhysicsSystem* s = System()) s->SyncTransforms();
}
}  // namespace Physics

// ---------------------------------------------------------------------------------------------
// Collider membership

// A component always leaves the simulation it joined, whichever engine is current.
Collider::~Collider() {
    // Covers a collider that is destroyed while still registered; after OnDisable() proxy_ is null
    // and nothing is left to do.
    if (proxy_) proxy_->owner->RemoveCollider(*this);
}

bool Collider::inWorld() const {
    const physics_detail::ColliderProxy* p = proxy_;
    // Being registered is not enough: the shape must be usable and placed, either as its own
    // object or through a body that is in the simulation. Between OnEnable() and the next sync the
    // answer is false.
    return p && p->usable && (p->objectInWorld || (p->isPart && p->body && p->body->inWorld));
}

void Collider::OnEnable() {
    if (PhysicsSystem* s = Engine::System<PhysicsSystem>()) s->AddCollider(*this);
}

void Collider::OnDisable() {
    if (proxy_) proxy_->owner->RemoveCollider(*this);
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

using physics_detail::FromBt;
using physics_detail::ToBt;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (proxy_) proxy_->owner->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    if (PhysicsSystem* s = Engine::System<PhysicsSystem>()) s->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (proxy_) proxy_->owner->RemoveBody(*this);
}

namespace {
// Gives the Bullet body just while it is in the simulation. It is null before the first sync,
// after a bad value, and between TakeBodyOut() and the rebuild; callers then use the component's
// stored values or do nothing.
btRigidBody* Live(physics_detail::BodyProxy* p) { return p && p->inWorld ? p->body.get() : nullptr; }
Simulation* SimOf(physics_detail::BodyProxy* p) { return p ? p->owner : nullptr; }
}  // namespace

bool Rigidbody::inWorld() const { return Live(proxy_) != nullptr; }

void Rigidbody::SetMass(float m) {
    mass_ = m;
    // The value is not checked here. RebuildBody() validates it and works out the inertia, which
    // is why a new mass needs a rebuild while new drag does not.
    if (proxy_) proxy_->dirty = true;
}

void Rigidbody::SetDrag(float d) {
    drag_ = d;
    if (proxy_)
        if (Simulation* s = SimOf(proxy_)) s->ApplyBodySettings(*proxy_);
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = d;
    if (proxy_)
        if (Simulation* s = SimOf(proxy_)) s->ApplyBodySettings(*proxy_);
}

void Rigidbody::SetUseGravity(bool g) {
    useGravity_ = g;
    if (proxy_)
        if (Simulation* s = SimOf(proxy_)) s->ApplyBodySettings(*proxy_);
    // A sleeping body would not start to fall when gravity is turned on.
    WakeUp();
}

void Rigidbody::SetIsKinematic(bool k) {
    // Setting the same value again must not cost a rebuild.
    if (isKinematic_ == k) return;
    isKinematic_ = k;
    if (proxy_) {
        velocity_ = velocity();
        angularVelocity_ = angularVelocity();
        proxy_->dirty = true;
    }
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    if (btRigidBody* b = Live(proxy_)) {
        // The factors have to be updated first, as the velocities are multiplied by them below:
        // (3, 2, 1) with x frozen becomes (0, 2, 1).
        if (Simulation* s = SimOf(proxy_)) s->ApplyBodySettings(*proxy_);
        // Frozen axes stop at once rather than drifting on with what they had.
        btVector3 v = b->getLinearVelocity() * b->getLinearFactor();
        btVector3 w = b->getAngularVelocity() * b->getAngularFactor();
        b->setLinearVelocity(v);
        b->setAngularVelocity(w);
    }
}

Vector3 Rigidbody::velocity() const {
    // While the body is simulated Bullet holds the current value; velocity_ is not updated at each
    // step.
    if (btRigidBody* b = Live(proxy_)) return FromBt(b->getLinearVelocity());
    return velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (!shape_math::Finite(v)) {
        Log::Error(physics_detail::Describe(*this) + ": velocity " + shape_math::Format(v) + " is not finite; ignored", gameObject());
        return;
    }
    // Stored even without a simulated body, so a velocity set right after creation reaches the
    // Bullet body when it is made. A kinematic body gets its speed from how its Transform moves,
    // so nothing is passed on to it.
    velocity_ = v;
    if (btRigidBody* b = Live(proxy_); b && !proxy_->kinematic) {
        b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
        b->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = Live(proxy_)) return FromBt(b->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!shape_math::Finite(w)) {
        Log::Error(physics_detail::Describe(*this) + ": angularVelocity " + shape_math::Format(w) + " is not finite; ignored", gameObject());
        return;
    }
    angularVelocity_ = w;
    // Frozen rotation axes are zeroed by the factor, and the body is woken so that the new spin
    // shows.
    if (btRigidBody* b = Live(proxy_); b && !proxy_->kinematic) {
        b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
        b->activate(true);
    }
}

Vector3 Rigidbody::position() const { return transform()->position(); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }

void Rigidbody::SetPosition(Vector3 p) {
    transform()->SetPosition(p);
    // The flag makes SyncBody() drop the path in between, so a kinematic body appears at the new
    // place without pushing what lies on the way. MovePosition() leaves it alone and does push.
    if (proxy_) proxy_->teleport = true;
}

void Rigidbody::SetRotation(Quaternion q) {
    transform()->SetRotation(q);
    if (proxy_) proxy_->teleport = true;
}

void Rigidbody::MovePosition(Vector3 p) { transform()->SetPosition(p); }
void Rigidbody::MoveRotation(Quaternion q) { transform()->SetRotation(q); }

Vector3 Rigidbody::worldCenterOfMass() const {
    if (btRigidBody* b = Live(proxy_)) return FromBt(b->getCenterOfMassPosition());
    // The centre of mass is worked out by RebuildBody(), so without a simulated body the object's
    // position is given instead.
    return transform()->position();
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!shape_math::Finite(force)) {
        Log::Error(physics_detail::Describe(*this) + ": AddForce " + shape_math::Format(force) + " is not finite; ignored", gameObject());
        return;
    }
    btRigidBody* b = Live(proxy_);
    if (!b) {
        // Outside the world only the immediate modes mean anything.
        if (mode == ForceMode::VelocityChange) velocity_ += force;
        // An impulse divided by the mass is a change of velocity: 6 on mass 2 adds 3. The check
        // keeps a mass of 0 from producing an infinite speed.
        if (mode == ForceMode::Impulse && mass_ > 0) velocity_ += force / mass_;
        return;
    }
    if (proxy_->kinematic) return;
    const btVector3 f = ToBt(force);
    // Force and Acceleration add up until the next step applies them over its dt and clears them;
    // Impulse and VelocityChange alter the velocity at once. Acceleration is multiplied by the
    // mass because Bullet divides by it again: 3 on mass 4 is a force of 12. Bullet's force and
    // impulse calls respect frozen axes themselves, while VelocityChange has to apply the factor
    // here.
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(f); break;
        case ForceMode::Acceleration: b->applyCentralForce(f * mass_); break;
        case ForceMode::Impulse: b->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor()); break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(transform()->TransformDirection(force), mode); }

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!shape_math::Finite(torque)) {
        Log::Error(physics_detail::Describe(*this) + ": AddTorque " + shape_math::Format(torque) + " is not finite; ignored", gameObject());
        return;
    }
    btRigidBody* b = Live(proxy_);
    // Without a simulated body torque is dropped in each mode, unlike AddForce(), which still
    // stores an impulse or a change of velocity.
    if (!b || proxy_->kinematic) return;
    const btVector3 t = ToBt(torque);
    // Per unit of angular acceleration the torque is the inertia times it.
    const btMatrix3x3 inertia = b->getInvInertiaTensorWorld().inverse();
    switch (mode) {
        case ForceMode::Force: b->applyTorque(t); break;
        case ForceMode::Acceleration: b->applyTorque(inertia * t); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor()); break;
    }
    b->activate(true);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    if (!shape_math::Finite(force) || !shape_math::Finite(position)) {
        Log::Error(physics_detail::Describe(*this) + ": AddForceAtPosition with a value that is not finite; ignored", gameObject());
        return;
    }
    btRigidBody* b = Live(proxy_);
    if (!b || proxy_->kinematic) return;
    // The lever arm starts at the centre of mass, so a force through that point causes no spin.
    const btVector3 rel = ToBt(position) - b->getCenterOfMassPosition();
    btVector3 f = ToBt(force);
    // These two modes do not depend on mass, while both Bullet calls below divide by it, so it is
    // multiplied in first.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= mass_;
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        b->applyForce(f, rel);
    else
        b->applyImpulse(f, rel);
    b->activate(true);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = Live(proxy_);
    // A body that is not in the simulation counts as awake.
    return b && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    if (btRigidBody* b = Live(proxy_); b && !proxy_->kinematic) {
        // The velocities are cleared so that the body does not go on with its old motion when
        // something wakes it.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->forceActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = Live(proxy_); b && !proxy_->kinematic) b->activate(true);
}

}  // namespace nw
