/*
 * Checks the sums behind VerticalLayout, the fading tint of a Button and the UI tweens against
 * values worked out by hand. The layout tests share a fixture that builds a column of three
 * children, and they call UpdateLayout after changing settings and before reading the children's
 * rects. The button and tween tests run engine frames instead, because their values move with time
 * at 1/60 s a frame.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/VerticalLayout.h"

using namespace nw;
using namespace nw::uitest;

namespace {

// The member initialisers run in the order of declaration, so the engine has to stay first, then
// the canvas, the list and its children. The order in which the children are made is also their
// order in the column, from the top: title, icon, spacer.
struct Column : ::testing::Test {
    Engine engine{ScreenOptions(1920, 1080)};
    Canvas* canvas = MakeCanvas();
    // 400 x 600 with its lower-left corner at the screen's.
    RectTransform* list = MakeRect("List", canvas->transform(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 600}});
    VerticalLayout* layout = list->gameObject()->AddComponent<VerticalLayout>();
    Text* title = MakeRect("Title", list, Box({0, 0}, {10, 10}))->gameObject()->AddComponent<Text>();
    Image* icon = MakeImage("Icon", list, Box({0, 0}, {10, 10}));
    RectTransform* spacer = MakeRect("Spacer", list, Box({0, 0}, {50, 30}));

    void SetUp() override {
        title->text = "Objectives";
        title->fontSize = 40;
        // Gives the icon a preferred size of 64 x 32, which the layout uses in place of its 10 x
        // 10 box.
        icon->SetSprite(Picture::FromPixels(64, 32, std::vector<uint8_t>(64 * 32 * 4, 255), "icon"));
        // The order is left, right, top, bottom, as the expected rects show: x starts at 10 and
        // the width is 400 - 10 - 20 = 370.
        layout->padding = {10, 20, 30, 40};
        layout->spacing = 5;
    }
};

TEST_F(Column, StacksChildrenTopDownAtTheirPreferredHeights) {
    UISystem::Current().UpdateLayout();
    // Asked of the font, so the expected values hold whatever its metrics are.
    const float lineHeight = FontFace::Regular().LineHeight(40);
    // Widths fill the space between the paddings (force expand width).
    EXPECT_EQ(title->rectTransform()->screenRect(), (Rect{10, 600 - 30 - lineHeight, 370, lineHeight}));
    EXPECT_EQ(icon->rectTransform()->screenRect(), (Rect{10, 600 - 30 - lineHeight - 5 - 32, 370, 32}));
    EXPECT_EQ(spacer->screenRect(), (Rect{10, 600 - 30 - lineHeight - 5 - 32 - 5 - 30, 370, 30})) << "keeps its own height";
    // Three children have two gaps between them, so the spacing counts twice; the top padding of
    // 30 and the bottom one of 40 close the sum.
    EXPECT_NEAR(layout->preferredHeight(), 30 + lineHeight + 5 + 32 + 5 + 30 + 40, 1e-3f);
    // The spacer knows no preferred size, so it offers the 370 it has now.
    EXPECT_NEAR(layout->preferredWidth(), 10 + 20 + 370, 1e-3f);
    spacer->gameObject()->SetActive(false);
    // With the spacer out, the widest remaining child decides: the title's text or the icon's 64.
    EXPECT_NEAR(layout->preferredWidth(), 10 + 20 + std::max(title->preferredWidth(), 64.0f), 1e-3f);
}

TEST_F(Column, AlignmentAndExpansion) {
    layout->childForceExpandWidth = false;
    layout->childAlignment = TextAnchor::LowerRight;
    UISystem::Current().UpdateLayout();
    const float lineHeight = FontFace::Regular().LineHeight(40);
    // The height of the stack with its two gaps but without the paddings.
    const float used = lineHeight + 5 + 32 + 5 + 30;
    // Lower alignment: the stack sits on the bottom padding; right alignment: on the right one.
    EXPECT_NEAR(spacer->screenRect().yMin(), 40, 1e-3f);
    EXPECT_NEAR(title->rectTransform()->screenRect().yMax(), 40 + used, 1e-3f);
    // The list is 400 wide with 20 of padding on the right, so the right edge is at 380.
    EXPECT_NEAR(icon->rectTransform()->screenRect().xMax(), 380, 1e-3f);
    EXPECT_NEAR(icon->rectTransform()->screenRect().width, 64, 1e-3f) << "its preferred width";

    layout->childForceExpandHeight = true;
    UISystem::Current().UpdateLayout();
    // What the paddings and the stack leave of the 600 is split evenly among the three active
    // children.
    const float extra = (600 - 30 - 40 - used) / 3;
    EXPECT_NEAR(spacer->screenRect().height, 30 + extra, 1e-3f) << "free height shared out";
    EXPECT_NEAR(spacer->screenRect().yMin(), 40, 1e-3f);

    spacer->gameObject()->SetActive(false);
    UISystem::Current().UpdateLayout();
    // The icon is now the last child, so it takes the spacer's place on the bottom padding.
    EXPECT_NEAR(icon->rectTransform()->screenRect().yMin(), 40, 1e-3f) << "inactive children take no room";
}

TEST(ButtonTint, PressedAndDisabledColoursFadeOnTheTarget) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    Image* image = MakeImage("Button", canvas->transform(), Box({0, 0}, {200, 80}));
    auto* button = image->gameObject()->AddComponent<Button>();
    engine.Frame();
    // Nothing here sets targetGraphic; after one frame the button has found the image beside it.
    EXPECT_EQ(button->targetGraphic.get(), image) << "the graphic on the same object";
    UISystem::Current().ProcessPointer({-1, {960, 540}, true, true});
    engine.Frame();  // 1/60 s into a 0.1 s fade
    // One frame in, the red must still be above its target, which shows a fade and not a jump.
    EXPECT_GT(image->tintColor().r, button->colors.pressedColor.r);
    // Eleven frames since the press are about 0.18 s, well past the end of the fade.
    engine.RunFrames(10);
    EXPECT_NEAR(image->tintColor().r, button->colors.pressedColor.r, 1e-4f);
    UISystem::Current().ProcessPointer({-1, {960, 540}, false, true});
    button->interactable = false;
    engine.RunFrames(10);
    EXPECT_NEAR(image->tintColor().a, button->colors.disabledColor.a, 1e-4f);
    const UIDrawCommand& cmd = UISystem::Current().BuildDrawList().canvases[0].commands[0];
    EXPECT_NEAR(cmd.quad.color.a, button->colors.disabledColor.a, 1e-4f) << "the tint reaches the draw list";
}

}  // namespace

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UITweens.h"

namespace {

TEST(UiTweens, FillFadeMoveAndType) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    Image* bar = MakeImage("Bar", canvas->transform(), Box({0, 0}, {100, 10}));
    auto* group = bar->gameObject()->AddComponent<CanvasGroup>();
    auto* label = MakeRect("Label", canvas->transform(), Box({0, 0}, {300, 50}))->gameObject()->AddComponent<Text>();
    bar->SetFillAmount(0);
    Tweens::FillAmount(bar, 1, 0.5f)->SetEase(Ease::Linear);
    Tweens::Fade(group, 0, 0.5f)->SetEase(Ease::Linear);
    // This fades the image's own colour, the line above the group's alpha. They are separate
    // values, so both can run on one object at once.
    Tweens::Fade(bar, 0.5f, 0.5f)->SetEase(Ease::Linear);
    Tweens::AnchorPos(bar->rectTransform(), {200, 0}, 0.5f)->SetEase(Ease::Linear);
    Tweens::TypeText(label, "<b>Run</b>", 0.5f)->SetEase(Ease::Linear);
    engine.RunFrames(15);  // a quarter second
    // With linear easing, 15 of 30 frames is half way. The tolerance covers a frame more or less,
    // as one frame moves the fill by 1/30.
    EXPECT_NEAR(bar->fillAmount(), 0.5f, 0.05f);
    EXPECT_NEAR(group->alpha(), 0.5f, 0.05f);
    EXPECT_NEAR(bar->color.a, 0.75f, 0.05f);
    EXPECT_NEAR(bar->rectTransform()->anchoredPosition().x, 100, 10);
    // rfind with position 0 tests only for a prefix: the opening tag must be complete even though
    // the text is still being typed.
    EXPECT_TRUE(label->text.rfind("<b>", 0) == 0) << "tags come whole: " << label->text;
    engine.RunFrames(30);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1);
    EXPECT_FLOAT_EQ(group->alpha(), 0);
    EXPECT_EQ(label->text, "<b>Run</b>");
    // The centre has moved 200 right to 1160, so the left edge is 1160 - 50 = 1110 and the bottom
    // 540 - 5 = 535.
    EXPECT_EQ(bar->rectTransform()->screenRect(), (Rect{1110, 535, 100, 10}));
}

}  // namespace
