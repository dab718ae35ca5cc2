/*
 * Turns text with bold, italic, colour and size tags into styled runs, and also counts, cuts or
 * strips it by visible character. All four public functions drive the same Scanner, which reads
 * one tag or one code point at a time and keeps the stack of open tags. They therefore agree on
 * what is a tag and what is plain text. Anything malformed or unknown is not an error but is shown
 * as written. A run's style is rebuilt from the open tags, over the base colour and size.
 */
#include "engine/base/RichText.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace nw {

namespace {

enum class TagKind { Bold, Italic, Color, Size };

// color and size carry meaning only for an opening tag of the matching kind; otherwise they keep
// their defaults.
struct Tag {
    TagKind kind = TagKind::Bold;
    bool closing = false;
    Color color;
    float size = 0.0f;
    size_t length = 0;  // bytes, from '<' to '>' inclusive
};

struct OpenTag {
    TagKind kind;
    Color color;
    float size;
};

// Longest tag we look for: "<color=\"#RRGGBBAA\">" and generous sizes fit easily.
constexpr size_t kMaxTagLength = 32;

// Changes ASCII letters only and ignores the locale, so bytes of UTF-8 sequences pass through
// untouched.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<Color> ParseColorValue(std::string_view v) {
    // Quotes are removed only as a pair. The size check keeps a lone quote from matching as both
    // ends, which would make size - 2 wrap round.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        v.remove_prefix(1);
        // Besides fixing the format, an even digit count guarantees that v[i + 1] exists in the
        // loop below.
        if (v.size() != 6 && v.size() != 8) return std::nullopt;
        // Alpha starts at 1, so six digits give an opaque colour and eight overwrite it.
        float channels[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); i += 2) {
            const int hi = HexDigit(v[i]), lo = HexDigit(v[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // Two digits make one channel: "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
            channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }
    struct Named {
        std::string_view name;
        unsigned rgb;
    };
    static constexpr Named kNamed[] = {
        {"red", 0xff0000},    {"green", 0x008000},   {"blue", 0x0000ff}, {"white", 0xffffff},
        {"black", 0x000000},  {"yellow", 0xffff00},  {"cyan", 0x00ffff}, {"magenta", 0xff00ff},
        {"grey", 0x808080},   {"gray", 0x808080},    {"orange", 0xffa500},
    };
    // Colour names ignore case but tag names do not: <color=RED> is accepted, while <COLOR=red>
    // stays visible text.
    for (const Named& n : kNamed)
        if (EqualsNoCase(v, n.name))
            return Color{static_cast<float>((n.rgb >> 16) & 0xff) / 255.0f,
                         static_cast<float>((n.rgb >> 8) & 0xff) / 255.0f,
                         static_cast<float>(n.rgb & 0xff) / 255.0f, 1.0f};
    return std::nullopt;
}

std::optional<float> ParseSizeValue(std::string_view v) {
    // Plain digits with an optional fraction: no sign, exponent or spaces.
    if (v.empty()) return std::nullopt;
    bool dot = false, digit = false;
    for (char c : v) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone "." passes the loop above without holding a number.
    if (!digit) return std::nullopt;
    float size = 0.0f;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
    // The whole value must be consumed and be a finite number above zero, so "0" and digits too
    // large for a float reject the tag.
    if (ec != std::errc() || end != v.data() + v.size() || !(size > 0.0f) || !std::isfinite(size))
        return std::nullopt;
    return size;
}

// The tag starting at s[pos] == '<', if it is one we know.
std::optional<Tag> ReadTag(std::string_view s, size_t pos) {
    // The search stops at another '<', so in "1 < 2 <b>" the first '<' is plain text and the real
    // tag is still found. The length cap bounds the work done for each stray '<'.
    size_t end = pos + 1;
    while (end < s.size() && end - pos < kMaxTagLength && s[end] != '>' && s[end] != '<') ++end;
    if (end >= s.size() || s[end] != '>') return std::nullopt;
    std::string_view body = s.substr(pos + 1, end - pos - 1);
    Tag tag;
    tag.length = end - pos + 1;
    if (!body.empty() && body[0] == '/') {
        tag.closing = true;
        body.remove_prefix(1);
        // A closing tag must match exactly and takes no value, so "</size=20>" is not a tag.
        if (body == "b") tag.kind = TagKind::Bold;
        else if (body == "i") tag.kind = TagKind::Italic;
        else if (body == "color") tag.kind = TagKind::Color;
        else if (body == "size") tag.kind = TagKind::Size;
        else return std::nullopt;
        return tag;
    }
    if (body == "b") {
        tag.kind = TagKind::Bold;
        return tag;
    }
    if (body == "i") {
        tag.kind = TagKind::Italic;
        return tag;
    }
    if (body.starts_with("color=")) {
        const auto c = ParseColorValue(body.substr(6));
        if (!c) return std::nullopt;
        tag.kind = TagKind::Color;
        tag.color = *c;
        return tag;
    }
    if (body.starts_with("size=")) {
        const auto v = ParseSizeValue(body.substr(5));
        if (!v) return std::nullopt;
        tag.kind = TagKind::Size;
        tag.size = *v;
        return tag;
    }
    return std::nullopt;
}

// Bytes in the UTF-8 sequence at s[i]; 1 for a byte that does not start a valid one.
size_t CodePointLength(std::string_view s, size_t i) {
    // C0, C1 and anything above F4 can never start valid UTF-8, so they fall through as single
    // bytes.
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    // A sequence cut off by the end of the text counts as one byte, as does one with a bad
    // continuation byte below. The result is at least 1, so the scan always moves forward.
    if (n == 1 || i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Walks rich text one token at a time: a tag we honour, or one visible code point. The open
// tag stack decides whether a closing tag counts, so every caller sees the same tokens.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    bool Done() const { return pos_ >= s_.size(); }
    size_t Pos() const { return pos_; }
    const std::vector<OpenTag>& Stack() const { return stack_; }

    // Advances past one token; returns true when it was a visible character, whose bytes
    // are s[begin, Pos()).
    bool Next(size_t& begin) {
        // Call this only while Done() is false, since the next line reads s_[pos_] without a
        // bounds check.
        begin = pos_;
        if (s_[pos_] == '<') {
            // A tag that is not recognised or cannot be applied falls through, and its '<' is
            // returned as a visible character. A "</b>" with no bold open thus yields four visible
            // characters.
            if (const auto tag = ReadTag(s_, pos_); tag && Apply(*tag)) {
                pos_ += tag->length;
                return false;
            }
        }
        pos_ += CodePointLength(s_, pos_);
        return true;
    }

private:
    bool Apply(const Tag& tag) {
        if (!tag.closing) {
            stack_.push_back({tag.kind, tag.color, tag.size});
            return true;
        }
        // Closes the most recent tag of the same kind even when others were opened after it: in
        // "<b><i>x</b>y" the y is still italic.
        for (size_t i = stack_.size(); i-- > 0;) {
            if (stack_[i].kind == tag.kind) {
                // Erasing keeps the order of the rest, on which StyleOf depends: closing an inner
                // colour brings the outer one back.
                stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;  // nothing to close: the text shows it as written
    }

    // A view, not a copy: the text must outlive the scanner.
    std::string_view s_;
    size_t pos_ = 0;
    std::vector<OpenTag> stack_;
};

// Starts from the base style every time instead of undoing closed tags. hasColor and hasSize
// record that a tag set the value, even when it equals the base.
TextRun StyleOf(const std::vector<OpenTag>& stack, Color baseColor, float baseSize) {
    TextRun run;
    run.color = baseColor;
    run.size = baseSize;
    for (const OpenTag& t : stack) {  // later tags win
        switch (t.kind) {
            case TagKind::Bold: run.bold = true; break;
            case TagKind::Italic: run.italic = true; break;
            case TagKind::Color:
                run.color = t.color;
                run.hasColor = true;
                break;
            case TagKind::Size:
                run.size = t.size;
                run.hasSize = true;
                break;
        }
    }
    return run;
}

// Leaves the text out of the comparison. Exact float comparison works because the values are
// copied from the same tags or base, not recomputed.
bool SameStyle(const TextRun& a, const TextRun& b) {
    return a.bold == b.bold && a.italic == b.italic && a.hasColor == b.hasColor && a.hasSize == b.hasSize &&
           a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b &&
           a.color.a == b.color.a && a.size == b.size;
}

std::string_view CloserFor(TagKind kind) {
    switch (kind) {
        case TagKind::Bold: return "</b>";
        case TagKind::Italic: return "</i>";
        case TagKind::Color: return "</color>";
        case TagKind::Size: return "</size>";
    }
    return "";
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view rich, Color baseColor, float baseSize) {
    std::vector<TextRun> runs;
    Scanner scan(rich);
    TextRun current = StyleOf({}, baseColor, baseSize);
    // The style is worked out again only at the next visible character, so tags that cancel out do
    // not split a run: "a<b></b>c" stays one run, while "a<b>b</b>c" gives three.
    bool styleStale = false;
    while (!scan.Done()) {
        size_t begin = 0;
        if (!scan.Next(begin)) {
            styleStale = true;
            continue;
        }
        if (styleStale) {
            TextRun style = StyleOf(scan.Stack(), baseColor, baseSize);
            if (!SameStyle(style, current)) {
                // Text that opens with a tag reaches this with nothing collected, and no empty run
                // is stored.
                if (!current.text.empty()) runs.push_back(std::move(current));
                current = std::move(style);
            }
            styleStale = false;
        }
        current.text.append(rich.substr(begin, scan.Pos() - begin));
    }
    if (!current.text.empty()) runs.push_back(std::move(current));
    return runs;
}

// Counts code points, not bytes, the same unit RevealPrefix takes. Passing this count there
// returns the whole text.
size_t VisibleLength(std::string_view rich) {
    Scanner scan(rich);
    size_t count = 0;
    size_t begin = 0;
    while (!scan.Done())
        if (scan.Next(begin)) ++count;
    return count;
}

// Cuts after the given number of visible characters and closes what is still open, so each step is
// well formed: "<b>hi</b> yo" cut at 1 gives "<b>h</b>". A count of 0 gives an empty string if
// there is visible text.
std::string RevealPrefix(std::string_view rich, size_t visibleChars) {
    Scanner scan(rich);
    size_t shown = 0;
    size_t cut = 0;  // end of the last visible character kept
    // Tags seen after the last kept character are left out, so the stack to close is the one
    // in force at `cut`.
    std::vector<OpenTag> openAtCut;
    while (!scan.Done()) {
        if (shown == visibleChars) break;
        size_t begin = 0;
        if (scan.Next(begin)) {
            ++shown;
            cut = scan.Pos();
            // Copied, because the look-ahead below goes on changing the scanner's stack.
            openAtCut = scan.Stack();
        }
    }
    // Nothing visible left (only tags, if anything): the whole text is showing.
    bool more = false;
    // Continues with the same scanner so that later closing tags are judged against the tags
    // really open, and stops at the first visible character.
    for (size_t begin = 0; !more && !scan.Done();) more = scan.Next(begin);
    if (!more) return std::string(rich);
    std::string out(rich.substr(0, cut));
    // Innermost first: text cut inside bold and then italic ends with "</i></b>".
    for (size_t i = openAtCut.size(); i-- > 0;) out.append(CloserFor(openAtCut[i].kind));
    return out;
}

std::string StripTags(std::string_view rich) {
    std::string out;
    // Tags are only removed, so the result cannot be longer than the input and one allocation is
    // enough. Closing tags that match nothing are kept as text.
    out.reserve(rich.size());
    Scanner scan(rich);
    size_t begin = 0;
    while (!scan.Done())
        if (scan.Next(begin)) out.append(rich.substr(begin, scan.Pos() - begin));
    return out;
}

}  // namespace nw
