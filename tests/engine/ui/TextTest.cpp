/*
 * Follows a label from measuring to drawing: first MeasureTextWidth on bare strings, then the
 * lines and glyphs of Text::layout(), then the quads that UISystem puts in its draw list. The
 * widths and FontFace metrics serve as the yardstick for the positions expected later. Layout
 * numbers are in the label's own rect, with y upwards and 0 at its centre, while the draw list is
 * in screen pixels. Tests that build a canvas create an Engine first and keep it alive until their
 * last check.
 */
#include <gtest/gtest.h>

#include <string>

#include "UiTestSupport.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

using namespace nw;
using namespace nw::uitest;

namespace {

// 23 characters, a count that the width bounds below repeat: at size 40 they come to 414 and 598
// units, so another phrase needs other bounds.
const char* kPhrase = "Find the key, Nightward";

Text* MakeText(Canvas* canvas, const std::string& s, Vector2 size, int fontSize = 40) {
    auto* t = MakeRect("Text", canvas->transform(), Box({0, 0}, size))->gameObject()->AddComponent<Text>();
    t->text = s;
    t->fontSize = fontSize;
    return t;
}

TEST(TextMeasure, WidthIsKnownHeadlessAndStable) {
    ASSERT_TRUE(FontFace::Regular().ok()) << "DejaVu Sans is needed (fonts-dejavu-core)";
    const float w = MeasureTextWidth(kPhrase, 40);
    // DejaVu Sans averages a little over half an em per character.
    EXPECT_GT(w, 0.45f * 40 * 23);
    EXPECT_LT(w, 0.65f * 40 * 23);
    EXPECT_FLOAT_EQ(MeasureTextWidth(kPhrase, 40), w) << "the same every time";
    EXPECT_NEAR(MeasureTextWidth(kPhrase, 80), 2 * w, 1e-3f) << "unhinted: scales with the size";

    // A label's preferred width does not depend on the screen it is shown on.
    for (auto [sw, sh] : {std::pair{1920, 1080}, {1280, 720}, {2400, 1080}, {720, 1280}}) {
        Engine engine(ScreenOptions(sw, sh));
        Text* label = MakeText(MakeCanvas(), kPhrase, {100, 50});
        EXPECT_FLOAT_EQ(label->preferredWidth(), w) << sw << "x" << sh;
    }
}

TEST(TextMeasure, StylesAndTags) {
    const float plain = MeasureTextWidth("Hello", 40);
    const float bold = MeasureTextWidth("Hello", 40, FontStyle::Bold);
    EXPECT_GT(bold, plain * 1.05f) << "bold is wider";
    EXPECT_FLOAT_EQ(MeasureTextWidth("Hello", 40, FontStyle::Italic), plain) << "italic only slants";

    // Tags must add no width of their own. Size 80 is twice the 40 passed in, hence 2 * plain, and
    // the empty bold pair splits the word into two runs that must still join without a gap.
    const struct {
        const char* rich;
        float expected;
    } cases[] = {
        {"<color=red>Hello</color>", plain},
        {"<color=#FF000080>Hello</color>", plain},
        {"<i>Hello</i>", plain},
        {"<b>Hello</b>", bold},
        {"<size=80>Hello</size>", 2 * plain},
        {"Hel<b></b>lo", plain},
        {"Hello\n<b>Hi</b>", plain},  // the widest line
    };
    for (const auto& c : cases) EXPECT_NEAR(MeasureTextWidth(c.rich, 40), c.expected, 1e-3f) << c.rich;
    // The bold width is bound enough: 12 literal characters in normal weight against 5 bold ones.
    EXPECT_GT(MeasureTextWidth("<b>Hello</b>", 40, FontStyle::Normal, false), bold) << "without rich text the tags are text";
    EXPECT_GT(MeasureTextWidth("<bold>Hello</bold>", 40), plain) << "not a tag: literal text";
}

TEST(TextLayout, WrapsWithinTheRect) {
    Engine engine(ScreenOptions(1920, 1080));
    Text* t = MakeText(MakeCanvas(), "the quick brown fox jumps over the lazy dog", {300, 400}, 40);
    const TextLayout& lay = t->layout();
    // 43 characters at about half an em come to some 860 units at size 40, too long for two lines
    // of 300.
    ASSERT_GE(lay.lines.size(), 3u);
    for (const auto& line : lay.lines) EXPECT_LE(line.width, 300.001f);
    const float lineHeight = FontFace::Regular().LineHeight(40);
    EXPECT_NEAR(t->preferredHeight(), lineHeight * lay.lines.size(), 1e-3f);
    EXPECT_GT(t->preferredWidth(), 300) << "unwrapped it is one long line";

    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(t->layout().lines.size(), 1u);

    t->horizontalOverflow = HorizontalWrapMode::Wrap;
    t->text = "Incomprehensibilities";  // one word wider than the rect breaks inside
    const TextLayout& broken = t->layout();
    EXPECT_GE(broken.lines.size(), 2u);
    for (const auto& line : broken.lines) EXPECT_LE(line.width, 300.001f);

    t->text = "one\ntwo\nthree";
    t->verticalOverflow = VerticalWrapMode::Truncate;
    // The anchors are a single point, so the size delta is the size itself. Two lines need 2 line
    // heights and three need 3, so at 2.5 the third is dropped whole.
    t->rectTransform()->SetSizeDelta({300, lineHeight * 2.5f});
    EXPECT_EQ(t->layout().lines.size(), 2u) << "only whole lines that fit";
}

TEST(TextLayout, AlignmentPlacesTheLines) {
    Engine engine(ScreenOptions(1920, 1080));
    Text* t = MakeText(MakeCanvas(), "Hi", {400, 200}, 40);
    const Rect r = t->rectTransform()->rect();  // (-200, -100, 400, 200)
    const float w = MeasureTextWidth("Hi", 40);
    const FontFace& f = FontFace::Regular();
    // One line of text makes a block one LineHeight tall, with the baseline one ascent below its
    // top. That top is the rect's top for UpperLeft, half a line height above 0 for MiddleCenter,
    // and one line height above the rect's bottom for LowerRight.
    const struct {
        TextAnchor anchor;
        float x0, baseline;
    } cases[] = {
        {TextAnchor::UpperLeft, r.xMin(), r.yMax() - f.Ascent(40)},
        {TextAnchor::MiddleCenter, -w / 2, f.LineHeight(40) / 2 - f.Ascent(40)},
        {TextAnchor::LowerRight, r.xMax() - w, r.yMin() + f.LineHeight(40) - f.Ascent(40)},
    };
    for (const auto& c : cases) {
        t->alignment = c.anchor;
        const TextLayout& lay = t->layout();
        ASSERT_EQ(lay.glyphs.size(), 2u);
        EXPECT_NEAR(lay.glyphs[0].x, c.x0, 1e-3f) << static_cast<int>(c.anchor);
        EXPECT_NEAR(lay.lines[0].baseline, c.baseline, 1e-3f) << static_cast<int>(c.anchor);
    }
}

TEST(TextDraw, GlyphQuadsOnTheAtlas) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    Text* t = MakeText(canvas, "Run <i>now</i>", {600, 100}, 40);
    t->color = {1, 1, 1, 0.5f};
    const UIDrawList& list = UISystem::Current().BuildDrawList();
    ASSERT_EQ(list.CommandCount(), 1u);
    const UIDrawCommand& cmd = list.canvases[0].commands[0];
    ASSERT_EQ(cmd.kind, UIDrawCommand::Kind::Text);
    ASSERT_EQ(cmd.glyphs.size(), 6u) << "one quad per visible glyph, none for the space";
    ASSERT_NE(list.atlas, nullptr);
    const GlyphAtlas& atlas = *list.atlas;
    for (const UIGlyphQuad& q : cmd.glyphs) {
        EXPECT_FLOAT_EQ(q.color.a, 0.5f);
        // Some coverage under every glyph's uv box.
        const int x0 = static_cast<int>(q.uvMin.x * atlas.width()), x1 = static_cast<int>(q.uvMax.x * atlas.width());
        const int y0 = static_cast<int>(q.uvMin.y * atlas.height()), y1 = static_cast<int>(q.uvMax.y * atlas.height());
        int covered = 0;
        // Counts texels above 128 in the uv box. A box aimed at an empty part of the atlas would
        // leave the count at 0.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) covered += atlas.pixels()[static_cast<size_t>(y) * atlas.width() + x] > 128;
        EXPECT_GT(covered, 0);
        // Inside the label's rect on screen (660..1260 wide, 490..590 high).
        EXPECT_GE(q.corners[0].x, 660 - 1);
        EXPECT_LE(q.corners[2].x, 1260 + 8);
    }
    const UIGlyphQuad& upright = cmd.glyphs[0];
    // Glyph 4 is the o of the italic word, as the space has no quad: R, u, n, n, o, w. Corners 0
    // and 1 are the bottom and top of the left edge, so a lean moves corner 1 to the right.
    const UIGlyphQuad& slanted = cmd.glyphs[4];
    EXPECT_FLOAT_EQ(upright.corners[1].x, upright.corners[0].x);
    EXPECT_GT(slanted.corners[1].x, slanted.corners[0].x) << "italic leans right";

    // Twice the screen, twice the pixels per glyph: the atlas gets bigger glyphs.
    const float smallHeight = upright.corners[1].y - upright.corners[0].y;
    // smallHeight is already a copy, so nothing of the first draw list is read once the next one
    // is built.
    Screen::SetSize(3840, 2160);
    const UIDrawCommand& big = UISystem::Current().BuildDrawList().canvases[0].commands[0];
    EXPECT_NEAR(big.glyphs[0].corners[1].y - big.glyphs[0].corners[0].y, 2 * smallHeight, 2.0f);
    // The size was set through a static call, not on this engine, so it is put back for the tests
    // that follow.
    Screen::ClearSize();
}

TEST(TextDraw, DrawOrderFollowsTheTree) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    Image* button = MakeImage("Button", canvas->transform(), Box({0, 0}, {300, 80}));
    auto* label = MakeRect("Label", button->transform(), Fill())->gameObject()->AddComponent<Text>();
    label->text = "Go";
    Image* cover = MakeImage("Cover", canvas->transform(), Fill());
    const auto& cmds = UISystem::Current().BuildDrawList().canvases[0].commands;
    // The walk is depth first: a parent, then its children, then the next sibling. The canvas has
    // no graphic and adds no command, which leaves three.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].sourceId, button->GetInstanceID());
    EXPECT_EQ(cmds[1].sourceId, label->GetInstanceID());
    EXPECT_EQ(cmds[2].sourceId, cover->GetInstanceID()) << "a later panel covers the label";
}

}  // namespace
