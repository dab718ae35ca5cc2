/*
 * Drives the on-screen controls by putting pointer and touch events into the shared input state,
 * running engine frames, and reading the axes, keys and touches that come out. A fixture builds
 * one canvas holding a stick, a look pad and an attack button, and a smaller-screen variant reuses
 * the same layout to check scaling. The usual order is event, frame, then check, because the
 * controls take up new input while a frame runs. The last test leaves the fixture aside and builds
 * its controls from JSON scene text, including a scene that must be refused.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/Joystick.h"
#include "engine/input/TouchButton.h"
#include "engine/input/TouchPad.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"

using namespace nw;

namespace {

// Sets the screen size and leaves the other options at their defaults.
EngineOptions ScreenOptions(int w, int h) {
    EngineOptions o;
    o.width = w;
    o.height = h;
    return o;
}

// Both anchors are the same point, so the size is fixed and the position is an offset from that
// point of the parent. The attack button, for example, has anchor (1, 0) and offset (-200, 200),
// which on a 1920 wide canvas puts its centre at (1720, 200).
RectTransform* Rect(const std::string& name, Transform* parent, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    go->AddComponent<Image>();
    return rt;
}

// A touch layout: stick lower-left (centre at 200, 200), look pad on the right half, attack
// button lower-right (centre at 1720, 200), in reference units.
struct Layout : ::testing::Test {
    // The engine is built in the initialiser list, before the constructor body creates any
    // objects. The pointers below are plain shortcuts into the scene, and the fixture does not
    // delete them.
    Engine engine;
    Canvas* canvas = nullptr;
    Joystick* stick = nullptr;
    RectTransform* handle = nullptr;
    TouchPad* pad = nullptr;
    TouchButton* attack = nullptr;

    // At the default 1920 by 1080 one pixel is one reference unit, so tests can use layout
    // coordinates directly as pointer positions.
    explicit Layout(EngineOptions o = ScreenOptions(1920, 1080)) : engine(o) {
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<RectTransform>();
        canvas = c->AddComponent<Canvas>();
        // Anchor 0.75 of 1920 is 1440, and a width of 960 makes the pad span x 960 to 1920. The
        // attack button's square, x 1640 to 1800, lies inside that span, and the tests rely on a
        // touch there reaching the button.
        RectTransform* padRect = Rect("LookPad", c->transform(), {0.75f, 0.5f}, {0, 0}, {960, 1080});
        pad = padRect->gameObject()->AddComponent<TouchPad>();
        RectTransform* stickRect = Rect("Stick", c->transform(), {0, 0}, {200, 200}, {200, 200});
        stick = stickRect->gameObject()->AddComponent<Joystick>();
        handle = Rect("Handle", stickRect, {0.5f, 0.5f}, {0, 0}, {80, 80});
        stick->handle = handle;
        RectTransform* buttonRect = Rect("Attack", c->transform(), {1, 0}, {-200, 200}, {160, 160});
        attack = buttonRect->gameObject()->AddComponent<TouchButton>();
        attack->keyCode = KeyCode::Mouse0;
    }
};

// The press lands on the stick's exact centre, so it is held while its axes still read 0.
TEST_F(Layout, DraggingTheStickGivesTheAxes) {
    InputState& in = Input::state();
    in.PointerDown({200, 200});
    engine.Frame();
    EXPECT_TRUE(stick->held());
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);

    // Offsets are measured from the centre (200, 200) and divided by 100, half the stick's size.
    // Moving to (250, 200) gives 50 / 100 = 0.5. For (300, 300) the offset is 141.4 long, so it is
    // cut to length 100, which is 70.711 on each side. Values outside the dead zone are not
    // rescaled.
    const struct {
        Vector2 at;
        Vector2 axes;
        Vector2 handleAt;
    } steps[] = {
        {{250, 200}, {0.5f, 0}, {50, 0}},
        {{200, 130}, {0, -0.7f}, {0, -70}},
        {{205, 203}, {0, 0}, {5, 3}},               // inside the dead zone: the handle moves, the axes do not
        {{500, 200}, {1, 0}, {100, 0}},             // past the rim: length 1
        {{300, 300}, {0.70711f, 0.70711f}, {70.711f, 70.711f}},
    };
    // One press lasts through all the steps. Positions are absolute, so a step does not depend on
    // where the previous one ended.
    for (const auto& s : steps) {
        in.PointerMove(s.at);
        engine.Frame();
        EXPECT_NEAR(Input::GetAxis("Horizontal"), s.axes.x, 1e-4f) << s.at.x << "," << s.at.y;
        EXPECT_NEAR(Input::GetAxis("Vertical"), s.axes.y, 1e-4f) << s.at.x << "," << s.at.y;
        EXPECT_NEAR(handle->anchoredPosition().x, s.handleAt.x, 1e-2f);
        EXPECT_NEAR(handle->anchoredPosition().y, s.handleAt.y, 1e-2f);
    }
    in.PointerUp();
    engine.Frame();
    EXPECT_FALSE(stick->held());
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0);
    EXPECT_EQ(handle->anchoredPosition(), (Vector2{0, 0})) << "recentred";
}

// The axis is read straight after SetActive, with no frame between, so switching the stick off has
// to clear its axis at once. Otherwise a character would go on walking with no stick on screen.
TEST_F(Layout, StickLetsGoWhenSwitchedOff) {
    Input::state().PointerDown({200, 200});
    Input::state().PointerMove({260, 200});
    engine.Frame();
    EXPECT_GT(Input::GetAxis("Horizontal"), 0.5f);
    stick->gameObject()->SetActive(false);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
}

// The finger id 3 is deliberately not 0: touches are looked up by index, so GetTouch(0) must
// return finger 3. The pad turns the motion since the last frame into a delta, here 1440 - 1400 =
// 40 units times 0.1 = 4.
TEST_F(Layout, DraggingTheLookPadGivesMouseDeltasForThatFrame) {
    InputState& in = Input::state();
    in.TouchDown(3, {1400, 600});
    engine.Frame();
    EXPECT_TRUE(pad->dragging());
    in.TouchMove(3, {1440, 580});
    engine.Frame();
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 4.0f, 1e-4f) << "40 units at 0.1";
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), -2.0f, 1e-4f);
    // A frame without a move must bring the delta back to 0, even though the finger is still down.
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0) << "no motion, no delta";
    in.TouchMove(3, {1442, 580});
    engine.Frame();
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 0.2f, 1e-4f) << "small moves count: no drag threshold";
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // A lifted finger stays in the list for one more frame with phase Ended, then disappears, so
    // code that polls once per frame can see the release.
    in.TouchUp(3);
    engine.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FALSE(pad->dragging());
    engine.Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

struct SmallScreen : Layout {
    SmallScreen() : Layout(ScreenOptions(1280, 720)) {}
};

// The canvas is 1920 units wide on a 1280 pixel screen, a factor of 1.5. The 40 pixel move is 60
// units, and 60 times 0.1 is 6, so a swipe over the same share of the screen turns the view
// equally at either size.
TEST_F(SmallScreen, LookPadDeltasAreInCanvasUnits) {
    InputState& in = Input::state();
    in.TouchDown(0, {900, 400});
    engine.Frame();
    in.TouchMove(0, {940, 400});  // 40 pixels are 60 reference units here
    engine.Frame();
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 6.0f, 1e-3f);
}

// GetKeyDown is true for the first frame alone, while GetKey stays true until the finger lifts.
TEST_F(Layout, TheAttackButtonHoldsMouse0WhilePressed) {
    InputState& in = Input::state();
    in.TouchDown(1, {1720, 200});
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Mouse0));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse0));
    engine.RunFrames(3);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Mouse0));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse0));
    in.TouchUp(1);
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Mouse0));
    EXPECT_FALSE(Input::GetKey(KeyCode::Mouse0));
}

// Both events arrive before a frame has run. The press must still show as a full frame of key
// down, with the release put off to the following frame, or a quick tap would be lost to code that
// polls.
TEST_F(Layout, AQuickTapOnTheButtonStillPressesForOneFrame) {
    UISystem& ui = UISystem::Current();
    ui.DeliverPointerEvent(PointerEventKind::Down, attack->gameObject());
    ui.DeliverPointerEvent(PointerEventKind::Up, attack->gameObject());
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Mouse0));
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Mouse0));
    EXPECT_FALSE(Input::GetKey(KeyCode::Mouse0));
}

TEST_F(Layout, ButtonsInANonInteractableGroupHoldNothing) {
    attack->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
    Input::state().TouchDown(0, {1720, 200});
    engine.Frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::Mouse0));
}

// Each control follows its own finger. Finger 0 ends 100 units above the stick's centre, exactly
// at the rim, so Vertical is 1. Finger 1 moves 20 units left, and -20 times 0.1 is -2.
TEST_F(Layout, StickAndPadWorkTogetherWithTwoFingers) {
    InputState& in = Input::state();
    in.TouchDown(0, {200, 200});
    in.TouchDown(1, {1400, 600});
    engine.Frame();
    in.TouchMove(0, {200, 300});
    in.TouchMove(1, {1380, 600});
    engine.Frame();
    EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-4f);
    EXPECT_NEAR(Input::GetAxis("Mouse X"), -2.0f, 1e-4f);
    // The pad's finger crossing onto the stick does not take the stick over.
    in.TouchMove(1, {220, 200});
    // If the stick followed finger 1 at (220, 200), Vertical would fall to 0, so a reading of 1
    // shows it still follows finger 0.
    engine.Frame();
    EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-4f);
    EXPECT_TRUE(pad->dragging());
}

// A key code field accepts a name ("Mouse1") or a number (304, which is LeftShift). The stick's
// handle is a reference by object id, "knob", and must end up pointing at that object's transform.
TEST(ControlContent, ControlsLoadFromSceneFiles) {
    Engine engine;
    const Json scene = Json::parse(R"({"name": "Hud", "objects": [
      {"id": "canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
        {"id": "aim", "name": "Aim", "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "TouchButton", "fields": {"keyCode": "Mouse1"}}]},
        {"id": "run", "name": "Run", "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "TouchButton", "fields": {"keyCode": 304}}]},
        {"id": "stick", "name": "Stick", "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "Joystick", "fields": {"deadZone": 0.2, "handle": {"ref": "knob", "component": "RectTransform"}}}],
          "children": [{"id": "knob", "name": "Knob", "components": [{"type": "RectTransform"}]}]},
        {"id": "look", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "TouchPad", "fields": {"sensitivity": 0.25}}]}]}]})");
    ASSERT_TRUE(engine.scenes().LoadSceneJsonNow(scene, "content/scenes/Hud.scene.json")) << engine.scenes().lastError();
    EXPECT_EQ(GameObject::Find("Aim")->GetComponent<TouchButton>()->keyCode, KeyCode::Mouse1);
    EXPECT_EQ(GameObject::Find("Run")->GetComponent<TouchButton>()->keyCode, KeyCode::LeftShift);
    auto* stick = GameObject::Find("Stick")->GetComponent<Joystick>();
    EXPECT_FLOAT_EQ(stick->deadZone, 0.2f);
    EXPECT_EQ(stick->handle.get(), GameObject::Find("Knob")->transform());

    // An unknown key name fails the whole load, and the error quotes the bad name so that a
    // content author can find it.
    const Json bad = Json::parse(R"({"name": "Bad", "objects": [
      {"id": "b", "components": [{"type": "RectTransform"}, {"type": "TouchButton", "fields": {"keyCode": "Shoot"}}]}]})");
    EXPECT_FALSE(engine.scenes().LoadSceneJsonNow(bad, "content/scenes/Bad.scene.json"));
    EXPECT_NE(engine.scenes().lastError().find("Shoot"), std::string::npos) << engine.scenes().lastError();
}

}  // namespace
