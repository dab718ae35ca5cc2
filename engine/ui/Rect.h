#pragma once
// An axis-aligned rectangle: position of its lower-left corner and its size (y up).
#include "engine/base/Math.h"

namespace nw {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    static Rect MinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges count as inside, so a touch on the border of a button still lands.
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

bool operator==(const Rect& a, const Rect& b);  // within 1e-3, as layouts compare
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
std::string ToString(const Rect& r);

}  // namespace nw
