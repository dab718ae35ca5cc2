// The game. Starts the first scene of the build list (or --scene NAME) in a window, offscreen
// (--offscreen: GL without a display) or headless (--headless: no window, no GL), and runs the
// frame loop until the window closes, the game quits, Ctrl+C, or --frames N have run.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "apps/nightward/StateDump.h"
#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/input/Input.h"
#include "engine/io/Paths.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/io/Json.h"
#include "engine/time/Engine.h"
#include "platform/desktop/DesktopAds.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

const char* kOffscreenExample = "nightward --offscreen --scene TestRoom --frames 120 --screenshot shot.png";

void PrintHelp() {
    std::printf(
        "nightward [options]\n"
        "  --scene NAME          start this scene instead of the first of the build list\n"
        "  --headless            no window and no GL: the simulation alone\n"
        "  --offscreen           draw with GL but without a display (SDL's offscreen driver)\n"
        "  --frames N            run N frames as fast as possible (fixed 1/60 s steps), then quit\n"
        "  --screenshot PATH     write a PNG of the last frame (needs a window or --offscreen)\n"
        "  --size WxH            window or offscreen size in pixels (default 1280x720)\n"
        "  --fullscreen          start fullscreen (F11 or Alt+Enter toggles)\n"
        "  --vsync, --no-vsync   wait for the display between frames or not (default: wait)\n"
        "  --seed N              seed of the game's random draws (default 1)\n"
        "  --offline             report no network\n"
        "  --remote-config URL   fetch the remote values (ad switches, live version) from this\n"
        "                        http:// address (apps/nightward-config-server serves one)\n"
        "  --ads-config FILE     how the desktop ad networks behave: fill rate, delays, failures\n"
        "  --data-dir PATH       keep preferences, saves and screenshots here\n"
        "  --dump-state PATH     write every object's placement and fields as JSON at the end\n"
        "  --verbose             print information lines of the log too\n"
        "  --version, --help\n"
        "In the window: F12 writes a screenshot into the data folder, F11 or Alt+Enter toggles fullscreen.\n");
}

bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const long a = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x) return false;
    const long b = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool ParseCount(const std::string& text, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0) return false;
    out = v;
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    nw::EngineOptions options;
    nw::WindowOptions windowOptions;
    std::string scene, screenshot, dumpState, remoteConfig, adsConfig;
    long frames = -1;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "nightward: %s needs %s\n", a.c_str(), what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return 0;
        } else if (a == "--version") {
            std::printf("Nightward %s\n", nw::Application::version());
            return 0;
        } else if (a == "--scene") {
            scene = value("a scene name");
        } else if (a == "--frames") {
            const std::string v = value("a frame count");
            if (!ParseCount(v, frames)) {
                std::fprintf(stderr, "nightward: --frames needs a whole number of frames, not \"%s\"\n", v.c_str());
                return 2;
            }
        } else if (a == "--seed") {
            long seed = 0;
            const std::string v = value("a number");
            if (!ParseCount(v, seed)) {
                std::fprintf(stderr, "nightward: --seed needs a whole number, not \"%s\"\n", v.c_str());
                return 2;
            }
            options.seed = static_cast<uint32_t>(seed);
        } else if (a == "--remote-config") {
            remoteConfig = value("an http:// address");
        } else if (a == "--ads-config") {
            adsConfig = value("a JSON file");
        } else if (a == "--offline") {
            options.offline = true;
        } else if (a == "--data-dir") {
            nw::SetDataFolderOverride(value("a folder"));
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--offscreen") {
            windowOptions.offscreen = true;
        } else if (a == "--screenshot") {
            screenshot = value("a file path");
        } else if (a == "--dump-state") {
            dumpState = value("a file path");
        } else if (a == "--size") {
            const std::string v = value("a size like 1280x720");
            if (!ParseSize(v, windowOptions.width, windowOptions.height)) {
                std::fprintf(stderr, "nightward: --size needs WIDTHxHEIGHT (16..16384 each), not \"%s\"\n", v.c_str());
                return 2;
            }
        } else if (a == "--fullscreen") {
            windowOptions.fullscreen = true;
        } else if (a == "--vsync") {
            windowOptions.vsync = true;
        } else if (a == "--no-vsync") {
            windowOptions.vsync = false;
        } else if (a == "--verbose") {
            nw::Log::SetConsoleLevel(nw::LogLevel::Info);
        } else {
            std::fprintf(stderr, "nightward: unknown option %s (try --help)\n", a.c_str());
            return 2;
        }
    }
    if (headless && windowOptions.offscreen) {
        std::fprintf(stderr, "nightward: --headless and --offscreen exclude each other (headless draws nothing)\n");
        return 2;
    }
    if (headless && !screenshot.empty()) {
        std::fprintf(stderr, "nightward: --screenshot needs a picture: use --offscreen instead of --headless, e.g.\n    %s\n",
                     kOffscreenExample);
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    nw::Probe::SetSetting("offline", options.offline);
    if (!remoteConfig.empty()) nw::Probe::SetSetting("remoteConfigUrl", remoteConfig);
    if (!adsConfig.empty()) {
        auto parsed = nw::ParseJsonFile(adsConfig);
        if (!parsed.Ok()) {
            std::fprintf(stderr, "nightward: --ads-config: %s\n", parsed.Error().c_str());
            return 2;
        }
        std::string why;
        nw::DesktopAdsSettings::FromJson(*parsed, &why);
        if (!why.empty()) {
            std::fprintf(stderr, "nightward: --ads-config %s: %s\n", adsConfig.c_str(), why.c_str());
            return 2;
        }
        nw::Probe::SetSetting("ads", *parsed);
    }

    options.headless = headless;
    options.width = windowOptions.width;
    options.height = windowOptions.height;
    nw::Engine engine(options);
    nw::RenderSystem* render = engine.GetSystem<nw::RenderSystem>();
    if (!headless) {
        nw::WindowError error;
        if (!render || !render->OpenWindow(windowOptions, &error)) {
            if (error.noDisplay) {
                std::fprintf(stderr,
                             "nightward: %s, so no window can open.\n"
                             "To play, start it on a desktop session. Without a display, render offscreen:\n"
                             "    %s\n"
                             "or run the simulation alone with --headless.\n",
                             error.message.c_str(), kOffscreenExample);
            } else {
                std::fprintf(stderr, "nightward: %s\n", error.message.c_str());
            }
            return 1;
        }
        nw::Window* window = render->window();
        window->SetEventListener([](const void* e) { nw::Input::HandleSdlEvent(e); });
        std::printf("Nightward %s: %s %dx%d (%s, %s); data in %s.%s\n", nw::Application::version(),
                    window->offscreen() ? "drawing offscreen" : "window", window->width(), window->height(),
                    window->driver().c_str(), window->glRenderer().c_str(), nw::DataFolder().c_str(),
                    window->offscreen() ? "" : " F12 screenshot, F11 fullscreen.");
    } else {
        std::printf("Nightward %s: running headless (no window); data in %s. Ctrl+C quits.\n", nw::Application::version(),
                    nw::DataFolder().c_str());
    }

    std::string error;
    if (!engine.scenes().LoadBuildList("content/scenes/build.json", &error)) {
        std::fprintf(stderr, "nightward: %s\n", error.c_str());
        return 1;
    }
    const bool ok = scene.empty() ? (engine.scenes().sceneCountInBuildSettings() > 0 &&
                                     engine.scenes().LoadSceneNow(engine.scenes().buildList().front()))
                                  : engine.scenes().LoadSceneNow(scene);
    if (!ok) {
        std::fprintf(stderr, "nightward: cannot start: %s\n", engine.scenes().lastError().c_str());
        return 1;
    }

    // The pointer is locked while the game asks for it (looking around) and free in panels.
    auto honourPointer = [&] {
        if (nw::Window* w = render ? render->window() : nullptr) {
            w->SetPointerLocked(nw::Input::cursorLocked());
            w->SetCursorVisible(nw::Input::cursorVisible() && !nw::Input::cursorLocked());
        }
    };
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    long n = 0;
    while (!gStop && !engine.quitRequested() && (frames < 0 || n < frames)) {
        if (frames >= 0) {
            if (!screenshot.empty() && n + 1 == frames) render->RequestScreenshot(screenshot);
            engine.Frame();  // a fixed number of frames runs as fast as it can, deterministically
        } else {
            const auto now = clock::now();
            engine.Frame(std::chrono::duration<double>(now - last).count());
            last = now;
            // With vsync the swap already waits for the display; otherwise hold the frame rate
            // the game asks for (60 by default). A cap the player chose holds even with vsync.
            const nw::Window* w = render ? render->window() : nullptr;
            const bool paced = w && w->vsync() && !w->minimized();  // a minimised window presents nothing
            const int fps = engine.PacingFrameRate();
            if (fps > 0 && (!paced || engine.frameRateCap() > 0))
                std::this_thread::sleep_until(now + std::chrono::microseconds(1000000 / fps));
        }
        honourPointer();
        ++n;
    }
    int rc = 0;
    if (!screenshot.empty()) {
        if (render->lastScreenshot().empty()) {
            // Stopped before the planned last frame: draw the state it stopped in once more.
            render->RequestScreenshot(screenshot);
            render->Render();
        }
        if (render->lastScreenshot().empty()) {
            std::fprintf(stderr, "nightward: %s\n", render->lastScreenshotError().c_str());
            rc = 1;
        } else {
            std::printf("Nightward: screenshot %s\n", render->lastScreenshot().string().c_str());
        }
    }
    if (!dumpState.empty()) {
        std::string why;
        if (!nw::WriteStateDump(dumpState, engine, n, &why)) {
            std::fprintf(stderr, "nightward: %s\n", why.c_str());
            rc = 1;
        }
    }
    std::printf("Nightward: stopped after %ld frames in scene %s\n", n, engine.scenes().GetActiveScene()->name().c_str());
    return rc;
}
