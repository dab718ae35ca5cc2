#pragma once
// Stacks the active child rects top to bottom inside the padding, `spacing` apart, placed by
// the child alignment. When it controls child sizes, children get their preferred size (text
// and pictures know theirs; anything else keeps its current size), stretched to the free
// space when forced to expand. Applied by the interface system before hit tests and drawing.
#include "engine/reflect/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/ui/Text.h"

namespace nw {

class RectTransform;

struct RectOffset {
    NW_RECORD;
    float left = 0, right = 0, top = 0, bottom = 0;
};

class VerticalLayout : public Component {
public:
    RectOffset padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = false;

    // Places the children now.
    void ApplyLayout();
    float preferredWidth() const;
    float preferredHeight() const;

    // What a rect asks of a layout: the largest preferred size of its text, image or layout,
    // else its current size.
    static Vector2 PreferredSizeOf(const RectTransform* rect);
};

}  // namespace nw
