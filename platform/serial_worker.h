#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread of its own that runs tasks in the order they come: what reading outside bytes or a
// database takes (an e-invoice's XML, the index) happens there, never on the window's thread. The
// thread starts with the first task; Drop() forgets the tasks still waiting; the destructor waits
// for the one running (a task that may wait long is told to stop first by its owner).
namespace platform {

class TSerialWorker {
public:
    TSerialWorker() = default;
    ~TSerialWorker();
    TSerialWorker(const TSerialWorker &) = delete;
    TSerialWorker &operator=(const TSerialWorker &) = delete;

    void Run(std::function<void()> task);
    void Drop();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform
