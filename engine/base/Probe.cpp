/*
 * Keeps recorded events, query callbacks and settings in maps by name, in one process-wide state
 * behind a single mutex. Events pile up until they are taken or cleared, while settings keep their
 * latest value.
 */
#include "engine/base/Probe.h"

namespace nw::Probe {

namespace {
struct State {
    std::mutex mutex;
    std::map<std::string, std::vector<nlohmann::json>> channels;
    std::map<std::string, std::function<nlohmann::json()>> queries;
    std::map<std::string, nlohmann::json> settings;
};
// Built on first use, so calls made during static initialisation also work.
State& S() {
    static State s;
    return s;
}
}  // namespace

void Record(const std::string& channel, nlohmann::json value) {
    std::lock_guard lock(S().mutex);
    S().channels[channel].push_back(std::move(value));
}
std::vector<nlohmann::json> Take(const std::string& channel) {
    std::lock_guard lock(S().mutex);
    std::vector<nlohmann::json> out;
    // Swapping empties the channel without copying the events. An unknown channel is created
    // empty.
    out.swap(S().channels[channel]);
    return out;
}
void ClearAll() {
    std::lock_guard lock(S().mutex);
    S().channels.clear();
}
void SetQuery(const std::string& name, std::function<nlohmann::json()> query) {
    std::lock_guard lock(S().mutex);
    S().queries[name] = std::move(query);
}
void ClearQuery(const std::string& name) {
    std::lock_guard lock(S().mutex);
    S().queries.erase(name);
}
bool HasQuery(const std::string& name) {
    std::lock_guard lock(S().mutex);
    return S().queries.count(name) > 0;
}
nlohmann::json Query(const std::string& name) {
    std::function<nlohmann::json()> q;
    {
        std::lock_guard lock(S().mutex);
        auto it = S().queries.find(name);
        if (it == S().queries.end()) return nullptr;
        q = it->second;
    }
    // Called on a copy after the lock is released: the mutex is not recursive, so a callback that
    // used this namespace would otherwise deadlock.
    return q();
}
void SetSetting(const std::string& name, nlohmann::json value) {
    std::lock_guard lock(S().mutex);
    S().settings[name] = std::move(value);
}
nlohmann::json Setting(const std::string& name) {
    std::lock_guard lock(S().mutex);
    auto it = S().settings.find(name);
    return it == S().settings.end() ? nlohmann::json() : it->second;
}
void ClearSettings() {
    std::lock_guard lock(S().mutex);
    S().settings.clear();
}

}  // namespace nw::Probe
