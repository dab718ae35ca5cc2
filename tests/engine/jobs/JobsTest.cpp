/*
 * Drives the job scheduler and its shared native buffers from the test thread. A lambda captures
 * NativeValue copies, goes through Schedule on the static Jobs entry point or on a local
 * JobSystem, and Complete on the returned handle makes the written element readable here. Counters
 * captured by reference are locals, so the handles are completed, or the pool destroyed, before
 * those locals leave scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/jobs/Jobs.h"

namespace nw {
namespace {

// The zone's distance test in miniature: positions in, answer out through shared buffers.
TEST(Jobs, ResultWrittenByTheJobIsVisibleAfterComplete) {
    NativeValue<float> a(3.0f), b(4.0f);
    auto result = NativeValue<float>::Allocate();
    EXPECT_EQ(result[0], 0.0f);  // zero-filled
    JobHandle h = Jobs::Schedule([a, b, result]() mutable { result[0] = a[0] * a[0] + b[0] * b[0]; });
    h.Complete();
    EXPECT_TRUE(h.IsCompleted());
    EXPECT_EQ(result.Value(), 25.0f);
}

TEST(Jobs, ManyJobsAllRunExactlyOnce) {
    constexpr int kJobs = 2000;
    std::vector<NativeValue<int>> outs;
    std::vector<JobHandle> handles;
    std::atomic<int> runs{0};
    for (int i = 0; i < kJobs; ++i) {
        outs.push_back(NativeValue<int>::Allocate());
        // The copy of outs.back() is made at capture, so later growth of the vector cannot pull
        // the element from under the job; i is copied too because the loop moves on.
        handles.push_back(Jobs::Schedule([out = outs.back(), i, &runs]() mutable {
            out[0] = i * 2;
            runs.fetch_add(1, std::memory_order_relaxed);
        }));
    }
    // Complete in reverse so many are still queued and run inline here.
    for (int i = kJobs - 1; i >= 0; --i) handles[static_cast<size_t>(i)].Complete();
    EXPECT_EQ(runs.load(), kJobs);
    for (int i = 0; i < kJobs; ++i) ASSERT_EQ(outs[static_cast<size_t>(i)][0], i * 2) << i;
    EXPECT_GE(Jobs::WorkerCount(), 1);
}

TEST(Jobs, CompleteOnFinishedOrEmptyHandleReturnsAtOnce) {
    std::atomic<int> runs{0};
    JobHandle h = Jobs::Schedule([&] { runs++; });
    h.Complete();
    h.Complete();  // already done: no second run, no wait
    JobHandle copy = h;
    copy.Complete();
    EXPECT_EQ(runs.load(), 1);
    JobHandle empty;
    EXPECT_FALSE(empty.valid());
    EXPECT_TRUE(empty.IsCompleted());
    empty.Complete();
}

TEST(Jobs, JobFinishedByAWorkerReportsCompletedBeforeAnyWait) {
    auto flag = NativeValue<bool>::Allocate();
    JobHandle h = Jobs::Schedule([flag]() mutable { flag[0] = true; });
    // Polls for 2000 sleeps of 1 ms, at least two seconds, and leaves Complete uncalled, since
    // Complete could run a queued job inline and hide an idle worker.
    for (int i = 0; i < 2000 && !h.IsCompleted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(h.IsCompleted());
    h.Complete();
    EXPECT_TRUE(flag[0]);
}

TEST(Jobs, CompleteWaitsForAJobAlreadyRunningOnAWorker) {
    JobSystem pool(1);
    std::atomic<bool> started{false};
    auto out = NativeValue<int>::Allocate();
    JobHandle h = pool.Schedule([&started, out]() mutable {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        out[0] = 7;
    });
    while (!started) std::this_thread::yield();
    // The spin above proves the job has begun, so Complete has to sit out the 30 ms sleep;
    // returning early would leave out[0] at 0.
    h.Complete();
    EXPECT_EQ(out[0], 7);
}

TEST(Jobs, DependencyRunsFirst) {
    JobSystem pool(2);
    auto v = NativeValue<int>::Allocate();
    JobHandle first = pool.Schedule([v]() mutable { v[0] = 10; });
    // Order shows in the number: 10 then times 3 gives 30, while the reverse would give 0 * 3 and
    // then 10.
    JobHandle second = pool.Schedule([v]() mutable { v[0] = v[0] * 3; }, first);
    second.Complete();
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_EQ(v[0], 30);
}

TEST(Jobs, ExceptionFromAJobIsRethrownOnceFromComplete) {
    JobHandle h = Jobs::Schedule([] { throw std::runtime_error("bad input"); });
    EXPECT_THROW(h.Complete(), std::runtime_error);
    EXPECT_NO_THROW(h.Complete());
    EXPECT_TRUE(h.IsCompleted());
}

TEST(Jobs, PoolGoingDownRunsWhatWasQueuedAndJoins) {
    std::atomic<int> runs{0};
    std::vector<JobHandle> handles;
    {
        // The inner scope ends the pool while runs and handles live on, so the handles must still
        // answer after their pool is gone.
        JobSystem pool(1);
        for (int i = 0; i < 200; ++i) handles.push_back(pool.Schedule([&] { runs++; }));
    }
    EXPECT_EQ(runs.load(), 200);
    for (auto& h : handles) EXPECT_TRUE(h.IsCompleted());
}

TEST(NativeValue, CopiesShareOneElementAndDisposeIsSeenByAll) {
    NativeValue<int> never;
    EXPECT_FALSE(never.IsCreated());
    EXPECT_EQ(never.Length(), 0u);
    auto a = NativeValue<int>::Allocate();
    NativeValue<int> b = a;
    b[0] = 5;
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(a.Length(), 1u);
    a.Dispose();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_FALSE(b.IsCreated());
}

}  // namespace
}  // namespace nw
