#pragma once
// The steps of a run of the game, in order: open the window (or explain why none can open),
// start the first scene, run the frame loop, then write what was asked for at the end.
#include <csignal>
#include <string>
#include <vector>

#include "apps/nightward/Options.h"

namespace nw {
class Engine;
}

namespace nw::app {

// Hands the service options (network, remote values, ads) to the desktop services. False with
// the reason in `error` when the ads file is unusable.
bool ApplyServiceOptions(const GameOptions& options, std::string& error);

// Opens the window (or the offscreen surface) unless headless, and prints the start line.
// Returns false with the explanation in `error` when no window can open.
bool OpenWindowOrExplain(Engine& engine, const GameOptions& options, std::string& error);

// The scene name `wanted` stands for among `playable`, matched without regard to case;
// empty when none matches.
std::string MatchSceneName(const std::string& wanted, const std::vector<std::string>& playable);

// Loads the build list and starts the named scene or the build list's first.
bool StartFirstScene(Engine& engine, const GameOptions& options, std::string& error);

// Runs frames until the window closes, the game quits, `stop` becomes true or the planned
// frames have run. Returns the frames run.
long RunLoop(Engine& engine, const GameOptions& options, const volatile std::sig_atomic_t& stop);

// The end-of-run screenshot and state dump; returns the exit code.
int FinishRun(Engine& engine, const GameOptions& options, long frames);

}  // namespace nw::app
