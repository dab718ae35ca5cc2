/*
 * Feeds UISystem pointer samples made by hand and checks which components hear about them. A
 * sample goes to ProcessPointer, which finds the object under the point and passes events up
 * through its parents until a component takes them; what is pressed is kept apart for each pointer
 * id, so the samples must come in the order press, move, release. Two probe classes write what
 * they hear into one shared log. The slider tests build on the same fixture and watch the values
 * that dragging produces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/reflect/Register.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

using namespace nw;
using namespace nw::uitest;

namespace {

// Shared by the whole process and not reset between tests, so a test has to clear it before the
// part it checks.
std::vector<std::string> gLog;

// Declared: takes enter, exit and move, nothing else.
class HoverProbe : public Component, public PointerMoveHandler {
public:
    // Put in front of each entry, so that one log shows the order of events across several probes.
    std::string label;
    void OnPointerEnter(const PointerEventData&) override { gLog.push_back(label + ".enter"); }
    void OnPointerExit(const PointerEventData&) override { gLog.push_back(label + ".exit"); }
    void OnPointerMove(const PointerEventData&) override { gLog.push_back(label + ".move"); }
};
// The call runs during static initialisation, before a test creates a probe. The constant exists
// only to have something to initialise, hence maybe_unused.
[[maybe_unused]] const bool kHoverProbe = DeclarePointerHooks<HoverProbe>();

// Never declared, as a game component might be: it hears events but does not stop them.
class Eavesdropper : public Component {
public:
    // It has no declaration line like the one for HoverProbe, and that absence is what the tests
    // using it are about.
    void OnPointerDown(const PointerEventData&) override { gLog.push_back("eaves.down"); }
    void OnPointerUp(const PointerEventData&) override { gLog.push_back("eaves.up"); }
    void OnPointerClick(const PointerEventData&) override { gLog.push_back("eaves.click"); }
};

// ui is bound to the current UISystem, so it has to be declared after the engine that provides it.
struct Pointers : ::testing::Test {
    Engine engine{ScreenOptions(1920, 1080)};
    Canvas* canvas = MakeCanvas();
    UISystem& ui = UISystem::Current();

    // The sample holds id, position, whether it is pressed and whether the pointer is there at
    // all. Down and Move with pressed set send the same thing; it counts as a press only because
    // the sample before was not pressed.
    void Down(Vector2 p, int id = -1) { ui.ProcessPointer({id, p, true, true}); }
    void Move(Vector2 p, bool pressed, int id = -1) { ui.ProcessPointer({id, p, pressed, true}); }
    void Up(Vector2 p, int id = -1) { ui.ProcessPointer({id, p, false, true}); }

    // The position is an offset from the screen's centre. The listener keeps the bare clicks
    // pointer, so the counter has to outlive the button. The label is a child stretched over the
    // whole button, so a pointer meets the label first and the events have to climb to reach the
    // button.
    Button* MakeButton(const std::string& name, Vector2 at, int* clicks) {
        Image* image = MakeImage(name, canvas->transform(), Box(at, {200, 80}));
        auto* button = image->gameObject()->AddComponent<Button>();
        button->onClick.AddListener([clicks] { ++*clicks; });
        auto* label = MakeRect(name + "Label", image->transform(), Fill())->gameObject()->AddComponent<Text>();
        label->text = name;
        return button;
    }
};

TEST_F(Pointers, AClickOnALabelReachesItsButton) {
    int clicks = 0;
    Button* button = MakeButton("Play", {0, 0}, &clicks);
    EXPECT_EQ(ui.Raycast({960, 540})->name(), "PlayLabel");
    Down({960, 540});
    EXPECT_TRUE(button->isPointerDown());
    Up({960, 540});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPointerDown());

    // Pressed on it and released elsewhere: no click.
    Down({960, 540});
    // The button covers x 860..1060 and y 500..580, so (100, 100) is well outside it.
    Move({100, 100}, true);
    Up({100, 100});
    EXPECT_EQ(clicks, 1);

    // Pressed elsewhere and released on it: no click either.
    Down({100, 100});
    Move({960, 540}, true);
    Up({960, 540});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Pointers, UndeclaredComponentsHearEventsWithoutStoppingThem) {
    int clicks = 0;
    MakeButton("Play", {0, 0}, &clicks);
    // It sits on the label, below the button. If it stopped events, the click would never reach
    // the button.
    GameObject::Find("PlayLabel")->AddComponent<Eavesdropper>();
    gLog.clear();
    Down({960, 540});
    Up({960, 540});
    EXPECT_EQ(clicks, 1) << "the button still got the click";
    // The release is reported before the click.
    EXPECT_EQ(gLog, (std::vector<std::string>{"eaves.down", "eaves.up", "eaves.click"}));
}

TEST_F(Pointers, EnterAndExitFollowTheHoveredChain) {
    // On screen the panel covers x 760..1160 and y 340..740, the item x 910..1010 and y 490..590.
    // So x = 1110 is on the panel but off the item.
    Image* panel = MakeImage("Panel", canvas->transform(), Box({0, 0}, {400, 400}));
    Image* item = MakeImage("Item", panel->transform(), Box({0, 0}, {100, 100}));
    panel->gameObject()->AddComponent<HoverProbe>()->label = "panel";
    item->gameObject()->AddComponent<HoverProbe>()->label = "item";
    gLog.clear();
    Move({960 + 150, 540}, false);  // over the panel only
    // This first sample of the pointer gives an enter and no move.
    EXPECT_EQ(gLog, (std::vector<std::string>{"panel.enter"}));
    gLog.clear();
    Move({960, 540}, false);  // onto the item: the panel stays entered and hears the move
    EXPECT_EQ(gLog, (std::vector<std::string>{"item.enter", "item.move", "panel.move"}));
    gLog.clear();
    Move({10, 10}, false);
    // Exits run from the inside out, and so do the enters in the last list below.
    EXPECT_EQ(gLog, (std::vector<std::string>{"item.exit", "panel.exit"}));
    gLog.clear();
    Move({960, 540}, false);
    // With the last field false the pointer no longer exists, so all it hovered is left, though
    // the position has not changed.
    ui.ProcessPointer({-1, {960, 540}, false, false});  // the pointer goes away
    EXPECT_EQ(gLog, (std::vector<std::string>{"item.enter", "panel.enter", "item.move", "panel.move", "item.exit", "panel.exit"}));
}

TEST_F(Pointers, DirectDeliveryBubblesLikeARealEvent) {
    int clicks = 0;
    Button* button = MakeButton("Quit", {300, 0}, &clicks);
    GameObject* label = GameObject::Find("QuitLabel");
    // The label takes no clicks itself; true means that something on the way up, here the button,
    // did.
    EXPECT_TRUE(ui.DeliverPointerEvent(PointerEventKind::Click, label));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(ui.DeliverPointerEvent(PointerEventKind::Down, button->gameObject()));
    EXPECT_TRUE(button->isPointerDown());
    EXPECT_TRUE(ui.DeliverPointerEvent(PointerEventKind::Up, button->gameObject()));
    EXPECT_FALSE(button->isPointerDown());
    button->gameObject()->SetActive(false);
    // Nothing can take an event on an inactive object or on null: both return false, and the
    // counter stays at 1.
    EXPECT_FALSE(ui.DeliverPointerEvent(PointerEventKind::Click, button->gameObject()));
    EXPECT_FALSE(ui.DeliverPointerEvent(PointerEventKind::Click, nullptr));
    EXPECT_EQ(clicks, 1);

    PointerEventKind kind;
    // An ASSERT, because kind has no value until the lookup succeeds.
    ASSERT_TRUE(PointerEventKindFromName("move", kind));
    EXPECT_EQ(kind, PointerEventKind::Move);
    EXPECT_FALSE(PointerEventKindFromName("hover", kind));
}

TEST_F(Pointers, HandlersMayDestroyWhatWasClicked) {
    int clicks = 0;
    Button* close = MakeButton("Close", {0, 0}, &clicks);
    GameObject* go = close->gameObject();
    // Runs while the button is still raising onClick, so raising the event has to survive the loss
    // of its owner. The counting listener was added first and has already run. The object is
    // captured by value.
    close->onClick.AddListener([go] { DestroyImmediate(go); });
    Down({960, 540});
    Up({960, 540});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(GameObject::Find("Close"), nullptr);
    // The pointer goes on working over what is left.
    int others = 0;
    MakeButton("Other", {0, 0}, &others);
    Down({960, 540});
    Up({960, 540});
    EXPECT_EQ(others, 1);

    // Destroyed while pressed: the release finds nothing to tell.
    Button* doomed = MakeButton("Doomed", {0, 200}, &clicks);
    Down({960, 740});
    DestroyImmediate(doomed->gameObject());
    // The pointer still counts as pressed, but what it pressed is gone; the move and the release
    // must not touch it. The counter is shared with the first button and stays at 1.
    Move({970, 740}, true);
    Up({970, 740});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Pointers, TwoFingersPressTwoButtons) {
    int left = 0, right = 0;
    Button* a = MakeButton("A", {-400, 0}, &left);
    Button* b = MakeButton("B", {400, 0}, &right);
    // The buttons are centred at 960 - 400 = 560 and 960 + 400 = 1360. With ids 0 and 1 each
    // finger keeps its own press, so lifting one leaves the other button down.
    Down({560, 540}, 0);
    Down({1360, 540}, 1);
    EXPECT_TRUE(a->isPointerDown());
    EXPECT_TRUE(b->isPointerDown());
    Up({1360, 540}, 1);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(a->isPointerDown());
    // Released and gone in the same sample: it must still finish the click before the pointer is
    // dropped.
    ui.ProcessPointer({0, {560, 540}, false, false});  // finger lifted
    EXPECT_EQ(left, 1);
}

struct SliderFixture : Pointers {
    Slider* slider = nullptr;
    RectTransform* fill = nullptr;
    RectTransform* handle = nullptr;
    // Values heard through valueChanged, in order; authored counts the calls of onValueChanged,
    // which passes no value.
    std::vector<float> changes;
    int authored = 0;

    void SetUp() override {
        // 400 wide at the centre: x 760..1160. Fill and handle areas span it all.
        Image* bg = MakeImage("Slider", canvas->transform(), Box({0, 0}, {400, 40}));
        slider = bg->gameObject()->AddComponent<Slider>();
        RectTransform* fillArea = MakeRect("Fill Area", bg->transform(), Fill());
        fill = MakeImage("Fill", fillArea, Fill())->rectTransform();
        RectTransform* handleArea = MakeRect("Handle Area", bg->transform(), Fill());
        // Both x anchors are the same, so the handle is 20 wide and centred on its anchor; the
        // slider moves it by changing that anchor. In y it stretches over the area.
        handle = MakeImage("Handle", handleArea, {{0, 0}, {0, 1}, {.5f, .5f}, {0, 0}, {20, 0}})->rectTransform();
        slider->fillRect = fill;
        slider->handleRect = handle;
        slider->valueChanged.AddListener([this](float v) { changes.push_back(v); });
        slider->onValueChanged.AddListener([this] { ++authored; });
    }
};

TEST_F(SliderFixture, DraggingSetsTheValueAndRaisesOncePerChange) {
    slider->SetMaxValue(10);
    EXPECT_TRUE(changes.empty()) << "0 stays 0 within the new range";
    // (860 - 760) / 400 = 0.25, and 0.25 * 10 = 2.5. The handle rests at x = 760, so this press
    // lands on the bare track and the value jumps there.
    Down({760 + 100, 540});  // a quarter along
    EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
    Move({760 + 100, 545}, true);  // moved only across: same value
    Move({760 + 200, 545}, true);
    Move({2000, 545}, true);       // past the end: clamped
    Move({2100, 545}, true);       // still the end: no change
    Up({2100, 545});
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_NEAR(changes[0], 2.5f, 1e-4f);
    EXPECT_NEAR(changes[1], 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(changes[2], 10.0f);
    EXPECT_EQ(authored, 3) << "authored bindings fire as often";

    // The visuals follow the value.
    EXPECT_EQ(fill->anchorMax(), (Vector2{1, 1}));
    slider->SetValue(5);
    EXPECT_EQ(fill->anchorMax(), (Vector2{0.5f, 1}));
    EXPECT_EQ(handle->anchorMin(), (Vector2{0.5f, 0}));
    EXPECT_NEAR(handle->screenRect().center().x, 960, 1e-3f);
    slider->SetValue(5);
    // Three changes from the drag and one from the first SetValue(5).
    EXPECT_EQ(changes.size(), 4u) << "setting the same value raises nothing";
}

TEST_F(SliderFixture, WholeNumbersRaiseOnlyOnSteps) {
    slider->SetMaxValue(4);
    slider->SetWholeNumbers(true);
    changes.clear();
    Down({760, 540});
    // 41 samples, 10 px apart, while the whole steps lie 100 px apart. Only a change of the
    // rounded value may raise the event, and 0 raises nothing as it is the starting value.
    for (int x = 760; x <= 1160; x += 10) Move({static_cast<float>(x), 540}, true);
    Up({1160, 540});
    EXPECT_EQ(changes, (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(SliderFixture, GrabbingTheHandleDoesNotJump) {
    slider->SetValue(0.5f);
    changes.clear();
    // At 0.5 the handle is centred on x = 960 and covers 950..970. The grab keeps its offset of 5,
    // so moving to 1005 puts the centre at 1000, and (1000 - 760) / 400 = 0.6.
    Down({965, 540});  // on the handle, 5 right of its centre
    EXPECT_TRUE(changes.empty());
    Move({1005, 540}, true);  // 40 right = 0.1 of the track
    EXPECT_NEAR(slider->value(), 0.6f, 1e-4f);
}

TEST_F(SliderFixture, FilledImagesFollowByFillAmountAndInactiveSlidersStayQuiet) {
    auto* fillImage = fill->gameObject()->GetComponent<Image>();
    fillImage->type = ImageType::Filled;
    slider->SetValue(0.3f);
    EXPECT_FLOAT_EQ(fillImage->fillAmount(), 0.3f);
    // A filled image keeps its full rect; only its fill amount changes. Moving the anchor as well
    // would shorten the bar twice.
    EXPECT_EQ(fill->anchorMax(), (Vector2{1, 1}));
    changes.clear();
    slider->gameObject()->SetActive(false);
    slider->SetValue(0.9f);
    EXPECT_TRUE(changes.empty()) << "an inactive slider takes the value silently";
    EXPECT_FLOAT_EQ(slider->value(), 0.9f);
}

TEST_F(Pointers, DragsPastTheThresholdReachDragHandlers) {
    // Like Eavesdropper it is not declared, yet it still hears the drag events.
    struct DragProbe : Component {
        int begins = 0, drags = 0, ends = 0;
        void OnBeginDrag(const PointerEventData&) override { ++begins; }
        void OnDrag(const PointerEventData&) override { ++drags; }
        void OnEndDrag(const PointerEventData&) override { ++ends; }
    };
    Image* area = MakeImage("Area", canvas->transform(), Box({0, 0}, {400, 400}));
    auto* probe = area->gameObject()->AddComponent<DragProbe>();
    Down({960, 540});
    Move({965, 540}, true);
    EXPECT_EQ(probe->begins, 0) << "5 px is under the threshold";
    Move({975, 540}, true);
    // 15 px from the press. The sample that crosses the threshold brings both the begin and the
    // first drag.
    EXPECT_EQ(probe->begins, 1);
    EXPECT_EQ(probe->drags, 1);
    Move({990, 540}, true);
    Up({990, 540});
    // The second drag comes from the move to 990; the release adds an end but no further drag.
    EXPECT_EQ(probe->drags, 2);
    EXPECT_EQ(probe->ends, 1);
}

}  // namespace
