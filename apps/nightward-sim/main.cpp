/*
 * Runs each scenario file named on the command line and reports PASS or FAIL for it, then a total.
 * A failed scenario does not stop the ones after it. The exit code is 0 when all passed, 1 when at
 * least one failed and 2 when no file was given.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <cstdlib>

#include "apps/nightward-sim/Runner.h"
#include "engine/audio/AudioSystem.h"

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", nw::sim::HelpText().c_str());
            return 0;
        }
        files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: nightward-sim FILE...   (--help for the format)\n");
        return 2;
    }
    // Playback state is the same with or without a device; scenarios need no sound card.
    if (!std::getenv("NIGHTWARD_AUDIO")) nw::AudioSystem::SetOutputMode(nw::AudioOutputMode::Silent);
    int passed = 0, failed = 0;
    for (const std::string& f : files) {
        nw::sim::Outcome o = nw::sim::RunScenarioFile(f);
        if (o.passed) {
            ++passed;
            std::printf("PASS %s\n", f.c_str());
        } else {
            ++failed;
            std::printf("FAIL %s\n  %s\n", f.c_str(), o.message.c_str());
        }
        // Flushed per file, so finished results show at once even when stdout is a pipe, which is
        // normally block-buffered.
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
