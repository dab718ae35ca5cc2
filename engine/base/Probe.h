#pragma once
// What the game tells the outside world, in a form tests and the scenario runner can read:
// named channels of events (sounds played, vibrations, ads shown), named live queries (the toast
// on screen now, the global audio pause) and named settings the runner hands to services
// (network reachability, remote values). The game plays the same whether anyone reads them.
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace nw::Probe {

void Record(const std::string& channel, nlohmann::json value);
// Everything recorded on the channel since the last Take.
std::vector<nlohmann::json> Take(const std::string& channel);
void ClearAll();

void SetQuery(const std::string& name, std::function<nlohmann::json()> query);
void ClearQuery(const std::string& name);
bool HasQuery(const std::string& name);
nlohmann::json Query(const std::string& name);

void SetSetting(const std::string& name, nlohmann::json value);
// null when unset.
nlohmann::json Setting(const std::string& name);
void ClearSettings();

}  // namespace nw::Probe
