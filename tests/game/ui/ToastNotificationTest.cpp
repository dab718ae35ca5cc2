// The toast area and its messages: placement for every screen position, the physics-step
// clock, fades, themes, icons and the failures that must not stop the game.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "src/ui/ToastNotification.h"

namespace nw {
namespace {

constexpr const char* kTemplate = "content/templates/toast_message.json";
// The template's message: 560 x 120 with a 72-unit icon column.
constexpr float kW = 560, kH = 120, kIcon = 72;
// The width of a message shown without an icon: 560 - 1.5 * 72 = 452. One and a half icon columns
// go, not just one.
constexpr float kNarrowW = kW - 1.5f * kIcon;

// Every frame count in these tests doubles as a count of physics steps because of this setting:
// RunFrames(50) is 50 steps, or 1 s of message clock. With another frame time the exact step
// numbers below would no longer hold.
EngineOptions PhysicsStepPerFrame() {
    EngineOptions o;
    o.fixedFrameTime = 0.02;  // exactly one physics step per frame
    return o;
}

// What a test wants of its area; MakeArea copies it into the component. Several defaults differ on
// purpose from the shared state of a fresh engine (TopRight against TopLeft, dark theme and timer
// bar on against off), so a value that was not taken over from the area is noticed.
struct AreaSettings {
    bool canvasGroup = true;
    bool darkTheme = true;
    bool stopOnOver = true;
    bool hideOnClick = true;
    bool showTimerRender = true;
    Vector2 margin{20, 20};
    MessageScreenPosition position = MessageScreenPosition::TopRight;
    TimerDirection direction = TimerDirection::LeftToRight;
    // An empty path means that MakeArea leaves the area without a template.
    std::string prefab = kTemplate;
};


// Each test gets its own engine and its own log. The toast's state is mostly static, so tests read
// and change it through ToastNotification itself, and a new engine is what brings it back to its
// initial values.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<Engine>(PhysicsStepPerFrame());
        // Added after the engine is built, so entries written during its construction are not in
        // log_. A test that expects an empty log depends on this order.
        Log::AddSink(&log_);
    }
    void TearDown() override {
        // The log holds the address of a fixture member, so it has to be taken out before the
        // fixture goes.
        Log::RemoveSink(&log_);
        engine_.reset();
    }

    // Builds Canvas > ToastArea and wakes the area with the given settings. The underscore fields
    // are the area's own settings; waking carries them into the static fields of the same names.
    // After this call tests therefore change the static fields, not the component. The returned
    // pointer is good until the area is destroyed or the engine is reset.
    ToastNotification* MakeArea(const AreaSettings& s = {}) {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* area = GameObject::Create("ToastArea");
        area->SetActive(false);  // the settings are in place before it wakes
        area->transform()->SetParent(canvas->transform(), false);
        area->AddComponent<RectTransform>();
        // The presence of this component decides between fading and vanishing at once, so it has
        // to be there before the area wakes.
        if (s.canvasGroup) area->AddComponent<CanvasGroup>();
        auto* toast = area->AddComponent<ToastNotification>();
        if (!s.prefab.empty()) toast->_messagePrefab = AssetRef<ObjectTemplate>(Assets::Load<ObjectTemplate>(s.prefab));
        toast->_darkTheme = s.darkTheme;
        toast->_stopOnOver = s.stopOnOver;
        toast->_hideOnClick = s.hideOnClick;
        toast->_showTimerRender = s.showTimerRender;
        toast->_margin = s.margin;
        toast->_messageScreenPosition = s.position;
        toast->_timerDirection = s.direction;
        // Waking happens here, with all settings in place. It also sets toastNotification, which
        // the helpers below use to find the area.
        area->SetActive(true);
        return toast;
    }

    // Null while no area has woken in this engine.
    static RectTransform* Area() { return ToastNotification::toastNotification.get(); }
    // The message on screen (an earlier one may still wait for the end of the frame).
    static GameObject* Message() {
        if (!Area()) return nullptr;
        // Both checks are needed: a replaced message stays a child, inactive, until the frame
        // ends, and a test may put other objects in the area.
        for (Transform* c : Area()->children())
            if (c->gameObject()->activeSelf() && c->gameObject()->name() == "Message") return c->gameObject();
        return nullptr;
    }
    // Counts active children whatever their name, so two messages shown at once give 2 where
    // Message() would return just the first.
    static int ShownCount() {
        int n = 0;
        if (Area())
            for (Transform* c : Area()->children()) n += c->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
    // Finds a child of the shown message by path, such as "Icons/Info". Gives null when there is
    // no message or no such child; the tests that look inside a part rely on it being there.
    static GameObject* Part(const char* path) {
        GameObject* m = Message();
        Transform* t = m ? m->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    // Needs the part to exist, as the result of Part is used without a check.
    static RectTransform* PartRect(const char* path) { return dynamic_cast<RectTransform*>(Part(path)->transform()); }
    static ToastNotificationMessage* Clock() { return Message()->GetComponent<ToastNotificationMessage>(); }
    // Needs an area built with canvasGroup on.
    static float Alpha() { return Area()->gameObject()->GetComponent<CanvasGroup>()->alpha(); }
    // The text of the shown message, or JSON null when none is shown. It changes within the call
    // that shows or hides, with no frame in between.
    static nlohmann::json Shown() { return Probe::Query("toast"); }

    // Frames until the message is gone (at most `limit`), or -1.
    int FramesUntilGone(int limit) {
        // The frame runs before the check, so the result is the number of frames run, and a
        // message that goes in the very next frame gives 1.
        for (int i = 1; i <= limit; ++i) {
            engine_->Frame();
            if (Shown().is_null()) return i;
        }
        return -1;
    }

    std::unique_ptr<Engine> engine_;
    RecordingSink log_;
};

// Compares each axis with an absolute tolerance of a thousandth of a unit. The label tells which
// case of a loop failed.
void ExpectVec(Vector2 actual, Vector2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

// ---- placement

struct PlacementCase {
    MessageScreenPosition position;
    // Expected for both anchorMin and anchorMax: the area hangs on one point of the screen and
    // does not stretch.
    Vector2 anchor;
    // Corner position as a function of (w, h, margin).
    Vector2 (*corner)(float w, float h, Vector2 m);
};

// The corner is the area's bottom left, since its pivot is (0, 0), measured from the anchor.
// TopRight with a 560 x 120 box and margin (20, 20) gives (-580, -140): the right edge lies at
// -580 + 560 = -20 and the top at -140 + 120 = -20, both one margin inside the screen. Center
// takes no margin.
const PlacementCase kPlacements[] = {
    {MessageScreenPosition::TopLeft, {0, 1}, [](float, float h, Vector2 m) { return Vector2{m.x, -h - m.y}; }},
    {MessageScreenPosition::TopCenter, {0.5f, 1}, [](float w, float h, Vector2 m) { return Vector2{-w / 2, -h - m.y}; }},
    {MessageScreenPosition::TopRight, {1, 1}, [](float w, float h, Vector2 m) { return Vector2{-w - m.x, -h - m.y}; }},
    {MessageScreenPosition::Center, {0.5f, 0.5f}, [](float w, float h, Vector2) { return Vector2{-w / 2, -h / 2}; }},
    {MessageScreenPosition::BottomLeft, {0, 0}, [](float, float, Vector2 m) { return Vector2{m.x, m.y}; }},
    {MessageScreenPosition::BottomCenter, {0.5f, 0}, [](float w, float, Vector2 m) { return Vector2{-w / 2, m.y}; }},
    {MessageScreenPosition::BottomRight, {1, 0}, [](float w, float, Vector2 m) { return Vector2{-w - m.x, m.y}; }},
};

TEST_F(ToastTest, EveryScreenPositionPlacesTheAreaByItsTable) {
    MakeArea();
    // The second margin has different x and y, so mixing up the axes shows; with (20, 20) it would
    // not.
    for (Vector2 margin : {Vector2{20, 20}, Vector2{5, 33}}) {
        ToastNotification::margin = margin;
        for (const PlacementCase& c : kPlacements) {
            for (bool withIcon : {false, true}) {
                const std::string what = "position " + std::to_string(static_cast<int>(c.position)) + (withIcon ? " with icon" : " without icon") +
                                         " margin " + std::to_string(margin.y);
                ToastNotification::messageScreenPosition = c.position;
                // No frame runs in these loops, so each Show replaces a message that has not aged,
                // and the placement has to be right as soon as Show returns.
                ToastNotification::Show("Placed", 2.0f, withIcon ? "info" : "");
                const float w = withIcon ? kW : kNarrowW;
                ExpectVec(Area()->anchorMin(), c.anchor, what + ": anchorMin");
                ExpectVec(Area()->anchorMax(), c.anchor, what + ": anchorMax");
                ExpectVec(Area()->pivot(), {0, 0}, what + ": pivot");
                ExpectVec(Area()->sizeDelta(), {w, kH}, what + ": area size");
                ExpectVec(dynamic_cast<RectTransform*>(Message()->transform())->sizeDelta(), {w, kH}, what + ": message size");
                ExpectVec(Area()->anchoredPosition(), c.corner(w, kH, margin), what + ": corner");
                // Placed by the table, the whole box is on screen for every position.
                const Rect screen = Area()->screenRect();
                // The small allowance covers float rounding for edges that lie on the border.
                EXPECT_GE(screen.x, -1e-3) << what;
                EXPECT_GE(screen.y, -1e-3) << what;
                EXPECT_LE(screen.xMax(), Screen::width() + 1e-3) << what;
                EXPECT_LE(screen.yMax(), Screen::height() + 1e-3) << what;
            }
        }
    }
}

// The position is already TopRight here, whose anchor is (1, 1), yet the anchors are (0, 0):
// waking only prepares the area, and Show applies the placement table.
TEST_F(ToastTest, AreaIsAnchoredAtItsBottomLeftCornerWhenCreated) {
    MakeArea();
    ExpectVec(Area()->anchorMin(), {0, 0}, "anchorMin");
    ExpectVec(Area()->anchorMax(), {0, 0}, "anchorMax");
    ExpectVec(Area()->pivot(), {0, 0}, "pivot");
    EXPECT_TRUE(ToastNotification::isCanvasGroup);
    EXPECT_EQ(ToastNotification::messageScreenPosition, MessageScreenPosition::TopRight);
}

// ---- the message's look

TEST_F(ToastTest, NoIconNarrowsTheBoxAndCentresTheSmallerText) {
    MakeArea();
    ToastNotification::Show("Torch On");
    EXPECT_EQ(Shown(), "Torch On");
    ExpectVec(PartRect("Background")->sizeDelta(), {kNarrowW, kH}, "background");
    // Without an icon the template's 420 x 100 text box shrinks to nine tenths, 378 x 90.
    ExpectVec(PartRect("Text")->sizeDelta(), {420 * 0.9f, 100 * 0.9f}, "text size");
    ExpectVec(PartRect("Text")->anchoredPosition(), {0, 0}, "text position");
    EXPECT_EQ(Part("Text")->GetComponent<Text>()->alignment, TextAnchor::MiddleCenter);
    for (Transform* icon : Part("Icons")->transform()->children()) EXPECT_FALSE(icon->gameObject()->activeSelf());
}

// Icons are found by child name, so the given name is first brought to the form of those names:
// "SUCCESS" becomes "Success" and matches Icons/Success.
TEST_F(ToastTest, IconNamesAreCapitalisedAndAnUnknownOneShowsNone) {
    MakeArea();
    ToastNotification::Show("Saved", "SUCCESS");
    EXPECT_TRUE(Part("Icons/Success")->activeSelf());
    ExpectVec(PartRect("Background")->sizeDelta(), {kW, kH}, "full width with an icon");
    ExpectVec(PartRect("Text")->anchoredPosition(), {48, 0}, "text beside the icon");

    ToastNotification::Show("Odd", "sparkles");
    EXPECT_EQ(Shown(), "Odd");
    for (Transform* icon : Part("Icons")->transform()->children()) EXPECT_FALSE(icon->gameObject()->activeSelf());
    // The layout depends on whether an icon name was given, not on whether it was found: the box
    // is 560 wide here, not 452.
    ExpectVec(Area()->sizeDelta(), {kW, kH}, "an unknown icon keeps the icon layout");
}

TEST(ToastCapitalize, FirstUpperRestLower) {
    // The empty string has no first letter to raise and must come back empty; a leading digit
    // stays as it is while the rest is still lowered.
    const std::pair<const char*, const char*> cases[] = {
        {"SUCCESS", "Success"}, {"info", "Info"}, {"wArNiNg", "Warning"}, {"", ""}, {"x", "X"}, {"9lives", "9lives"}};
    for (auto [in, out] : cases) EXPECT_EQ(ToastNotification::Capitalize(in), out) << in;
}

TEST_F(ToastTest, LightThemeRecoloursTextBackgroundTimerAndIcon) {
    AreaSettings s;
    s.darkTheme = false;
    MakeArea(s);
    ToastNotification::Show("Light", 2.0f, "info");
    // Checks the four channels one by one, so a failure names the part and shows which value is
    // off.
    auto expectColor = [](Color c, Color e, const char* what) {
        EXPECT_NEAR(c.r, e.r, 1e-4) << what;
        EXPECT_NEAR(c.g, e.g, 1e-4) << what;
        EXPECT_NEAR(c.b, e.b, 1e-4) << what;
        EXPECT_NEAR(c.a, e.a, 1e-4) << what;
    };
    expectColor(Part("Text")->GetComponent<Text>()->color, {0.26f, 0.26f, 0.26f, 1}, "text");
    expectColor(Part("Background")->GetComponent<Image>()->color, {1, 1, 1, 0.78f}, "background");
    expectColor(Part("Timer")->GetComponent<Image>()->color, {0.26f, 0.26f, 0.26f, 0.39f}, "timer");
    expectColor(Part("Icons/Info")->GetComponent<Image>()->color, {0.26f, 0.26f, 0.26f, 0.7f}, "icon");
    // An icon that is not shown keeps its own colour.
    expectColor(Part("Icons/Success")->GetComponent<Image>()->color, {0.45f, 0.85f, 0.5f, 1}, "other icon");
}

TEST_F(ToastTest, DarkThemeKeepsTheTemplateColours) {
    MakeArea();
    ToastNotification::Show("Dark", 2.0f, "info");
    const Color text = Part("Text")->GetComponent<Text>()->color;
    const Color bg = Part("Background")->GetComponent<Image>()->color;
    // Each value checked here differs from its light counterpart (0.26 for text and icon, 0.78 for
    // the background's alpha), so a recolouring by mistake would fail.
    EXPECT_FLOAT_EQ(text.r, 1);
    EXPECT_FLOAT_EQ(bg.a, 0.9f);
    EXPECT_FLOAT_EQ(Part("Icons/Info")->GetComponent<Image>()->color.b, 1);
}

// ---- the clock, in physics steps

TEST_F(ToastTest, TimesBelowMinusOneMeanTheMinimumTime) {
    MakeArea();
    // The limit itself, -1, belongs to the minimum. NaN is the special case: it fails every
    // ordered comparison, so a plain "t <= -1" would let it through as a time that is never over.
    for (float t : {-1.0f, -5.0f, -1e9f, std::numeric_limits<float>::quiet_NaN()}) {
        ToastNotification::Show("Minimum", t);
        EXPECT_FLOAT_EQ(Clock()->messageTime, ToastNotification::minimumMessageTime) << t;
    }
    // Just above -1 is taken as given: a negative time that has already run out.
    ToastNotification::Show("Odd", -0.5f);
    EXPECT_FLOAT_EQ(Clock()->messageTime, -0.5f);
}

TEST_F(ToastTest, DefaultMessageLastsThreeSecondsThenFadesOverThirteenSteps) {
    MakeArea();
    ToastNotification::Show("Torch On");
    // 3 s of 0.02 s steps: the clock sees 3 < elapsed on the 152nd step (150 steps sum to just
    // under 3 in floats), and the fade takes 13 more (1.0 down by 0.08 to below 0.01).
    engine_->RunFrames(151);
    // Still false after 151 steps, which pins the start of the fade to exactly the next one.
    EXPECT_FALSE(ToastNotification::isHiding);
    engine_->RunFrames(1);
    EXPECT_TRUE(ToastNotification::isHiding);
    // After 12 fade steps the alpha is 1 - 0.96 = 0.04, still above 0.01; the 13th takes it below.
    EXPECT_EQ(FramesUntilGone(40), 13);
    EXPECT_FALSE(ToastNotification::isHiding);
    EXPECT_EQ(ShownCount(), 0);
}

// With no alpha to lower there is no fade phase, so isHiding stays false and the message goes in
// the same step that finds its time over.
TEST_F(ToastTest, WithoutCanvasGroupTheMessageGoesAtOnceWhenItsTimeIsOver) {
    AreaSettings s;
    s.canvasGroup = false;
    MakeArea(s);
    EXPECT_FALSE(ToastNotification::isCanvasGroup);
    ToastNotification::Show("No fade", 1.0f);
    // 50 steps of 0.02 sum to just under 1 in floats, so the 52nd step sees the time is over.
    EXPECT_EQ(FramesUntilGone(200), 52);
    EXPECT_FALSE(ToastNotification::isHiding);
}

TEST_F(ToastTest, FadeInRisesByFiveHundredthsPerStep) {
    MakeArea();
    // Ten seconds keep the fade-out far from the 20 steps looked at here.
    ToastNotification::Show("Fading in", 10.0f);
    EXPECT_FLOAT_EQ(Alpha(), 0);
    engine_->RunFrames(1);
    EXPECT_NEAR(Alpha(), 0.05f, 1e-5);
    // Ten steps in total: 10 * 0.05 = 0.5. Ten more reach 1.
    engine_->RunFrames(9);
    EXPECT_NEAR(Alpha(), 0.5f, 1e-4);
    engine_->RunFrames(10);
    EXPECT_FLOAT_EQ(Alpha(), 1);
}

TEST_F(ToastTest, TimeZeroHasNoTimerBarAndStaysUntilClickedOrReplaced) {
    MakeArea();
    ToastNotification::Show("Stays", 0.0f);
    EXPECT_FALSE(Part("Timer")->activeSelf());
    // 1000 steps are 20 s. The clock does not count at all for a time of 0, so timeElapsed stays 0
    // and there is no end to reach.
    engine_->RunFrames(1000);
    EXPECT_EQ(Shown(), "Stays");
    EXPECT_FLOAT_EQ(Clock()->timeElapsed, 0);
    // A click takes the message away at once, without a fade, so the next check needs no frame.
    Message()->GetComponent<Button>()->Click();
    EXPECT_TRUE(Shown().is_null());
}

TEST_F(ToastTest, TimerBarIsHiddenWhenTheAreaDoesNotShowIt) {
    AreaSettings s;
    s.showTimerRender = false;
    MakeArea(s);
    // The time is not 0, so it is the area's setting alone that hides the bar.
    ToastNotification::Show("No bar", 3.0f);
    EXPECT_FALSE(Part("Timer")->activeSelf());
}

TEST_F(ToastTest, TimerBarSpansTheAreaAndShrinksTowardsItsRightEnd) {
    MakeArea();
    ToastNotification::Show("Bar", 2.0f, "info");
    // The bar's starting width and anchors are read after a first frame, once the message's clock
    // has started.
    engine_->RunFrames(1);  // started, one step taken
    RectTransform* bar = PartRect("Timer");
    EXPECT_FLOAT_EQ(Clock()->initialWidth, kW);
    ExpectVec(bar->anchorMin(), {1, 1}, "bar anchor");
    ExpectVec(bar->pivot(), {1, 1}, "bar pivot");
    // The bar is 7% as high as the message: 0.07 * 120 = 8.4.
    EXPECT_NEAR(bar->sizeDelta().y, 0.07f * kH, 1e-4);
    // With the step above this makes 50, or 1 s of 2, so half of 560 is left: 280. One step is
    // worth 560 * 0.02 / 2 = 5.6 units, so the tolerance of 0.1 still catches a clock that is one
    // step off.
    engine_->RunFrames(49);  // 1 s of 2
    EXPECT_NEAR(bar->sizeDelta().x, kW / 2, 0.1);
    ExpectVec(bar->anchoredPosition(), {0, 0}, "the right end stays");
}

// The bar's pivot stays on its right in this direction too, so the bar has to move left as it
// shrinks. At width 106.4 its position is 106.4 - 560 = -453.6, which leaves the left end at -560.
TEST_F(ToastTest, RightToLeftKeepsTheLeftEndAndLosesLengthFromTheRight) {
    AreaSettings s;
    s.direction = TimerDirection::RightToLeft;
    MakeArea(s);
    ToastNotification::Show("Bar", 2.0f, "info");
    engine_->RunFrames(1);
    RectTransform* bar = PartRect("Timer");
    EXPECT_FALSE(Clock()->leftToRight);
    for (int i = 0; i < 4; ++i) {
        engine_->RunFrames(20);
        const float width = bar->sizeDelta().x;
        // Pivot on the right: left end = position - width, right end = position.
        EXPECT_NEAR(bar->anchoredPosition().x - width, -kW, 1e-2) << "left end at step " << (i + 1) * 20;
        EXPECT_NEAR(bar->anchoredPosition().x, width - kW, 1e-2);
    }
    // 81 steps are 1.62 s of 2, so 19% of 560 is left, about 106, under the quarter of 140.
    EXPECT_LT(bar->sizeDelta().x, kW * 0.25f);
}

TEST_F(ToastTest, ClockStopsWhileThePointerIsOverTheArea) {
    MakeArea();
    ToastNotification::Show("Hold", 1.0f);
    engine_->RunFrames(10);
    const float elapsed = Clock()->timeElapsed;
    const float width = PartRect("Timer")->sizeDelta().x;
    auto* ui = Area()->gameObject()->GetComponent<ToastNotification>();
    PointerEventData e;
    // The handlers are called directly on the component, so the test needs no real pointer and no
    // hit testing.
    ui->OnPointerEnter(e);
    EXPECT_TRUE(ToastNotification::isStoped);
    // 200 steps are 4 s, four times the message's whole time; a clock that still ran would have
    // removed it.
    engine_->RunFrames(200);
    EXPECT_FLOAT_EQ(Clock()->timeElapsed, elapsed);
    EXPECT_FLOAT_EQ(PartRect("Timer")->sizeDelta().x, width);
    EXPECT_EQ(Shown(), "Hold");
    ui->OnPointerExit(e);
    EXPECT_FALSE(ToastNotification::isStoped);
    // One step is enough: the clock goes on from where it stopped.
    engine_->RunFrames(1);
    EXPECT_GT(Clock()->timeElapsed, elapsed);
}

TEST_F(ToastTest, PointerOverDoesNotStopTheClockWhenTheAreaDoesNotWantIt) {
    AreaSettings s;
    s.stopOnOver = false;
    auto* ui = MakeArea(s);
    ToastNotification::Show("Runs on", 1.0f);
    PointerEventData e;
    ui->OnPointerEnter(e);
    EXPECT_FALSE(ToastNotification::isStoped);
}

TEST_F(ToastTest, ClockStandsStillWhileGameTimeIsStopped) {
    MakeArea();
    ToastNotification::Show("Paused", 1.0f);
    engine_->RunFrames(5);
    const float elapsed = Clock()->timeElapsed;
    Time::SetTimeScale(0);
    // Frames still run at time scale 0, but the message's clock must not move with them, even over
    // far more frames than its 1 s would need.
    engine_->RunFrames(500);
    EXPECT_FLOAT_EQ(Clock()->timeElapsed, elapsed);
    EXPECT_EQ(Shown(), "Paused");
    // The scale is set through Time and not through the fixture, so the test puts it back itself.
    Time::SetTimeScale(1);
}

// ---- one message at a time

TEST_F(ToastTest, SecondShowReplacesTheFirstAtOnce) {
    MakeArea();
    ToastNotification::Show("First", 3.0f);
    engine_->RunFrames(3);
    ToastNotification::Show("Second", 3.0f);
    EXPECT_EQ(Shown(), "Second");
    // The first message may still be a child at this point, but it is already inactive and so not
    // counted.
    EXPECT_EQ(ShownCount(), 1);
    // The end of this frame removes the replaced message, leaving one child.
    engine_->RunFrames(1);
    EXPECT_EQ(Area()->children().size(), 1u);
}

TEST_F(ToastTest, ShowDuringAFadeOutIsShownAndFadesInNormally) {
    MakeArea();
    ToastNotification::Show("Going", 0.1f);
    // Waits for the fade to start instead of counting steps. The bound of 100 turns a fade that
    // never comes into a failed assertion and not an endless loop.
    for (int i = 0; i < 100 && !ToastNotification::isHiding; ++i) engine_->RunFrames(1);
    ASSERT_TRUE(ToastNotification::isHiding);
    engine_->RunFrames(4);  // part way out
    ToastNotification::Show("Coming", 3.0f);
    // Show has to end the running fade and start again from alpha 0; otherwise the old fade would
    // go on and take the new message with it.
    EXPECT_FALSE(ToastNotification::isHiding);
    EXPECT_FLOAT_EQ(Alpha(), 0);
    engine_->RunFrames(20);
    EXPECT_FLOAT_EQ(Alpha(), 1);
    EXPECT_EQ(Shown(), "Coming");
}

TEST_F(ToastTest, ClickHidesOnlyWhenTheAreaHidesOnClick) {
    MakeArea();
    ToastNotification::Show("Click me", 3.0f);
    Message()->GetComponent<Button>()->Click();
    EXPECT_TRUE(Shown().is_null());

    // Changed before the next Show, so the result does not depend on whether the flag is read when
    // the message is built or when it is clicked.
    ToastNotification::hideOnClick = false;
    ToastNotification::Show("Cannot click me", 3.0f);
    Message()->GetComponent<Button>()->Click();
    EXPECT_EQ(Shown(), "Cannot click me");
}

TEST_F(ToastTest, HideKeepsAnInactiveTemplateInsideTheArea) {
    MakeArea();
    GameObject* kept = GameObject::Create("KeptTemplate");
    // Being inactive is what spares it: Hide clears away the active children and leaves the
    // others.
    kept->SetActive(false);
    kept->transform()->SetParent(Area(), false);
    ToastNotification::Show("Shown", 3.0f);
    ToastNotification::Hide();
    // Lets the hidden message leave the child list, so that the count covers only what was kept.
    engine_->RunFrames(1);
    ASSERT_EQ(Area()->children().size(), 1u);
    EXPECT_EQ(Area()->children().front()->gameObject(), kept);
}

// ---- what must not stop the game

TEST_F(ToastTest, ShowWithoutAToastAreaShowsNothing) {
    // No area is made, so toastNotification is null. Show and Hide must both return quietly,
    // without even a log entry.
    ToastNotification::Show("Nobody hears", 3.0f);
    ToastNotification::Hide();
    EXPECT_TRUE(Shown().is_null());
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(ToastTest, AreaWithoutTemplateSaysSoAndShowsNothing) {
    AreaSettings s;
    s.prefab.clear();
    MakeArea(s);
    // A missing template is a setup mistake, so unlike a missing area it is logged as an error,
    // yet the call still returns normally.
    ToastNotification::Show("No template");
    EXPECT_TRUE(Shown().is_null());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "no message template"));
}

TEST_F(ToastTest, TemplateMissingItsPartsIsNamedAndStillShown) {
    const auto file = std::filesystem::temp_directory_path() / "nightward_toast_bare.json";
    {
        // The inner block closes the stream, so the whole text is in the file before MakeArea
        // loads it.
        std::ofstream out(file);
        // Just a rectangle and the clock: no text, bar, background, icons or button, so Show has
        // to cope without each of them.
        out << R"({"name": "Bare", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 80]}},
                  {"type": "ToastNotificationMessage"}]})";
    }
    AreaSettings s;
    s.prefab = file.string();
    MakeArea(s);
    ToastNotification::Show("Bare", 1.0f);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "lacks"));
    EXPECT_TRUE(log_.Contains("\"Text\""));
    EXPECT_TRUE(log_.Contains("\"Timer\""));
    // No icon was asked for, yet the size stays 300 x 80: the narrowing of the full template does
    // not apply here.
    ExpectVec(Area()->sizeDelta(), {300, 80}, "the message's own size");
    // The clock runs without a bar and the box goes when its time is over.
    EXPECT_GT(FramesUntilGone(200), 0);
    std::filesystem::remove(file);
}

TEST_F(ToastTest, NewAreaForgetsThePointerOfTheOldOne) {
    auto* first = MakeArea();
    PointerEventData e;
    // isStoped is static and outlives this area, so without a reset the next area's messages would
    // stand still for good.
    first->OnPointerEnter(e);
    ASSERT_TRUE(ToastNotification::isStoped);
    // The old area goes with its scene while the pointer is over it: no exit ever comes.
    DestroyImmediate(first->gameObject()->transform()->parent()->gameObject());
    // Waking the new area is what clears the flag, before any message is shown.
    MakeArea();
    EXPECT_FALSE(ToastNotification::isStoped);
    ToastNotification::Show("Ticks", 1.0f);
    engine_->RunFrames(3);
    EXPECT_GT(Clock()->timeElapsed, 0);
}

TEST_F(ToastTest, ANewRunStartsWithTheInitialSharedState) {
    MakeArea();
    ToastNotification::messageScreenPosition = MessageScreenPosition::Center;
    // The old engine has to be gone before the new one is built. Assigning the new one directly
    // would construct it while the first still exists.
    engine_.reset();
    engine_ = std::make_unique<Engine>(PhysicsStepPerFrame());
    EXPECT_FALSE(ToastNotification::toastNotification);
    // Neither the Center set above nor the TopRight of the area's settings, so the value does come
    // from the reset.
    EXPECT_EQ(ToastNotification::messageScreenPosition, MessageScreenPosition::TopLeft);
    EXPECT_TRUE(ToastNotification::hideOnClick);
    EXPECT_FLOAT_EQ(ToastNotification::minimumMessageTime, 3);
    // The area had turned both this and the dark theme on, so false shows that they too were put
    // back.
    EXPECT_FALSE(ToastNotification::showTimerRender);
    EXPECT_FALSE(ToastNotification::darkTheme);
}

}  // namespace
}  // namespace nw
