#pragma once
// The game's command line. Every option is one row of the table in Options.cpp (name, value,
// help line, what it sets), so adding one touches nothing else; --help is written from it.
#include <string>

#include "engine/render/Window.h"
#include "engine/time/Engine.h"

namespace nw::app {

struct GameOptions {
    EngineOptions engine;
    WindowOptions window;
    std::string scene;  // empty: the first scene of the build list
    bool sceneGiven = false;
    std::string screenshot;
    std::string dumpState;
    std::string remoteConfig;  // http:// address of the remote values
    std::string adsConfig;     // JSON file of how the desktop ad networks behave
    long frames = -1;  // -1: until the window closes or the game quits
    bool headless = false;
};

// What to do after the options are read.
enum class ParseResult {
    Run,    // start the game
    Exit,   // --help or --version printed; exit 0
    Error,  // a bad option; the reason is in `error`; exit 2
};

ParseResult ParseOptions(int argc, const char* const* argv, GameOptions& out, std::string& error, std::string& print);

std::string HelpText();

// The command that makes a picture without a display, given in the explanations.
extern const char* const kOffscreenExample;

}  // namespace nw::app
