/*
 * Runs queued functions on a pool of threads, and lets a waiting caller run a job itself. Schedule
 * puts one shared JobState both in the queue and in the returned handle; a worker and a Complete
 * call then race to claim it, and the loser drops it or waits. The pool's mutex_ guards the queue
 * and stopping_, while each job's own mutex guards its error and its wake-up. The queue knows
 * nothing of dependencies: the thread that runs a dependent job completes the dependency first.
 */
#include "engine/jobs/Jobs.h"

#include <algorithm>

namespace nw {

namespace detail {

// Pending -> Running -> Done. Whoever moves it out of Pending (a worker or Complete) runs it.
struct JobState {
    enum Status : int { Pending = 0, Running = 1, Done = 2 };
    std::function<void()> fn;
    JobHandle dependency;
    std::atomic<int> status{Pending};
    std::mutex mutex;
    std::condition_variable done;
    std::exception_ptr error;
    bool errorReported = false;

    // The compare-and-swap lets exactly one thread see Pending, so fn runs once even when a worker
    // and several Complete calls arrive together.
    bool TryClaim() {
        int expected = Pending;
        return status.compare_exchange_strong(expected, Running, std::memory_order_acq_rel);
    }
    void Run() {
        try {
            // If completing the dependency throws, fn is skipped and the exception becomes this
            // job's own error.
            dependency.Complete();
            fn();
        } catch (...) {
            std::lock_guard lock(mutex);
            error = std::current_exception();
        }
        fn = nullptr;  // captured buffers are let go as soon as the work is done
        {
            // Done is set under the mutex so a waiter cannot test the status, miss the notify and
            // then sleep forever.
            std::lock_guard lock(mutex);
            status.store(Done, std::memory_order_release);
        }
        done.notify_all();
    }
};

}  // namespace detail

// ---- JobHandle

void JobHandle::Complete() {
    if (!state_) return;
    detail::JobState& s = *state_;
    if (s.TryClaim()) {
        s.Run();
    } else {
        std::unique_lock lock(s.mutex);
        s.done.wait(lock, [&] { return s.status.load(std::memory_order_acquire) == detail::JobState::Done; });
    }
    std::exception_ptr error;
    {
        std::lock_guard lock(s.mutex);
        if (s.error && !s.errorReported) {
            s.errorReported = true;
            error = s.error;
        }
    }
    if (error) std::rethrow_exception(error);
}

bool JobHandle::IsCompleted() const {
    return !state_ || state_->status.load(std::memory_order_acquire) == detail::JobState::Done;
}

// ---- JobSystem

JobSystem::JobSystem(int workers) {
    if (workers <= 0) {
        const unsigned hw = std::thread::hardware_concurrency();
        // hardware_concurrency may return 0, which gives -1 here and is raised to 1; 8 threads
        // give 7 workers.
        workers = std::max(1, static_cast<int>(hw) - 1);
    }
    workers_.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

JobSystem::~JobSystem() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    // Nothing may wait forever on a job that was queued as the pool went down.
    for (auto& s : queue_)
        if (s->TryClaim()) s->Run();
    queue_.clear();
}

JobHandle JobSystem::Schedule(std::function<void()> job) { return Schedule(std::move(job), JobHandle()); }

JobHandle JobSystem::Schedule(std::function<void()> job, JobHandle dependency) {
    auto s = std::make_shared<detail::JobState>();
    s->fn = std::move(job);
    s->dependency = std::move(dependency);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(s);
    }
    wake_.notify_one();
    // The queue holds its own reference, so dropping the returned handle does not cancel the job.
    return JobHandle(s);
}

void JobSystem::WorkerLoop() {
    for (;;) {
        std::shared_ptr<detail::JobState> s;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping and drained
            s = std::move(queue_.front());
            queue_.pop_front();
        }
        // A job already run inline by Complete is simply dropped here.
        if (s->TryClaim()) s->Run();
    }
}

JobSystem& JobSystem::Default() {
    static JobSystem pool;
    return pool;
}

namespace Jobs {
JobHandle Schedule(std::function<void()> job) { return JobSystem::Default().Schedule(std::move(job)); }
JobHandle Schedule(std::function<void()> job, JobHandle dependency) {
    return JobSystem::Default().Schedule(std::move(job), std::move(dependency));
}
int WorkerCount() { return JobSystem::Default().workerCount(); }
}  // namespace Jobs

}  // namespace nw
