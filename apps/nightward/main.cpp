// The game. Starts the first scene of the build list (or --scene NAME) and runs the frame loop
// in real time until the game quits, Ctrl+C, or --frames N have run.
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/base/Log.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/base/Probe.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

void PrintHelp() {
    std::printf(
        "nightward [options]\n"
        "  --scene NAME      start this scene instead of the first of the build list\n"
        "  --headless        no window (this build always runs headless)\n"
        "  --frames N        run N frames, then quit\n"
        "  --seed N          seed of the game's random draws (default 1)\n"
        "  --offline         report no network\n"
        "  --data-dir PATH   keep preferences and saves here\n"
        "  --verbose         print information lines of the log too\n"
        "  --version, --help\n");
}
}  // namespace

int main(int argc, char** argv) {
    nw::EngineOptions options;
    std::string scene;
    long frames = -1;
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
            frames = std::strtol(value("a frame count").c_str(), nullptr, 10);
        } else if (a == "--seed") {
            options.seed = static_cast<uint32_t>(std::strtoul(value("a number").c_str(), nullptr, 10));
        } else if (a == "--offline") {
            options.offline = true;
        } else if (a == "--data-dir") {
            nw::SetDataFolderOverride(value("a folder"));
        } else if (a == "--headless") {
            options.headless = true;
        } else if (a == "--verbose") {
            nw::Log::SetConsoleLevel(nw::LogLevel::Info);
        } else {
            std::fprintf(stderr, "nightward: unknown option %s (try --help)\n", a.c_str());
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    nw::Probe::SetSetting("offline", options.offline);
    std::printf("Nightward %s: running headless (no window in this build); data in %s. Ctrl+C quits.\n",
                nw::Application::version(), nw::DataFolder().c_str());

    nw::Engine engine(options);
    std::string error;
    if (!engine.scenes().LoadBuildList("content/scenes/build.json", &error)) return 1;
    const bool ok = scene.empty() ? (engine.scenes().sceneCountInBuildSettings() > 0 &&
                                     engine.scenes().LoadSceneNow(engine.scenes().buildList().front()))
                                  : engine.scenes().LoadSceneNow(scene);
    if (!ok) {
        std::fprintf(stderr, "nightward: cannot start: %s\n", engine.scenes().lastError().c_str());
        return 1;
    }
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    long n = 0;
    while (!gStop && !engine.quitRequested() && (frames < 0 || n < frames)) {
        if (frames >= 0) {
            engine.Frame();  // a fixed number of frames runs as fast as it can, deterministically
        } else {
            const auto now = clock::now();
            engine.Frame(std::chrono::duration<double>(now - last).count());
            last = now;
            std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
        }
        ++n;
    }
    std::printf("Nightward: stopped after %ld frames in scene %s\n", n, engine.scenes().GetActiveScene()->name().c_str());
    return 0;
}
