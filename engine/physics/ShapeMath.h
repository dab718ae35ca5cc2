#pragma once
// Small geometry helpers shared by the physics module's sources: closest points on the basic
// shapes, their triangles, and value formatting for shape errors.
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace nw::shape_math {

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(Quaternion q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
inline Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
inline float MaxAbs(Vector3 v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }
inline Vector3 AxisVector(int axis) { return axis == 0 ? Vector3::right() : (axis == 1 ? Vector3::up() : Vector3::forward()); }

// Exact values for error messages ("-1", "nan", "(0, 1, 1)").
std::string Format(float v);
std::string Format(Vector3 v);

// World extents of a box with these half extents turned by q.
Vector3 RotatedExtents(Quaternion q, Vector3 halfExtents);

Vector3 ClosestOnBox(Vector3 center, Quaternion rotation, Vector3 halfExtents, Vector3 p);
Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p);
// A capsule: centre, unit axis, half length of the straight part (0 = sphere), radius.
Vector3 ClosestOnCapsule(Vector3 center, Vector3 axis, float halfSegment, float radius, Vector3 p);
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c);

// Ray against a shape from outside it: distance along the unit direction `d` to the entry
// point and the surface normal there; false when it misses or starts inside.
bool RaySphere(Vector3 o, Vector3 d, Vector3 center, float radius, float& t, Vector3& normal);
bool RayBox(Vector3 o, Vector3 d, Vector3 center, Quaternion rotation, Vector3 halfExtents, float& t, Vector3& normal);
bool RayCapsule(Vector3 o, Vector3 d, Vector3 center, Vector3 axis, float halfSegment, float radius, float& t, Vector3& normal);

// Triangles wound so that cross(b - a, c - a) points outwards.
void AppendBox(Vector3 center, Quaternion rotation, Vector3 halfExtents, std::vector<Vector3>& vertices, std::vector<int>& indices);
// A coarse capsule (a sphere when halfSegment is 0): `segments` around, `rings` per cap.
void AppendCapsule(Vector3 center, Vector3 axis, float halfSegment, float radius, std::vector<Vector3>& vertices,
                   std::vector<int>& indices, int segments = 8, int rings = 3);

}  // namespace nw::shape_math
