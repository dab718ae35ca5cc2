/*
 * Checks how a CanvasGroup affects what lies below it, through results and not through internals:
 * alpha is read back from the commands of a freshly built draw list, and interactability from
 * clicks sent through the UI system. Groups sit on parents while the checks look at their
 * descendants, so inheritance is what is tested. Each test starts its own 1920 by 1080 engine
 * before it makes a canvas.
 */
#include <gtest/gtest.h>

#include <functional>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UISystem.h"

using namespace nw;
using namespace nw::uitest;

namespace {

// Builds a new draw list on each call, so changes made just before it count. It returns the alpha
// of the first command whose source is this image; -1 lies outside the alpha range and so can't be
// mistaken for a drawn value.
float DrawnAlphaOf(const Image* image) {
    for (const UICanvasBatch& b : UISystem::Current().BuildDrawList().canvases)
        for (const UIDrawCommand& c : b.commands)
            if (c.sourceId == image->GetInstanceID()) return c.quad.color.a;
    return -1;  // not drawn
}

TEST(CanvasGroups, AlphaMultipliesDownTheTree) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    Image* panel = MakeImage("Panel", canvas->transform(), Fill());
    Image* row = MakeImage("Row", panel->transform(), Fill());
    Image* icon = MakeImage("Icon", row->transform(), Box({0, 0}, {10, 10}));
    icon->color.a = 0.8f;
    auto* outer = panel->gameObject()->AddComponent<CanvasGroup>();
    auto* inner = row->gameObject()->AddComponent<CanvasGroup>();
    outer->SetAlpha(0.5f);
    inner->SetAlpha(0.5f);

    // The steps build on each other, so their order matters: the third first undoes the second.
    // With the icon's own 0.8, two halves give 0.8 * 0.5 * 0.5 = 0.2; once inner ignores outer,
    // only one half remains, giving 0.4. In the last step 3 becomes 1 and -1 becomes 0, and at 0
    // the row and icon aren't drawn at all.
    const struct {
        const char* what;
        std::function<void()> change;
        float panel, row, icon;
    } steps[] = {
        {"two halves", [] {}, 0.5f, 0.25f, 0.2f},
        {"inner ignores its parents", [&] { inner->ignoreParentGroups = true; }, 0.5f, 0.5f, 0.4f},
        {"outer disabled", [&] { inner->ignoreParentGroups = false; outer->SetEnabled(false); }, 1.0f, 0.5f, 0.4f},
        {"alpha clamped", [&] { outer->SetEnabled(true); outer->SetAlpha(3); inner->SetAlpha(-1); }, 1.0f, -1, -1},
    };
    for (const auto& s : steps) {
        s.change();
        EXPECT_FLOAT_EQ(DrawnAlphaOf(panel), s.panel) << s.what;
        EXPECT_FLOAT_EQ(DrawnAlphaOf(row), s.row) << s.what;
        EXPECT_FLOAT_EQ(DrawnAlphaOf(icon), s.icon) << s.what;
    }
    // The group's alpha itself is 0 here; the -1 above only meant that no command was found.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(row->gameObject()), 0.0f);
    EXPECT_FLOAT_EQ(outer->alpha(), 1.0f);
}

TEST(CanvasGroups, NotInteractableStopsButtonsButNotHitTesting) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    Image* panel = MakeImage("Panel", canvas->transform(), Fill());
    Image* image = MakeImage("Button", panel->transform(), Box({0, 0}, {200, 80}));
    auto* button = image->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    // Set on the panel's group, not on the button, which must take it from its parent.
    group->interactable = false;
    UISystem& ui = UISystem::Current();
    EXPECT_EQ(ui.Raycast({960, 540}), image->gameObject());
    // A press and then a release at the same point, the screen centre, which together make a
    // click.
    ui.ProcessPointer({-1, {960, 540}, true, true});
    ui.ProcessPointer({-1, {960, 540}, false, true});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsInteractable());
    // The same two events now count, which shows that the zero above came from the group and not
    // from a missed button.
    group->interactable = true;
    ui.ProcessPointer({-1, {960, 540}, true, true});
    ui.ProcessPointer({-1, {960, 540}, false, true});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
