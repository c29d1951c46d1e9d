/*
 * Tests the worker pool through one job type whose destructor counts frees into a shared atomic,
 * so each test spins on that counter until every job it added is gone before checking results or
 * leaving the pool's scope. The tests cover how many jobs run at once and in what order, thrown
 * exceptions, what the pool's destruction does to running and queued jobs, resizing, and handing a
 * job to Enqueue without a pool.
 */
#include "foundation/worker_thread_pool.h"

#include "platform/clock.h"
#include "support/gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <set>

namespace {

using namespace foundation;

// Passes itself to the callable, so a job body can call its own base members such as
// WaitCancelled.
class PoolJob : public TWorkerThreadJob {
public:
    PoolJob(std::function<void(PoolJob &, TWorkerThread &)> work, std::atomic<int> *freed)
        : TWorkerThreadJob(0), work_(std::move(work)), freed_(freed) {}
    // Counted on destruction whether or not the job ran, which lets the destruction test tell
    // freed-unrun jobs from run ones.
    ~PoolJob() override { ++*freed_; }
    void Run(TWorkerThread &thread) override { work_(*this, thread); }

private:
    std::function<void(PoolJob &, TWorkerThread &)> work_;
    std::atomic<int> *freed_;
};

TEST(WorkerThreadPool, RunsAtMostThreadCountJobsAtOnceStartingInOrder) {
    std::atomic<int> freed = 0;
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    // One counter per job: a job skipped or run twice shows as a value other than 1.
    std::vector<std::atomic<int>> runs(25);
    testsupport::Gate gate;
    {
        TWorkerThreadPool pool(10);
        for (int i = 0; i < 25; ++i)
            pool.AddJob(std::make_unique<PoolJob>([&, i](PoolJob &, TWorkerThread &) {
                const int now = ++running;
                int most = mostAtOnce;
                // Raises mostAtOnce to now unless a larger value is already there; a failed
                // compare_exchange_weak reloads most, e.g. now 7 and most 5 stores 7, while most 8
                // ends the loop.
                while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
                }
                ++runs[i];
                gate.Pass(i);
                --running;
            }, &freed));
        // With ten threads held at the gate, 25 - 10 = 15 jobs stay queued, and the arrivals 0 to
        // 9 show jobs start in the order they were added.
        gate.WaitForWaiting(10);
        EXPECT_EQ(pool.JobCount(), 15);
        EXPECT_EQ(gate.Arrived(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        gate.Release();
        // Waiting for all 25 frees keeps the pool's destruction from meeting jobs still queued or
        // running.
        while (freed < 25)
            std::this_thread::yield();
    }
    EXPECT_EQ(mostAtOnce, 10);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(runs[i], 1) << i;
}

TEST(WorkerThreadPool, ManyJobsRunOnceEach) {
    constexpr int Count = 5000;
    std::vector<std::atomic<int>> runs(Count);
    std::atomic<int> freed = 0;
    {
        TWorkerThreadPool pool(4);
        for (int i = 0; i < Count; ++i)
            pool.AddJob(std::make_unique<PoolJob>([&, i](PoolJob &, TWorkerThread &) {
                ++runs[i];
                // Every tenth job throws (500 of 5000); each job is still expected to run exactly
                // once.
                if (i % 10 == 0)
                    throw std::runtime_error("failed job");
            }, &freed));
        while (freed < Count)
            std::this_thread::yield();
    }
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(runs[i], 1) << i;
}

TEST(WorkerThreadPool, DestructionCancelsRunningJobsAndFreesWaitingOnesUnrun) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    std::atomic<int> freed = 0;
    std::atomic<int> cancelled = 0;
    std::atomic<int> ranLate = 0;
    testsupport::Gate started;
    {
        TWorkerThreadPool pool(3);
        for (int i = 0; i < 3; ++i)
            pool.AddJob(std::make_unique<PoolJob>([&](PoolJob &self, TWorkerThread &) {
                started.Arrive();
                // Loops until the pool's destruction cancels the job, so these three jobs hold all
                // three threads.
                while (!self.WaitCancelled(100)) {
                }
                ++cancelled;
            }, &freed));
        for (int i = 0; i < 5; ++i)
            pool.AddJob(std::make_unique<PoolJob>([&](PoolJob &, TWorkerThread &) { ++ranLate; }, &freed));
        // Once all three threads are busy, the five later jobs are still queued when the pool is
        // destroyed: expected 3 cancelled, none of them run, all 8 freed.
        started.WaitForWaiting(3);
    }
    EXPECT_EQ(cancelled, 3);
    EXPECT_EQ(ranLate, 0);
    EXPECT_EQ(freed, 8);
}

TEST(WorkerThreadPool, GrowsAndShrinksWithoutLosingJobs) {
    std::atomic<int> freed = 0;
    std::atomic<int> ran = 0;
    TWorkerThreadPool pool(10);
    pool.SetThreadCount(12);
    EXPECT_EQ(pool.ThreadCount(), 12);
    // Shrinking from 12 to 2; afterwards only thread indices 0 and 1 may run jobs.
    pool.SetThreadCount(2);
    EXPECT_EQ(pool.ThreadCount(), 2);
    std::set<int> workers;
    std::mutex workersMutex;
    for (int i = 0; i < 100; ++i)
        pool.AddJob(std::make_unique<PoolJob>([&](PoolJob &, TWorkerThread &thread) {
            std::lock_guard guard(workersMutex);
            workers.insert(thread.Index());
            ++ran;
        }, &freed));
    while (freed < 100)
        std::this_thread::yield();
    EXPECT_EQ(ran, 100);
    for (const int index : workers)
        EXPECT_LT(index, 2);
}

TEST(WorkerThreadPool, EnqueueWithoutAPoolLeavesTheJobWithItsCreator) {
    std::atomic<int> freed = 0;
    auto job = std::make_unique<PoolJob>([](PoolJob &, TWorkerThread &) {}, &freed);
    // Without a pool the job comes back to the caller unfreed; given a pool, Enqueue returns null
    // and the pool runs and frees it.
    auto back = TWorkerThreadJob::Enqueue(std::move(job), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(freed, 0);
    {
        TWorkerThreadPool pool(1);
        EXPECT_EQ(TWorkerThreadJob::Enqueue(std::move(back), &pool), nullptr);
        while (freed < 1)
            std::this_thread::yield();
    }
}

}  // namespace
