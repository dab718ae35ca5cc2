#pragma once
// DejaVu Sans through stb_truetype: metrics for measuring text headless (sizes are in canvas
// units, unrounded, so measured widths do not depend on the screen) and a glyph atlas that
// rasterises glyphs on demand at the pixel sizes the screen needs.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nw {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class FontFace {
public:
    // The two faces the interface uses; italic is drawn slanted from these. A face whose file
    // cannot be read logs one error and measures and draws nothing.
    static FontFace& Regular();
    static FontFace& Bold();
    static FontFace& ForStyle(bool bold) { return bold ? Bold() : Regular(); }

    explicit FontFace(std::string path);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool ok() const;
    const std::string& path() const { return path_; }
    uint32_t id() const { return id_; }

    // Metrics for a font size (the em size), in the same units as the size.
    float Ascent(float size) const;
    float Descent(float size) const;  // negative: below the baseline
    float LineHeight(float size) const;
    int GlyphIndex(uint32_t codepoint) const;
    float Advance(int glyph, float size) const;
    float Kerning(int glyph1, int glyph2, float size) const;

    // Rasterising, for the atlas: the glyph's box at a pixel size, relative to the pen on the
    // baseline, y down; and its coverage into `out` (width * height bytes).
    void GlyphBox(int glyph, int pixelSize, int& x0, int& y0, int& x1, int& y1) const;
    void Rasterize(int glyph, int pixelSize, uint8_t* out, int width, int height, int stride) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    uint32_t id_ = 0;
    mutable std::unordered_map<uint32_t, int> glyphIndex_;
};

// Width of the widest line of `text` at a font size without wrapping; rich-text tags count for
// nothing when richText.
float MeasureTextWidth(std::string_view text, float fontSize, FontStyle style = FontStyle::Normal, bool richText = true);

struct AtlasGlyph {
    int x = 0, y = 0, width = 0, height = 0;  // pixels in the atlas; empty for a blank glyph
    int boxX0 = 0, boxY0 = 0;                 // box relative to the pen, y down, pixels
};

// One channel of coverage; glyphs are added as they are first drawn. The renderer uploads
// pixels() again when version() changed.
class GlyphAtlas {
public:
    static GlyphAtlas& Get();
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint64_t version() const { return version_; }
    // Bumped when the atlas was emptied to make room: every uv handed out before is stale.
    uint64_t generation() const { return generation_; }
    size_t glyphCount() const { return glyphs_.size(); }

    // The glyph at an integer pixel size (clamped to 1..kMaxPixelSize).
    const AtlasGlyph& Glyph(const FontFace& face, int glyph, int pixelSize);
    static constexpr int kMaxPixelSize = 256;
    static constexpr int kMaxSide = 4096;

    void Clear();

private:
    GlyphAtlas();
    bool Place(int w, int h, int& x, int& y);
    void Grow();

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1, generation_ = 1;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs_;
};

}  // namespace nw
