/*
 * Checks key codes, the one-frame edges of key presses, and how axis values from several sources
 * are combined. Input comes in through scripted calls such as Press, SetHeld and SetAxis, and
 * through the desktop layer's SetKey. Key changes and deltas wait for the next frame, while
 * scripted and control axis values can be read as soon as they are set. Tests that read live input
 * first create an engine of their own, whose frames move that input along.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/input/DesktopInput.h"
#include "engine/input/Input.h"
#include "engine/reflect/Reflect.h"

using namespace nw;

namespace {

// What the three key queries say about one key in one frame. A press reads {true, true, false}, a
// hold {false, true, false}, a release {false, false, true}.
struct KeyFrame {
    bool down, held, up;
};

// The order must match the fields of KeyFrame: all three are bool, so the compiler would not
// notice a swap.
KeyFrame Read(KeyCode k) { return {Input::GetKeyDown(k), Input::GetKey(k), Input::GetKeyUp(k)}; }

void ExpectFrame(KeyCode k, KeyFrame want, const char* when) {
    const KeyFrame got = Read(k);
    EXPECT_EQ(got.down, want.down) << when << ": down";
    EXPECT_EQ(got.held, want.held) << when << ": held";
    EXPECT_EQ(got.up, want.up) << when << ": up";
}

// Saved content holds these names and numbers, so each case checks that lookup by name, the name
// of a code, and the reflected enum agree.
TEST(KeyCodes, NamesAndNumbers) {
    const struct {
        const char* name;
        int value;
    } cases[] = {
        {"None", 0},        {"Backspace", 8},   {"Tab", 9},         {"Return", 13},     {"Escape", 27},
        {"Space", 32},      {"Alpha0", 48},     {"Alpha1", 49},     {"Alpha9", 57},     {"A", 97},
        {"E", 101},         {"R", 114},         {"Z", 122},         {"UpArrow", 273},   {"DownArrow", 274},
        {"RightArrow", 275}, {"LeftArrow", 276}, {"F1", 282},       {"F12", 293},       {"RightShift", 303},
        {"LeftShift", 304}, {"LeftControl", 306}, {"Mouse0", 323},  {"Mouse1", 324},    {"Mouse2", 325},
        {"JoystickButton0", 330},
    };
    const EnumInfo* reflected = TypeRegistry::Get().FindEnum("KeyCode");
    ASSERT_NE(reflected, nullptr) << "content files name key codes";
    for (const auto& c : cases) {
        // The assert has to come before the optional is dereferenced below.
        const auto code = KeyCodeFromName(c.name);
        ASSERT_TRUE(code.has_value()) << c.name;
        EXPECT_EQ(static_cast<int>(*code), c.value) << c.name;
        EXPECT_EQ(KeyCodeName(*code), c.name);
        EXPECT_EQ(reflected->ValueOf(c.name), c.value) << c.name;
    }
    EXPECT_FALSE(KeyCodeFromName("leftshift").has_value()) << "names are exact";
    EXPECT_FALSE(KeyCodeFromName("").has_value());
    // A number without a name is printed as decimal digits, so a log line still says which code it
    // was.
    EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(5000)), "5000");
}

TEST(Keys, APressIsDownAndHeldForExactlyOneFrame) {
    Engine engine;
    engine.Frame();
    // Press queues a tap: nothing shows until a frame runs, and the release follows by itself one
    // frame later.
    Input::Press(KeyCode::Mouse0);
    ExpectFrame(KeyCode::Mouse0, {false, false, false}, "before the next frame");
    engine.Frame();
    ExpectFrame(KeyCode::Mouse0, {true, true, false}, "the frame after the press");
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    engine.Frame();
    ExpectFrame(KeyCode::Mouse0, {false, false, true}, "one frame later");
    engine.Frame();
    ExpectFrame(KeyCode::Mouse0, {false, false, false}, "two frames later");

    // Two keys pressed together both go down.
    Input::Press(KeyCode::Alpha1);
    Input::Press(KeyCode::Alpha2);
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Alpha1));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Alpha2));
    EXPECT_TRUE(Input::state().anyKeyDown());
}

// SetHeld replaces the whole set of held keys. Leaving LeftShift out of the second call is what
// releases it, while W, named in both, stays down.
TEST(Keys, HeldKeysStayUntilReleased) {
    Engine engine;
    Input::SetHeld({KeyCode::LeftShift, KeyCode::W});
    engine.Frame();
    ExpectFrame(KeyCode::LeftShift, {true, true, false}, "first frame");
    engine.RunFrames(5);
    ExpectFrame(KeyCode::LeftShift, {false, true, false}, "later frames");
    Input::Press(KeyCode::LeftShift);  // already held: no new edge
    engine.Frame();
    ExpectFrame(KeyCode::LeftShift, {false, true, false}, "pressing a held key");
    Input::SetHeld({KeyCode::W});
    engine.Frame();
    ExpectFrame(KeyCode::LeftShift, {false, false, true}, "released");
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    Input::SetHeld({});
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_FALSE(Input::state().anyKey());
}

// Down and up both arrive before the frame. The tap is kept for one whole frame and its release
// moves to the next, so code that polls each frame cannot miss it.
TEST(Keys, ATapBetweenFramesStillCountsOnce) {
    Engine engine;
    DesktopInput& desk = Input::state().desktop();
    desk.SetKey(KeyCode::E, true);
    desk.SetKey(KeyCode::E, false);
    engine.Frame();
    ExpectFrame(KeyCode::E, {true, true, false}, "a tap faster than a frame");
    engine.Frame();
    ExpectFrame(KeyCode::E, {false, false, true}, "next frame");
}

TEST(Axes, ScriptedAxesStickAndTheFurthestSourceWins) {
    Engine engine;
    Input::SetAxis("Horizontal", 0.3f);
    engine.RunFrames(3);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.3f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.3f);
    // 42 is the id of the control that feeds the axis. The value furthest from zero wins and the
    // two are not added: -0.8 beats 0.3, where a sum would read -0.5. Once the control returns to
    // 0, the scripted 0.3 shows again.
    Input::state().SetControlAxis(42, "Horizontal", -0.8f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.8f);
    Input::state().SetControlAxis(42, "Horizontal", 0);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.3f);
    Input::SetAxis("Horizontal", 0);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);

    // Deltas count for the frame they arrive in.
    Input::state().AddAxisDelta("Mouse X", 2);
    // Deltas add up until the frame takes them: 2 + 1.5 = 3.5. The frame after that starts again
    // from 0.
    Input::state().AddAxisDelta("Mouse X", 1.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0) << "not before the frame";
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.5f);
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);
}

// Two reads of the unknown axis must give one warning, since game code reads axes every frame.
// Reading Vertical, which the engine knows, must add none.
TEST(Axes, AnAxisNothingFeedsWarnsOnce) {
    Engine engine;
    RecordingSink sink;
    Log::AddSink(&sink);
    EXPECT_FLOAT_EQ(Input::GetAxis("Steer"), 0);
    EXPECT_FLOAT_EQ(Input::GetAxis("Steer"), 0);
    Input::GetAxis("Vertical");
    // The sink is a local variable, so it has to be unregistered before it goes out of scope.
    Log::RemoveSink(&sink);
    std::vector<LogEntry> entries;
    for (const LogEntry& e : sink.Entries())
        if (e.message.find("axis") != std::string::npos) entries.push_back(e);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Warning);
    EXPECT_NE(entries[0].message.find("Steer"), std::string::npos);
}

// The smoothed value climbs by 3 per second, or 0.05 per frame, and reaches 1 after 20 frames. The
// 30 frames run here also show that it stops there. The raw value jumps straight to 1.
TEST(Axes, KeyboardAxesEaseInAndSnapBack) {
    Engine engine;  // 1/60 s per frame
    DesktopInput& desk = Input::state().desktop();
    desk.SetKey(KeyCode::D, true);
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 3.0f / 60.0f, 1e-4f);
    engine.RunFrames(30);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1);
    // D and the left arrow drive the same axis from different keys. Easing starts again from zero,
    // so the first frame gives -0.05 and not 1 - 0.05 = 0.95.
    desk.SetKey(KeyCode::D, false);
    desk.SetKey(KeyCode::LeftArrow, true);
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -3.0f / 60.0f, 1e-4f) << "reversing goes through zero at once";
    desk.SetKey(KeyCode::LeftArrow, false);
    desk.SetKey(KeyCode::W, true);
    desk.SetKey(KeyCode::S, true);
    engine.Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0) << "opposite keys cancel";
}

// Both settings can be read back at once, without a frame in between.
TEST(Cursor, LockAndVisibilityAreState) {
    Engine engine;
    EXPECT_FALSE(Input::cursorLocked());
    EXPECT_TRUE(Input::cursorVisible());
    Input::SetCursorLocked(true);
    Input::SetCursorVisible(false);
    EXPECT_TRUE(Input::cursorLocked());
    EXPECT_EQ(Input::state().cursorLockState(), CursorLockMode::Locked);
    EXPECT_FALSE(Input::cursorVisible());
}

}  // namespace
