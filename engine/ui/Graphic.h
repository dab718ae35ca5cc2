#pragma once
// What the interface draws: a coloured element on a rect. Only graphics take pointers, when
// raycastTarget is on.
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/DrawList.h"

namespace nw {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;  // the root canvas above it

    // Selectables tint their target graphic (press, hover, disabled); not saved.
    Color tintColor() const { return tint_; }
    void SetTintColor(Color c) { tint_ = c; }

    // Whether a screen point lands on this graphic.
    virtual bool Raycast(Vector2 screenPoint) const;
    // Appends what it draws, with `alpha` the canvas groups' opacity above it.
    virtual void AppendDraw(std::vector<UIDrawCommand>& out, float alpha) const = 0;

protected:
    Color DrawColor(Color base, float alpha) const;

private:
    Color tint_ = Color::white();
};

}  // namespace nw
