/*
 * Turns anchors, pivot, anchored position and size delta into a rect and a local position, and
 * keeps the two sides in step. Setters store a value, then write the local position through
 * Relayout, or through Sync alone when the size stays the same; OnTransformChanged carries outside
 * moves back into the anchored position. Rects are not cached but worked out by recursion up the
 * parents. Public queries refresh the root canvas first, while the layout steps use the Raw
 * functions, which do not.
 */
#include "engine/ui/RectTransform.h"

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEvents.h"

namespace nw {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
// Exact, with no tolerance, so even a tiny outside move reaches the anchored position.
bool Same(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

// The rect of a RectTransform without bringing the canvas up to date first (used while it is
// being brought up to date).
Rect RawRect(const RectTransform* rt);

// Under a plain transform, or with no parent, the rect is zero: the anchors fall on the origin and
// sizeDelta alone is the size.
Rect RawParentRect(const RectTransform* rt) {
    const auto* p = dynamic_cast<const RectTransform*>(rt->parent());
    return p ? RawRect(p) : Rect{};
}

Rect RawRect(const RectTransform* rt) {
    const Rect pr = RawParentRect(rt);
    const Vector2 aMin = pr.min() + Mul(rt->anchorMin(), pr.size());
    const Vector2 aMax = pr.min() + Mul(rt->anchorMax(), pr.size());
    // In a parent 800 wide, anchors at 0 and 1 span 800, and a sizeDelta.x of -20 leaves 780.
    const Vector2 size = (aMax - aMin) + rt->sizeDelta();
    // The pivot is the origin: a 200 by 50 rect with pivot (0.5, 0) runs from (-100, 0) to (100,
    // 50).
    return {-rt->pivot().x * size.x, -rt->pivot().y * size.y, size.x, size.y};
}
}  // namespace

// ---- anchored values

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin_ = v;
    Relayout();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax_ = v;
    Relayout();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
    Relayout();
}
void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    Relayout();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchoredPosition_ = v;
    Sync();  // the size did not change, so nothing below moves relative to us
}
void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    Relayout();
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2{sizeDelta_.x * (1 - pivot_.x), sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    anchoredPosition_ += Mul(offset, Vector2{1 - pivot_.x, 1 - pivot_.y});
    Relayout();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 offset = v - offsetMax();
    sizeDelta_ += offset;
    // Shifting by the pivot's share of the growth keeps offsetMin unchanged.
    anchoredPosition_ += Mul(offset, pivot_);
    Relayout();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    const Rect pr = parentRect();
    const float parentSize = i == 0 ? pr.width : pr.height;
    // Takes off what the anchors already span: in a parent 800 wide with anchors 0.25 and 0.75, a
    // size of 500 stores 500 - 400 = 100.
    sizeDelta_[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
    Relayout();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    anchorMin_[i] = anchorMax_[i] = end ? 1.0f : 0.0f;
    sizeDelta_[i] = size;
    // The position is that of the pivot, not the edge: inset 10, size 100 and pivot 0.5 give 60
    // from the left or bottom and -60 from the right or top.
    anchoredPosition_[i] = end ? -inset - size * (1 - pivot_[i]) : inset + size * pivot_[i];
    Relayout();
}

// ---- queries

RectTransform* RectTransform::parentRectTransform() const { return dynamic_cast<RectTransform*>(parent()); }

Rect RectTransform::rect() const {
    EnsureCurrent();
    return RawRect(this);
}

Rect RectTransform::parentRect() const {
    EnsureCurrent();
    return RawParentRect(this);
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
    const Rect r = rect();
    corners[0] = {r.xMin(), r.yMin(), 0};
    corners[1] = {r.xMin(), r.yMax(), 0};
    corners[2] = {r.xMax(), r.yMax(), 0};
    corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    GetLocalCorners(corners);
    const Matrix4x4 m = localToWorldMatrix();
    for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint3x4(corners[i]);
}

Rect RectTransform::screenRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    Vector2 lo{c[0].x, c[0].y}, hi = lo;
    for (int i = 1; i < 4; ++i) {
        // A rotated element can have its extremes at any corner, so all four are compared.
        lo = {std::min(lo.x, c[i].x), std::min(lo.y, c[i].y)};
        hi = {std::max(hi.x, c[i].x), std::max(hi.y, c[i].y)};
    }
    return Rect::MinMax(lo, hi);
}

Vector2 RectTransform::ScreenToLocalPoint(Vector2 screenPoint) const {
    EnsureCurrent();
    const Vector3 p = worldToLocalMatrix().MultiplyPoint3x4({screenPoint.x, screenPoint.y, 0});
    return {p.x, p.y};
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    const Vector2 local = ScreenToLocalPoint(screenPoint);
    // The raw rect is enough, because ScreenToLocalPoint has just refreshed the canvas.
    return RawRect(this).Contains(local);
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    // The walk goes on after a match, so a nested canvas gives way to the topmost one. A Canvas on
    // this very object counts too.
    for (const Transform* t = this; t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

// ---- keeping the local position in step

Vector2 RectTransform::AnchorReference() const {
    // The pivot picks the point between the two anchors. A parent 800 wide with pivot 0.5 spans
    // -400 to 400; anchors 0 and 1 with an own pivot of 0.25 give -200.
    const Rect pr = RawParentRect(this);
    const Vector2 aMin = pr.min() + Mul(anchorMin_, pr.size());
    const Vector2 aMax = pr.min() + Mul(anchorMax_, pr.size());
    return Lerp2(aMin, aMax, pivot_);
}

void RectTransform::Sync() {
    const Vector2 want = AnchorReference() + anchoredPosition_;
    const Vector3 lp = localPosition();
    if (!Same(want, {lp.x, lp.y})) {
        // The flag makes OnTransformChanged ignore this write, which it would otherwise handle as
        // a move from outside.
        syncing_ = true;
        SetLocalPosition({want.x, want.y, lp.z});
        syncing_ = false;
    }
    // These are the baseline for OnTransformChanged. Setting adopted_ here means that a rect whose
    // setter ran before its first transform change keeps its anchored values.
    lastLocal_ = want;
    lastParent_ = parent();
    adopted_ = true;
}

// Works parent first, since each child's reference comes from this rect. It does not descend
// through plain transforms: rects below those see a zero parent rect and so do not depend on this
// size.
void RectTransform::Relayout() {
    Sync();
    for (Transform* child : children())
        if (auto* rt = dynamic_cast<RectTransform*>(child)) rt->Relayout();
}

void RectTransform::EnsureCurrent() const {
    if (Canvas* c = rootCanvas()) c->Refresh();
}

void RectTransform::OnTransformChanged() {
    if (syncing_) return;
    const Vector3 lp = localPosition();
    const Vector2 cur{lp.x, lp.y};
    // First placement (a fresh rect, or one that replaced a plain transform): whatever local
    // position it has becomes its anchored position.
    if (!adopted_ || parent() != lastParent_) {
        // Stays false only for an adopted rect that still has the local position last recorded,
        // which means that just the parent changed.
        const bool moved = !adopted_ || !Same(cur, lastLocal_);
        adopted_ = true;
        lastParent_ = parent();
        if (moved) {
            anchoredPosition_ = cur - AnchorReference();
            lastLocal_ = cur;
        } else {
            Sync();  // re-parented keeping its local values: the anchored ones hold
        }
        // The new parent may give this rect another size, so the rects below are placed again.
        for (Transform* child : children())
            if (auto* rt = dynamic_cast<RectTransform*>(child)) rt->Relayout();
        return;
    }
    // Moved from outside (a tween, a script): the anchored position follows.
    if (!Same(cur, lastLocal_)) {
        anchoredPosition_ = cur - AnchorReference();
        lastLocal_ = cur;
    }
}

NW_REGISTER_COMPONENT(RectTransform, Transform) {
    t.Property<Vector2>("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin);
    t.Property<Vector2>("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax);
    t.Property<Vector2>("pivot", &RectTransform::pivot, &RectTransform::SetPivot);
    t.Property<Vector2>("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta);
    t.Property<Vector2>("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition);
}

// Mask 0 declares that neither type handles any pointer event. RectTransform needs its own entry,
// since falling back to Transform's would leave undeclaredRest true.
[[maybe_unused]] static const bool kTransformHooks = [] {
    RegisterPointerHooks(detail::ComponentTypeOf<Transform>(), 0);
    RegisterPointerHooks(detail::ComponentTypeOf<RectTransform>(), 0);
    return true;
}();

}  // namespace nw
