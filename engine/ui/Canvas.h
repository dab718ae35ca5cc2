#pragma once
// The root of an interface tree drawn over the screen. A root canvas covers the whole screen
// and scales its contents from a reference resolution: with "match width or height" m, the
// scale is 2^lerp(log2(screenW / refW), log2(screenH / refH), m). Higher sorting orders draw
// (and take pointers) in front. A canvas inside another is an ordinary rect unless it
// overrides sorting, which gives its subtree its own place in the order.
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace nw {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
// ScreenSpaceOverlay: drawn over the view in screen pixels. WorldSpace: the canvas's rect sits
// in the world (a health bar over a head), is drawn as seen by the active camera, and takes no
// pointer events.
enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
public:
    int sortingOrder = 0;
    bool overrideSorting = false;  // nested canvases only
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    bool worldSpace() const { return rootCanvas()->renderMode == CanvasRenderMode::WorldSpace; }
    Vector2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;
    float constantScaleFactor = 1.0f;  // for ConstantPixelSize

    void Awake() override;
    void OnEnable() override;

    // Screen pixels per canvas unit (the root canvas's, for a nested one).
    float scaleFactor() const;
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // True for root canvases and nested ones that override sorting: they start a draw batch.
    bool startsBatch() const { return isRootCanvas() || overrideSorting; }
    RectTransform* rectTransform() const;

    // Lays a root canvas out for the current screen size and its settings (cheap when nothing
    // changed). Rect queries call it, so layouts are always current.
    void Refresh();

private:
    int appliedWidth_ = -1, appliedHeight_ = -1;
    float appliedScale_ = -1;
    bool refreshing_ = false;
};

}  // namespace nw
