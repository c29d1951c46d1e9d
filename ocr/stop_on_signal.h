#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// SIGTERM and SIGINT asking a program to stop (Orvik's "Abbrechen", `timeout`, Ctrl+C): the run
// is told and ends by itself where it can; where it cannot (a page in the middle of decoding or
// recognition, which no check reaches), the program is ended once the grace has passed. Nothing is
// left behind then, since a run makes files only while it writes its result, and the writing is
// waited for.
namespace ocr {

class TStopOnSignal {
public:
    // Blocks the two signals in the calling thread and in every thread it starts later, so build it
    // first thing in main, and waits for them on a thread of its own. giveUp ends the program
    // (it must not return).
    TStopOnSignal(std::chrono::milliseconds grace, std::function<void()> giveUp);
    ~TStopOnSignal();
    TStopOnSignal(const TStopOnSignal &) = delete;
    TStopOnSignal &operator=(const TStopOnSignal &) = delete;

    bool Requested() const { return requested_; }
    // true while the result is written: the program is not ended meanwhile.
    void Writing(bool writing);

private:
    void watch();

    const std::chrono::milliseconds grace_;
    const std::function<void()> giveUp_;
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool writing_ = false;
    bool done_ = false;
    std::thread watcher_;
};

}  // namespace ocr
