// The worker threads a document draws the bands of a large page on.
#include "pdf/base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(WorkerPool, EveryWorkerRunsEachPieceOnceBesideTheCaller) {
    pdf::TWorkerPool pool(3);
    ASSERT_EQ(pool.Threads(), 3);
    // Runs follow each other on the same threads; each sees what the one before left.
    std::vector<int> counts(3, 0);
    for (int run = 1; run <= 5; ++run) {
        std::atomic<int> meanwhile{0};
        pool.Run([&counts](int worker) { ++counts[static_cast<std::size_t>(worker)]; }, [&meanwhile] { ++meanwhile; });
        EXPECT_EQ(meanwhile, 1);
        EXPECT_EQ(counts, std::vector<int>(3, run));
    }
    // The workers hand over to the caller: each waits for the one before it.
    std::atomic<int> next{0};
    std::vector<int> order(3, -1);
    pool.Run([&](int worker) {
        while (next.load() != worker)
            std::this_thread::yield();
        order[static_cast<std::size_t>(worker)] = next++;
    }, [&] {
        while (next.load() != 3)
            std::this_thread::yield();
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerPool, WhatAWorkerOrTheCallerThrowsReachesTheCallerAfterAllEnded) {
    pdf::TWorkerPool pool(2);
    struct Case {
        bool workerThrows, callerThrows;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        std::atomic<int> ended{0};
        EXPECT_THROW(pool.Run(
                         [&](int worker) {
                             ++ended;
                             if (c.workerThrows && worker == 1)
                                 throw std::runtime_error("worker");
                         },
                         [&] {
                             if (c.callerThrows)
                                 throw std::runtime_error("caller");
                         }),
                     std::runtime_error);
        EXPECT_EQ(ended, 2);
    }
    // The pool goes on after a failure.
    std::atomic<int> ran{0};
    pool.Run([&ran](int) { ++ran; }, {});
    EXPECT_EQ(ran, 2);
}

TEST(WorkerPool, ThreadCountsAreBounded) {
    EXPECT_EQ(pdf::TWorkerPool(0).Threads(), 1);
    EXPECT_EQ(pdf::TWorkerPool(100).Threads(), pdf::TWorkerPool::kMaxThreads);
    EXPECT_GE(pdf::TWorkerPool::DefaultThreads(), 1);
    EXPECT_LE(pdf::TWorkerPool::DefaultThreads(), pdf::TWorkerPool::kMaxThreads);
}
