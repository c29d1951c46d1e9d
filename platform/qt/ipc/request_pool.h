#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::ipc {

// A fixed set of threads that run the jobs handed to them, first come first served: the pipe
// server's workers, on which its requests are answered.
class RequestPool {
public:
    explicit RequestPool(int threads);
    // Close().
    ~RequestPool();
    RequestPool(const RequestPool &) = delete;
    RequestPool &operator=(const RequestPool &) = delete;

    // Queues job; after Close() it is dropped.
    void Run(std::function<void()> job);
    // Drops the jobs still waiting and returns once the running ones have ended and every thread
    // is gone.
    void Close();

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace platform::ipc
