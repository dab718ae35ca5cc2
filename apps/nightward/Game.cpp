/*
 * Carries one run of the game from parsed options to exit code. The steps share state only through
 * the Engine, the options and the Probe settings, and those that can fail before the loop return
 * false with the reason in `error`. RunLoop needs an active scene from StartFirstScene, and its
 * frame count is handed to FinishRun. The renderer is looked up afresh in each step, because a
 * headless run has no window.
 */
#include "apps/nightward/Game.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include "apps/nightward/StateDump.h"
#include "engine/base/Probe.h"
#include "engine/input/Input.h"
#include "engine/io/Json.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "platform/desktop/DesktopAds.h"

namespace nw::app {

namespace {

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Where what the game writes goes, for the start line. The preference store is opened here, so
// a data folder it could not use is reported as such rather than as the place data is kept.
std::string DataFolderDescription() {
    const PrefsStore& store = Prefs::Current();
    if (store.IsPersistent()) return "data in " + DataFolder().string();
    return "preferences kept in memory only (" + store.Path().parent_path().string() + " cannot hold them)";
}

}  // namespace

bool ApplyServiceOptions(const GameOptions& options, std::string& error) {
    // Set before the ads file is read, so this and the remote address stay in place even when the
    // function then returns false.
    Probe::SetSetting("offline", options.engine.offline);
    if (!options.remoteConfig.empty()) Probe::SetSetting("remoteConfigUrl", options.remoteConfig);
    if (options.adsConfig.empty()) return true;
    auto parsed = ParseJsonFile(options.adsConfig);
    if (!parsed.Ok()) {
        error = "--ads-config: " + parsed.Error();
        return false;
    }
    std::string why;
    // Called only for its verdict in `why`; the settings object is dropped, and the raw JSON is
    // what gets stored under "ads" below.
    DesktopAdsSettings::FromJson(*parsed, &why);
    if (!why.empty()) {
        error = "--ads-config " + options.adsConfig + ": " + why;
        return false;
    }
    Probe::SetSetting("ads", *parsed);
    return true;
}

bool OpenWindowOrExplain(Engine& engine, const GameOptions& options, std::string& error) {
    // Headless returns before the renderer is looked up, so a build without one can still run the
    // simulation.
    if (options.headless) {
        std::printf("Nightward %s: running headless (no window); %s. Ctrl+C quits.\n", Application::version(),
                    DataFolderDescription().c_str());
        return true;
    }
    RenderSystem* render = engine.GetSystem<RenderSystem>();
    WindowError why;
    if (!render || !render->OpenWindow(options.window, &why)) {
        if (why.noDisplay) {
            error = why.message +
                    ", so no window can open.\n"
                    "To play, start it on a desktop session. Without a display, render offscreen:\n    " +
                    kOffscreenExample + "\nor run the simulation alone with --headless.";
        } else {
            // `why` is still empty if there was no render system to ask, since OpenWindow was then
            // never called.
            error = why.message.empty() ? "the renderer is not part of this build" : why.message;
        }
        return false;
    }
    Window* window = render->window();
    window->SetEventListener([](const void* e) { Input::HandleSdlEvent(e); });
    std::printf("Nightward %s: %s %dx%d (%s, %s); %s.%s\n", Application::version(),
                window->offscreen() ? "drawing offscreen" : "window", window->width(), window->height(),
                window->driver().c_str(), window->glRenderer().c_str(), DataFolderDescription().c_str(),
                window->offscreen() ? "" : " F12 screenshot, F11 fullscreen.");
    return true;
}

std::string MatchSceneName(const std::string& wanted, const std::vector<std::string>& playable) {
    // Exact matches are tried over the whole list first. With "Room" and "ROOM" both playable,
    // asking for "ROOM" gives the second, where a case-blind pass alone would stop at the first.
    for (const std::string& name : playable)
        if (name == wanted) return name;
    for (const std::string& name : playable)
        if (Lower(name) == Lower(wanted)) return name;
    return {};
}

bool StartFirstScene(Engine& engine, const GameOptions& options, std::string& error) {
    SceneManager& scenes = engine.scenes();
    if (!scenes.LoadBuildList("content/scenes/build.json", &error)) return false;
    std::string scene;
    if (!options.sceneGiven) {
        // front() on an empty list is undefined, so this check has to come before it.
        if (scenes.sceneCountInBuildSettings() == 0) {
            error = "cannot start: content/scenes/build.json lists no scene";
            return false;
        }
        scene = scenes.buildList().front();
    } else {
        const std::vector<std::string> playable = scenes.PlayableSceneNames();
        scene = MatchSceneName(options.scene, playable);
        // Empty can only mean no match here, as long as no playable scene has an empty name; the
        // message then lists the valid choices.
        if (scene.empty()) {
            error = "there is no scene \"" + options.scene + "\"; the scenes that can be played are: " + Joined(playable);
            return false;
        }
    }
    if (!scenes.LoadSceneNow(scene)) {
        error = "cannot start: " + scenes.lastError();
        return false;
    }
    return true;
}

// Two modes: with a planned count, frames run back to back without sleeping; with a negative
// count, each frame gets the measured time and the loop paces itself. `stop` is volatile
// sig_atomic_t, the type a signal handler may write, and is read before each frame, so a frame in
// progress is finished first. A count of 0 runs nothing.
long RunLoop(Engine& engine, const GameOptions& options, const volatile std::sig_atomic_t& stop) {
    RenderSystem* render = engine.GetSystem<RenderSystem>();
    // The pointer is locked while the game asks for it (looking around) and free in panels.
    auto honourPointer = [&] {
        if (Window* w = render ? render->window() : nullptr) {
            w->SetPointerLocked(Input::cursorLocked());
            w->SetCursorVisible(Input::cursorVisible() && !Input::cursorLocked());
        }
    };
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    long n = 0;
    const long frames = options.frames;
    while (!stop && !engine.quitRequested() && (frames < 0 || n < frames)) {
        if (frames >= 0) {
            // Asked for before the frame that should be captured: with 120 frames, when n is 119.
            if (!options.screenshot.empty() && n + 1 == frames) render->RequestScreenshot(options.screenshot);
            engine.Frame();  // a fixed number of frames runs as fast as it can, deterministically
        } else {
            const auto now = clock::now();
            // The time since the previous pass began, so it includes that pass's sleep. The first
            // frame gets nearly zero, as `last` was set just before the loop.
            engine.Frame(std::chrono::duration<double>(now - last).count());
            last = now;
            // With vsync the swap already waits for the display; otherwise hold the frame rate
            // the game asks for (60 by default). A cap the player chose holds even with vsync.
            const Window* w = render ? render->window() : nullptr;
            const bool paced = w && w->vsync() && !w->minimized();  // a minimised window presents nothing
            const int fps = engine.PacingFrameRate();
            // The deadline counts from the start of the frame, so time spent working shortens the
            // sleep: at 60 fps it is 16666 microseconds after `now`, and a frame that took 10000
            // sleeps about 6666. A frame already past its deadline does not sleep. The fps > 0
            // test also guards the division.
            if (fps > 0 && (!paced || engine.frameRateCap() > 0))
                std::this_thread::sleep_until(now + std::chrono::microseconds(1000000 / fps));
        }
        // After the frame, so a lock or release the game asked for during it takes effect before
        // the next one.
        honourPointer();
        ++n;
    }
    return n;
}

int FinishRun(Engine& engine, const GameOptions& options, long frames) {
    int rc = 0;
    if (!options.screenshot.empty()) {
        // Used without a null check: ParseOptions refuses a screenshot with --headless, and
        // OpenWindowOrExplain fails without a renderer, so a run that came through both has one.
        RenderSystem* render = engine.GetSystem<RenderSystem>();
        // Both empty means no capture has succeeded or failed yet. That is also the normal case
        // for --screenshot without --frames, where RunLoop makes no request.
        if (render->lastScreenshot().empty() && render->lastScreenshotError().empty()) {
            // Stopped before the planned last frame: draw the state it stopped in once more.
            render->RequestScreenshot(options.screenshot);
            render->Render();
        }
        if (render->lastScreenshot().empty()) {
            // The renderer has reported why, unless it never drew.
            if (render->lastScreenshotError().empty()) std::fprintf(stderr, "nightward: no frame was drawn for the screenshot\n");
            rc = 1;
        } else {
            std::printf("Nightward: screenshot %s\n", render->lastScreenshot().string().c_str());
        }
    }
    if (!options.dumpState.empty()) {
        std::string why;
        // Tried even when the screenshot failed; either failure alone makes the exit code 1.
        if (!WriteStateDump(options.dumpState, engine, frames, &why)) {
            std::fprintf(stderr, "nightward: %s\n", why.c_str());
            rc = 1;
        }
    }
    std::printf("Nightward: stopped after %ld frames in scene %s\n", frames, engine.scenes().GetActiveScene()->name().c_str());
    return rc;
}

}  // namespace nw::app
