#pragma once
// Timed routines as C++20 coroutines, owned by a component:
//
//   nw::Routine Blink() {
//       co_await nw::Wait(1.5f);          // game time: holds while the time scale is 0
//       co_await nw::WaitRealtime(0.5f);  // real time
//       co_await nw::NextFrame();
//       co_await nw::WaitUntil([this] { return ready; });
//       co_await OtherRoutine();          // runs it to its end first
//   }
//   StartCoroutine(Blink());
//
// The first step runs inside StartCoroutine. Waits are checked at the routine pass of each
// frame (after Update); a wait never ends in the frame it began.
//
// g++ 12 destroys some temporaries of a co_await expression twice. A lambda that captures
// something with a destructor (a Ref, a string) must not be a temporary there: name the
// awaiter first (`auto done = WaitUntil([r] {...}); co_await done;`). Captures of `this` or of
// plain values are fine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/Object.h"

namespace nw {

class Component;

enum class WaitKind { None, NextFrame, GameTime, RealTime, Until, Child };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        uint64_t frame = 0;  // frame in which the wait began
        std::function<bool()> predicate;
        std::coroutine_handle<promise_type> child;   // routine awaited by this one
        std::coroutine_handle<promise_type> parent;  // routine awaiting this one
        bool done = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a routine runs it (its first step at once) and resumes when it has finished.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}

private:
    Handle h_;
};

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(float seconds) { return {WaitKind::GameTime, seconds, {}}; }
inline WaitAwaiter WaitRealtime(float seconds) { return {WaitKind::RealTime, seconds, {}}; }
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline WaitAwaiter WaitUntil(std::function<bool()> predicate) { return {WaitKind::Until, 0, std::move(predicate)}; }
inline WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    return {WaitKind::Until, 0, [p = std::move(predicate)] { return !p(); }};
}

// Names one started routine, for StopCoroutine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    uint64_t id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

class RoutineScheduler {
public:
    ~RoutineScheduler();
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(Component* owner, const RoutineHandle& handle);
    void StopAll(Component* owner);
    // The routine pass of the frame.
    void Step(double gameTime, double realTime, uint64_t frame);
    size_t count() const;
    bool IsRunning(const RoutineHandle& handle) const;

private:
    struct Entry {
        uint64_t id;
        Ref<Component> owner;
        Component* ownerRaw;  // for matching only, never dereferenced once the owner is gone
        Routine::Handle handle;
        bool stopped = false;
        bool running = false;
    };
    bool Resume(Entry& e);
    void Destroy(Entry& e);
    void Sweep();
    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextId_ = 1;
    bool stepping_ = false;
};

// Delayed calls by name.
class InvokeScheduler {
public:
    void Add(Component* owner, std::string name, double delay, double repeatRate, bool realtime,
             std::function<void()> fn, double gameTime, double realTime);
    void Cancel(Component* owner, std::string_view name);
    void CancelAll(Component* owner);
    bool IsInvoking(const Component* owner, std::string_view name) const;
    bool IsInvoking(const Component* owner) const;
    void Step(double gameTime, double realTime);
    size_t count() const { return entries_.size(); }

private:
    struct Entry {
        uint64_t seq;
        Ref<Component> owner;
        const Component* ownerRaw;
        std::string name;
        double due;
        double rate;  // <= 0: once
        bool realtime;
        std::function<void()> fn;
        bool cancelled = false;
    };
    std::vector<Entry> entries_;
    uint64_t seq_ = 1;
};

}  // namespace nw
