#pragma once
// Runtime events: listeners added in code, called in the order they were added. Adding or
// removing listeners while the event runs takes effect from the next call.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nw {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    uint64_t AddListener(Listener fn) {
        const uint64_t id = nextId_++;
        Writable().push_back({id, std::move(fn)});
        return id;
    }
    void RemoveListener(uint64_t id) {
        std::erase_if(Writable(), [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners_ = std::make_shared<std::vector<Entry>>(); }
    size_t listenerCount() const { return listeners_->size(); }

    void Invoke(Args... args) const {
        auto snapshot = listeners_;  // stays alive and unchanged while we call
        for (const Entry& e : *snapshot)
            if (e.fn) e.fn(args...);
    }

private:
    struct Entry {
        uint64_t id;
        Listener fn;
    };
    // The list to change: a copy while a call is walking the current one (it holds a second
    // reference), so the walk never sees the list move under it.
    std::vector<Entry>& Writable() {
        if (listeners_.use_count() > 1) listeners_ = std::make_shared<std::vector<Entry>>(*listeners_);
        return *listeners_;
    }
    std::shared_ptr<std::vector<Entry>> listeners_ = std::make_shared<std::vector<Entry>>();
    uint64_t nextId_ = 1;
};

}  // namespace nw
