/*
 * Compares rects field by field within an absolute tolerance and prints them to two decimals; a
 * NaN field makes a rect unequal even to itself.
 */
#include "engine/ui/Rect.h"

#include <cmath>
#include <cstdio>

namespace nw {

bool operator==(const Rect& a, const Rect& b) {
    constexpr float e = 1e-3f;
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.width - b.width) < e &&
           std::fabs(a.height - b.height) < e;
}

std::string ToString(const Rect& r) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(x %.2f, y %.2f, w %.2f, h %.2f)", r.x, r.y, r.width, r.height);
    return buf;
}

}  // namespace nw
