#include "engine/ui/DrawList.h"

#include <algorithm>
#include <cmath>

namespace nw {

namespace {

// The quad as a map from the unit square (s right, t up) to the screen and the picture.
struct QuadMap {
    const UIQuad& q;
    UIVertex At(float s, float t) const {
        const Vector2 ll = q.corners[0], ul = q.corners[1], lr = q.corners[3];
        UIVertex v;
        v.position = ll + (lr - ll) * s + (ul - ll) * t;
        v.uv = {q.uvMin.x + (q.uvMax.x - q.uvMin.x) * s, q.uvMax.y + (q.uvMin.y - q.uvMax.y) * t};
        v.color = q.color;
        return v;
    }
    void Rect(float s0, float t0, float s1, float t1, std::vector<UIVertex>& out) const {
        const UIVertex a = At(s0, t0), b = At(s0, t1), c = At(s1, t1), d = At(s1, t0);
        out.insert(out.end(), {a, b, c, a, c, d});
    }
};

// Where a ray from the centre of the unit square at `degrees` leaves it.
Vector2 BorderPoint(float degrees) {
    const float r = degrees * Mathf::Deg2Rad;
    const float dx = std::cos(r), dy = std::sin(r);
    const float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
    return {0.5f + dx * k, 0.5f + dy * k};
}

}  // namespace

void UIQuad::AppendTriangles(std::vector<UIVertex>& out) const {
    const QuadMap map{*this};
    const float amount = type == ImageType::Filled ? std::clamp(fillAmount, 0.0f, 1.0f) : 1.0f;
    if (amount <= 0.0f) return;
    if (amount >= 1.0f) {
        map.Rect(0, 0, 1, 1, out);
        return;
    }
    switch (fillMethod) {
        case FillMethod::Horizontal:
            if (fillOrigin == 1)
                map.Rect(1 - amount, 0, 1, 1, out);
            else
                map.Rect(0, 0, amount, 1, out);
            return;
        case FillMethod::Vertical:
            if (fillOrigin == 1)
                map.Rect(0, 1 - amount, 1, 1, out);
            else
                map.Rect(0, 0, 1, amount, out);
            return;
        case FillMethod::Radial360: {
            // A fan from the centre, with a point at every corner the sweep passes so each
            // triangle lies along one straight edge.
            static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
            const float start = kStart[std::clamp(fillOrigin, 0, 3)];
            const float dir = fillClockwise ? -1.0f : 1.0f;
            const float sweep = amount * 360.0f;
            std::vector<float> angles{start};
            std::vector<float> offsets;  // corners passed, as distances from the start
            for (int i = 0; i < 4; ++i) {
                const float corner = 45.0f + 90.0f * i;
                float d = dir > 0 ? corner - start : start - corner;
                d = std::fmod(std::fmod(d, 360.0f) + 360.0f, 360.0f);
                if (d > 0 && d < sweep) offsets.push_back(d);
            }
            std::sort(offsets.begin(), offsets.end());
            for (float d : offsets) angles.push_back(start + dir * d);
            angles.push_back(start + dir * sweep);
            const UIVertex centre = map.At(0.5f, 0.5f);
            for (size_t i = 0; i + 1 < angles.size(); ++i) {
                const Vector2 a = BorderPoint(angles[i]), b = BorderPoint(angles[i + 1]);
                out.insert(out.end(), {centre, map.At(a.x, a.y), map.At(b.x, b.y)});
            }
            return;
        }
    }
}

size_t UIDrawList::CommandCount() const {
    size_t n = 0;
    for (const UICanvasBatch& b : canvases) n += b.commands.size();
    return n;
}

}  // namespace nw
