/*
 * Loads font files into memory, answers metric queries from them and packs rasterised glyphs into
 * one growing texture. Metrics scale font units by the em size, while the atlas works in whole
 * pixel sizes. A glyph request tries the cache first; on a miss it asks the face for the box,
 * reserves a padded cell, growing or emptying the atlas until one fits, and rasterises straight
 * into the pixel buffer. A face that failed to load answers metric queries with zero.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/ui/Text.h"
#include "stb_truetype.h"

namespace nw {

namespace {
constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
uint32_t gNextFaceId = 1;
}  // namespace

struct FontFace::Impl {
    // The parsed info points into this buffer instead of copying it, so the bytes must stay in
    // place while the face is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool ok = false;
    int ascent = 0, descent = 0, lineGap = 0;
};

FontFace::FontFace(std::string path) : impl_(std::make_unique<Impl>()), path_(std::move(path)), id_(gNextFaceId++) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        Log::Error("Font: cannot open " + path_ + " (the interface needs fonts-dejavu-core); text will be empty");
        return;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // A failed tellg gives -1, which skips the read; the empty buffer then takes the error path
    // below.
    if (size > 0) {
        impl_->data.resize(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(impl_->data.data()), size);
        if (!in) impl_->data.clear();
    }
    const int offset = impl_->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl_->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, impl_->data.data(), offset)) {
        Log::Error("Font: " + path_ + " is not a TrueType font this build reads; text will be empty");
        impl_->data.clear();
        return;
    }
    stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
    // Set last, so every early return leaves the face answering zeros.
    impl_->ok = true;
}

FontFace::~FontFace() = default;

FontFace& FontFace::Regular() {
    static FontFace face(kRegularPath);
    return face;
}

FontFace& FontFace::Bold() {
    static FontFace face(kBoldPath);
    return face;
}

bool FontFace::ok() const { return impl_->ok; }

namespace {
float EmScale(const stbtt_fontinfo& info, float size) { return stbtt_ScaleForMappingEmToPixels(&info, size); }
}  // namespace

float FontFace::Ascent(float size) const { return ok() ? impl_->ascent * EmScale(impl_->info, size) : 0.0f; }
float FontFace::Descent(float size) const { return ok() ? impl_->descent * EmScale(impl_->info, size) : 0.0f; }
float FontFace::LineHeight(float size) const {
    // Descent is negative, so subtracting it adds: ascent 1900, descent -500 and gap 100 make 2500
    // font units.
    return ok() ? (impl_->ascent - impl_->descent + impl_->lineGap) * EmScale(impl_->info, size) : 0.0f;
}

int FontFace::GlyphIndex(uint32_t codepoint) const {
    if (!ok()) return 0;
    auto it = glyphIndex_.find(codepoint);
    if (it != glyphIndex_.end()) return it->second;
    const int g = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint));
    // Codepoints the font lacks are cached too, as glyph 0.
    glyphIndex_.emplace(codepoint, g);
    return g;
}

float FontFace::Advance(int glyph, float size) const {
    if (!ok()) return 0.0f;
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyph, &advance, &lsb);
    return advance * EmScale(impl_->info, size);
}

float FontFace::Kerning(int glyph1, int glyph2, float size) const {
    if (!ok()) return 0.0f;
    return stbtt_GetGlyphKernAdvance(&impl_->info, glyph1, glyph2) * EmScale(impl_->info, size);
}

void FontFace::GlyphBox(int glyph, int pixelSize, int& x0, int& y0, int& x1, int& y1) const {
    // Zeroed first, so an unloaded face yields an empty box, which the atlas stores as a blank
    // glyph.
    x0 = y0 = x1 = y1 = 0;
    if (!ok()) return;
    const float s = EmScale(impl_->info, static_cast<float>(pixelSize));
    stbtt_GetGlyphBitmapBox(&impl_->info, glyph, s, s, &x0, &y0, &x1, &y1);
}

void FontFace::Rasterize(int glyph, int pixelSize, uint8_t* out, int width, int height, int stride) const {
    if (!ok() || width <= 0 || height <= 0) return;
    const float s = EmScale(impl_->info, static_cast<float>(pixelSize));
    stbtt_MakeGlyphBitmap(&impl_->info, out, width, height, stride, s, s, glyph);
}

float MeasureTextWidth(std::string_view text, float fontSize, FontStyle style, bool richText) {
    TextLayoutSettings s;
    s.fontSize = fontSize;
    s.style = style;
    s.richText = richText;
    s.wrap = false;
    return LayoutText(text, s, Rect{}).width;
}

// ---------------------------------------------------------------------------------------------
// Glyph atlas

namespace {
constexpr int kInitialSide = 1024;
constexpr int kPad = 1;  // empty pixels around each glyph, so filtering never bleeds
uint64_t GlyphKey(const FontFace& face, int glyph, int pixelSize) {
    // Face id from bit 48, pixel size from bit 32, glyph index below. Glyph clamps the size to 256
    // before calling, so it cannot spill into the face id.
    return (static_cast<uint64_t>(face.id()) << 48) | (static_cast<uint64_t>(pixelSize) << 32) | static_cast<uint32_t>(glyph);
}
}  // namespace

GlyphAtlas::GlyphAtlas() : width_(kInitialSide), height_(kInitialSide), pixels_(static_cast<size_t>(kInitialSide) * kInitialSide, 0) {}

GlyphAtlas& GlyphAtlas::Get() {
    static GlyphAtlas atlas;
    return atlas;
}

void GlyphAtlas::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    // The entries go with the pixels, so references returned earlier by Glyph dangle from here on.
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    ++version_;
    ++generation_;
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    if (w > width_ || h > height_) return false;
    // Glyphs fill a shelf left to right, and the next shelf starts past the tallest one. At width
    // 1024 with shelfX_ at 1000, a cell 30 wide would end at 1030, so it opens a new shelf.
    if (shelfX_ + w > width_) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h > height_) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

void GlyphAtlas::Grow() {
    const int newW = width_ * 2, newH = height_ * 2;
    std::vector<uint8_t> bigger(static_cast<size_t>(newW) * newH, 0);
    // Copied row by row because the stride changes: going from 1024 to 2048 wide, row 3 moves from
    // offset 3072 to 6144. Each glyph keeps its x and y, so the cached entries and the shelf
    // position carry over.
    for (int row = 0; row < height_; ++row)
        std::memcpy(&bigger[static_cast<size_t>(row) * newW], &pixels_[static_cast<size_t>(row) * width_], width_);
    pixels_ = std::move(bigger);
    width_ = newW;
    height_ = newH;
    ++version_;
}

const AtlasGlyph& GlyphAtlas::Glyph(const FontFace& face, int glyph, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const uint64_t key = GlyphKey(face, glyph, pixelSize);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;

    AtlasGlyph g;
    int x0, y0, x1, y1;
    face.GlyphBox(glyph, pixelSize, x0, y0, x1, y1);
    g.boxX0 = x0;
    g.boxY0 = y0;
    const int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0) {
        int x = 0, y = 0;
        while (!Place(w + 2 * kPad, h + 2 * kPad, x, y)) {
            if (width_ < kMaxSide)
                Grow();
            else
                Clear();  // everything drawn this frame is laid out again by the caller
        }
        g.x = x + kPad;
        g.y = y + kPad;
        g.width = w;
        g.height = h;
        // The destination is computed after placing, since Grow replaces both the buffer and the
        // width. The atlas width is the stride, so each glyph row lands one atlas row further on.
        face.Rasterize(glyph, pixelSize, &pixels_[static_cast<size_t>(g.y) * width_ + g.x], w, h, width_);
        ++version_;
    }
    // Blank glyphs such as a space are cached with zero size, and the version stays put because no
    // pixels changed.
    return glyphs_.emplace(key, g).first->second;
}

}  // namespace nw
