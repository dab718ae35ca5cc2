/*
 * Turns a string into placed glyphs and then into textured quads. LayoutText splits the text into
 * styled runs, breaks them into lines, keeps the lines that fit and sets each glyph on a baseline.
 * Text::layout caches that result against the text, settings and rect it came from, and AppendDraw
 * turns it into at most one draw command, fetching glyph images from the shared atlas at their
 * on-screen pixel size. The preferred sizes run the same layout with limits lifted and bypass the
 * cache.
 */
#include "engine/ui/Text.h"

#include <cmath>

#include "engine/base/RichText.h"
#include "engine/reflect/Register.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace nw {

namespace {

constexpr float kItalicSlant = 0.2f;  // x shift per unit of height above the baseline

// One code point from UTF-8; a byte that does not start a valid sequence counts as one
// character (U+FFFD), as the rich-text rules count it.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    // Needs i < s.size(), since the first byte is read unchecked. Each path moves i forward by at
    // least one, which is what ends the caller's loop.
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The bounds test comes first, so a sequence cut off by the end of the text fails here instead
    // of reading past it.
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (b0 < 0x80) {
        i += 1;
        return b0;
    }
    // Lead bytes C0 and C1 could only spell ASCII in two bytes, so they are refused. C3 A9 gives
    // (3 << 6) | 0x29 = 0xE9.
    if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && cont(1)) {
        const uint32_t cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        i += 2;
        return cp;
    }
    if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        const uint32_t cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
        // Refuses overlong forms and surrogates. The fall-through consumes just the lead byte, so
        // ED A0 80 (0xD800) comes out as three U+FFFD, one for each byte.
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            i += 3;
            return cp;
        }
    }
    if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        const uint32_t cp = ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                            ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
        // Leads F5 to F7 pass the bit test above but lie beyond the Unicode range; the lower bound
        // catches overlong forms.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            i += 4;
            return cp;
        }
    }
    i += 1;
    return 0xFFFD;
}

// One character of a line before placement. Glyph and advance are resolved once, so wrapping can
// move items to another line without a new font lookup.
struct Item {
    uint32_t cp;
    const FontFace* face;
    int glyph;
    float size;
    bool italic;
    Color color;
    float advance;
};

// Kerning applies only between glyphs of one face and size. Italic and colour don't matter, since
// the slant is added at drawing and changes no advance.
bool SameFont(const Item& a, const Item& b) { return a.face == b.face && a.size == b.size; }

// Pen position after the whole line, trailing spaces included. It has to add kerning exactly as
// the placement loop in LayoutText does, or wrapping and placement would disagree.
float PenWidth(const std::vector<Item>& line) {
    float x = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0 && SameFont(line[i - 1], line[i])) x += line[i].face->Kerning(line[i - 1].glyph, line[i].glyph, line[i].size);
        x += line[i].advance;
    }
    return x;
}

// Covers each field of TextLayoutSettings. A field added there must be compared here too, or
// changing it would leave layout() returning a stale result.
bool SameSettings(const TextLayoutSettings& a, const TextLayoutSettings& b) {
    return a.fontSize == b.fontSize && a.style == b.style && a.color.r == b.color.r && a.color.g == b.color.g &&
           a.color.b == b.color.b && a.color.a == b.color.a && a.richText == b.richText && a.alignment == b.alignment &&
           a.wrap == b.wrap && a.truncate == b.truncate && a.lineSpacing == b.lineSpacing;
}

}  // namespace

// Works in three passes: break into lines, measure the line boxes and choose how many to keep,
// then place glyphs from the top down. Empty text still makes one empty line, so without
// truncation its height is one line of the base font.
TextLayout LayoutText(std::string_view text, const TextLayoutSettings& s, const Rect& rect) {
    std::vector<TextRun> runs;
    if (s.richText) {
        runs = ParseRichText(text, s.color, s.fontSize);
    } else if (!text.empty()) {
        TextRun r;
        r.text = std::string(text);
        r.color = s.color;
        r.size = s.fontSize;
        runs.push_back(std::move(r));
    }
    const bool baseBold = s.style == FontStyle::Bold || s.style == FontStyle::BoldAndItalic;
    const bool baseItalic = s.style == FontStyle::Italic || s.style == FontStyle::BoldAndItalic;
    // A rect without width turns wrapping off; otherwise each character would land on its own
    // line.
    const bool wrap = s.wrap && rect.width > 0;
    // The small tolerance keeps text from wrapping through rounding when the rect is exactly as
    // wide as the text.
    const float limit = rect.width + 1e-3f;

    // Break into lines: at newlines, and (wrapping) at the last space before the edge, or
    // inside a word that alone is wider than the rect.
    std::vector<std::vector<Item>> lines(1);
    float pen = 0;
    // Index of the last space in the current line, or -1 when there is none to break at.
    int lastSpace = -1;
    for (const TextRun& run : runs) {
        const FontFace* face = &FontFace::ForStyle(baseBold || run.bold);
        const bool italic = baseItalic || run.italic;
        for (size_t i = 0; i < run.text.size();) {
            uint32_t cp = NextCodepoint(run.text, i);
            // Dropped so that a CR LF pair makes one line break.
            if (cp == '\r') continue;
            if (cp == '\n') {
                lines.emplace_back();
                pen = 0;
                lastSpace = -1;
                continue;
            }
            if (cp == '\t') cp = ' ';
            Item item{cp, face, face->GlyphIndex(cp), run.size, italic, run.color, 0};
            item.advance = face->Advance(item.glyph, item.size);
            // Looks at the last item of the line, not of the run, so kerning carries over a tag
            // that changes only the colour.
            auto kernTo = [&](const std::vector<Item>& line) {
                return !line.empty() && SameFont(line.back(), item) ? face->Kerning(line.back().glyph, item.glyph, item.size) : 0.0f;
            };
            float kern = kernTo(lines.back());
            // Spaces never cause a break; they hang over the edge. A line must hold something
            // before it can break, so a character wider than the rect still gets placed. With
            // advances of 10 and a width of 50, "aaa bbbb" reaches 60 at the second b, and the
            // first b moves down with it.
            if (wrap && cp != ' ' && !lines.back().empty() && pen + kern + item.advance > limit) {
                std::vector<Item> tail;
                if (lastSpace >= 0) {
                    std::vector<Item>& line = lines.back();
                    // The space stays at the end of the old line, where it doesn't count towards
                    // the width. Without a space the tail stays empty and the word is cut right
                    // before this item.
                    tail.assign(line.begin() + lastSpace + 1, line.end());
                    line.resize(static_cast<size_t>(lastSpace) + 1);
                }
                lines.push_back(std::move(tail));
                pen = PenWidth(lines.back());
                lastSpace = -1;
                // The left neighbour has changed or gone, so the kerning found above no longer
                // holds.
                kern = kernTo(lines.back());
            }
            lines.back().push_back(item);
            pen += kern + item.advance;
            if (cp == ' ') lastSpace = static_cast<int>(lines.back().size()) - 1;
        }
    }

    TextLayout out;
    const FontFace& baseFace = FontFace::ForStyle(baseBold);
    struct Metrics {
        float ascent, height;
    };
    std::vector<Metrics> metrics;
    for (const auto& line : lines) {
        // An empty line takes the base font's metrics, so blank lines keep their height.
        Metrics m{baseFace.Ascent(s.fontSize), baseFace.LineHeight(s.fontSize)};
        if (!line.empty()) {
            // Starting from zero lets a line of only small runs be lower than the base font, while
            // one large run raises the whole line.
            m = {0, 0};
            for (const Item& it : line) {
                m.ascent = std::max(m.ascent, it.face->Ascent(it.size));
                m.height = std::max(m.height, it.face->LineHeight(it.size));
            }
        }
        // Only the height is scaled, so extra spacing falls below the text: ascent 11 and height
        // 16 at spacing 1.5 give a box of 24 with the baseline still 11 from its top.
        m.height *= s.lineSpacing;
        metrics.push_back(m);
    }
    size_t kept = lines.size();
    // Drops whole lines from the first one that doesn't fit. A rect 40 high keeps two lines of 16;
    // if the first line is too tall, nothing is kept.
    if (s.truncate) {
        float used = 0;
        kept = 0;
        while (kept < lines.size() && used + metrics[kept].height <= rect.height + 1e-3f) used += metrics[kept++].height;
    }
    float total = 0;
    for (size_t i = 0; i < kept; ++i) total += metrics[i].height;

    // Relies on TextAnchor being declared row by row, three to a row: LowerCenter is 7, giving row
    // 2 and column 1.
    const int row = static_cast<int>(s.alignment) / 3, col = static_cast<int>(s.alignment) % 3;
    // Since y points up, top starts at the block's upper edge and falls with each line. A block 32
    // high centred on 0 starts at 16.
    float top = row == 0 ? rect.yMax() : row == 1 ? rect.center().y + total * 0.5f : rect.yMin() + total;
    for (size_t li = 0; li < kept; ++li) {
        const auto& line = lines[li];
        TextLayout::Line L;
        L.height = metrics[li].height;
        L.baseline = top - metrics[li].ascent;
        L.firstGlyph = static_cast<int>(out.glyphs.size());
        // Pen positions, and the width up to the last character that is not a space.
        std::vector<float> xs(line.size());
        float x = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0 && SameFont(line[i - 1], line[i])) x += line[i].face->Kerning(line[i - 1].glyph, line[i].glyph, line[i].size);
            xs[i] = x;
            x += line[i].advance;
            if (line[i].cp != ' ') L.width = x;
        }
        // L.width leaves out trailing spaces, so in a right-aligned line they stick out past the
        // edge and the visible text touches it.
        const float x0 = col == 0 ? rect.xMin() : col == 1 ? rect.center().x - L.width * 0.5f : rect.xMax() - L.width;
        for (size_t i = 0; i < line.size(); ++i) {
            const Item& it = line[i];
            out.glyphs.push_back({it.face, it.glyph, it.cp, it.size, it.italic, it.color, x0 + xs[i], L.baseline, it.advance});
        }
        L.glyphCount = static_cast<int>(line.size());
        out.width = std::max(out.width, L.width);
        out.lines.push_back(L);
        top -= L.height;
    }
    out.height = total;
    return out;
}

// ---------------------------------------------------------------------------------------------

TextLayoutSettings Text::Settings() const {
    TextLayoutSettings s;
    s.fontSize = static_cast<float>(fontSize);
    s.style = fontStyle;
    s.color = color;
    s.richText = supportRichText;
    s.alignment = alignment;
    s.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    s.truncate = verticalOverflow == VerticalWrapMode::Truncate;
    s.lineSpacing = lineSpacing;
    return s;
}

// The inputs are compared by value because the fields are public and can be written without
// notice. The returned reference shows new contents once a later call rebuilds the layout.
const TextLayout& Text::layout() const {
    const RectTransform* rt = rectTransform();
    const Rect r = rt ? rt->rect() : Rect{};
    const TextLayoutSettings s = Settings();
    if (!cacheValid_ || cachedText_ != text || !SameSettings(cachedSettings_, s) || cachedRect_ != r) {
        cached_ = LayoutText(text, s, r);
        cachedText_ = text;
        cachedSettings_ = s;
        cachedRect_ = r;
        cacheValid_ = true;
    }
    return cached_;
}

float Text::preferredWidth() const {
    TextLayoutSettings s = Settings();
    s.wrap = false;
    s.truncate = false;
    return LayoutText(text, s, Rect{}).width;
}

float Text::preferredHeight() const {
    TextLayoutSettings s = Settings();
    // The rect passed below has no height, so truncation would drop each line that has any.
    s.truncate = false;
    const RectTransform* rt = rectTransform();
    const float width = rt ? rt->rect().width : 0.0f;
    return LayoutText(text, s, Rect{0, 0, width, 0}).height;
}

void Text::AppendDraw(std::vector<UIDrawCommand>& out, float alpha) const {
    const RectTransform* rt = rectTransform();
    if (!rt || text.empty()) return;
    const TextLayout& lay = layout();
    const Matrix4x4 m = rt->localToWorldMatrix();
    // World length of one local x unit. Only x is measured, so under uneven scale the raster size
    // follows the width.
    const float pixelsPerUnit = m.MultiplyVector({1, 0, 0}).magnitude();
    if (pixelsPerUnit <= 0) return;
    GlyphAtlas& atlas = GlyphAtlas::Get();
    UIDrawCommand cmd;
    cmd.kind = UIDrawCommand::Kind::Text;
    cmd.sourceId = GetInstanceID();
    for (const TextLayout::Glyph& g : lay.glyphs) {
        if (g.codepoint == ' ' || !g.face) continue;
        const Color c = DrawColor(g.color, alpha);
        if (c.a <= 0) continue;
        const int pixelSize = std::max(1, static_cast<int>(std::lround(g.size * pixelsPerUnit)));
        const AtlasGlyph ag = atlas.Glyph(*g.face, g.glyph, pixelSize);
        if (ag.width == 0 || ag.height == 0) continue;
        // Maps atlas pixels back to local units: size 14 drawn at 21 pixels gives 2/3, so a box 12
        // pixels wide spans 8 units. Above the atlas's size cap, k grows and the capped image is
        // stretched.
        const float k = g.size / static_cast<float>(std::min(pixelSize, GlyphAtlas::kMaxPixelSize));  // local units per atlas pixel
        const float x0 = g.x + ag.boxX0 * k, x1 = x0 + ag.width * k;
        const float yTop = g.baseline - ag.boxY0 * k, yBottom = yTop - ag.height * k;
        // The shift is proportional to the height over the baseline: a top 10 units above moves 2
        // right, a bottom 5 below moves 1 left.
        const float slantTop = g.italic ? (yTop - g.baseline) * kItalicSlant : 0.0f;
        const float slantBottom = g.italic ? (yBottom - g.baseline) * kItalicSlant : 0.0f;
        const Vector3 local[4] = {{x0 + slantBottom, yBottom, 0}, {x0 + slantTop, yTop, 0}, {x1 + slantTop, yTop, 0}, {x1 + slantBottom, yBottom, 0}};
        UIGlyphQuad q;
        for (int i = 0; i < 4; ++i) {
            const Vector3 w = m.MultiplyPoint3x4(local[i]);
            // One corner that can't be projected drops the whole label; cmd is handed over only at
            // the end, so no partial text appears.
            if (!UIProjection::ProjectCorner(w, q.corners[i])) return;
        }
        // These uvs hold only for the atlas's current generation; UISystem::BuildDrawList compares
        // generations and builds again when it has changed.
        const float aw = static_cast<float>(atlas.width()), ah = static_cast<float>(atlas.height());
        q.uvMin = {ag.x / aw, ag.y / ah};
        q.uvMax = {(ag.x + ag.width) / aw, (ag.y + ag.height) / ah};
        q.color = c;
        cmd.glyphs.push_back(q);
    }
    if (!cmd.glyphs.empty()) out.push_back(std::move(cmd));
}

NW_REGISTER_ENUM(FontStyle, {{"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}, {"Italic", FontStyle::Italic},
                             {"BoldAndItalic", FontStyle::BoldAndItalic}});
NW_REGISTER_ENUM(TextAnchor, {{"UpperLeft", TextAnchor::UpperLeft},
                              {"UpperCenter", TextAnchor::UpperCenter},
                              {"UpperRight", TextAnchor::UpperRight},
                              {"MiddleLeft", TextAnchor::MiddleLeft},
                              {"MiddleCenter", TextAnchor::MiddleCenter},
                              {"MiddleRight", TextAnchor::MiddleRight},
                              {"LowerLeft", TextAnchor::LowerLeft},
                              {"LowerCenter", TextAnchor::LowerCenter},
                              {"LowerRight", TextAnchor::LowerRight}});
NW_REGISTER_ENUM(HorizontalWrapMode, {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
NW_REGISTER_ENUM(VerticalWrapMode, {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});

NW_REGISTER_COMPONENT(Text, Graphic) {
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("fontStyle", &Text::fontStyle);
    t.Field("alignment", &Text::alignment);
    t.Field("supportRichText", &Text::supportRichText);
    t.Field("lineSpacing", &Text::lineSpacing);
    t.Field("horizontalOverflow", &Text::horizontalOverflow);
    t.Field("verticalOverflow", &Text::verticalOverflow);
}
// The constant exists for its initialiser, which calls DeclarePointerHooks for this type.
[[maybe_unused]] static const bool kTextHooks = DeclarePointerHooks<Text>();

}  // namespace nw
