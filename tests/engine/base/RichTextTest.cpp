#include "engine/base/RichText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/base/MathTestSupport.h"

namespace nw {
namespace {

const Color kBase{0.9f, 0.9f, 0.8f, 1.0f};
constexpr float kBaseSize = 24.0f;
const std::string kApostrophe = "\xE2\x80\x99";  // U+2019, the apostrophe the game's texts use

// A run written compactly for tables: flags "b", "i", "bi" or "".
struct Expected {
    std::string text;
    std::string flags;
    Color color = kBase;
    float size = kBaseSize;
    bool hasColor = false;
    bool hasSize = false;
};

Expected Plain(std::string text, std::string flags = "") { return {std::move(text), std::move(flags)}; }
Expected Colored(std::string text, Color c, std::string flags = "") {
    return {std::move(text), std::move(flags), c, kBaseSize, true, false};
}
Expected Sized(std::string text, float size, std::string flags = "") {
    return {std::move(text), std::move(flags), kBase, size, false, true};
}

void ExpectRuns(const std::string& rich, const std::vector<Expected>& expected) {
    SCOPED_TRACE("\"" + rich + "\"");
    const std::vector<TextRun> runs = ParseRichText(rich, kBase, kBaseSize);
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const TextRun& r = runs[i];
        const Expected& e = expected[i];
        EXPECT_EQ(r.text, e.text);
        EXPECT_EQ(r.bold, e.flags.find('b') != std::string::npos);
        EXPECT_EQ(r.italic, e.flags.find('i') != std::string::npos);
        EXPECT_EQ(r.hasColor, e.hasColor);
        EXPECT_EQ(r.color, e.color);
        EXPECT_EQ(r.hasSize, e.hasSize);
        EXPECT_FLOAT_EQ(r.size, e.size);
    }
}

TEST(RichTextMarkup, ParsesTheSupportedTags) {
    const Color orange{1.0f, 165.0f / 255.0f, 0.0f, 1.0f};
    const Color htmlGreen{0.0f, 128.0f / 255.0f, 0.0f, 1.0f};
    const Color grey{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
    ExpectRuns("", {});
    ExpectRuns("plain", {Plain("plain")});
    ExpectRuns("a <b>bold</b> word", {Plain("a "), Plain("bold", "b"), Plain(" word")});
    ExpectRuns("<i>lean</i>", {Plain("lean", "i")});
    ExpectRuns("<b>x<i>y</i></b>z", {Plain("x", "b"), Plain("y", "bi"), Plain("z")});
    ExpectRuns("<color=#FF0000>r</color>", {Colored("r", Color::red())});
    ExpectRuns("<color=#00ff0080>g</color>", {Colored("g", {0, 1, 0, 128.0f / 255.0f})});
    ExpectRuns("<color=red>r</color><color=orange>o</color>",
               {Colored("r", Color::red()), Colored("o", orange)});
    ExpectRuns("<color=green>g</color><color=Grey>1</color><color=gray>2</color>",
               {Colored("g", htmlGreen), Colored("12", grey)});
    ExpectRuns("<color=\"blue\">q</color>", {Colored("q", Color::blue())});
    ExpectRuns("<color=cyan>c</color><color=magenta>m</color><color=yellow>y</color>",
               {Colored("c", {0, 1, 1, 1}), Colored("m", {1, 0, 1, 1}), Colored("y", {1, 1, 0, 1})});
    ExpectRuns("<color=white>w</color><color=black>k</color>",
               {Colored("w", Color::white()), Colored("k", Color::black())});
    ExpectRuns("<size=40>big</size> <size=12.5>small</size>",
               {Sized("big", 40), Plain(" "), Sized("small", 12.5f)});
    // Nested values: the inner one wins, the outer one comes back after it closes.
    ExpectRuns("<color=red>a<color=blue>b</color>c</color>",
               {Colored("a", Color::red()), Colored("b", Color::blue()), Colored("c", Color::red())});
    ExpectRuns("<size=30><b>A</b>B</size>", {Sized("A", 30, "b"), Sized("B", 30)});
    // Styles that match merge into one run, however the tags fall.
    ExpectRuns("<b>ab</b><b>cd</b>", {Plain("abcd", "b")});
    ExpectRuns("a<i></i>b", {Plain("ab")});
    // A tag left open runs to the end.
    ExpectRuns("<b>open to the end", {Plain("open to the end", "b")});
    // Crossed tags close the most recent of their own kind.
    ExpectRuns("<b>1<i>2</b>3</i>4", {Plain("1", "b"), Plain("2", "bi"), Plain("3", "i"), Plain("4")});
}

TEST(RichTextMarkup, MalformedOrUnknownTagsStayLiteral) {
    const char* literal[] = {
        "a < b",           "<",
        "x<",              "<>",
        "<bold>x",         "<B>x",
        "<b >x",           "<color>x",
        "<color=>x",       "<color=#12345>x",
        "<color=#1234567>x", "<color=#GG0000>x",
        "<color=purple>x", "<color=red",
        "<size=>x",        "<size=big>x",
        "<size=-3>x",      "<size=0>x",
        "<size=1e3>x",     "<size=1.2.3>x",
        "</b>x",           "x</color>",
        "<u>x</u>",        "<b<i>>",
    };
    for (const char* s : literal) {
        SCOPED_TRACE(s);
        const std::vector<TextRun> runs = ParseRichText(s, kBase, kBaseSize);
        std::string all;
        for (const TextRun& r : runs) all += r.text;
        if (std::string(s) == "<b<i>>") {
            // The '<' before '<i>' is text; <i> is a tag; the trailing '>' is text.
            EXPECT_EQ(all, "<b>");
            continue;
        }
        EXPECT_EQ(all, s);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_FALSE(runs[0].bold || runs[0].italic || runs[0].hasColor || runs[0].hasSize);
        EXPECT_EQ(StripTags(s), s);
        EXPECT_EQ(VisibleLength(s), std::string(s).size());
    }
    // A stray closing tag is text; the real tags around it still work.
    ExpectRuns("<b>a</b></b>c", {Plain("a", "b"), Plain("</b>c")});
    ExpectRuns("<b><color=nope>x</b>", {Plain("<color=nope>x", "b")});
}

TEST(RichTextMarkup, VisibleLengthAndStripCountCodePoints) {
    struct Case {
        std::string rich;
        std::string stripped;
        size_t length;
    };
    const Case cases[] = {
        {"", "", 0},
        {"<b></b>", "", 0},
        {"Hello", "Hello", 5},
        {"<b>Hi</b> <color=red>you</color>", "Hi you", 6},
        {"It" + kApostrophe + "s <i>late</i>", "It" + kApostrophe + "s late", 9},
        {"<size=30>caf\xC3\xA9</size>", "caf\xC3\xA9", 4},
        {"\xF0\x9F\x95\xAF candle", "\xF0\x9F\x95\xAF candle", 8},  // U+1F56F, four bytes
        {"a<x>b", "a<x>b", 5},
        // Bytes that are not UTF-8 count one each rather than swallowing their neighbours.
        {"\xE2\x80" "b", "\xE2\x80" "b", 3},
        {"\x80\xFF", "\x80\xFF", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripTags(c.rich), c.stripped) << c.rich;
        EXPECT_EQ(VisibleLength(c.rich), c.length) << c.rich;
    }
}

TEST(RichTextMarkup, RevealEveryStepOfATaggedLine) {
    const std::string rich = "<b>Hi</b> <color=red>you" + kApostrophe + "</color>";
    const std::string steps[] = {
        "",
        "<b>H</b>",
        "<b>Hi</b>",
        "<b>Hi</b> ",
        "<b>Hi</b> <color=red>y</color>",
        "<b>Hi</b> <color=red>yo</color>",
        "<b>Hi</b> <color=red>you</color>",
        rich,
    };
    ASSERT_EQ(VisibleLength(rich), 7u);
    for (size_t n = 0; n < std::size(steps); ++n) EXPECT_EQ(RevealPrefix(rich, n), steps[n]) << "step " << n;
    EXPECT_EQ(RevealPrefix(rich, 100), rich);
}

TEST(RichTextMarkup, RevealClosesNestedTagsInnermostFirst) {
    const std::string rich = "<size=30><b>A<i>BC</i></b></size>D";
    EXPECT_EQ(RevealPrefix(rich, 1), "<size=30><b>A</b></size>");
    EXPECT_EQ(RevealPrefix(rich, 2), "<size=30><b>A<i>B</i></b></size>");
    EXPECT_EQ(RevealPrefix(rich, 3), "<size=30><b>A<i>BC</i></b></size>");
    EXPECT_EQ(RevealPrefix(rich, 4), rich);
    // Trailing tags after the last character: the whole text counts as revealed.
    EXPECT_EQ(RevealPrefix("ab<b></b>", 2), "ab<b></b>");
    // An unclosed tag in the source still gets closed in the partial text.
    EXPECT_EQ(RevealPrefix("<i>abc", 2), "<i>ab</i>");
    EXPECT_EQ(RevealPrefix("<i>abc", 3), "<i>abc");
    // Literal brackets are text and come out a character at a time.
    EXPECT_EQ(RevealPrefix("1 <size=big> 2", 4), "1 <s");
}

TEST(RichTextMarkup, EveryRevealStepIsWellFormed) {
    // For each step: the shown text is the start of the full text, styled as in the full text,
    // and never holds half a code point or a dangling tag.
    const std::string lines[] = {
        "<b>Hi</b> <color=red>you" + kApostrophe + "</color>",
        "Don" + kApostrophe + "t <i>look <color=#FF000080>behind</color></i> you.",
        "<size=40><b>RUN</b></size> \xF0\x9F\x95\xAF <color=orange>now</color>",
        "a < b <b>and</b> c > d </i> e",
        "<b>1<i>2</b>3</i>4",
        "<color=red",
        "caf\xC3\xA9 <i>cr\xC3\xA8me",
    };
    for (const std::string& rich : lines) {
        SCOPED_TRACE(rich);
        const std::vector<TextRun> full = ParseRichText(rich, kBase, kBaseSize);
        // Flatten the full text into (code point, style) pairs.
        struct Glyph {
            std::string bytes;
            const TextRun* style;
        };
        std::vector<Glyph> glyphs;
        for (const TextRun& r : full) {
            for (size_t i = 0; i < r.text.size();) {
                size_t n = 1;
                const auto c = static_cast<unsigned char>(r.text[i]);
                if (c >= 0xF0) n = 4;
                else if (c >= 0xE0) n = 3;
                else if (c >= 0xC0) n = 2;
                glyphs.push_back({r.text.substr(i, n), &r});
                i += n;
            }
        }
        const size_t total = VisibleLength(rich);
        ASSERT_EQ(glyphs.size(), total);
        std::string expectedText;
        for (size_t n = 0; n <= total + 1; ++n) {
            const std::string shown = RevealPrefix(rich, n);
            EXPECT_EQ(VisibleLength(shown), std::min(n, total)) << "step " << n;
            const std::vector<TextRun> runs = ParseRichText(shown, kBase, kBaseSize);
            size_t g = 0;
            for (const TextRun& r : runs) {
                for (size_t i = 0; i < r.text.size();) {
                    ASSERT_LT(g, glyphs.size());
                    const Glyph& want = glyphs[g++];
                    ASSERT_EQ(r.text.substr(i, want.bytes.size()), want.bytes) << "step " << n;
                    EXPECT_EQ(r.bold, want.style->bold) << "step " << n;
                    EXPECT_EQ(r.italic, want.style->italic) << "step " << n;
                    EXPECT_EQ(r.color, want.style->color) << "step " << n;
                    EXPECT_EQ(r.size, want.style->size) << "step " << n;
                    i += want.bytes.size();
                }
            }
            EXPECT_EQ(g, std::min(n, total)) << "step " << n;
        }
    }
}

TEST(RichTextMarkup, NeverCutsInsideACodePoint) {
    const std::string rich = kApostrophe + kApostrophe + "<b>" + kApostrophe + "</b>";
    EXPECT_EQ(RevealPrefix(rich, 1), kApostrophe);
    EXPECT_EQ(RevealPrefix(rich, 2), kApostrophe + kApostrophe);
    EXPECT_EQ(RevealPrefix(rich, 3), rich);
    // A truncated sequence at the end is shown byte by byte, not read past the end.
    const std::string broken = "ok\xE2\x80";
    EXPECT_EQ(VisibleLength(broken), 4u);
    EXPECT_EQ(RevealPrefix(broken, 3), "ok\xE2");
}

}  // namespace
}  // namespace nw
