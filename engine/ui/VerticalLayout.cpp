/*
 * Measures and places a column of child rects. ApplyLayout sets widths first, then heights and
 * positions, taking a child's wishes from PreferredSizeOf, which asks a nested layout for its own
 * preferred size, so measuring recurses down the tree. Measuring changes nothing; only ApplyLayout
 * writes, and only to direct children. Inactive children and those without a RectTransform take no
 * room.
 */
#include "engine/ui/VerticalLayout.h"

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace nw {

namespace {
std::vector<RectTransform*> LaidOutChildren(const Transform* t) {
    std::vector<RectTransform*> out;
    for (Transform* child : t->children())
        if (auto* rt = dynamic_cast<RectTransform*>(child))
            if (rt->gameObject()->activeInHierarchy()) out.push_back(rt);
    return out;
}

// Both rely on the anchor values running row by row, three to a row: value 5 gives 5 % 3 = 2, so
// 1.0 (right), and 5 / 3 = 1, so 0.5 (middle).
float AlignX(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
float AlignY(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }  // 0 top .. 1 bottom
}  // namespace

// Width and height are maximised separately, so they can come from different components. Disabled
// components and images without a sprite have no say; if nothing is left, the current size stands.
Vector2 VerticalLayout::PreferredSizeOf(const RectTransform* rect) {
    const GameObject* go = rect->gameObject();
    bool any = false;
    Vector2 best{};
    auto take = [&](float w, float h) {
        best = {any ? std::max(best.x, w) : w, any ? std::max(best.y, h) : h};
        any = true;
    };
    for (const Component* c : go->components()) {
        if (!c->enabled()) continue;
        if (auto* text = dynamic_cast<const Text*>(c))
            take(text->preferredWidth(), text->preferredHeight());
        else if (auto* image = dynamic_cast<const Image*>(c); image && image->sprite)
            take(image->preferredWidth(), image->preferredHeight());
        else if (auto* layout = dynamic_cast<const VerticalLayout*>(c))
            take(layout->preferredWidth(), layout->preferredHeight());
    }
    if (!any) {
        const Rect r = rect->rect();
        return r.size();
    }
    return best;
}

float VerticalLayout::preferredWidth() const {
    float w = 0;
    for (RectTransform* child : LaidOutChildren(transform()))
        w = std::max(w, childControlWidth ? PreferredSizeOf(child).x : child->rect().width);
    return padding.left + padding.right + w;
}

float VerticalLayout::preferredHeight() const {
    const auto children = LaidOutChildren(transform());
    float h = 0;
    for (RectTransform* child : children) h += childControlHeight ? PreferredSizeOf(child).y : child->rect().height;
    // Without the test, size() - 1 would wrap round to a huge unsigned number for an empty column.
    if (children.size() > 1) h += spacing * static_cast<float>(children.size() - 1);
    return padding.top + padding.bottom + h;
}

void VerticalLayout::ApplyLayout() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    const auto children = LaidOutChildren(rt);
    if (children.empty()) return;
    const Rect r = rt->rect();
    const float innerW = std::max(0.0f, r.width - padding.left - padding.right);
    const float innerH = std::max(0.0f, r.height - padding.top - padding.bottom);

    // Across first: a text's preferred height depends on the width it gets.
    for (RectTransform* child : children) {
        float w = child->rect().width;
        // Forcing the width to expand counts only when widths are controlled. With innerW 300, a
        // preferred width of 180 and centre alignment, the child starts (300 - 180) * 0.5 = 60
        // past the left padding.
        if (childControlWidth) w = childForceExpandWidth ? innerW : std::min(PreferredSizeOf(child).x, innerW);
        const float x = padding.left + (innerW - w) * AlignX(childAlignment);
        child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, x, w);
    }

    std::vector<float> heights;
    float total = 0;
    for (RectTransform* child : children) {
        heights.push_back(childControlHeight ? PreferredSizeOf(child).y : child->rect().height);
        total += heights.back();
    }
    total += spacing * static_cast<float>(children.size() - 1);
    // Negative when the children don't fit: no extra is given out and the column runs from the top
    // padding past the bottom.
    const float free = innerH - total;
    float extraPerChild = 0;
    float y = padding.top;
    // With innerH 500, three children of 100 and spacing 10, total is 320 and each child gets 180
    // / 3 = 60.
    if (free > 0 && childForceExpandHeight)
        extraPerChild = free / static_cast<float>(children.size());
    else if (free > 0)
        y += free * AlignY(childAlignment);
    for (size_t i = 0; i < children.size(); ++i) {
        float h = heights[i];
        float slotOffset = 0;
        // A controlled child grows into its share; any other keeps its height and is aligned
        // within the larger slot. y advances by the same amount either way.
        if (childControlHeight)
            h += extraPerChild;
        else
            slotOffset = extraPerChild * AlignY(childAlignment);
        children[i]->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, y + slotOffset, h);
        y += (childControlHeight ? h : h + extraPerChild) + spacing;
    }
}

NW_REGISTER_RECORD(RectOffset) {
    t.Field("left", &RectOffset::left);
    t.Field("right", &RectOffset::right);
    t.Field("top", &RectOffset::top);
    t.Field("bottom", &RectOffset::bottom);
}

NW_REGISTER_COMPONENT(VerticalLayout, Component) {
    t.Field("padding", &VerticalLayout::padding);
    t.Field("spacing", &VerticalLayout::spacing);
    t.Field("childAlignment", &VerticalLayout::childAlignment);
    t.Field("childControlWidth", &VerticalLayout::childControlWidth);
    t.Field("childControlHeight", &VerticalLayout::childControlHeight);
    t.Field("childForceExpandWidth", &VerticalLayout::childForceExpandWidth);
    t.Field("childForceExpandHeight", &VerticalLayout::childForceExpandHeight);
    t.Method("ApplyLayout", &VerticalLayout::ApplyLayout);
}
[[maybe_unused]] static const bool kLayoutHooks = DeclarePointerHooks<VerticalLayout>();

}  // namespace nw
