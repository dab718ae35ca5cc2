#pragma once
// The placement of an interface element inside its parent's rectangle: anchors (fractions of
// the parent's rect), a pivot (fraction of its own rect), the pivot's offset from the anchors
// and the size beyond the anchors. The anchored values are what is kept; the transform's local
// position follows them (and a direct move of the local position, as a tween does, moves the
// anchored position with it). World space of an interface tree is screen pixels, origin
// bottom-left, y up: the canvas at its root is scaled to the screen.
#include "engine/scene/Transform.h"
#include "engine/ui/Rect.h"

namespace nw {

class Canvas;

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    // Both anchors at once (keeps the others).
    void SetAnchors(Vector2 min, Vector2 max);

    // Lower-left and upper-right corners relative to the anchors.
    Vector2 offsetMin() const { return anchoredPosition_ - Vector2{sizeDelta_.x * pivot_.x, sizeDelta_.y * pivot_.y}; }
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Size along one axis, whatever the anchors stretch to.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one parent edge, `inset` from it, with the given size along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // In this element's own space (canvas units), origin at the pivot.
    Rect rect() const;
    // The parent's rect in the parent's space; empty at the origin when the parent is no rect.
    Rect parentRect() const;
    RectTransform* parentRectTransform() const;

    // Corners in world space (screen pixels under a canvas): lower-left, upper-left,
    // upper-right, lower-right.
    void GetWorldCorners(Vector3 corners[4]) const;
    void GetLocalCorners(Vector3 corners[4]) const;
    // Screen-pixel bounds of the world corners.
    Rect screenRect() const;
    // Exact for rotated and scaled elements.
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // A screen point in this element's space (relative to its pivot).
    Vector2 ScreenToLocalPoint(Vector2 screenPoint) const;

    // The root canvas this element is laid out in (the topmost Canvas above it), or none.
    Canvas* rootCanvas() const;

protected:
    void OnTransformChanged() override;

private:
    friend class Canvas;
    Vector2 AnchorReference() const;  // where the pivot sits with a zero anchored position
    void Sync();                      // local position from the anchored values
    void Relayout();                  // Sync and every rect below
    void EnsureCurrent() const;       // brings the root canvas up to the screen first

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{};
    Vector2 sizeDelta_{100, 100};
    Vector2 lastLocal_{};
    const Transform* lastParent_ = nullptr;
    bool adopted_ = false;
    bool syncing_ = false;
};

}  // namespace nw
