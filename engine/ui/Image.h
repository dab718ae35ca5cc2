#pragma once
// A picture (or a plain colour) on a rect, whole or filled part way (bars, radial timers).
#include "engine/scene/Assets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Rect.h"

namespace nw {

class Image : public Graphic {
public:
    AssetRef<Picture> sprite;  // none: the rect in `color`
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);  // clamped to [0, 1]

    void SetSprite(std::shared_ptr<Picture> picture) { sprite = AssetRef<Picture>(std::move(picture)); }
    // Sizes the rect to the picture's pixels.
    void SetNativeSize();
    float preferredWidth() const;
    float preferredHeight() const;
    // The part of the rect drawn, in the rect's space: all of it, or the picture's aspect
    // fitted inside, placed by the pivot, when preserveAspect.
    Rect drawRect() const;

    void AppendDraw(std::vector<UIDrawCommand>& out, float alpha) const override;

private:
    float fillAmount_ = 1.0f;
};

}  // namespace nw
