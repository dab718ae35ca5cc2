/*
 * Writes analytics events to a file and plays through a review request without a store. LogEvent
 * builds one JSON object per event and appends it under a mutex, opening the file anew each time.
 * The review calls record their steps on the probe, and the launch also sends an analytics event
 * and spawns a panel from a template. Their callbacks go through the engine's main-thread queue if
 * there is an engine, and are otherwise called directly.
 */
#include <chrono>
#include <ctime>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/io/Paths.h"
#include "engine/scene/SceneLoader.h"
#include "engine/time/Engine.h"
#include "platform/desktop/DesktopServices.h"

namespace nw {

// ---- analytics: one JSON line per event in the data folder

DesktopAnalytics::DesktopAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path DesktopAnalytics::file() const { return file_.empty() ? DataFolder() / "analytics.jsonl" : file_; }

void DesktopAnalytics::LogEvent(const std::string& name, const nlohmann::json& params) {
    using clock = std::chrono::system_clock;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now().time_since_epoch()).count();
    nlohmann::json line = {{"time_ms", ms}, {"event", name}};
    // Empty parameters, or ones that are not an object, leave the key out altogether.
    if (params.is_object() && !params.empty()) line["params"] = params;
    Probe::Record("analytics", name);
    std::lock_guard lock(mutex_);
    const std::filesystem::path path = file();
    std::error_code ec;
    // The error code is not examined here: a folder that can't be made shows up as a failed open
    // just below.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::app);
    // dump() escapes whatever the name holds, so an event name can never break a line.
    if (out) out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    // Only the first failure is logged, but later events still try to write, so logging resumes
    // once the file can be opened.
    if (!out && !warned_) {
        warned_ = true;
        Log::Warning("Analytics: cannot write " + path.string() + "; events are dropped");
    }
}

// ---- review: a small thanks panel in the game stands in for the store's review sheet

DesktopReview::DesktopReview(std::string thanksTemplate) : thanksTemplate_(std::move(thanksTemplate)) {}

void DesktopReview::RequestReviewFlow(std::function<void(bool, ReviewInfo)> done) {
    Probe::Record("review", "requested");
    auto answer = [done = std::move(done)] {
        if (done) done(true, ReviewInfo{"desktop"});
    };
    if (Engine* e = Engine::CurrentOrNull())
        e->PostToMainThread(std::move(answer));
    else
        answer();
}

void DesktopReview::LaunchReviewFlow(const ReviewInfo& info, std::function<void()> done) {
    Probe::Record("review", "launched");
    Platform::Analytics().LogEvent("review_flow_shown", {{"store", info.token}});
    // The panel needs an engine and a template name. If loading fails, only a warning follows, and
    // the callback below still runs.
    if (Engine::CurrentOrNull() && !thanksTemplate_.empty()) {
        std::string error;
        if (auto t = Assets::Load<ObjectTemplate>(thanksTemplate_, &error))
            t->Spawn();
        else
            Log::Warning("Review: no thanks panel (" + error + ")");
    }
    if (Engine* e = Engine::CurrentOrNull())
        e->PostToMainThread([done = std::move(done)] {
            if (done) done();
        });
    else if (done)
        done();
}

}  // namespace nw
