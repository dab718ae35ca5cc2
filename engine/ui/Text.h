#pragma once
// A text label: font size in canvas units, style, one of nine alignments, colour, rich-text
// tags <b> <i> <color=...> <size=N>, wrapped within its rect. Measured and laid out with the
// real font metrics, so sizes are known headless.
#include <string>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Rect.h"

namespace nw {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// Text placed in a rect, in the rect's space (canvas units, y up).
struct TextLayout {
    struct Glyph {
        const FontFace* face = nullptr;
        int glyph = 0;
        uint32_t codepoint = 0;
        float size = 0;      // font size of this glyph's run
        bool italic = false;
        Color color;         // before the graphic's tint and alpha
        float x = 0;         // pen position on the baseline
        float baseline = 0;
        float advance = 0;
    };
    struct Line {
        float width = 0;     // without trailing spaces
        float height = 0;    // line box, line spacing applied
        float baseline = 0;
        int firstGlyph = 0, glyphCount = 0;
    };
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    float width = 0;   // widest line
    float height = 0;  // all line boxes
};

struct TextLayoutSettings {
    float fontSize = 14;
    FontStyle style = FontStyle::Normal;
    Color color = Color::white();
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool truncate = false;
    float lineSpacing = 1.0f;
};
TextLayout LayoutText(std::string_view text, const TextLayoutSettings& settings, const Rect& rect);

class Text : public Graphic {
public:
    Text() { color = Color{0.196f, 0.196f, 0.196f, 1.0f}; }

    std::string text;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    float lineSpacing = 1.0f;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;

    // Width of the widest line unwrapped; height of the text wrapped at the rect's width.
    float preferredWidth() const;
    float preferredHeight() const;
    // The current layout in the rect (cached until an input changes).
    const TextLayout& layout() const;

    void AppendDraw(std::vector<UIDrawCommand>& out, float alpha) const override;

private:
    TextLayoutSettings Settings() const;
    mutable TextLayout cached_;
    mutable std::string cachedText_;
    mutable TextLayoutSettings cachedSettings_;
    mutable Rect cachedRect_;
    mutable bool cacheValid_ = false;
};

}  // namespace nw
