#pragma once
// Runs scenario files: set up a game state, drive it as a player and the frame loop would, and
// check what results. One line per file, then "N passed, N failed".
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace nw::sim {

struct Outcome {
    bool passed = true;
    std::string message;  // the failure: file, step index, path, expected and actual
};

Outcome RunScenarioFile(const std::string& file);
Outcome RunScenario(const nlohmann::json& scenario, const std::string& file);

// Expectation kinds and steps that are live in this build.
std::string HelpText();

}  // namespace nw::sim
