#pragma once
// The analytics event logger: one named event, with optional parameters (names to texts or
// numbers). Fire and forget; a logger that cannot write drops the event and says so once.
#include <nlohmann/json.hpp>
#include <string>

namespace nw {

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // params: a JSON object, empty for an event without parameters.
    virtual void LogEvent(const std::string& name, const nlohmann::json& params) = 0;
    void LogEvent(const std::string& name) { LogEvent(name, nlohmann::json::object()); }
};

}  // namespace nw
