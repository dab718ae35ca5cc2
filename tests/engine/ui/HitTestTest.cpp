/*
 * Checks which object a pointer hits when graphics overlap, mostly at one point that all of them
 * cover. The fixture lays a small front image over a larger back one, and each test then changes a
 * single influence, such as sibling order, flags, groups or canvas sorting, and asks again. The
 * answer comes from a new raycast every time, so no frame has to run between a change and its
 * check.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

using namespace nw;
using namespace nw::uitest;

namespace {

constexpr Vector2 kCentre{960, 540};

GameObject* HitAtCentre() { return UISystem::Current().Raycast(kCentre); }

// The engine is declared first because members initialise in order and the canvas and images need
// it. Both images are centred: back reaches 200 units from the centre and front 100. googletest
// builds a new fixture per test, so changes don't carry over.
struct Stack : ::testing::Test {
    Engine engine{ScreenOptions(1920, 1080)};
    Canvas* canvas = MakeCanvas();
    Image* back = MakeImage("Back", canvas->transform(), Box({0, 0}, {400, 400}));
    Image* front = MakeImage("Front", canvas->transform(), Box({0, 0}, {200, 200}));
};

TEST_F(Stack, LaterSiblingsAreInFront) {
    EXPECT_EQ(HitAtCentre(), front->gameObject());
    front->transform()->SetAsFirstSibling();
    EXPECT_EQ(HitAtCentre(), back->gameObject());
    // 150 from the centre is outside front's 100 but inside back's 200.
    EXPECT_EQ(UISystem::Current().Raycast({960 + 150, 540}), back->gameObject()) << "only the back reaches out there";
    EXPECT_EQ(UISystem::Current().Raycast({10, 10}), nullptr);
}

TEST_F(Stack, ChildrenAreInFrontOfTheirParentAndLaterSiblingsOfIt) {
    Image* child = MakeImage("Child", back->transform(), Box({0, 0}, {50, 50}));
    EXPECT_EQ(HitAtCentre(), front->gameObject()) << "the parent's later sibling covers the child";
    // Moves front behind the whole back subtree, so the order from the front becomes child, back,
    // front, as the list below confirms.
    front->transform()->SetAsFirstSibling();
    EXPECT_EQ(HitAtCentre(), child->gameObject());
    const auto all = UISystem::Current().RaycastAll(kCentre);
    // ASSERT stops the test here if the size is wrong, since the lines below index into the list.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].gameObject, child->gameObject());
    EXPECT_EQ(all[1].gameObject, back->gameObject());
    EXPECT_EQ(all[2].gameObject, front->gameObject());
}

// Each switch is turned back on before the next is tried, so every miss has a single cause. The
// clear colour can stay, as it doesn't affect hits, and the canvas comes last because it takes
// everything with it.
TEST_F(Stack, OnlyLiveRaycastTargetsCount) {
    front->raycastTarget = false;
    EXPECT_EQ(HitAtCentre(), back->gameObject()) << "raycastTarget off";
    front->raycastTarget = true;
    front->gameObject()->SetActive(false);
    EXPECT_EQ(HitAtCentre(), back->gameObject()) << "inactive object";
    front->gameObject()->SetActive(true);
    front->SetEnabled(false);
    EXPECT_EQ(HitAtCentre(), back->gameObject()) << "disabled graphic";
    front->SetEnabled(true);
    front->color.a = 0;
    EXPECT_EQ(HitAtCentre(), front->gameObject()) << "a clear graphic still takes pointers";
    canvas->SetEnabled(false);
    EXPECT_EQ(HitAtCentre(), nullptr) << "a disabled canvas takes nothing";
}

TEST_F(Stack, GroupsThatDoNotBlockLetPointersThrough) {
    auto* group = front->gameObject()->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(HitAtCentre(), back->gameObject());
    // A group below that ignores its parents blocks again.
    Image* inner = MakeImage("Inner", front->transform(), Box({0, 0}, {20, 20}));
    auto* innerGroup = inner->gameObject()->AddComponent<CanvasGroup>();
    EXPECT_EQ(HitAtCentre(), back->gameObject()) << "still under the non-blocking group";
    // Cuts inner off from the group on front, so only its own group counts, and that one blocks.
    // Front itself stays open to pointers.
    innerGroup->ignoreParentGroups = true;
    EXPECT_EQ(HitAtCentre(), inner->gameObject());
    group->SetEnabled(false);
    EXPECT_EQ(HitAtCentre(), inner->gameObject());
    // 50 from the centre is beyond inner's 10 but within front's 100, so this asks about front
    // alone.
    EXPECT_EQ(UISystem::Current().Raycast({960 + 50, 540}), front->gameObject()) << "a disabled group blocks nothing";
}

TEST_F(Stack, HigherSortingOrdersAreInFront) {
    // Made after the fixture's canvas but with a lower order, so creation order and sorting order
    // disagree and the order has to win.
    Canvas* overlay = MakeCanvas("Overlay", -1);
    Image* cover = MakeImage("Cover", overlay->transform(), Fill());
    EXPECT_EQ(HitAtCentre(), front->gameObject()) << "a later canvas with a lower order is behind";
    overlay->sortingOrder = 1;
    EXPECT_EQ(HitAtCentre(), cover->gameObject());
    canvas->sortingOrder = 2;
    EXPECT_EQ(HitAtCentre(), front->gameObject());
    const auto all = UISystem::Current().RaycastAll(kCentre);
    ASSERT_EQ(all.size(), 3u);
    // Canvases are sorted before their contents: both images of the canvas at 2 come first, and
    // the full-screen cover at 1 is last.
    EXPECT_EQ(all[2].gameObject, cover->gameObject());
    EXPECT_EQ(all[2].sortingOrder, 1);
}

TEST_F(Stack, NestedCanvasesOverridingSortingTakeTheirOwnPlace) {
    // A nested canvas under the back image, drawn above everything when it overrides sorting.
    RectTransform* nested = MakeRect("Popup", back->transform(), Fill());
    auto* popupCanvas = nested->gameObject()->AddComponent<Canvas>();
    Image* popup = MakeImage("PopupImage", nested, Box({0, 0}, {30, 30}));
    EXPECT_FALSE(popupCanvas->isRootCanvas());
    EXPECT_FLOAT_EQ(popupCanvas->scaleFactor(), canvas->scaleFactor());
    EXPECT_EQ(HitAtCentre(), front->gameObject()) << "inline, it is behind the front image";
    // Until now the popup took its place inside back's subtree, behind front. With the override it
    // is sorted by its own order, 5, above the root canvas.
    popupCanvas->overrideSorting = true;
    popupCanvas->sortingOrder = 5;
    EXPECT_EQ(HitAtCentre(), popup->gameObject());
    // Overriding changes only the sorting. The popup is still a descendant of back, so it goes
    // inactive too and the hit falls to front.
    back->gameObject()->SetActive(false);
    EXPECT_EQ(HitAtCentre(), front->gameObject()) << "it goes with its parent";
}

TEST_F(Stack, TextsAreTargetsToo) {
    // The label fills front and is its child, so it is hit first; once it stops being a target,
    // the pointer reaches the image behind it.
    auto* label = MakeRect("Label", front->transform(), Fill())->gameObject()->AddComponent<Text>();
    label->text = "Play";
    EXPECT_EQ(HitAtCentre(), label->gameObject());
    label->raycastTarget = false;
    EXPECT_EQ(HitAtCentre(), front->gameObject());
}

}  // namespace
