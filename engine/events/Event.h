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
        listeners_->push_back({id, std::move(fn)});
        return id;
    }
    void RemoveListener(uint64_t id) {
        auto copy = std::make_shared<std::vector<Entry>>(*listeners_);
        std::erase_if(*copy, [id](const Entry& e) { return e.id == id; });
        listeners_ = copy;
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
    std::shared_ptr<std::vector<Entry>> listeners_ = std::make_shared<std::vector<Entry>>();
    uint64_t nextId_ = 1;
};

}  // namespace nw
