#pragma once
// A small worker pool for short pieces of work the frame thread hands off and waits for within
// the same frame (distance checks, batch maths). The frame thread writes a job's inputs into
// shared buffers, schedules it, calls Complete() and only then reads the results: no locks are
// needed around the data itself.
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nw {

namespace detail {
struct JobState;
}

// ---- Handles

// Refers to one scheduled job. A default-constructed handle refers to nothing and counts as done.
class JobHandle {
public:
    JobHandle() = default;

    // Returns once the job has run. A job no worker has picked up yet runs here, on the caller's
    // thread, so Complete never waits behind a queue. An exception thrown by the job is
    // rethrown from the first Complete.
    void Complete();
    bool IsCompleted() const;
    bool valid() const { return state_ != nullptr; }

private:
    friend class JobSystem;
    explicit JobHandle(std::shared_ptr<detail::JobState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::JobState> state_;
};

// ---- The pool

class JobSystem {
public:
    // workers <= 0: one per hardware thread less the frame thread, at least one.
    explicit JobSystem(int workers = 0);
    // Runs what is still queued, then joins every worker.
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    JobHandle Schedule(std::function<void()> job);
    // Runs after `dependency` has completed.
    JobHandle Schedule(std::function<void()> job, JobHandle dependency);
    int workerCount() const { return static_cast<int>(workers_.size()); }

    // The process-wide pool, started on first use and joined at exit.
    static JobSystem& Default();

private:
    void WorkerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<detail::JobState>> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

namespace Jobs {
// Schedule on the process-wide pool.
JobHandle Schedule(std::function<void()> job);
JobHandle Schedule(std::function<void()> job, JobHandle dependency);
int WorkerCount();
}  // namespace Jobs

// ---- Shared buffers

// A one-element buffer shared between the frame thread and a job: copies refer to the same
// element, so a job captures it by value and the frame thread reads what the job wrote after
// Complete(). Allocated zero-initialised (value-initialised) on construction with a value or
// with Allocate(); Dispose() releases it for every copy's owner to see as not created.
template <class T>
class NativeValue {
public:
    NativeValue() = default;
    explicit NativeValue(T initial) : cell_(std::make_shared<Cell>()) { cell_->value = std::move(initial); }
    static NativeValue Allocate() {
        NativeValue v;
        v.cell_ = std::make_shared<Cell>();
        return v;
    }

    bool IsCreated() const { return cell_ && cell_->alive.load(std::memory_order_acquire); }
    std::size_t Length() const { return IsCreated() ? 1 : 0; }
    void Dispose() {
        if (cell_) cell_->alive.store(false, std::memory_order_release);
        cell_.reset();
    }

    T& Value() { return cell_->value; }
    const T& Value() const { return cell_->value; }
    void SetValue(T v) { cell_->value = std::move(v); }
    // Index 0 is the only element.
    T& operator[](std::size_t i) {
        assert(i == 0 && "a NativeValue holds one element");
        (void)i;
        return cell_->value;
    }
    const T& operator[](std::size_t i) const {
        assert(i == 0 && "a NativeValue holds one element");
        (void)i;
        return cell_->value;
    }

private:
    struct Cell {
        T value{};
        std::atomic<bool> alive{true};
    };
    std::shared_ptr<Cell> cell_;
};

}  // namespace nw
