/*
 * Computes closest points, ray entry points and triangle lists for the basic shapes, without
 * keeping any state between calls. The functions build on each other: capsule queries reduce to a
 * segment plus a radius, and the capsule ray test combines a cylinder with two sphere tests. Axes
 * and ray directions must have unit length, since distances are read straight from dot products.
 * Ray tests write their outputs just on a hit, and the triangle builders append to the caller's
 * arrays, offsetting their indices by the vertices already there.
 */
#include "engine/physics/ShapeMath.h"

#include <cstdio>

namespace nw::shape_math {

// %g keeps six significant digits and drops trailing zeros, so 0.5f gives "0.5". The longest
// results, such as "-1.17549e-38", fit easily in the buffer.
std::string Format(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

std::string Format(Vector3 v) { return "(" + Format(v.x) + ", " + Format(v.y) + ", " + Format(v.z) + ")"; }

// Each turned half axis adds its absolute reach along x, y and z. Half extents (2, 1, 1) turned 90
// degrees about z give (0, 2, 0) + (1, 0, 0) + (0, 0, 1) = (1, 2, 1).
Vector3 RotatedExtents(Quaternion q, Vector3 he) {
    const Vector3 ax = Abs(q * Vector3::right()) * he.x;
    const Vector3 ay = Abs(q * Vector3::up()) * he.y;
    const Vector3 az = Abs(q * Vector3::forward()) * he.z;
    return ax + ay + az;
}

Vector3 ClosestOnBox(Vector3 center, Quaternion rotation, Vector3 he, Vector3 p) {
    // In the box's own frame the sides line up with the axes, so clamping each component on its
    // own gives the closest point.
    const Vector3 local = Quaternion::Inverse(rotation) * (p - center);
    const Vector3 clamped{Mathf::Clamp(local.x, -he.x, he.x), Mathf::Clamp(local.y, -he.y, he.y), Mathf::Clamp(local.z, -he.z, he.z)};
    // Clamping leaves in-range values untouched, so exact comparison works here. Returning p
    // itself avoids rounding from turning it back to world space.
    if (clamped.x == local.x && clamped.y == local.y && clamped.z == local.z) return p;  // inside
    return center + rotation * clamped;
}

Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
    const Vector3 ab = b - a;
    const float len2 = ab.sqrMagnitude();
    // Both ends coincide, so there is no direction to project on and the division below would be
    // by zero.
    if (len2 <= 0.0f) return a;
    // Dividing by the squared length gives the fraction along the segment without a square root.
    // For a = (0, 0, 0), b = (4, 0, 0), p = (3, 5, 0) it is 12 / 16 = 0.75, giving (3, 0, 0).
    const float t = Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2);
    return a + ab * t;
}

Vector3 ClosestOnCapsule(Vector3 center, Vector3 axis, float halfSegment, float radius, Vector3 p) {
    const Vector3 q = ClosestOnSegment(center - axis * halfSegment, center + axis * halfSegment, p);
    const Vector3 d = p - q;
    const float len = d.magnitude();
    // The capsule is solid, so inner points are their own answer. This also catches a point on the
    // axis, where len is 0 and the division below would fail.
    if (len <= radius) return p;
    return q + d * (radius / len);
}

// Real-Time Collision Detection, 5.1.5.
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    // The tests run through the corner and edge regions in turn, and the face is what remains. The
    // dot products are reused from step to step, so the order matters.
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so the quotient is the fraction along that edge.
    // The other two edges use the same pattern.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // p projects inside the face: va, vb and vc are the weights of a, b and c, scaled here to sum
    // to 1.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

bool RaySphere(Vector3 o, Vector3 d, Vector3 center, float radius, float& t, Vector3& normal) {
    const Vector3 m = o - center;
    // With a unit direction the hit solves t * t + 2 * b * t + c = 0. From (0, 0, -5) along +z to
    // a unit sphere at the origin, c = 24, b = -5 and disc = 1, so t = 4.
    const float c = Vector3::Dot(m, m) - radius * radius;
    if (c <= 0.0f) return false;  // inside or on it
    const float b = Vector3::Dot(m, d);
    if (b > 0.0f) return false;  // outside and pointing away
    const float disc = b * b - c;
    if (disc < 0.0f) return false;
    t = -b - std::sqrt(disc);
    // The start is outside and heading inwards, so a negative value can come just from rounding.
    if (t < 0.0f) t = 0.0f;
    normal = (o + d * t - center).normalized();
    return true;
}

bool RayBox(Vector3 o, Vector3 d, Vector3 center, Quaternion rotation, Vector3 he, float& t, Vector3& normal) {
    // Rotation keeps lengths, so distances found in the box's frame also hold in world space.
    const Quaternion inv = Quaternion::Inverse(rotation);
    const Vector3 lo = inv * (o - center), ld = inv * d;
    float tNear = -Mathf::Infinity, tFar = Mathf::Infinity;
    int axis = -1;
    float sign = 0;
    for (int a = 0; a < 3; ++a) {
        // Nearly parallel to this pair of faces: the ray is between them all the way or misses,
        // and dividing by the tiny component is avoided.
        if (std::fabs(ld[a]) < 1e-12f) {
            if (lo[a] < -he[a] || lo[a] > he[a]) return false;
            continue;
        }
        float t0 = (-he[a] - lo[a]) / ld[a], t1 = (he[a] - lo[a]) / ld[a];
        float s = -1.0f;  // entering through the -a face
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        // The ray is inside the box once it has entered all its slabs, so the latest entry gives
        // the hit and its face. On a tie the earlier axis keeps the normal.
        if (t0 > tNear) {
            tNear = t0;
            axis = a;
            sign = s;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    if (axis < 0 || tNear <= 0.0f || tFar < 0.0f) return false;  // inside, or behind
    t = tNear;
    Vector3 n;
    n[axis] = sign;
    normal = rotation * n;
    return true;
}

bool RayCapsule(Vector3 o, Vector3 d, Vector3 center, Vector3 axis, float hs, float r, float& t, Vector3& normal) {
    // Without a straight part both caps are the same sphere.
    if (hs <= 0.0f) return RaySphere(o, d, center, r, t, normal);
    const Vector3 a = center - axis * hs, b = center + axis * hs;
    // The cap tests alone would miss this case: from the middle of a capsule with hs = 2 and r =
    // 0.5, a ray along the axis would report the far cap at 1.5.
    if ((ClosestOnSegment(a, b, o) - o).sqrMagnitude() <= r * r) return false;  // inside
    bool found = false;
    float best = Mathf::Infinity;
    Vector3 bestN;
    // The straight part: an infinite cylinder, kept where the hit lies between the caps.
    const Vector3 m = o - a;
    const float md = Vector3::Dot(m, axis), dd = Vector3::Dot(d, axis);
    // Removing the part along the axis turns the cylinder test into a circle test across it.
    const Vector3 mPerp = m - axis * md, dPerp = d - axis * dd;
    const float qa = Vector3::Dot(dPerp, dPerp), qb = Vector3::Dot(mPerp, dPerp), qc = Vector3::Dot(mPerp, mPerp) - r * r;
    // A ray parallel to the axis can enter just through a cap.
    if (qa > 1e-12f) {
        const float disc = qb * qb - qa * qc;
        if (disc >= 0.0f) {
            const float tc = (-qb - std::sqrt(disc)) / qa;
            const float h = md + tc * dd;
            if (tc >= 0.0f && h >= 0.0f && h <= 2.0f * hs) {
                best = tc;
                const Vector3 p = o + d * tc;
                bestN = (p - (a + axis * h)).normalized();
                found = true;
            }
        }
    }
    // Whole spheres are tested, but their inner halves lie within the solid, so keeping the
    // nearest hit picks the true surface.
    for (const Vector3& cap : {a, b}) {
        float tc;
        Vector3 n;
        if (RaySphere(o, d, cap, r, tc, n) && tc < best) {
            best = tc;
            bestN = n;
            found = true;
        }
    }
    if (!found) return false;
    t = best;
    normal = bestN;
    return true;
}

void AppendBox(Vector3 center, Quaternion rotation, Vector3 he, std::vector<Vector3>& vertices, std::vector<int>& indices) {
    // For a face with normal n, u and v with cross(u, v) = n give corners c-u-v, c+u-v, c+u+v, c-u+v.
    const Vector3 axes[3] = {Vector3::right() * he.x, Vector3::up() * he.y, Vector3::forward() * he.z};
    // Corners are not shared between faces, so a box adds 24 vertices and 36 indices. Half extents
    // should not be negative: an odd number of negative ones would turn the faces inwards.
    for (int a = 0; a < 3; ++a) {
        for (int sign = -1; sign <= 1; sign += 2) {
            const Vector3 n = axes[a] * static_cast<float>(sign);
            Vector3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            // The opposite face needs the opposite cross product, which swapping u and v gives.
            if (sign < 0) std::swap(u, v);
            const int base = static_cast<int>(vertices.size());
            for (const Vector3 corner : {n - u - v, n + u - v, n + u + v, n - u + v}) vertices.push_back(center + rotation * corner);
            for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
        }
    }
}

void AppendCapsule(Vector3 center, Vector3 axis, float halfSegment, float radius, std::vector<Vector3>& vertices,
                   std::vector<int>& indices, int segments, int rings) {
    // Any two directions across the axis.
    const Vector3 ref = std::fabs(axis.y) < 0.9f ? Vector3::up() : Vector3::right();
    // ref is chosen to be well away from the axis; crossing a vertical axis with up would give a
    // zero vector.
    const Vector3 side1 = Vector3::Cross(axis, ref).normalized();
    const Vector3 side2 = Vector3::Cross(axis, side1).normalized();
    const int base = static_cast<int>(vertices.size());
    // Rows from the bottom pole to the top pole: rings per cap, the two equators shared with the
    // straight part.
    std::vector<Vector3> rowCenters;
    std::vector<float> rowRadii;
    const Vector3 bottom = center - axis * halfSegment, top = center + axis * halfSegment;
    vertices.push_back(bottom - axis * radius);
    for (int r = 1; r <= rings; ++r) {
        // phi is the angle below the equator. Three rings give 60, 30 and 0 degrees, so the row
        // radii grow from half the radius to the full one.
        const float phi = Mathf::PI * 0.5f * (1.0f - static_cast<float>(r) / static_cast<float>(rings));
        rowCenters.push_back(bottom - axis * (radius * std::sin(phi)));
        rowRadii.push_back(radius * std::cos(phi));
    }
    // A sphere shares one equator between its caps.
    for (int r = halfSegment > 0.0f ? 0 : 1; r < rings; ++r) {
        const float phi = Mathf::PI * 0.5f * (static_cast<float>(r) / static_cast<float>(rings));
        rowCenters.push_back(top + axis * (radius * std::sin(phi)));
        rowRadii.push_back(radius * std::cos(phi));
    }
    for (size_t row = 0; row < rowCenters.size(); ++row)
        for (int s = 0; s < segments; ++s) {
            const float theta = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            vertices.push_back(rowCenters[row] + (side1 * std::cos(theta) + side2 * std::sin(theta)) * rowRadii[row]);
        }
    vertices.push_back(top + axis * radius);
    // With the defaults a capsule has 6 rows and 50 vertices, a sphere 5 rows and 42, both poles
    // included.
    const int rows = static_cast<int>(rowCenters.size());
    const int bottomPole = base, topPole = base + 1 + rows * segments;
    // The modulo closes the ring: the last segment joins back to vertex 0 of its row.
    auto ring = [&](int row, int s) { return base + 1 + row * segments + (s % segments); };
    // Kept apart from indices so that the winding pass below touches just the new triangles.
    std::vector<int> tris;
    for (int s = 0; s < segments; ++s) {
        tris.insert(tris.end(), {bottomPole, ring(0, s), ring(0, s + 1)});
        for (int row = 0; row + 1 < rows; ++row)
            tris.insert(tris.end(), {ring(row, s), ring(row + 1, s), ring(row + 1, s + 1), ring(row, s), ring(row + 1, s + 1), ring(row, s + 1)});
        tris.insert(tris.end(), {ring(rows - 1, s), topPole, ring(rows - 1, s + 1)});
    }
    // Wind every triangle outwards: away from the nearest point of the axis.
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const Vector3 a = vertices[static_cast<size_t>(tris[t])], b = vertices[static_cast<size_t>(tris[t + 1])],
                      c = vertices[static_cast<size_t>(tris[t + 2])];
        const Vector3 mid = (a + b + c) / 3.0f;
        const Vector3 out = mid - ClosestOnSegment(bottom, top, mid);
        // Swapping two corners reverses the facing, so the order in which the strips were built
        // above does not matter.
        if (Vector3::Dot(Vector3::Cross(b - a, c - a), out) < 0) std::swap(tris[t + 1], tris[t + 2]);
    }
    indices.insert(indices.end(), tris.begin(), tris.end());
}

}  // namespace nw::shape_math
