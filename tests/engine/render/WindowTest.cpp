// The window as the game lives in it: real SDL events through the offscreen window's queue
// reach the engine as pause, resume and quit; window keys; the no-display case; headless runs.
#include <SDL.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/io/Paths.h"
#include "engine/reflect/Register.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/GameObject.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace nw {

// The window tests put made-up SDL events into SDL's queue, run engine frames on an offscreen
// engine, and read the outcome from the engine, the window or a component in the scene. Nothing
// reacts at the moment of the push, so a frame has to run before an expectation means anything.
// Two further tests leave the queue aside: one opens windows with the display variables removed,
// the other runs a headless engine and checks component state.
class PauseRecorder : public Component {
public:
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
    std::vector<bool> calls;
};
NW_REGISTER_COMPONENT(PauseRecorder, Component) {}

namespace {

using test::OffscreenEngine;

// The zeroed event carries just its type and window event kind. SDL copies it on push, so the
// local may go out of scope before the frame that handles it.
void PushWindowEvent(Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    SDL_PushEvent(&e);
}

// Sends the press without a matching release, and sets the key symbol but no scancode.
void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

TEST(Window, FocusLossAndMinimisePauseTheGameUntilTheWindowIsBack) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    auto* rec = GameObject::Create("Recorder")->AddComponent<PauseRecorder>();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    e.engine->Frame();
    EXPECT_TRUE(e.engine->applicationPaused());
    // Minimising and regaining focus land in the same frame. Focus alone must not resume the game,
    // since the window is still minimised.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    e.engine->Frame();
    EXPECT_TRUE(e.engine->applicationPaused());  // still minimised
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    e.engine->Frame();
    EXPECT_FALSE(e.engine->applicationPaused());
    // Three frames ran but the component heard two calls: the middle frame left the state paused,
    // and an unchanged state is not announced again.
    EXPECT_EQ(rec->calls, (std::vector<bool>{true, false}));
}

TEST(Window, APauseFromElsewhereIsNotLiftedByTheWindow) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    // The pause is set before the window loses focus, so regaining focus may undo the window's own
    // reason for pausing but not this one.
    e.engine->SetApplicationPaused(true);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    e.engine->Frame();
    EXPECT_TRUE(e.engine->applicationPaused());
}

TEST(Window, ClosingTheWindowAsksTheEngineToQuit) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    e.engine->Frame();
    EXPECT_TRUE(e.engine->quitRequested());
    EXPECT_TRUE(e.render->window()->closeRequested());
}

TEST(Window, EventsReachTheListenerAndTheWindowKeysDoTheirJob) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    test::TempDir data;
    // F12 writes a screenshot under the data folder, so the folder is redirected to a temporary
    // one before the key is handled and put back at the end.
    SetDataFolderOverride(data.path());
    std::vector<SDL_Keycode> seen;
    e.render->window()->SetEventListener([&](const void* ev) {
        const auto* sdl = static_cast<const SDL_Event*>(ev);
        if (sdl->type == SDL_KEYDOWN) seen.push_back(sdl->key.keysym.sym);
    });
    GameObject::Create("Eye")->AddComponent<Camera>();
    PushKey(SDLK_w);
    PushKey(SDLK_RETURN, KMOD_LALT);  // the window's fullscreen toggle, not the game's Enter
    PushKey(SDLK_F12);
    e.engine->Frame();
    // Return is missing because the window used it up. F12 goes both ways: the listener sees it
    // and the window still takes the screenshot.
    EXPECT_EQ(seen, (std::vector<SDL_Keycode>{SDLK_w, SDLK_F12}));
    EXPECT_FALSE(e.render->window()->fullscreen());  // offscreen has no screen to fill
    const auto shot = e.render->lastScreenshot();
    ASSERT_FALSE(shot.empty()) << e.render->lastScreenshotError();
    EXPECT_EQ(shot.parent_path(), data.path() / "screenshots");
    EXPECT_TRUE(std::filesystem::exists(shot));
    SetDataFolderOverride({});
}

// Unsets variables for the scope and puts them back after.
class EnvGone {
public:
    explicit EnvGone(std::vector<std::string> names) {
        for (auto& n : names) {
            const char* v = std::getenv(n.c_str());
            // An unset variable is kept as nullopt, distinct from one set to empty text. The value
            // is copied before unsetenv, which may invalidate the pointer from getenv.
            saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
            ::unsetenv(n.c_str());
        }
    }
    ~EnvGone() {
        // Variables that were absent at the start are skipped, so they are not brought into being
        // as empty ones.
        for (auto& [n, v] : saved_)
            if (v) ::setenv(n.c_str(), v->c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Window, WithoutADisplayAWindowSaysSoAndOffscreenStillWorks) {
    {
        // Declared before the window, so the window is destroyed first and the variables return
        // afterwards.
        EnvGone gone({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        WindowOptions o;
        WindowError error;
        EXPECT_EQ(Window::Open(o, &error), nullptr);
        EXPECT_TRUE(error.noDisplay);
        EXPECT_NE(error.message.find("DISPLAY"), std::string::npos) << error.message;
        o.offscreen = true;
        o.width = 32;
        o.height = 16;
        auto w = Window::Open(o, &error);
        ASSERT_NE(w, nullptr) << error.message;
        EXPECT_EQ(w->driver(), "offscreen");
        EXPECT_EQ(w->width(), 32);
        EXPECT_EQ(w->height(), 16);
    }
}

TEST(Window, HeadlessRunsDrawNothingAndKeepEveryRenderComponentsState) {
    Engine engine;  // headless
    auto* render = engine.GetSystem<RenderSystem>();
    ASSERT_NE(render, nullptr);
    EXPECT_FALSE(render->drawing());
    auto* cam = GameObject::Create("Eye")->AddComponent<Camera>();
    auto* lamp = GameObject::Create("Lamp")->AddComponent<Light>();
    lamp->intensity = 0.3f;
    GameObject* go = GameObject::Create("Rain");
    auto* rain = go->AddComponent<ParticleEffect>();
    rain->kind = ParticleKind::Rain;
    rain->emissionRate = 60;
    render->RequestScreenshot("never.png");
    engine.RunFrames(30);
    EXPECT_EQ(Camera::main(), cam);
    EXPECT_FLOAT_EQ(lamp->intensity, 0.3f);
    EXPECT_TRUE(rain->isPlaying());
    // At 60 particles a second, 30 frames of 1/60 s emit about 30, so more than 20 shows the
    // simulation ran without drawing.
    EXPECT_GT(rain->particleCount(), 20);
    EXPECT_TRUE(render->lastScreenshot().empty());
}

}  // namespace
}  // namespace nw
