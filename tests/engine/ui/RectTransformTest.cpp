/*
 * Checks where a RectTransform ends up on screen, given its anchors, pivot, anchored position and
 * size. A table of placements is checked at the reference resolution, where the canvas scale is 1,
 * and some of its rows are used again on a wider screen. The later tests change the screen, the
 * sizes, the local position or the parent and check that the anchored values and the screen rect
 * stay in step, then cover copies, scene files and hits on a rotated rect. Rects are read straight
 * after a change, with no frame run in between.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Screen.h"

using namespace nw;
using namespace nw::uitest;

namespace {

// The values of a Place are lower anchor, upper anchor, pivot, anchored position and size delta,
// in that order.
struct PlacementCase {
    const char* what;
    Place parent;  // under the canvas; the element is placed inside it when nested
    bool nested;
    Place element;
    Rect expected;  // screen pixels at 1920x1080
};

// Adds new objects on each call. Siblings do not move one another, so calling it twice under one
// canvas gives the same rect twice.
Rect ScreenRectOf(const PlacementCase& c, Canvas* canvas) {
    Transform* parent = canvas->transform();
    if (c.nested) parent = MakeRect("Parent", parent, c.parent);
    return MakeRect("Element", parent, c.element)->screenRect();
}

// Fills the parent column in rows that are not nested, where it is not read.
const Place kNone{};
// On screen it covers x 960..1360 and y 540..740.
const Place kParentBox{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200}};  // lower-left corner at the centre

// Size is the parent's size times the anchor span, plus the size delta; the pivot goes to its
// place between the anchors, plus the anchored position. For the top bar: width 1920 - 100 = 1820,
// left 960 - 910 = 50, top 1080 - 5 = 1075, bottom 1075 - 80 = 995. The wider-screen test picks
// rows by index, so new rows belong at the end.
const PlacementCase kCases[] = {
    {"centred box", kNone, false, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}}, {910, 515, 100, 50}},
    {"bottom-left corner, pivot at its corner", kNone, false, {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {10, 20, 100, 50}},
    {"top-right corner with a margin", kNone, false, {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}}, {1810, 1010, 100, 50}},
    {"stretched with insets", kNone, false, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -20}}, {20, 10, 1880, 1060}},
    {"top bar stretched across", kNone, false, {{0, 1}, {1, 1}, {.5f, 1}, {0, -5}, {-100, 80}}, {50, 995, 1820, 80}},
    {"pivot at the upper-left", kNone, false, {{.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {200, 100}}, {960, 440, 200, 100}},
    {"anchors a quarter in", kNone, false, {{.25f, .25f}, {.75f, .75f}, {.5f, .5f}, {0, 0}, {0, 0}}, {480, 270, 960, 540}},
    {"nested at the parent's lower-right", kParentBox, true, {{1, 0}, {1, 0}, {1, 0}, {0, 0}, {50, 50}}, {1310, 540, 50, 50}},
    {"nested, stretched and shifted", kParentBox, true, {{0, 0}, {1, 1}, {.5f, .5f}, {5, 0}, {-20, -20}}, {975, 550, 380, 180}},
    {"nested, centred in a parent pivoted at its corner", kParentBox, true, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {40, 20}}, {1140, 630, 40, 20}},
};

TEST(RectTransformPlacement, ScreenRectsAtTheReferenceResolution) {
    for (const PlacementCase& c : kCases) {
        // A new engine for each row, so no row sees objects left by another.
        Engine engine(ScreenOptions(1920, 1080));
        Canvas* canvas = MakeCanvas();
        EXPECT_EQ(ScreenRectOf(c, canvas), c.expected) << c.what << ": got " << ToString(ScreenRectOf(c, canvas));
    }
}

// A wider screen: the scale is the geometric middle of the width and height ratios, and
// elements keep to their anchors.
TEST(RectTransformPlacement, ScreenRectsOnAWiderScreen) {
    Engine engine(ScreenOptions(2400, 1080));
    Canvas* canvas = MakeCanvas();
    // The ratios are 2400 / 1920 = 1.25 and 1080 / 1080 = 1. Their geometric mean is about 1.118,
    // where a plain average would give 1.125.
    const float s = std::sqrt(2400.0f / 1920.0f);  // match 0.5 between 1.25 and 1
    EXPECT_NEAR(canvas->scaleFactor(), s, 1e-5f);
    struct Wide {
        // Index into kCases, counted from 0.
        int caseIndex;
        // Anchor points move with the screen, while offsets and sizes are multiplied by s. Row 7:
        // the parent's right edge is at 1200 + 400 * s, less the element's own 50 * s. In row 6
        // the anchors alone set the size, so s drops out: a quarter of 2400 is 600.
        Rect expected;
    } wide[] = {
        {0, {1200 - 50 * s, 540 - 25 * s, 100 * s, 50 * s}},
        {2, {2400 - 110 * s, 1080 - 70 * s, 100 * s, 50 * s}},
        {3, {20 * s, 10 * s, 2400 - 40 * s, 1080 - 20 * s}},
        {6, {600, 270, 1200, 540}},
        {7, {1200 + 350 * s, 540, 50 * s, 50 * s}},
    };
    for (const Wide& w : wide) {
        const PlacementCase& c = kCases[w.caseIndex];
        const Rect got = ScreenRectOf(c, canvas);
        EXPECT_EQ(got, w.expected) << c.what << ": got " << ToString(got) << " expected " << ToString(w.expected);
    }
}

TEST(RectTransformPlacement, FollowsTheScreenWhenItChanges) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    RectTransform* corner = MakeRect("Corner", canvas->transform(), {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 100}});
    EXPECT_EQ(corner->screenRect(), (Rect{1810, 10, 100, 100}));
    Screen::SetSize(960, 540);  // half the reference: everything at half size
    // The lower-right corner is now at x = 960; the margin of 10 becomes 5 and the size 50, so the
    // left edge is 960 - 5 - 50 = 905.
    EXPECT_EQ(corner->screenRect(), (Rect{905, 5, 50, 50}));
    EXPECT_EQ(corner->anchoredPosition(), (Vector2{-10, 10})) << "the anchored values are what is kept";
    // Drops the override, which brings back the size the engine was started with.
    Screen::ClearSize();
    EXPECT_EQ(corner->screenRect(), (Rect{1810, 10, 100, 100}));
}

TEST(RectTransformPlacement, ConstantPixelSizeIgnoresTheReference) {
    Engine engine(ScreenOptions(1280, 720));
    Canvas* canvas = MakeCanvas();
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
    RectTransform* box = MakeRect("Box", canvas->transform(), {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {100, 100}});
    EXPECT_EQ(box->screenRect(), (Rect{10, 10, 100, 100}));
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    // 1280 / 1920 and 720 / 1080 are both 2/3, so the balance between width and height does not
    // matter here.
    EXPECT_EQ(box->screenRect(), (Rect{10 * 2 / 3.0f, 10 * 2 / 3.0f, 100 * 2 / 3.0f, 100 * 2 / 3.0f}));
}

TEST(RectTransformEdits, OffsetsInsetsAndSizes) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    RectTransform* parent = MakeRect("Panel", canvas->transform(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 300}});
    RectTransform* rt = MakeRect("R", parent, Fill());

    // Offsets are the distances of the lower and upper corners from their anchors. In the 400 x
    // 300 panel the rect runs from (10, 20) to (400 - 30, 300 - 40), which is 360 x 240.
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    EXPECT_EQ(rt->screenRect(), (Rect{10, 20, 360, 240}));
    EXPECT_EQ(rt->offsetMin(), (Vector2{10, 20}));
    EXPECT_EQ(rt->offsetMax(), (Vector2{-30, -40}));

    // Only the vertical axis changes: the bottom goes to 300 - 15 - 50 = 235.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15, 50);
    EXPECT_EQ(rt->screenRect(), (Rect{10, 235, 360, 50})) << "50 high, 15 below the top; x untouched";
    // Now only the horizontal axis: the left edge goes to 400 - 5 - 100 = 295, and y keeps what
    // the call before set.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 5, 100);
    EXPECT_EQ(rt->screenRect(), (Rect{295, 235, 100, 50}));

    rt->SetAnchors({0, 0}, {1, 1});
    // The anchors already stretch to the parent's 400, so the size delta has to become -150 to
    // leave 250.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 250);
    EXPECT_NEAR(rt->rect().width, 250, 1e-3f) << "whatever the anchors stretch to";
}

TEST(RectTransformSync, LocalPositionFollowsAndMovesTheAnchoredPosition) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = MakeRect("Panel", canvas->transform(), {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 400}});
    RectTransform* child = MakeRect("Child", panel, {{1, 1}, {1, 1}, {.5f, .5f}, {-50, -50}, {100, 100}});
    // The child's pivot sits 50 in from the panel's upper-right corner, relative to the panel's pivot.
    EXPECT_EQ(child->localPosition(), (Vector3{350, 350, 0}));

    // A tween (or a script) moving the local position moves the anchored position with it.
    child->SetLocalPosition({300, 320, 0});
    // The anchor is the panel's upper-right corner, (400, 400) from its pivot: 300 - 400 = -100
    // and 320 - 400 = -80.
    EXPECT_EQ(child->anchoredPosition(), (Vector2{-100, -80}));
    EXPECT_EQ(child->screenRect(), (Rect{350, 370, 100, 100}));

    // Growing the panel keeps the child on its anchor (its upper-right corner).
    panel->SetSizeDelta({600, 500});
    // The anchored position is the value that is kept and the local one follows: with the corner
    // now at (600, 500) it becomes (500, 420), and the left edge on screen is 100 + 500 - 50 =
    // 550.
    EXPECT_EQ(child->anchoredPosition(), (Vector2{-100, -80}));
    EXPECT_EQ(child->screenRect(), (Rect{550, 470, 100, 100}));

    // World placement read through the plain transform agrees with the rect.
    EXPECT_EQ(child->position(), (Vector3{600, 520, 0}));
}

TEST(RectTransformSync, ReparentingKeepsLocalValuesOrWorldPlacement) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    RectTransform* a = MakeRect("A", canvas->transform(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200}});
    RectTransform* b = MakeRect("B", canvas->transform(), {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {300, 300}});
    RectTransform* item = MakeRect("Item", a, {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}});

    // false keeps the anchored values and lets the item move. B covers x 1620..1920 and y
    // 780..1080, so 10 in from its lower-left corner is (1630, 790).
    item->SetParent(b, false);
    EXPECT_EQ(item->anchoredPosition(), (Vector2{10, 10}));
    EXPECT_EQ(item->screenRect(), (Rect{1630, 790, 50, 50})) << "same place relative to the new parent";

    const Rect before = item->screenRect();
    // true does the opposite: the screen rect stays and the anchored position is worked out anew.
    // A starts at the screen's corner, so the new values equal the screen position.
    item->SetParent(a, true);
    EXPECT_EQ(item->screenRect(), before) << "kept where it was on screen";
    EXPECT_EQ(item->anchoredPosition(), (Vector2{1630, 790}));
}

TEST(RectTransformSync, CopiesKeepTheirPlacement) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = MakeRect("Panel", canvas->transform(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {500, 500}});
    RectTransform* original = MakeRect("Toast", panel, {{1, 1}, {1, 1}, {1, 1}, {-20, -30}, {120, 40}});
    GameObject* copy = Instantiate(original->gameObject(), panel);
    // transform() gives the base type; the cast shows that the copy has a real RectTransform and
    // not a plain Transform.
    auto* rt = dynamic_cast<RectTransform*>(copy->transform());
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->anchorMin(), (Vector2{1, 1}));
    EXPECT_EQ(rt->pivot(), (Vector2{1, 1}));
    EXPECT_EQ(rt->sizeDelta(), (Vector2{120, 40}));
    EXPECT_EQ(rt->anchoredPosition(), (Vector2{-20, -30}));
    // Both have the same panel as parent, so equal anchored values must give the same rect: x 500
    // - 20 - 120 = 360, y 500 - 30 - 40 = 430.
    EXPECT_EQ(rt->screenRect(), original->screenRect());
}

TEST(RectTransformSync, SceneFilesPlaceRects) {
    Engine engine(ScreenOptions(1920, 1080));
    const Json scene = Json::parse(R"({
      "name": "UiScene",
      "objects": [
        { "id": "canvas", "name": "Canvas", "components": [ {"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": 3}} ],
          "children": [
            { "id": "bar", "name": "Bar", "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                                     "anchoredPosition": [0, -10], "sizeDelta": [-40, 60]}},
                {"type": "Image", "fields": {"color": [1, 0, 0, 1], "type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.25}} ] } ] } ] })");
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(scene, "content/scenes/UiScene.scene.json")) << engine.scenes().lastError();
    GameObject* bar = GameObject::Find("Bar");
    ASSERT_NE(bar, nullptr);
    auto* rt = dynamic_cast<RectTransform*>(bar->transform());
    ASSERT_NE(rt, nullptr);
    // Width 1920 - 40 = 1880, centred, so the left is 20. The top is 1080 - 10 = 1070 and the
    // bottom 60 below it, at 1010.
    EXPECT_EQ(rt->screenRect(), (Rect{20, 1010, 1880, 60}));
    auto* image = bar->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.25f);
    EXPECT_EQ(GameObject::Find("Canvas")->GetComponent<Canvas>()->sortingOrder, 3);
}

TEST(RectTransformQueries, RotatedRectsHitExactly) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* canvas = MakeCanvas();
    RectTransform* diamond = MakeRect("Diamond", canvas->transform(), Box({0, 0}, {100, 100}));
    // The turn is about the pivot, which is the box's centre, so the diamond stays centred on
    // (960, 540).
    diamond->SetLocalRotation(Quaternion::Euler(0, 0, 45));
    EXPECT_TRUE(diamond->ContainsScreenPoint({960, 540}));
    EXPECT_TRUE(diamond->ContainsScreenPoint({960 + 69, 540})) << "a tip reaches 70.7 out";
    // A point is inside when its distances across and up add up to at most 70.7; here they make
    // 90.
    EXPECT_FALSE(diamond->ContainsScreenPoint({960 + 45, 540 + 45})) << "inside the unrotated box, outside the diamond";
    // For a rotated rect, screenRect is the upright box around it, 141.4 wide. It holds points
    // outside the diamond, so a hit test cannot rely on it alone.
    const Rect bounds = diamond->screenRect();
    EXPECT_NEAR(bounds.width, 100 * std::sqrt(2.0f), 1e-2f);
}

}  // namespace
