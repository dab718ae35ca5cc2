// The game. Starts the first scene of the build list (or --scene NAME) in a window, offscreen
// (--offscreen: GL without a display) or headless (--headless: no window, no GL), and runs the
// frame loop until the window closes, the game quits, Ctrl+C, or --frames N have run.
#include <csignal>
#include <cstdio>
#include <string>

#include "apps/nightward/Game.h"
#include "apps/nightward/Options.h"
#include "engine/time/Engine.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
    nw::app::GameOptions options;
    std::string error, print;
    switch (nw::app::ParseOptions(argc, argv, options, error, print)) {
        case nw::app::ParseResult::Exit: std::printf("%s", print.c_str()); return 0;
        case nw::app::ParseResult::Error: std::fprintf(stderr, "nightward: %s\n", error.c_str()); return 2;
        case nw::app::ParseResult::Run: break;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!nw::app::ApplyServiceOptions(options, error)) {
        std::fprintf(stderr, "nightward: %s\n", error.c_str());
        return 2;
    }

    nw::Engine engine(options.engine);
    if (!nw::app::OpenWindowOrExplain(engine, options, error) || !nw::app::StartFirstScene(engine, options, error)) {
        std::fprintf(stderr, "nightward: %s\n", error.c_str());
        return 1;
    }
    const long frames = nw::app::RunLoop(engine, options, gStop);
    return nw::app::FinishRun(engine, options, frames);
}
