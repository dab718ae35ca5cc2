// The collider shapes as geometry: bounds, closest points, shape checks, and their registration
// for scene files. The simulation side lives in PhysicsWorld.cpp.
#include <cmath>
#include <cstdio>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeMath.h"
#include "engine/physics/SphereCollider.h"
#include "engine/reflect/Register.h"

namespace nw {

// Collider registers isTrigger and center once here; each shape below names Collider as its base,
// so it lists just its own fields.
NW_REGISTER_COMPONENT(Collider, Component) {
    t.Field("isTrigger", &Collider::isTrigger);
    t.Field("center", &Collider::center);
}
NW_REGISTER_COMPONENT(BoxCollider, Collider) { t.Field("size", &BoxCollider::size); }
NW_REGISTER_COMPONENT(SphereCollider, Collider) { t.Field("radius", &SphereCollider::radius); }
NW_REGISTER_COMPONENT(CapsuleCollider, Collider) {
    t.Field("radius", &CapsuleCollider::radius);
    t.Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
}
NW_REGISTER_COMPONENT(MeshCollider, Collider) {
    // These go through setters rather than plain fields because each setter bumps revision_, which
    // the physics world compares to notice new triangles. The two list setters leave the primitive
    // name alone, so a named mesh can take all three values without losing its name.
    t.Property<std::string>("mesh", &MeshCollider::mesh, &MeshCollider::SetPrimitive);
    t.Property<std::vector<Vector3>>("vertices", &MeshCollider::verticesField, &MeshCollider::SetVerticesField);
    t.Property<std::vector<int>>("triangles", &MeshCollider::trianglesField, &MeshCollider::SetTrianglesField);
}
NW_REGISTER_COMPONENT(CharacterMover, Collider) {
    t.Field("radius", &CharacterMover::radius);
    t.Field("height", &CharacterMover::height);
    t.Field("slopeLimit", &CharacterMover::slopeLimit);
    t.Field("stepOffset", &CharacterMover::stepOffset);
    t.Field("skinWidth", &CharacterMover::skinWidth);
}

using namespace shape_math;

// ---------------------------------------------------------------------------------------------
// Collider

Rigidbody* Collider::attachedRigidbody() const {
    if (!gameObject()) return nullptr;
    // Walks from this object up through the parents and stops at the first enabled body that is
    // not destroyed, so a body on the collider's own object wins over one on a parent. A disabled
    // body is passed over and the search goes on above it. Nothing is cached, so each call costs a
    // dynamic_cast per component on the way up.
    for (const Transform* t = transform(); t; t = t->parent())
        for (Component* c : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c); rb && rb->enabled() && !rb->IsDestroyed()) return rb;
    return nullptr;
}

Vector3 Collider::WorldCenter() const { return transform()->TransformPoint(center); }
Quaternion Collider::WorldRotation() const { return transform()->rotation(); }
Vector3 Collider::WorldScale() const { return transform()->lossyScale(); }

// ---------------------------------------------------------------------------------------------
// BoxCollider

Vector3 BoxCollider::WorldHalfExtents() const { return Abs(Vector3::Scale(size, WorldScale())) * 0.5f; }

Bounds BoxCollider::bounds() const {
    // Bounds takes a full size while the helpers work in half extents, hence the doubling.
    return Bounds(WorldCenter(), RotatedExtents(WorldRotation(), WorldHalfExtents()) * 2.0f);
}

Vector3 BoxCollider::ClosestPoint(Vector3 position) const {
    return ClosestOnBox(WorldCenter(), WorldRotation(), WorldHalfExtents(), position);
}

std::string BoxCollider::Problem() const {
    if (!Finite(center)) return "center " + Format(center) + " is not finite";
    if (!Finite(size) || size.x <= 0 || size.y <= 0 || size.z <= 0)
        return "size " + Format(size) + " must be positive and finite";
    // A positive size can still vanish through scale: size (1, 1, 1) under scale (1, 0, 1) gives
    // half extents (0.5, 0, 0.5) and is rejected. Negative scale passes, since WorldHalfExtents()
    // takes absolute values.
    const Vector3 s = WorldScale();
    const Vector3 he = WorldHalfExtents();
    if (!Finite(he) || he.x <= 0 || he.y <= 0 || he.z <= 0) return "scale " + Format(s) + " flattens the box";
    return {};
}

// ---------------------------------------------------------------------------------------------
// SphereCollider

float SphereCollider::WorldRadius() const { return radius * MaxAbs(WorldScale()); }

Bounds SphereCollider::bounds() const {
    const float r = WorldRadius();
    return Bounds(WorldCenter(), Vector3(r, r, r) * 2.0f);
}

Vector3 SphereCollider::ClosestPoint(Vector3 position) const {
    // A sphere is a capsule whose segment has half length 0, so the axis passed here has no effect
    // on the result.
    return ClosestOnCapsule(WorldCenter(), Vector3::up(), 0.0f, WorldRadius(), position);
}

std::string SphereCollider::Problem() const {
    if (!Finite(center)) return "center " + Format(center) + " is not finite";
    if (!std::isfinite(radius) || radius <= 0) return "radius " + Format(radius) + " must be positive and finite";
    const float r = WorldRadius();
    if (!std::isfinite(r) || r <= 0) return "scale " + Format(WorldScale()) + " flattens the sphere";
    return {};
}

// ---------------------------------------------------------------------------------------------
// CapsuleCollider

namespace {
// Problem() rejects an out-of-range direction, but bounds() and ClosestPoint() may be asked for
// while the value is still wrong. Falling back to y keeps the axis lookups below inside 0..2.
int AxisOf(int direction) { return direction < 0 || direction > 2 ? 1 : direction; }
}  // namespace

float CapsuleCollider::WorldRadius() const {
    // The radius follows the larger scale of the two axes across the capsule. With direction 1
    // these are indices 2 and 0, so radius 0.5 under scale (2, 3, 1) becomes 0.5 * max(1, 2) = 1.
    const Vector3 s = Abs(WorldScale());
    const int a = AxisOf(direction);
    return radius * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
}

float CapsuleCollider::WorldHalfSegment() const {
    // height is measured from tip to tip, so the end cap comes off the scaled half length: height
    // 2, a scale of 3 along the axis and a world radius of 1 give 2 * 3 * 0.5 - 1 = 2. If the caps
    // alone are longer than the height, the segment is clamped to 0 and the shape is a sphere.
    const float axisScale = std::fabs(WorldScale()[AxisOf(direction)]);
    return std::max(0.0f, height * axisScale * 0.5f - WorldRadius());
}

Vector3 CapsuleCollider::WorldAxis() const { return WorldRotation() * AxisVector(AxisOf(direction)); }

Bounds CapsuleCollider::bounds() const {
    // The box has to hold both cap centres plus the radius around them. With half segment 1 and
    // radius 0.5, tilted 45 degrees in x-y, the half size is about (1.21, 1.21, 0.5).
    const Vector3 axis = Abs(WorldAxis()) * WorldHalfSegment();
    const float r = WorldRadius();
    return Bounds(WorldCenter(), (axis + Vector3(r, r, r)) * 2.0f);
}

Vector3 CapsuleCollider::ClosestPoint(Vector3 position) const {
    return ClosestOnCapsule(WorldCenter(), WorldAxis(), WorldHalfSegment(), WorldRadius(), position);
}

std::string CapsuleCollider::Problem() const {
    if (!Finite(center)) return "center " + Format(center) + " is not finite";
    if (!std::isfinite(radius) || radius <= 0) return "radius " + Format(radius) + " must be positive and finite";
    if (!std::isfinite(height) || height <= 0) return "height " + Format(height) + " must be positive and finite";
    // Checked before the world sizes below, which would quietly use the y axis for a bad
    // direction.
    if (direction < 0 || direction > 2) return "direction " + std::to_string(direction) + " must be 0 (x), 1 (y) or 2 (z)";
    const float r = WorldRadius();
    // A half segment of 0 is accepted, being a plain sphere, so hs just has to be finite while r
    // must also be positive.
    const float hs = WorldHalfSegment();
    if (!std::isfinite(r) || r <= 0 || !std::isfinite(hs)) return "scale " + Format(WorldScale()) + " flattens the capsule";
    return {};
}

// ---------------------------------------------------------------------------------------------
// MeshCollider

bool MeshCollider::PrimitiveTriangles(const std::string& name, std::vector<Vector3>& vertices, std::vector<int>& indices) {
    // Both outputs are emptied first, so an unknown name leaves no triangles from earlier use of
    // the caller's vectors.
    vertices.clear();
    indices.clear();
    if (name == "box") {
        AppendBox(Vector3::zero(), Quaternion::identity(), Vector3(0.5f, 0.5f, 0.5f), vertices, indices);
        return true;
    }
    if (name == "plane") {
        // Corner order sets the facing: for the first triangle cross((0, 0, 10), (10, 0, 10)) is
        // (0, 100, 0), so the plane faces up. Swapping two indices would let ray casts from above
        // pass through.
        vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
        indices = {0, 1, 2, 0, 2, 3};
        return true;
    }
    if (name == "quad") {
        // Faces -z, towards a viewer looking along +z.
        vertices = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
        indices = {0, 1, 2, 0, 2, 3};
        return true;
    }
    return false;
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    // Dropping the name matters to Problem(), which reads a name together with empty vertices as
    // an unknown primitive.
    mesh_.clear();
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    ++revision_;
}

void MeshCollider::SetPrimitive(const std::string& name) {
    mesh_ = name;
    // An empty name keeps the current triangles, so assigning an empty `mesh` field does not wipe
    // vertices given in code.
    if (!name.empty()) {
        std::vector<Vector3> v;
        std::vector<int> i;
        PrimitiveTriangles(name, v, i);  // an unknown name leaves no triangles; Problem() says why
        vertices_ = std::move(v);
        indices_ = std::move(i);
    }
    ++revision_;
}

// Vertices and triangles arrive in separate calls, so between the two the indices may point past
// the vertex list. Nothing is checked here; Problem() reports such an index, while bounds() and
// ClosestPoint() skip it.
void MeshCollider::SetVerticesField(const std::vector<Vector3>& v) {
    vertices_ = v;
    ++revision_;
}

void MeshCollider::SetTrianglesField(const std::vector<int>& t) {
    indices_ = t;
    ++revision_;
}

Bounds MeshCollider::bounds() const {
    const Matrix4x4 m = transform()->localToWorldMatrix();
    // The starting box is a point at the placed centre, returned as it is when no index is valid.
    // The first valid vertex replaces it instead of growing it, since otherwise the box would
    // include the centre even where the mesh does not reach it.
    Bounds b(m.MultiplyPoint3x4(center), Vector3::zero());
    bool first = true;
    for (int index : indices_) {
        if (index < 0 || index >= static_cast<int>(vertices_.size())) continue;
        const Vector3 p = m.MultiplyPoint3x4(vertices_[static_cast<size_t>(index)] + center);
        if (first) b = Bounds(p, Vector3::zero());
        else b.Encapsulate(p);
        first = false;
    }
    return b;
}

Vector3 MeshCollider::ClosestPoint(Vector3 position) const {
    const Matrix4x4 m = transform()->localToWorldMatrix();
    const size_t n = vertices_.size();
    // Visits all the triangles, so the cost grows with the mesh. Squared distances are enough to
    // find the nearest, and on a tie the earlier triangle stays. With no usable triangle the
    // result is `position` itself.
    float best = Mathf::Infinity;
    Vector3 result = position;
    for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
        const int i0 = indices_[t], i1 = indices_[t + 1], i2 = indices_[t + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || static_cast<size_t>(i0) >= n || static_cast<size_t>(i1) >= n || static_cast<size_t>(i2) >= n)
            continue;
        const Vector3 a = m.MultiplyPoint3x4(vertices_[static_cast<size_t>(i0)] + center);
        const Vector3 b = m.MultiplyPoint3x4(vertices_[static_cast<size_t>(i1)] + center);
        const Vector3 c = m.MultiplyPoint3x4(vertices_[static_cast<size_t>(i2)] + center);
        const Vector3 q = ClosestOnTriangle(position, a, b, c);
        const float d = (q - position).sqrMagnitude();
        if (d < best) {
            best = d;
            result = q;
        }
    }
    return result;
}

std::string MeshCollider::Problem() const {
    if (!Finite(center)) return "center " + Format(center) + " is not finite";
    // The order of the checks matters from here on: the area loop at the end indexes vertices_
    // without a guard, which holds because the index range has been verified by then.
    if (!mesh_.empty() && vertices_.empty()) return "unknown primitive mesh \"" + mesh_ + "\" (expected box, plane or quad)";
    if (indices_.empty()) return "mesh has no triangles";
    if (indices_.size() % 3 != 0) return "triangle index count " + std::to_string(indices_.size()) + " is not a multiple of 3";
    for (size_t i = 0; i < vertices_.size(); ++i)
        if (!Finite(vertices_[i])) return "vertex " + std::to_string(i) + " " + Format(vertices_[i]) + " is not finite";
    for (size_t i = 0; i < indices_.size(); ++i)
        if (indices_[i] < 0 || static_cast<size_t>(indices_[i]) >= vertices_.size())
            return "triangle index " + std::to_string(indices_[i]) + " at position " + std::to_string(i) + " is outside the " +
                   std::to_string(vertices_.size()) + " vertices";
    const Vector3 s = WorldScale();
    if (!Finite(s)) return "scale " + Format(s) + " is not finite";
    // A flattened mesh is still usable while one triangle keeps some area: the "plane" primitive
    // passes under scale (1, 0, 1) because it lies in x-z. The limit applies to the squared cross
    // product, so 1e-16 means a cross length of 1e-8, or an area of 5e-9.
    bool anyArea = false;
    for (size_t t = 0; t + 2 < indices_.size() && !anyArea; t += 3) {
        const Vector3 a = Vector3::Scale(vertices_[static_cast<size_t>(indices_[t])], s);
        const Vector3 b = Vector3::Scale(vertices_[static_cast<size_t>(indices_[t + 1])], s);
        const Vector3 c = Vector3::Scale(vertices_[static_cast<size_t>(indices_[t + 2])], s);
        anyArea = Vector3::Cross(b - a, c - a).sqrMagnitude() > 1e-16f;
    }
    if (!anyArea) return "all " + std::to_string(indices_.size() / 3) + " triangles have zero area";
    return {};
}

// ---------------------------------------------------------------------------------------------
// CharacterMover geometry (its movement is in CharacterMover.cpp)

Vector3 CharacterMover::CapsuleCenter() const { return transform()->position() + transform()->rotation() * center; }

// Height 1.8 and radius 0.4 give 0.9 - 0.4 = 0.5. A height below twice the radius gives 0, which
// makes the capsule a sphere.
float CharacterMover::HalfSegment() const { return std::max(0.0f, height * 0.5f - radius); }

Bounds CharacterMover::bounds() const {
    const float r = radius;
    // The capsule stays upright however the object is turned, so the segment adds to y alone:
    // radius 0.4 and half segment 0.5 give a size of (0.8, 1.8, 0.8). The object's scale plays no
    // part, unlike with the other shapes.
    return Bounds(CapsuleCenter(), Vector3(r, HalfSegment() + r, r) * 2.0f);
}

Vector3 CharacterMover::ClosestPoint(Vector3 position) const {
    return ClosestOnCapsule(CapsuleCenter(), Vector3::up(), HalfSegment(), radius, position);
}

std::string CharacterMover::Problem() const {
    if (!Finite(center)) return "center " + Format(center) + " is not finite";
    // Each test asks for a finite value first, because a NaN fails all comparisons and would slip
    // through the range check alone.
    if (!std::isfinite(radius) || radius <= 0) return "radius " + Format(radius) + " must be positive and finite";
    if (!std::isfinite(height) || height <= 0) return "height " + Format(height) + " must be positive and finite";
    if (!std::isfinite(skinWidth) || skinWidth < 0) return "skinWidth " + Format(skinWidth) + " must be zero or more";
    if (!std::isfinite(stepOffset) || stepOffset < 0) return "stepOffset " + Format(stepOffset) + " must be zero or more";
    if (!std::isfinite(slopeLimit) || slopeLimit < 0 || slopeLimit > 90)
        return "slopeLimit " + Format(slopeLimit) + " must be between 0 and 90 degrees";
    return {};
}

}  // namespace nw
