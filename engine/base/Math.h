/*
 * Gives the engine plain value types for vectors, rotations, colours and matrices, with the scalar
 * functions used around them. Nothing here holds shared state, so calls may come in any order;
 * results come back by value, and a changing quantity such as a smoothing velocity is passed in by
 * reference. Compound assignments are built on the binary operators, and in-place normalising on
 * the copying form, so each pair agrees. Default values are usable as they stand: vectors are
 * zero, rotations and matrices are the identity, and colours are opaque black.
 */
#pragma once
// Vectors, rotations, colours, matrices and scalar helpers with the engine's conventions:
// y up, x right, z forward, left-handed; Euler angles in degrees, applied about z, then x, then
// y (world axes); positive x pitches forward downward; Euler read-back gives each angle in
// [0, 360).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace nw {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest normal positive float, not the gap between 1 and the next float. Adding it to a
// value such as 1 changes nothing, so it is no use as a general tolerance; see Approximately.
inline constexpr float Epsilon = 1.17549435e-38f;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

inline float Abs(float v) { return std::fabs(v); }
// When either argument is NaN the comparison fails and b comes back, so argument order matters
// there. Max behaves the same way.
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
inline float Sqrt(float v) { return std::sqrt(v); }
// Takes radians, as Cos does, while the angle helpers below work in degrees. Multiply by Deg2Rad
// first: Sin(90 * Deg2Rad) is 1.
inline float Sin(float v) { return std::sin(v); }
inline float Cos(float v) { return std::cos(v); }
inline float Pow(float a, float b) { return std::pow(a, b); }
// Sign of zero is one, as the game's code expects.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
// lo is tested first, so with crossed bounds a value below lo gives lo and any other number gives
// hi: Clamp(5, 8, 2) is 8. NaN fails both tests and passes through.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// t is held to 0..1, so the result stays between the ends: Lerp(10, 20, 1.5) is 20, where
// LerpUnclamped gives 25.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends would divide by zero, so they give 0. The ends may run downwards: InverseLerp(10, 0,
// 4) is -6 / -10, or 0.6.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// Floor, unlike truncation, wraps negative input upwards: Repeat(-30, 360) is -30 + 360 = 330. The
// clamp absorbs rounding that would land just outside the range, so a result equal to length is
// possible. length is a divisor and must be positive.
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
// Wraps over twice the length, then folds the second half back. With length 3, t = 4 gives 3 - |4
// - 3| = 2, t = 5 gives 1 and t = 6 is back at 0.
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
}
// Shortest signed turn, in degrees, above -180 and up to 180. From 350 to 10 the difference -340
// wraps to 20; from 10 to 350 it is 340, which becomes -20. An exact half turn stays positive.
inline float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
// The result is not wrapped: halfway from 350 to 10 is 360, not 0. Callers that need a fixed range
// must wrap it themselves.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
// Returns the target itself once it is within reach, which prevents overshoot and jitter around
// it. A negative maxDelta moves away from the target.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
// Goes the short way round. From 350 to 10 with a step of 5, the turn is 20, so it moves towards
// 370 and returns 355. Once the turn is smaller than the step it returns target as given, so the
// value can jump by whole turns at the end, from 368 to 10 for instance.
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    return MoveTowards(current, current + d, maxDelta);
}
// The tolerance is a millionth of the larger magnitude, about 0.001 for values near 1000. The tiny
// floor matters at zero: the test is strict, so without it two zeros would compare 0 < 0 and count
// as different.
inline bool Approximately(float a, float b) {
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}
// Halves round to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline float RoundToEven(float v) { return std::nearbyint(v); }
// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour. The value must fit in an int, since the cast is undefined otherwise; the same holds
// for FloorToInt and CeilToInt.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
inline float Round(float v) { return std::nearbyint(v); }
// Rounds towards minus infinity, where a bare cast goes towards zero: -1.5 gives -2, not -1.
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }

// The standard critically damped smoother (Game Programming Gems 4).
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed, float deltaTime);
// currentVelocity carries the motion from one step to the next, so keep one variable per smoothed
// angle and pass it again each time.
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                      float maxSpeed, float deltaTime);
// Smooth 2D gradient noise in [0, 1], for flicker and procedural textures.
float PerlinNoise(float x, float y);
}  // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // There is no range check: any index other than 0 means y. The larger vectors likewise treat
    // every unmatched index as their last component.
    float operator[](int i) const { return i == 0 ? x : y; }
    float& operator[](int i) { return i == 0 ? x : y; }
    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing lengths, but the limit must be squared too: (3, 4)
    // gives 25, to be tested against 5 * 5.
    float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const;
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b);
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta);
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
};
inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
inline Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
inline Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
// s must not be zero, or the components become infinite or NaN.
inline Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
inline Vector2& operator+=(Vector2& a, Vector2 b) { return a = a + b; }
inline Vector2& operator-=(Vector2& a, Vector2 b) { return a = a - b; }
inline Vector2& operator*=(Vector2& a, float s) { return a = a * s; }
// Equality with a tolerance is not transitive: a may equal b and b equal c while a and c differ.
// Do not build hash keys or sort orders on it.
bool operator==(Vector2 a, Vector2 b);  // within 1e-5, as the engine compares vectors
inline bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Lifts a 2D position into the z = 0 plane.
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0) {}
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    // Zero when the vector is too short to have a direction.
    Vector3 normalized() const;
    // Changes the vector in place, and so leaves it zero when it was too short to have a
    // direction.
    void Normalize() { *this = normalized(); }

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, as swapping the arguments negates the result: Cross(right, up) is (0, 0, 1),
    // which is forward. Parallel vectors give zero, so check before normalising the result for use
    // as an axis.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b);
    static float Magnitude(Vector3 v) { return v.magnitude(); }
    static Vector3 Normalize(Vector3 v) { return v.normalized(); }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Works on each component separately, so the result can be neither input: (1, 5, 0) and (2, 3,
    // 0) give (1, 3, 0). With Max, this is how the corners of a bounding box are grown.
    static Vector3 Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
    static Vector3 Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
    // Turns the direction and interpolates the length, as for moving along an arc.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    // The turn limit is in radians, although Angle reports degrees. The change of length has its
    // own separate limit.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta,
                                 float maxMagnitudeDelta);
    // As with the scalar form, the velocity must be kept by the caller between steps, one per
    // smoothed vector.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                              float smoothTime, float maxSpeed, float deltaTime);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    static Vector3 Reflect(Vector3 direction, Vector3 normal);
    // Unsigned angle in degrees, 0..180.
    static float Angle(Vector3 from, Vector3 to);
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
};
inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vector3& operator+=(Vector3& a, Vector3 b) { return a = a + b; }
inline Vector3& operator-=(Vector3& a, Vector3 b) { return a = a - b; }
inline Vector3& operator*=(Vector3& a, float s) { return a = a * s; }
inline Vector3& operator/=(Vector3& a, float s) { return a = a / s; }
bool operator==(Vector3 a, Vector3 b);  // within 1e-5
inline bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
};

// The default is the identity, with w = 1, and not all zeros, which would be no rotation. The
// constructors store the components as given, without normalising them.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation whose forward is `forward` and whose up is as close to `up` as possible;
    // identity for a zero forward.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // This is the conjugate, which equals the inverse only for unit length. For (0, 0, 0, 2) it
    // returns the same value, and their product has w = 4 instead of 1, so normalise first if the
    // length may have drifted.
    static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    static Quaternion Normalize(Quaternion q);
    // For unit quaternions this is the cosine of half the angle between them. Both 1 and -1 mean
    // the same rotation, so take the absolute value when measuring closeness.
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations, 0..180.
    static float Angle(Quaternion a, Quaternion b);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

    // Each angle in [0, 360).
    Vector3 eulerAngles() const;
    // Returns a copy and leaves this one unchanged, unlike Vector3::Normalize().
    Quaternion normalized() const { return Normalize(*this); }
};
Quaternion operator*(Quaternion a, Quaternion b);
Vector3 operator*(Quaternion q, Vector3 v);
// Same rotation (q and -q are one rotation), within a small tolerance.
bool operator==(Quaternion a, Quaternion b);
inline bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    // Alpha defaults to opaque when left out. Channels are stored unclamped, so arithmetic may
    // take them outside 0..1.
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static Color Lerp(Color a, Color b, float t);
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // A warmer tone than full red plus green. The names accepted in rich text have their own
    // table, where yellow is (1, 1, 0) and green is darker than green() here.
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};
// Alpha is scaled as well, so darkening an opaque colour by 0.5 also makes it half transparent.
// Restore a afterwards if only brightness should change.
inline Color operator*(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
inline Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Alpha is summed too and nothing is clamped: two opaque colours give an alpha of 2.
inline Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
bool operator==(Color a, Color b);
inline bool operator!=(Color a, Color b) { return !(a == b); }

// Column-major 4x4 matrix (m[col][row]), for transforms and the renderer.
struct Matrix4x4 {
    // Each inner brace is a column, not a row. The identity looks the same either way, so take
    // care when writing other matrices in this form.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(Quaternion q);
    static Matrix4x4 Scale(Vector3 s);
    // Left-handed view looking along +z and a perspective that maps depth to [-1, 1].
    static Matrix4x4 LookAt(Vector3 eye, Vector3 target, Vector3 up);
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4 inverse() const;
    Vector3 MultiplyPoint(Vector3 p) const;  // with perspective divide
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    // Takes the row first while storage has the column first: (1, 3) reads m[3][1]. Mixing the two
    // forms silently transposes a matrix.
    float operator()(int row, int col) const { return m[col][row]; }
    float& operator()(int row, int col) { return m[col][row]; }
    // Points at the sixteen floats inside this object, column after column, so it is valid only
    // while the matrix lives.
    const float* data() const { return &m[0][0]; }
};
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);

std::string ToString(Vector2 v);
std::string ToString(Vector3 v);
std::string ToString(Quaternion q);
std::string ToString(Color c);

}  // namespace nw
