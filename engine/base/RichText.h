#pragma once
// The interface's rich-text subset: <b>, <i>, <color=#RRGGBB>, <color=#RRGGBBAA>,
// <color=NAME> and <size=N>, each closed by </b>, </i>, </color>, </size>.
//
// Rules every function here shares, so what is counted, revealed and drawn always agrees:
// - Tag names are lower case. A colour value may be quoted (<color="red">); names are
//   red, green, blue, white, black, yellow, cyan, magenta, grey/gray and orange, with their
//   HTML values (green is #008000). <size=N> takes a positive number (12, 14.5).
// - Anything that is not one of these tags exactly stays literal text, as a text box shows it:
//   "<bold>", "<color=#12345>", "<size=big>", a lone "<", and a closing tag with nothing of
//   its kind open.
// - Tags nest; a closing tag closes the most recent open tag of its kind. A tag left open
//   runs to the end of the text.
// - Text is UTF-8. Visible characters are code points (a byte that is not valid UTF-8 counts
//   as one), and nothing here ever cuts inside a code point.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"

namespace nw {

// A stretch of text drawn in one style. `color` and `size` are the base values unless a tag
// set them (then hasColor / hasSize are true).
struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    Color color;
    bool hasColor = false;
    float size = 0.0f;
    bool hasSize = false;
};

// Runs in order, tags removed; neighbouring text in the same style is one run, and no run is
// empty.
std::vector<TextRun> ParseRichText(std::string_view rich, Color baseColor, float baseSize);

// Number of visible code points (tags excluded).
size_t VisibleLength(std::string_view rich);

// The first `visibleChars` visible characters with every tag opened before them, and the
// still-open tags closed, innermost first: what a typing effect shows at that step. It never
// holds half a tag or half a code point. At or past the visible length it is `rich` itself.
std::string RevealPrefix(std::string_view rich, size_t visibleChars);

// The visible text alone.
std::string StripTags(std::string_view rich);

}  // namespace nw
