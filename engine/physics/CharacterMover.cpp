// The mover's collide-and-slide. Each Move: push out of anything the capsule was left inside
// (a door swung into it), then the horizontal part of the motion (sliding along walls; if a wall
// stopped it, try again lifted by stepOffset and set down on the far side), then the vertical
// part (landing on ground, sliding down slopes too steep to stand on, stopping at ceilings).
#include "engine/physics/CharacterMover.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/ShapeMath.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace nw {

namespace {

constexpr int kSlideIterations = 5;
constexpr int kDepenetrationIterations = 4;
constexpr float kTiny = 1e-6f;
constexpr float kSurfaceProbe = 0.05f;  // how far above a contact the ground probe starts
// How far past a contact the ground probe looks: beyond the rounding Bullet puts on box edges.
constexpr float kSurfaceNudge = 0.05f;

enum class Pass { Side, Down, Up };

struct SlideResult {
    Vector3 pos;
    CollisionFlags flags = CollisionFlags::None;
    bool blocked = false;  // a wall (too steep to walk up) stopped part of the motion
    bool grounded = false;
    Vector3 groundNormal{0, 1, 0};
};

struct Solver {
    CharacterMover& mover;
    PhysicsSystem& sys;
    float skin;
    float cosLimit;

    bool Walkable(Vector3 n) const { return n.y >= cosLimit - 1e-4f; }

    // Whether a contact is ground to stand on. The capsule's round bottom meets a ledge's edge
    // at an angle even when the ledge top is flat, so ask the surface itself: a short ray down
    // just past the contact, away from the capsule's axis.
    bool StandsOn(const PhysicsSystem::SweepHit& hit, Vector3 center, Vector3* normal, float* surfaceY) {
        if (Walkable(hit.normal)) {
            if (normal) *normal = hit.normal;
            if (surfaceY) *surfaceY = hit.point.y;
            return true;
        }
        Vector3 out = hit.point - center;
        out.y = 0;
        out = out.normalized();
        const Vector3 origin = hit.point + out * kSurfaceNudge + Vector3(0, kSurfaceProbe, 0);
        const PhysicsSystem::SweepHit probe = sys.ProbeMover(mover, origin, Vector3::down(), 2.0f * kSurfaceProbe);
        if (!probe.hit || !Walkable(probe.normal)) return false;
        if (normal) *normal = probe.normal;
        if (surfaceY) *surfaceY = probe.point.y;
        return true;
    }

    SlideResult Slide(Vector3 pos, Vector3 motion, Pass pass) {
        SlideResult r;
        r.pos = pos;
        Vector3 remaining = motion;
        Vector3 planes[3];
        int planeCount = 0;
        for (int i = 0; i < kSlideIterations; ++i) {
            const float len = remaining.magnitude();
            if (len < kTiny) break;
            const Vector3 dir = remaining / len;
            const PhysicsSystem::SweepHit hit = sys.SweepMover(mover, r.pos, dir, len + skin);
            if (!hit.hit) {
                r.pos += remaining;
                break;
            }
            // Stop skin short of the surface, measured along its normal.
            const float facing = std::max(-Vector3::Dot(dir, hit.normal), 0.25f);
            const float travel = Mathf::Clamp(hit.distance - skin / facing, 0.0f, len);
            r.pos += dir * travel;
            Vector3 rest = dir * (len - travel);
            Vector3 n = hit.normal;
            if (pass == Pass::Down) {
                r.flags = r.flags | CollisionFlags::Below;
                Vector3 ground;
                if (StandsOn(hit, r.pos, &ground, nullptr)) {
                    r.grounded = true;
                    r.groundNormal = ground;
                    break;
                }
            } else if (pass == Pass::Up) {
                r.flags = r.flags | CollisionFlags::Above;
                break;
            } else {
                r.flags = r.flags | CollisionFlags::Sides;
                if (!Walkable(n)) {
                    // A wall: slide sideways only, never up it.
                    const Vector3 flat(n.x, 0, n.z);
                    if (flat.sqrMagnitude() > 1e-8f) n = flat.normalized();
                    r.blocked = true;
                }
            }
            rest -= n * Vector3::Dot(rest, n);
            for (int k = 0; k < planeCount; ++k) {
                if (Vector3::Dot(rest, planes[k]) >= -1e-6f) continue;
                // Into an earlier plane as well: follow the crease between the two.
                const Vector3 crease = Vector3::Cross(n, planes[k]);
                if (crease.sqrMagnitude() < 1e-8f) {
                    rest = Vector3::zero();
                    break;
                }
                const Vector3 c = crease.normalized();
                rest = c * Vector3::Dot(rest, c);
            }
            if (planeCount < 3)
                planes[planeCount++] = n;
            else
                rest = Vector3::zero();
            if (pass == Pass::Side && r.blocked && rest.y > 0) rest.y = 0;
            if (Vector3::Dot(rest, motion) <= kTiny) break;
            remaining = rest;
        }
        return r;
    }

    Vector3 Depenetrate(Vector3 pos) {
        for (int i = 0; i < kDepenetrationIterations; ++i) {
            const auto found = sys.MoverPenetrations(mover, pos);
            if (found.empty()) break;
            const auto deepest = std::max_element(found.begin(), found.end(), [](auto& a, auto& b) { return a.depth < b.depth; });
            pos += deepest->normal * (deepest->depth + 1e-4f);
        }
        return pos;
    }
};

}  // namespace

CollisionFlags CharacterMover::Move(Vector3 motion) {
    Transform* t = transform();
    const float dt = Time::deltaTime();
    if (!shape_math::Finite(motion)) {
        Log::Error(type().name + " on '" + gameObject()->Path() + "': Move " + shape_math::Format(motion) + " is not finite; ignored",
                   gameObject());
        return collisionFlags_;
    }
    PhysicsSystem* sys = PhysicsSystem::For(*this);
    if (sys) sys->SyncMoved();
    const Vector3 start = CapsuleCenter();
    if (!sys || !inWorld()) {
        // Out of the world (disabled, or a shape error already reported): it moves, touching nothing.
        t->SetPosition(t->position() + motion);
        velocity_ = dt > 0 ? motion / dt : Vector3::zero();
        collisionFlags_ = CollisionFlags::None;
        return collisionFlags_;
    }

    Solver s{*this, *sys, skinWidth, std::cos(slopeLimit * Mathf::Deg2Rad)};
    Vector3 pos = s.Depenetrate(start);
    CollisionFlags flags = CollisionFlags::None;
    Vector3 ground = Vector3::up();

    const Vector3 horizontal(motion.x, 0, motion.z);
    if (horizontal.sqrMagnitude() > kTiny * kTiny) {
        const SlideResult a = s.Slide(pos, horizontal, Pass::Side);
        bool stepped = false;
        if (a.blocked && stepOffset > 0.0f) {
            const Vector3 hdir = horizontal.normalized();
            const PhysicsSystem::SweepHit up = sys->SweepMover(*this, pos, Vector3::up(), stepOffset + skinWidth);
            const float raise = up.hit ? std::max(0.0f, up.distance - skinWidth) : stepOffset;
            if (raise > 1e-4f) {
                const SlideResult b = s.Slide(pos + Vector3::up() * raise, horizontal, Pass::Side);
                if (Vector3::Dot(b.pos - pos, hdir) > Vector3::Dot(a.pos - pos, hdir) + 1e-4f) {
                    const PhysicsSystem::SweepHit down = sys->SweepMover(*this, b.pos, Vector3::down(), raise + skinWidth);
                    Vector3 n;
                    float surfaceY = 0;
                    if (down.hit) {
                        const Vector3 landed = b.pos + Vector3::down() * Mathf::Clamp(down.distance - skinWidth, 0.0f, raise);
                        // Where the mover stood: its bottom less the air it keeps.
                        const float groundBefore = pos.y - HalfSegment() - radius - skinWidth;
                        // Only ledges up to stepOffset; a higher edge or a steep slope is a wall.
                        if (s.StandsOn(down, landed, &n, &surfaceY) && surfaceY - groundBefore <= stepOffset + 2e-3f) {
                            pos = landed;
                            flags = flags | b.flags | CollisionFlags::Below;
                            ground = n;
                            stepped = true;
                        }
                    }
                }
            }
        }
        if (!stepped) {
            pos = a.pos;
            flags = flags | a.flags;
        }
    }

    if (std::fabs(motion.y) > kTiny) {
        const SlideResult v = s.Slide(pos, Vector3(0, motion.y, 0), motion.y < 0 ? Pass::Down : Pass::Up);
        pos = v.pos;
        flags = flags | v.flags;
        if (v.grounded) ground = v.groundNormal;
    }

    t->SetPosition(t->position() + (pos - start));
    sys->PlaceMover(*this);
    velocity_ = dt > 0 ? (pos - start) / dt : Vector3::zero();
    collisionFlags_ = flags;
    groundNormal_ = HasAny(flags, CollisionFlags::Below) ? ground : Vector3::up();
    return flags;
}

bool CharacterMover::SimpleMove(Vector3 speed) {
    const float dt = Time::deltaTime();
    if (isGrounded()) simpleFallSpeed_ = 0.0f;
    simpleFallSpeed_ += Physics::gravity().y * dt;
    Move(Vector3(speed.x, 0, speed.z) * dt + Vector3(0, simpleFallSpeed_ * dt, 0));
    return isGrounded();
}

}  // namespace nw
