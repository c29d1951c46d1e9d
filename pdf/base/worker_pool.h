#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pdf {

// A fixed set of worker threads that its owner (a document, a job) hands one piece of work at a
// time: every worker runs it once, beside the calling thread. The threads start with the pool and
// wait between runs; they end with it.
class TWorkerPool {
public:
    // More threads than this gain a page nothing: its bands wait on the one encoder.
    static constexpr int kMaxThreads = 8;
    // The machine's cores that the process may run on, at most kMaxThreads, at least 1.
    static int DefaultThreads();

    explicit TWorkerPool(int threads);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool &) = delete;
    TWorkerPool &operator=(const TWorkerPool &) = delete;

    int Threads() const { return static_cast<int>(threads_.size()); }

    // Runs work(worker) on every worker (worker counts from 0) and meanwhile on the calling
    // thread; returns when all of them have ended. What meanwhile or a worker throws reaches the
    // caller after that (the first of them). One run at a time.
    void Run(const std::function<void(int worker)> &work, const std::function<void()> &meanwhile);

private:
    void Serve(const std::stop_token &stop, int worker);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable done_;
    const std::function<void(int)> *work_ = nullptr;
    std::uint64_t generation_ = 0;
    int running_ = 0;
    std::exception_ptr failure_;
    // Last: the threads end (and are joined) before what they read.
    std::vector<std::jthread> threads_;
};

}  // namespace pdf
