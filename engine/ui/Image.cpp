/*
 * Turns a picture or a plain colour into a single quad command. AppendDraw takes the rect,
 * narrowed to the picture's aspect if asked, and carries its corners through the world matrix and
 * then the projection. Fill settings are only copied along; the quad applies them when it is
 * expanded into triangles.
 */
#include "engine/ui/Image.h"

#include "engine/reflect/Register.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace nw {

// NaN fails the first comparison and becomes 0, an empty fill.
void Image::SetFillAmount(float amount) { fillAmount_ = amount >= 0.0f ? (amount <= 1.0f ? amount : 1.0f) : 0.0f; }

float Image::preferredWidth() const { return sprite ? static_cast<float>(sprite->width()) : 0.0f; }
float Image::preferredHeight() const { return sprite ? static_cast<float>(sprite->height()) : 0.0f; }

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite) return;
    // Both anchors are brought to one point first, so the size delta alone sets the size.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({preferredWidth(), preferredHeight()});
}

Rect Image::drawRect() const {
    const RectTransform* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    // Without a picture, or with an empty rect, there is no ratio to fit; this also keeps the
    // divisions below from dividing by zero.
    if (!preserveAspect || !sprite || sprite->height() <= 0 || r.height <= 0 || r.width <= 0) return r;
    const float pictureRatio = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
    const float rectRatio = r.width / r.height;
    const Vector2 pivot = rt->pivot();
    // The rect is wider than the picture, so height limits. A square picture in a 200 by 100 rect
    // is drawn 100 wide, and pivot x 0.5 shifts it right by half of the spare 100.
    if (rectRatio > pictureRatio) {
        const float old = r.width;
        r.width = r.height * pictureRatio;
        r.x += (old - r.width) * pivot.x;
    } else {
        const float old = r.height;
        r.height = r.width / pictureRatio;
        r.y += (old - r.height) * pivot.y;
    }
    return r;
}

void Image::AppendDraw(std::vector<UIDrawCommand>& out, float alpha) const {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    if (type == ImageType::Filled && fillAmount_ <= 0.0f) return;
    UIDrawCommand cmd;
    cmd.kind = UIDrawCommand::Kind::Quad;
    cmd.sourceId = GetInstanceID();
    UIQuad& q = cmd.quad;
    q.color = DrawColor(color, alpha);
    if (q.color.a <= 0.0f) return;
    const Rect r = drawRect();
    const Matrix4x4 m = rt->localToWorldMatrix();
    // Same corner order as UIQuad: lower-left, upper-left, upper-right, lower-right.
    const Vector3 local[4] = {{r.xMin(), r.yMin(), 0}, {r.xMin(), r.yMax(), 0}, {r.xMax(), r.yMax(), 0}, {r.xMax(), r.yMin(), 0}};
    for (int i = 0; i < 4; ++i) {
        const Vector3 w = m.MultiplyPoint3x4(local[i]);
        // One corner that cannot be projected drops the whole image, and nothing has been appended
        // yet.
        if (!UIProjection::ProjectCorner(w, q.corners[i])) return;  // behind the camera
    }
    q.picture = sprite.shared();
    q.type = type;
    q.fillMethod = fillMethod;
    q.fillOrigin = fillOrigin;
    q.fillClockwise = fillClockwise;
    q.fillAmount = type == ImageType::Filled ? fillAmount_ : 1.0f;
    out.push_back(std::move(cmd));
}

NW_REGISTER_ENUM(ImageType, {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
NW_REGISTER_ENUM(FillMethod, {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical},
                              {"Radial360", FillMethod::Radial360}});

NW_REGISTER_COMPONENT(Image, Graphic) {
    t.Field("sprite", &Image::sprite);
    t.Field("type", &Image::type);
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("fillOrigin", &Image::fillOrigin);
    t.Field("fillClockwise", &Image::fillClockwise);
    // Goes through the setter, so a value set by name is clamped as well.
    t.Property<float>("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
    t.Field("preserveAspect", &Image::preserveAspect);
    t.Method("SetNativeSize", &Image::SetNativeSize);
}
[[maybe_unused]] static const bool kImageHooks = DeclarePointerHooks<Image>();

}  // namespace nw
