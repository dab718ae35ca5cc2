// The desktop mapping, fed real SDL events as the window's event loop hands them over.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

using namespace nw;

namespace {

// With this size SDL window pixels and screen units match, and finger fractions turn into round
// numbers.
EngineOptions FullHd() {
    EngineOptions o;
    o.width = 1920;
    o.height = 1080;
    return o;
}

// The event helpers below all go through this one entry point.
void Send(const SDL_Event& e) { Input::HandleSdlEvent(&e); }

// The key is given by its SDL keycode, with no scancode set. SDL marks auto-repeat as further
// key-down events with repeat set to 1.
void Key(SDL_Keycode sym, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    Send(e);
}

// Position and relative motion are separate fields and need not agree, so a test can repeat a
// position and still report movement. SDL counts y downwards, so a negative dy means up.
void Motion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    Send(e);
}

// The position defaults to the top left corner, which does for tests that check the key and not
// what was clicked.
void MouseButton(Uint8 button, bool down, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    Send(e);
}

// SDL stick axes run from -32768 to 32767, with negative y meaning up. Triggers run from 0 to
// 32767.
void PadAxis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    Send(e);
}

void PadButton(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(button);
    Send(e);
}

// The pairs cover letters, digits, modifiers, arrows, function keys and the keypad, because SDL's
// numbers for many of these differ from the KeyCode values.
TEST(DesktopKeys, KeysMapToKeyCodesAndMovementAxes) {
    Engine engine(FullHd());
    const struct {
        SDL_Keycode sym;
        KeyCode code;
    } keys[] = {
        {SDLK_w, KeyCode::W},         {SDLK_e, KeyCode::E},           {SDLK_r, KeyCode::R},
        {SDLK_1, KeyCode::Alpha1},    {SDLK_9, KeyCode::Alpha9},      {SDLK_SPACE, KeyCode::Space},
        {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_RSHIFT, KeyCode::RightShift}, {SDLK_LCTRL, KeyCode::LeftControl},
        {SDLK_ESCAPE, KeyCode::Escape}, {SDLK_RETURN, KeyCode::Return}, {SDLK_BACKSPACE, KeyCode::Backspace},
        {SDLK_UP, KeyCode::UpArrow},  {SDLK_LEFT, KeyCode::LeftArrow}, {SDLK_F1, KeyCode::F1},
        {SDLK_F12, KeyCode::F12},     {SDLK_KP_5, KeyCode::Keypad5},   {SDLK_TAB, KeyCode::Tab},
    };
    // Each key goes through three frames: pressed, auto-repeated while held, released. It is up
    // again before the next key starts, so the keys do not disturb one another.
    for (const auto& k : keys) {
        Key(k.sym, true);
        engine.Frame();
        EXPECT_TRUE(Input::GetKeyDown(k.code)) << KeyCodeName(k.code);
        Key(k.sym, true, /*repeat=*/true);
        engine.Frame();
        EXPECT_FALSE(Input::GetKeyDown(k.code)) << "auto-repeat is no new press: " << KeyCodeName(k.code);
        EXPECT_TRUE(Input::GetKey(k.code));
        Key(k.sym, false);
        engine.Frame();
        EXPECT_TRUE(Input::GetKeyUp(k.code)) << KeyCodeName(k.code);
    }

    // One axis is driven by a letter and the other by an arrow key, which shows that both sets
    // feed the movement axes.
    Key(SDLK_a, true);
    Key(SDLK_UP, true);
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1);

    // A and Up are still down here and no key-up event is sent. A window that loses focus may not
    // get the key-up, so without this release the character would keep walking.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Send(focus);
    engine.Frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::A)) << "losing focus lets go of everything";
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);
}

TEST(DesktopMouse, MotionLooksAndButtonsAreMouseKeys) {
    Engine engine(FullHd());
    Motion(500, 500, 10, -5);
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0) << "a free cursor moves over the interface without looking";
    Input::SetCursorLocked(true);
    // The two motions fall in one frame and are added: (10 + 10) times 0.1 = 2 across. Vertically
    // -5 is flipped to up, giving 0.5. The cursor position comes from the last event alone.
    Motion(500, 500, 10, -5);  // right and up
    Motion(510, 495, 10, 0);
    engine.Frame();
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 2.0f, 1e-5f) << "0.1 per pixel, summed over the frame";
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), 0.5f, 1e-5f);
    EXPECT_EQ(Input::mousePosition(), (Vector2{510, 1080 - 495})) << "y counted up from the bottom";
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);

    // SDL numbers the middle button 2 and the right one 3, while here the right button is Mouse1
    // and the middle one Mouse2, so the mapping has to swap them.
    const struct {
        Uint8 sdl;
        KeyCode code;
    } buttons[] = {{SDL_BUTTON_LEFT, KeyCode::Mouse0}, {SDL_BUTTON_RIGHT, KeyCode::Mouse1}, {SDL_BUTTON_MIDDLE, KeyCode::Mouse2}};
    for (const auto& b : buttons) {
        MouseButton(b.sdl, true);
        engine.Frame();
        EXPECT_TRUE(Input::GetKeyDown(b.code)) << KeyCodeName(b.code);
        MouseButton(b.sdl, false);
        engine.Frame();
        EXPECT_TRUE(Input::GetKeyUp(b.code)) << KeyCodeName(b.code);
    }
}

// The 200 by 100 button sits in the middle of the canvas, and (960, 540) is the middle of the
// screen, where the y flip changes nothing: 1080 - 540 = 540.
TEST(DesktopMouse, TheCursorClicksTheInterfaceUnlessLocked) {
    Engine engine(FullHd());
    GameObject* c = GameObject::Create("Canvas");
    c->AddComponent<RectTransform>();
    c->AddComponent<Canvas>();
    GameObject* b = GameObject::Create("Button");
    b->transform()->SetParent(c->transform(), false);
    b->AddComponent<RectTransform>()->SetSizeDelta({200, 100});
    b->AddComponent<Image>();
    auto* button = b->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    Motion(960, 540, 0, 0);
    // Press and release get a frame each, and the click is counted once both have been handled.
    MouseButton(SDL_BUTTON_LEFT, true, 960, 540);
    engine.Frame();
    MouseButton(SDL_BUTTON_LEFT, false, 960, 540);
    engine.Frame();
    EXPECT_EQ(clicks, 1);

    // Locking cuts the mouse off from the interface but not from the keys. The same press at the
    // same place now reaches the game as Mouse0, and the click count stays at 1.
    Input::SetCursorLocked(true);
    MouseButton(SDL_BUTTON_LEFT, true, 960, 540);
    engine.Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse0)) << "a locked click still attacks";
    MouseButton(SDL_BUTTON_LEFT, false, 960, 540);
    engine.Frame();
    EXPECT_EQ(clicks, 1) << "but does not press interface buttons";
}

// Both left stick axes are at full deflection, which as (1, 1) would have length 1.414. The pair
// is cut to length 1, so each axis reads 0.7071 and a diagonal is no faster than a straight push.
TEST(DesktopGamepad, SticksTriggersAndButtons) {
    Engine engine(FullHd());
    PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
    engine.Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7071f, 1e-3f);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.7071f, 1e-3f);
    // 3000 of 32767 is about 0.09, small enough to be ignored.
    PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // resting drift inside the dead zone
    PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);

    // Unlike mouse motion, a held stick is a rate: 60 per second over a frame of 1/60 second gives
    // 1. The cursor has not been locked, so the stick turns the view without that.
    PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    engine.Frame();
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 60.0f / 60.0f, 1e-3f) << "full right stick: 60 per second";
    // The stick keeps its last value until another event arrives, so it is put back to rest before
    // the next part.
    PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0);

    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Mouse0));
    // One trigger is let go and the other pulled before the same frame, and both changes must show
    // in it.
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000);
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Mouse0));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));

    // The right shoulder shares Mouse0 with the right trigger, which is at rest by now. The left
    // trigger is still pulled during this loop, so Mouse1 stays held throughout.
    const struct {
        SDL_GameControllerButton button;
        KeyCode code;
    } buttons[] = {{SDL_CONTROLLER_BUTTON_A, KeyCode::Space},
                   {SDL_CONTROLLER_BUTTON_B, KeyCode::E},
                   {SDL_CONTROLLER_BUTTON_X, KeyCode::R},
                   {SDL_CONTROLLER_BUTTON_LEFTSTICK, KeyCode::LeftShift},
                   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyCode::Mouse0}};
    for (const auto& b : buttons) {
        PadButton(b.button, true);
        engine.Frame();
        EXPECT_TRUE(Input::GetKey(b.code)) << KeyCodeName(b.code);
        PadButton(b.button, false);
        engine.Frame();
        EXPECT_FALSE(Input::GetKey(b.code)) << KeyCodeName(b.code);
    }
}

// SDL gives finger positions as fractions of the window with y counted down. So x is 0.25 * 1920 =
// 480 and y is (1 - 0.75) * 1080 = 270. The large SDL finger id becomes 0, the first small number.
TEST(DesktopTouch, FingersBecomeTouches) {
    Engine engine(FullHd());
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 987654321;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.75f;
    Send(e);
    engine.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 0) << "fingers get small numbers";
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.position, (Vector2{480, 270}));
    // The same event struct is reused, so finger id and y carry over. Moving x from 0.25 to 0.5 is
    // 960 - 480 = 480 pixels.
    e.type = SDL_FINGERMOTION;
    e.tfinger.x = 0.5f;
    Send(e);
    engine.Frame();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.deltaPosition, (Vector2{480, 0}));
    engine.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    e.type = SDL_FINGERUP;
    Send(e);
    engine.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    engine.Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
