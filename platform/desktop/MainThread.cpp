#include "platform/desktop/MainThread.h"

#include <atomic>
#include <map>
#include <mutex>

#include "engine/time/Engine.h"

namespace nw {

namespace {
std::mutex gMutex;
std::map<uint64_t, Engine*>& Live() {
    static auto* live = new std::map<uint64_t, Engine*>();
    return *live;
}
std::atomic<uint64_t> gNext{1};

// One per engine: knows its engine's token and takes it off the live list when the engine
// goes. Systems die before the engine's queue of posted work, so nothing is posted into a
// queue that is being torn down.
class MainThreadGuard final : public EngineSystem {
public:
    ~MainThreadGuard() override {
        std::lock_guard lock(gMutex);
        if (token_) Live().erase(token_);
    }
    uint64_t Token() {
        if (!token_) {
            token_ = gNext++;
            std::lock_guard lock(gMutex);
            Live()[token_] = &engine();
        }
        return token_;
    }

private:
    uint64_t token_ = 0;
};
NW_REGISTER_SYSTEM(MainThreadGuard, -3000);
}  // namespace

namespace MainThread {

uint64_t CurrentToken() {
    auto* guard = Engine::System<MainThreadGuard>();
    return guard ? guard->Token() : 0;
}

bool Post(uint64_t token, std::function<void()> fn) {
    std::lock_guard lock(gMutex);
    auto it = Live().find(token);
    if (it == Live().end()) return false;
    it->second->PostToMainThread(std::move(fn));
    return true;
}

}  // namespace MainThread
}  // namespace nw
