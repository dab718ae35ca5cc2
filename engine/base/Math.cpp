/*
 * Implements vector, quaternion, colour and matrix arithmetic, along with damping, noise and text
 * output. The types share conventions that must change together: forward is +z, Euler turns apply
 * z, x, then y, and matrices are stored as m[column][row] with translation in m[3]. Most rotations
 * are built through AngleAxis or FromBasis, and LookAt turns a LookRotation into a view matrix by
 * inverting the camera's placement. Degenerate input such as zero vectors, parallel axes or
 * singular matrices takes a fixed fallback instead of a division by almost nothing. No state is
 * kept here: damping velocity belongs to the caller.
 */
#include "engine/base/Math.h"

#include <cstdio>

namespace nw {

namespace Mathf {
// Advances a critically damped spring by one step. The caller must pass the same velocity variable
// on each step, since it carries the motion from one call to the next.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // The floor keeps omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits speed by pulling the target closer. With maxSpeed 10 and smoothTime 0.5 the limit is
    // 5, so going from 0 to 20 uses a temporary target of 5.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // Never overshoot the original target.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        // Output already equals originalTo, so the velocity becomes 0 either way; the test avoids
        // 0 / 0 when deltaTime is 0.
        currentVelocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : 0.0f;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
    // Restates the target relative to current, so a difference of 20 from 350 makes it 370. The
    // result may therefore pass 360 and is not wrapped here.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

namespace {
// Ken Perlin's reference permutation, repeated.
const int kPerm[512] = {
#define P 151,160,137,91,90,15,131,13,201,95,96,53,194,233,7,225,140,36,103,30,69,142,8,99,37,240,21,10,23,190,6,148,247,120,234,75,0,26,197,62,94,252,219,203,117,35,11,32,57,177,33,88,237,149,56,87,174,20,125,136,171,168,68,175,74,165,71,134,139,48,27,166,77,146,158,231,83,111,229,122,60,211,133,230,220,105,92,41,55,46,245,40,244,102,143,54,65,25,63,161,1,216,80,73,209,76,132,187,208,89,18,169,200,196,135,130,116,188,159,86,164,100,109,198,173,186,3,64,52,217,226,250,124,123,5,202,38,147,118,126,255,82,85,212,207,206,59,227,47,16,58,17,182,189,28,42,223,183,170,213,119,248,152,2,44,154,163,70,221,153,101,155,167,43,172,9,129,22,39,253,19,98,108,110,79,113,224,232,178,185,112,104,218,246,97,228,251,34,242,193,238,210,144,12,191,179,162,241,81,51,145,235,249,14,239,107,49,192,214,31,181,199,106,157,184,84,204,176,115,121,50,45,127,4,150,254,138,236,205,93,222,114,67,29,24,72,243,141,128,195,78,66,215,61,156,180
    P, P
#undef P
};
// Slope and curvature are both zero at 0 and 1, so the noise shows no creases at cell borders.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The low three bits pick one of four diagonal or four axis directions, and the result is its dot
// product with the offset from the corner.
float Grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}
}  // namespace

float PerlinNoise(float x, float y) {
    const float fx = std::floor(x), fy = std::floor(y);
    // Masking after floor makes the pattern repeat every 256 units, negatives included: -0.25
    // falls in cell -1, which becomes 255, at offset 0.75.
    const int xi = static_cast<int>(fx) & 255, yi = static_cast<int>(fy) & 255;
    x -= fx;
    y -= fy;
    const float u = Fade(x), v = Fade(y);
    // The repeated table is what allows these sums without another mask: the largest index used
    // below is 255 + 255 + 1 = 511.
    const int a = kPerm[xi] + yi, b = kPerm[xi + 1] + yi;
    const float n = LerpUnclamped(LerpUnclamped(Grad(kPerm[a], x, y), Grad(kPerm[b], x - 1, y), u),
                                  LerpUnclamped(Grad(kPerm[a + 1], x, y - 1), Grad(kPerm[b + 1], x - 1, y - 1), u), v);
    // Moves the signed noise to 0..1. At whole-number coordinates the offsets are zero, so the
    // result is 0.5.
    return Clamp01(0.5f + n * 0.5f);
}
}  // namespace Mathf

// ---- Vector2

Vector2 Vector2::normalized() const {
    const float m = magnitude();
    return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
}
float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
    t = Mathf::Clamp01(t);
    return a + (b - a) * t;
}
Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
    const Vector2 d = target - current;
    const float dist = d.magnitude();
    // The zero test matters for a negative maxDelta, where the first test fails and the division
    // below would be 0 / 0.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}
Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    const float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) return v.normalized() * maxLength;
    return v;
}
// Equal means closer than 1e-5, an absolute distance. It is not transitive, so it does not suit
// hashing or sorting.
bool operator==(Vector2 a, Vector2 b) { return (a - b).sqrMagnitude() < 1e-10f; }

// ---- Vector3

Vector3 Vector3::normalized() const {
    // Anything this short becomes exactly zero, and AngleAxis, LookRotation and FromToRotation
    // test for that exact zero.
    const float m = magnitude();
    return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
}
float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }

// Turns the direction by t of the angle and interpolates the length separately: (2, 0, 0) to (0,
// 4, 0) at t = 0.5 gives length 3 at 45 degrees.
Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    const float la = a.magnitude(), lb = b.magnitude();
    if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
    const Vector3 na = a / la, nb = b / lb;
    // Rounding can push the dot of unit vectors just past 1, where acos returns NaN.
    const float dot = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    const float theta = std::acos(dot);
    const float length = Mathf::LerpUnclamped(la, lb, t);
    // Nearly parallel directions give a cross product too small to be a reliable axis, so blend
    // them directly.
    if (theta < 1e-5f) return LerpUnclamped(na, nb, t).normalized() * length;
    Vector3 axis = Cross(na, nb);
    if (axis.sqrMagnitude() < 1e-12f) {
        // Opposite directions: turn about any axis perpendicular to a.
        axis = Cross(na, Vector3::right());
        // The first choice fails when a itself lies along right.
        if (axis.sqrMagnitude() < 1e-6f) axis = Cross(na, Vector3::up());
    }
    const Quaternion q = Quaternion::AngleAxis(theta * t * Mathf::Rad2Deg, axis.normalized());
    return (q * na) * length;
}
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 d = target - current;
    const float dist = d.magnitude();
    if (dist <= maxDistanceDelta || dist == 0.0f) return target;
    return current + d / dist * maxDistanceDelta;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
    const float lc = current.magnitude(), lt = target.magnitude();
    const float length = Mathf::MoveTowards(lc, lt, maxMagnitudeDelta);
    // A zero-length vector has no direction to turn, so only the magnitude limit applies.
    if (lc < 1e-6f || lt < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);
    const float angle = Angle(current, target) * Mathf::Deg2Rad;
    if (angle <= maxRadiansDelta) return target / lt * length;
    // The fraction of the turn that fits the limit: 0.1 of a 0.5 radian angle gives t = 0.2.
    const Vector3 dir = SlerpUnclamped(current / lc, target / lt, maxRadiansDelta / angle).normalized();
    return dir * length;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    const Vector3 originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    // Clamping the length, not each component, keeps the speed limit the same in every direction.
    change = ClampMagnitude(change, maxChange);
    target = current - change;
    const Vector3 temp = (currentVelocity + change * omega) * deltaTime;
    currentVelocity = (currentVelocity - temp * omega) * exp;
    Vector3 output = target + (change + temp) * exp;
    // Positive when the output lies beyond the target along the line of approach. Sideways drift
    // alone does not trigger it.
    if (Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        currentVelocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : Vector3{};
    }
    return output;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
    return v;
}
Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    const float sq = Dot(onNormal, onNormal);
    if (sq < 1e-12f) return {};
    // Dividing by the squared length means onNormal need not be unit length. A zero onNormal gives
    // zero, so ProjectOnPlane then returns v unchanged.
    return onNormal * (Dot(v, onNormal) / sq);
}
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }
// The normal must be unit length, as nothing divides by its size. (1, -1, 0) against (0, 1, 0) has
// dot -1 and becomes (1, 1, 0).
Vector3 Vector3::Reflect(Vector3 direction, Vector3 normal) { return direction - normal * (2.0f * Dot(normal, direction)); }
float Vector3::Angle(Vector3 from, Vector3 to) {
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    const float a = Angle(from, to);
    // Parallel or opposite vectors have a zero cross product, so their angle stays non-negative
    // whatever the axis.
    return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
}
bool operator==(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }

// ---- Quaternion

Quaternion operator*(Quaternion a, Quaternion b) {
    // The product applies b first, then a, which is the order Euler relies on.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expands q into its rotation matrix. This holds only for a unit quaternion; another length would
// distort the vector.
Vector3 operator*(Quaternion q, Vector3 v) {
    const float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {(1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z};
}

// The absolute value makes q and -q equal, as they are the same rotation. For unit quaternions the
// tolerance covers turns of up to about 0.16 degrees.
bool operator==(Quaternion a, Quaternion b) { return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f; }

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0.0f) return identity();
    // A quaternion stores half the angle, so a 90 degree turn uses the sine and cosine of 45.
    const float half = degrees * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    // z first, then x, then y: q = qy * qx * qz.
    return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) * AngleAxis(z, Vector3::forward());
}

namespace {
float Wrap360(float deg) {
    // fmod keeps the sign of its input, so -90 stays -90 and the next line makes it 270.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f - 1e-4f) r = 0.0f;  // a rounding step below zero reads as 0, not 359.9999
    return r;
}
// The axes must be unit length and perpendicular. Each branch divides by a component that is large
// for its case, since a fixed choice would divide by nearly zero for some rotations.
Quaternion FromBasis(Vector3 xa, Vector3 ya, Vector3 za) {
    // Columns are the rotated axes.
    const float m00 = xa.x, m01 = ya.x, m02 = za.x;
    const float m10 = xa.y, m11 = ya.y, m12 = za.y;
    const float m20 = xa.z, m21 = ya.z, m22 = za.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        // No rotation has trace 3, so s = 4 and w = 1.
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        // A half turn about x has trace -1 and m00 = 1, so s = 4 and x = 1, where dividing by w
        // would fail.
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}
}  // namespace

Vector3 Quaternion::eulerAngles() const {
    // In double: near vertical the angles are ill-conditioned, and float rounding in the
    // matrix terms would turn y and z by tenths of a degree.
    // Normalised in double too: a float-normalised quaternion is unit only to about 1e-7,
    // which is the whole error budget here.
    double x = this->x, y = this->y, z = this->z, w = this->w;
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-12) return {};
    x /= len;
    y /= len;
    z /= len;
    w /= len;
    // R = Ry * Rx * Rz: r12 = -sin x, (r10, r11) = cos x * (sin z, cos z),
    // (r02, r22) = cos x * (sin y, cos y).
    const double r12 = 2 * (y * z - w * x);
    const double r10 = 2 * (x * y + w * z);
    const double r11 = 1 - 2 * (x * x + z * z);
    const double sx = std::clamp(-r12, -1.0, 1.0);
    // cos x from its own two terms rather than from sin x, which has no precision left there.
    const double cx = std::sqrt(r10 * r10 + r11 * r11);
    // cx is never negative, so x lies within -90..90 before wrapping, and a pitch of -30 is
    // returned as 330.
    const double ex = std::atan2(sx, cx);
    double ey, ez;
    // A float quaternion for "straight down" still carries cos x of about 1e-7; folding z into
    // y below this costs at most 0.002 degrees.
    constexpr double kGimbalCos = 1e-5;
    if (cx < kGimbalCos) {
        // Looking straight up or down: put all of the turn into y.
        const double r20 = 2 * (x * z - w * y);
        // r02 and r22 both shrink with cos x and carry no usable angle here. With z taken as 0,
        // r20 is -sin y and r00 is cos y.
        const double r00 = 1 - 2 * (y * y + z * z);
        ey = std::atan2(-r20, r00);
        ez = 0;
    } else {
        const double r02 = 2 * (x * z + w * y);
        const double r22 = 1 - 2 * (x * x + y * y);
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    }
    constexpr double kToDeg = 180.0 / 3.14159265358979323846;
    return {Wrap360(static_cast<float>(ex * kToDeg)), Wrap360(static_cast<float>(ey * kToDeg)),
            Wrap360(static_cast<float>(ez * kToDeg))};
}

// Builds right as up x forward, then recomputes up from those two, so the given up need be neither
// unit length nor perpendicular to forward.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    Vector3 r = Vector3::Cross(up, f);
    if (r.sqrMagnitude() < 1e-10f) {
        // Up and forward are parallel: keep the turn about the world's up as small as possible.
        return FromToRotation(Vector3::forward(), f);
    }
    r = r.normalized();
    // Already unit length, because f and r are unit and perpendicular.
    const Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    const float d = Vector3::Dot(a, b);
    // For opposite vectors the cross product and 1 + d both vanish, so a half turn about some
    // perpendicular axis is used.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis.normalized());
    }
    const Vector3 c = Vector3::Cross(a, b);
    // Normalising this yields the half angle without trigonometry: at 90 degrees the cross length
    // and w are both 1, giving 0.7071 each, the sine and cosine of 45.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::Normalize(Quaternion q) {
    const float m = std::sqrt(Dot(q, q));
    if (m < 1e-12f) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    const float d = std::fabs(Dot(Normalize(a), Normalize(b)));
    // Tiny angles become exactly 0, which RotateTowards tests for before dividing.
    if (d > 1.0f - 1e-6f) return 0.0f;
    return std::acos(Mathf::Min(d, 1.0f)) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    a = Normalize(a);
    b = Normalize(b);
    float d = Dot(a, b);
    if (d < 0) {  // take the short way round
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Below about 1.8 degrees between the quaternions sin(theta) is too small to divide by well,
    // and a normalised straight blend is nearly identical.
    if (d > 0.9995f) {
        return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
    }
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    // Weights that keep the turning speed constant: for theta 60 degrees and t = 0.5 both are 0.5
    // / 0.866, about 0.577.
    const float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}
Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    // Negating b keeps its rotation but puts it on the near side, so the blend goes the short way
    // and cannot cancel out halfway.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}
Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. The cap at 1 stops the turn at the
    // target.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

// ---- Color

Color Color::Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
bool operator==(Color a, Color b) {
    return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
           std::fabs(a.a - b.a) < 1e-5f;
}

// ---- Matrix4x4

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            // The first index is the column, so this is row `row` of a times column c of b, and
            // the product applies b first.
            for (int k = 0; k < 4; ++k) s += a.m[k][row] * b.m[c][k];
            r.m[c][row] = s;
        }
    return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    // Relies on a new matrix being the identity, as only the translation cells are written.
    Matrix4x4 r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}
Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    Matrix4x4 r;
    // Each rotated axis becomes one column, the same layout FromBasis reads.
    const Vector3 xa = q * Vector3::right(), ya = q * Vector3::up(), za = q * Vector3::forward();
    r.m[0][0] = xa.x; r.m[0][1] = xa.y; r.m[0][2] = xa.z;
    r.m[1][0] = ya.x; r.m[1][1] = ya.y; r.m[1][2] = ya.z;
    r.m[2][0] = za.x; r.m[2][1] = za.y; r.m[2][2] = za.z;
    return r;
}
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    // A point is scaled, then rotated, then moved; another order would let the scale or rotation
    // affect the position.
    return Translate(position) * Rotate(rotation) * Scale(scale);
}
Matrix4x4 Matrix4x4::LookAt(Vector3 eye, Vector3 target, Vector3 up) {
    // World to view, with the camera looking along its own +z.
    const Quaternion rot = Quaternion::LookRotation(target - eye, up);
    return (Translate(eye) * Rotate(rot)).inverse();
}
// Maps depth zNear..zFar to -1..1 after the divide by w. With planes 1 and 3, m[2][2] is 2 and
// m[3][2] is -3, so z = 1 gives -1 / 1 and z = 3 gives 3 / 3. The planes must differ and aspect
// must not be 0.
Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    Matrix4x4 r;
    const float f = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
    r.m[0][0] = f / aspect;
    r.m[1][1] = f;
    // View space looks along +z (left-handed); clip w = +z.
    r.m[2][2] = (zFar + zNear) / (zFar - zNear);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -2.0f * zFar * zNear / (zFar - zNear);
    r.m[3][3] = 0.0f;
    return r;
}
// Maps each range to -1..1 and leaves w at 1: for 0..800, x = 800 gives 800 * 0.0025 - 1 = 1.
// Opposite bounds must differ.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r;
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = 2.0f / (zFar - zNear);
    r.m[3][0] = -(right + left) / (right - left);
    r.m[3][1] = -(top + bottom) / (top - bottom);
    r.m[3][2] = -(zFar + zNear) / (zFar - zNear);
    return r;
}
Matrix4x4 Matrix4x4::inverse() const {
    // Gauss-Jordan on a row-major copy.
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = (*this)(r, c);
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest entry as pivot limits rounding error and copes with a zero on the
        // diagonal.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // A singular matrix yields a default one, with no other signal to the caller.
        if (std::fabs(a[pivot][c]) < 1e-12f) return Matrix4x4{};
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        const float inv = 1.0f / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Saved first, because the loop below overwrites a[r][c] while still needing it.
            const float f = a[r][c];
            if (f == 0.0f) continue;
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Matrix4x4 out;
    // The left half is now the identity, so the right half holds the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out(r, c) = a[r][c + 4];
    return out;
}
// Takes w as 1 and skips the bottom row, so projection matrices need MultiplyPoint.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector3 r = MultiplyPoint3x4(p);
    const float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
    // Where w is almost 0 the point has no finite projection and is returned undivided.
    if (std::fabs(w) > 1e-12f) r = r / w;
    return r;
}
// Leaves out m[3], so directions ignore translation but still take rotation and scale.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

// ---- text

std::string ToString(Vector2 v) {
    char b[64];
    // snprintf stops at the buffer size, so huge values give cut-off text, not an overrun.
    std::snprintf(b, sizeof b, "(%.2f, %.2f)", v.x, v.y);
    return b;
}
std::string ToString(Vector3 v) {
    char b[96];
    std::snprintf(b, sizeof b, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return b;
}
std::string ToString(Quaternion q) {
    char b[128];
    std::snprintf(b, sizeof b, "(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w);
    return b;
}
std::string ToString(Color c) {
    char b[128];
    // Channels print as stored, so values outside 0..1 show up unchanged.
    std::snprintf(b, sizeof b, "RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    return b;
}

}  // namespace nw
