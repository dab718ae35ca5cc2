#pragma once
// What the interface draws this frame, as plain data for the renderer: for each canvas batch in
// order (back to front), commands in tree order (back to front). A command is a quad (a picture
// or a plain colour, with its fill) or a text run (glyph quads on the glyph atlas). Positions
// are screen pixels, origin bottom-left, y up; uv (0, 0) is the first pixel row's first pixel
// (the top-left of a picture), uv (1, 1) the last row's last pixel.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Math.h"

namespace nw {

class Picture;
class GlyphAtlas;

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.

struct UIVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

struct UIQuad {
    Vector2 corners[4];  // lower-left, upper-left, upper-right, lower-right
    Vector2 uvMin{0, 0};  // uv at the upper-left corner
    Vector2 uvMax{1, 1};  // uv at the lower-right corner
    Color color;          // tint with the effective alpha applied
    std::shared_ptr<const Picture> picture;  // none: a plain colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.0f;

    // Triangles (three vertices each) that draw the quad with its fill applied; nothing for an
    // empty fill. Lets the renderer draw every fill with one plain textured shader.
    void AppendTriangles(std::vector<UIVertex>& out) const;
};

struct UIGlyphQuad {
    Vector2 corners[4];  // lower-left, upper-left, upper-right, lower-right
    Vector2 uvMin, uvMax;  // on the glyph atlas, as for pictures
    Color color;
};

struct UIDrawCommand {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    UIQuad quad;                     // for Quad
    std::vector<UIGlyphQuad> glyphs;  // for Text: coverage in the atlas times the colour
    uint64_t sourceId = 0;           // instance id of the graphic component that made it
};

struct UICanvasBatch {
    int sortingOrder = 0;
    uint64_t canvasId = 0;  // instance id of the Canvas
    std::vector<UIDrawCommand> commands;
    // A world-space canvas is drawn at the depth of its pivot (worldAnchor), so the scene in
    // front of it hides it; overlays are drawn over everything.
    bool worldSpace = false;
    Vector3 worldAnchor;
};

// How graphics of world-space canvases reach the screen: the renderer sets it from the active
// camera (world point -> screen pixels, false when behind the camera). Graphics call
// ProjectCorner for each corner they draw.
namespace UIProjection {
using Fn = std::function<bool(const Vector3& world, Vector2& screen)>;
void SetWorldToScreen(Fn fn);
bool HasWorldToScreen();
// Inside a world-space batch, the active projection, shrunk about the canvas's pivot by the
// batch's scale; otherwise the point's x and y.
bool ProjectCorner(const Vector3& world, Vector2& out);
void BeginWorldBatch(bool world, Vector2 pivot = {}, float scale = 1.0f);
// A world-space canvas never covers more than this share of the screen's width or height: a
// health bar seen from up close stays a bar instead of a band across the view.
constexpr float kMaxWorldCanvasShare = 0.25f;
}  // namespace UIProjection

struct UIDrawList {
    int screenWidth = 0, screenHeight = 0;
    std::vector<UICanvasBatch> canvases;
    // One channel of coverage per pixel; re-upload when its version() changed.
    const GlyphAtlas* atlas = nullptr;
    size_t CommandCount() const;
};

}  // namespace nw
