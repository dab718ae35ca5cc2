/*
 * Carries the engine's pause and resume to the listeners of each live DesktopApplicationPause.
 * Objects enter a shared list on construction and leave it on destruction; the relay system calls
 * Broadcast, which walks that list and has Notify store the state and call the listeners. One
 * mutex guards the list and another each object's listeners, and neither is held while a listener
 * runs.
 */
#include <algorithm>
#include <vector>

#include "engine/time/Engine.h"
#include "platform/desktop/DesktopServices.h"

namespace nw {

namespace {
std::mutex gLiveMutex;
// A function-local static is built on first use, so objects constructed during static
// initialisation can register too. Hold gLiveMutex while using the result.
std::vector<DesktopApplicationPause*>& Live() {
    static std::vector<DesktopApplicationPause*> live;
    return live;
}

// Hears the engine's pause and resume (the window's focus and minimise, the scenario step).
class ApplicationPauseRelay final : public EngineSystem {
public:
    void OnApplicationPause(bool paused) override { DesktopApplicationPause::Broadcast(paused); }
};
}  // namespace

NW_REGISTER_SYSTEM(ApplicationPauseRelay, 0);

DesktopApplicationPause::DesktopApplicationPause() {
    std::lock_guard lock(gLiveMutex);
    Live().push_back(this);
}

DesktopApplicationPause::~DesktopApplicationPause() {
    std::lock_guard lock(gLiveMutex);
    std::erase(Live(), this);
}

bool DesktopApplicationPause::IsPaused() const {
    // A current engine's state wins; paused_, the last value notified, answers only without one.
    if (Engine* e = Engine::CurrentOrNull()) return e->applicationPaused();
    std::lock_guard lock(mutex_);
    return paused_;
}

int DesktopApplicationPause::AddListener(Listener listener) {
    std::lock_guard lock(mutex_);
    const int id = nextId_++;
    listeners_[id] = std::move(listener);
    return id;
}

void DesktopApplicationPause::RemoveListener(int id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

void DesktopApplicationPause::Notify(bool paused) {
    std::vector<Listener> calls;
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
        // Calls go to this snapshot: a listener added during delivery first hears the next change.
        for (auto& [id, l] : listeners_) calls.push_back(l);
    }
    // Outside the lock: a listener may add or remove listeners.
    for (auto& l : calls)
        if (l) l(paused);
}

void DesktopApplicationPause::Broadcast(bool paused) {
    std::vector<DesktopApplicationPause*> live;
    {
        std::lock_guard lock(gLiveMutex);
        live = Live();
    }
    for (DesktopApplicationPause* p : live) p->Notify(paused);
}

}  // namespace nw
