#pragma once
// What the simulation holds at the end of a run, as JSON: every loaded object's placement and
// every component's fields, plus the particles of each effect. Two runs of the same scenario
// (headless and offscreen, say) must write the same file.
#include <string>

namespace nw {

class Engine;

bool WriteStateDump(const std::string& path, Engine& engine, long frames, std::string* error);

}  // namespace nw
