/*
 * Turns the command line into GameOptions by way of one table. ParseOptions finds the row for each
 * argument, takes the next argument as its value if the row names one, and lets the row's `apply`
 * store it or return a complaint. HelpText prints the same rows, so help and parsing cannot drift
 * apart for them; --version, --help and -h are handled outside the table. Most rows only fill
 * GameOptions, but --data-dir and --verbose act on global state as soon as they are read.
 */
#include "apps/nightward/Options.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/Paths.h"

namespace nw::app {

// A namespace-scope const is private to its file by default; the extern declaration in the header
// is what lets Game.cpp link to this one.
const char* const kOffscreenExample = "nightward --offscreen --scene TestRoom --frames 120 --screenshot shot.png";

namespace {

// Reads "1280x720" as 1280 and 720. `w` and `h` are written only once both numbers have passed, so
// a bad size leaves the defaults alone.
bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const long a = std::strtol(text.c_str(), &end, 10);
    // The first number must end exactly at the 'x', which refuses "12a0x720". For "x720" nothing
    // is converted and `end` still points at the 'x', so the range test below is what rejects it,
    // with a = 0.
    if (end != text.c_str() + x) return false;
    const long b = std::strtol(text.c_str() + x + 1, &end, 10);
    // Nothing may follow the second number, so "1280x720x2" fails. "1280x" gives b = 0 and fails
    // the minimum.
    if (*end != '\0' || a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool ParseCount(const std::string& text, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // An empty text needs its own test: strtol then stops at the terminator, which looks like a
    // fully read number with value 0.
    if (text.empty() || *end != '\0' || v < 0) return false;
    out = v;
    return true;
}

// One option. `value` names what follows the option in the help ("" for a flag), `needs` says
// it in words for the message when it is missing; `apply` returns an empty string or what was
// wrong with the value.
struct Option {
    const char* name;
    // Its first character decides whether ParseOptions consumes the next argument, so a row that
    // takes a value must have a non-empty name here.
    const char* value;
    const char* needs;
    const char* help;
    std::function<std::string(GameOptions&, const std::string&)> apply;
};

const std::vector<Option>& Options() {
    // Built on the first call and kept for the life of the program, so pointers to its rows stay
    // valid.
    static const std::vector<Option> options = {
        {"--scene", "NAME", "a scene name", "start this scene (any playable scene, in any case) instead of the first of the build list",
         [](GameOptions& o, const std::string& v) -> std::string {
             if (v.empty()) return "--scene needs a scene name, not an empty one";
             o.scene = v;
             // This flag, not the text of `scene`, is what StartFirstScene checks to choose
             // between the named scene and the build list's first.
             o.sceneGiven = true;
             return {};
         }},
        {"--headless", "", "", "no window and no GL: the simulation alone",
         [](GameOptions& o, const std::string&) { return o.headless = true, std::string(); }},
        {"--offscreen", "", "", "draw with GL but without a display (SDL's offscreen driver)",
         [](GameOptions& o, const std::string&) { return o.window.offscreen = true, std::string(); }},
        {"--frames", "N", "a frame count", "run N frames as fast as possible (fixed 1/60 s steps), then quit",
         [](GameOptions& o, const std::string& v) -> std::string {
             // Writes straight into o.frames, which ParseCount leaves untouched on failure.
             // Negative counts are refused, so -1 remains reserved for "no limit".
             if (!ParseCount(v, o.frames)) return "--frames needs a whole number of frames, not \"" + v + "\"";
             return {};
         }},
        {"--screenshot", "PATH", "a file path", "write a PNG of the last frame (needs a window or --offscreen)",
         [](GameOptions& o, const std::string& v) { return o.screenshot = v, std::string(); }},
        {"--size", "WxH", "a size like 1280x720", "window or offscreen size in pixels (default 1280x720)",
         [](GameOptions& o, const std::string& v) -> std::string {
             if (!ParseSize(v, o.window.width, o.window.height))
                 return "--size needs WIDTHxHEIGHT (16..16384 each), not \"" + v + "\"";
             return {};
         }},
        {"--fullscreen", "", "", "start fullscreen (F11 or Alt+Enter toggles)",
         [](GameOptions& o, const std::string&) { return o.window.fullscreen = true, std::string(); }},
        {"--vsync", "", "", "wait for the display between frames (the default)",
         [](GameOptions& o, const std::string&) { return o.window.vsync = true, std::string(); }},
        {"--no-vsync", "", "", "do not wait for the display between frames",
         [](GameOptions& o, const std::string&) { return o.window.vsync = false, std::string(); }},
        {"--seed", "N", "a number", "seed of the game's random draws (default 1)",
         [](GameOptions& o, const std::string& v) -> std::string {
             long seed = 0;
             if (!ParseCount(v, seed)) return "--seed needs a whole number, not \"" + v + "\"";
             o.engine.seed = static_cast<uint32_t>(seed);
             return {};
         }},
        {"--remote-config", "URL", "an http:// address",
         "fetch the remote values (ad switches, live version) from this http:// address (apps/nightward-config-server serves one)",
         [](GameOptions& o, const std::string& v) { return o.remoteConfig = v, std::string(); }},
        {"--ads-config", "FILE", "a JSON file", "how the desktop ad networks behave: fill rate, delays, failures",
         [](GameOptions& o, const std::string& v) { return o.adsConfig = v, std::string(); }},
        {"--offline", "", "", "report no network",
         [](GameOptions& o, const std::string&) { return o.engine.offline = true, std::string(); }},
        {"--data-dir", "PATH", "a folder", "keep preferences, saves and screenshots here",
         [](GameOptions&, const std::string& v) { return SetDataFolderOverride(v), std::string(); }},
        {"--dump-state", "PATH", "a file path", "write every object's placement and fields as JSON at the end",
         [](GameOptions& o, const std::string& v) { return o.dumpState = v, std::string(); }},
        {"--verbose", "", "", "print information lines of the log too",
         [](GameOptions&, const std::string&) { return Log::SetConsoleLevel(LogLevel::Info), std::string(); }},
    };
    return options;
}

}  // namespace

std::string HelpText() {
    std::string out = "nightward [options]\n";
    for (const Option& o : Options()) {
        std::string left = std::string("  ") + o.name + (*o.value ? std::string(" ") + o.value : std::string());
        // Pads the left part to a 24-character column: "  --frames N" is 12 characters and gets 12
        // spaces. A left part of 24 or more gets two spaces, so it never runs into the help text.
        if (left.size() < 24) left.resize(24, ' ');
        else left += "  ";
        out += left + o.help + "\n";
    }
    out += "  --version, --help\n"
           "In the window: F12 writes a screenshot into the data folder, F11 or Alt+Enter toggles fullscreen.\n";
    return out;
}

// Reads left to right and stops at the first --help, --version or error, leaving `out` with
// whatever came earlier. When an option is repeated the later one wins, so "--vsync --no-vsync"
// ends with vsync off.
ParseResult ParseOptions(int argc, const char* const* argv, GameOptions& out, std::string& error, std::string& print) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            print = HelpText();
            return ParseResult::Exit;
        }
        if (a == "--version") {
            print = std::string("Nightward ") + Application::version() + "\n";
            return ParseResult::Exit;
        }
        const Option* found = nullptr;
        // Names must match exactly, case included, and the "--name=value" form is not split, so it
        // ends up as an unknown option.
        for (const Option& o : Options())
            if (a == o.name) found = &o;
        if (!found) {
            error = "unknown option " + a + " (try --help)";
            return ParseResult::Error;
        }
        std::string value;
        if (*found->value) {
            if (i + 1 >= argc) {
                error = a + " needs " + found->needs;
                return ParseResult::Error;
            }
            // Steps past the value so that the loop does not read it as an option. It is taken
            // whatever it looks like: "--scene --help" asks for a scene called "--help".
            value = argv[++i];
        }
        error = found->apply(out, value);
        if (!error.empty()) return ParseResult::Error;
    }
    // Conflicts are checked after the loop, so the order in which the options were given does not
    // matter.
    if (out.headless && out.window.offscreen) {
        error = "--headless and --offscreen exclude each other (headless draws nothing)";
        return ParseResult::Error;
    }
    if (out.headless && !out.screenshot.empty()) {
        error = std::string("--screenshot needs a picture: use --offscreen instead of --headless, e.g.\n    ") + kOffscreenExample;
        return ParseResult::Error;
    }
    // The engine keeps its own copy of these three. They are copied last, once the window size is
    // final; --seed and --offline have already written to out.engine directly.
    out.engine.headless = out.headless;
    out.engine.width = out.window.width;
    out.engine.height = out.window.height;
    return ParseResult::Run;
}

}  // namespace nw::app
