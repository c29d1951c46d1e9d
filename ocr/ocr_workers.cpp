/*
 * Runs a fixed pool of recognition threads, each with its own TPageRecognition, that take pages
 * from a shared queue in submission order and deliver each result or exception through that page's
 * future. The destructor drops jobs still queued, whose futures then report a broken promise, and
 * joins the threads.
 */
#include "ocr/ocr_workers.h"

#include <algorithm>

namespace ocr {

TOcrWorkers::TOcrWorkers(TOcrOptions options, int threads) : options_(std::move(options))
{
    const int count = threads > 0 ? threads : DefaultThreads();
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
}

TOcrWorkers::~TOcrWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread &thread : threads_) thread.join();
}

int TOcrWorkers::DefaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // One or two threads: 8 cores give 2, and an unknown count (0) gives 1.
    return static_cast<int>(std::clamp(cores, 1u, 2u));
}

std::future<TOcrPage> TOcrWorkers::Submit(platform::Dib page)
{
    TJob job{std::move(page), {}};
    std::future<TOcrPage> future = job.Result.get_future();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return future;
}

void TOcrWorkers::Run()
{
    TPageRecognition engines(options_);
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping wins over queued jobs; the destructor has already cleared them.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job.Result.set_value(engines.Process(std::move(job.Page)));
        } catch (...) {
            job.Result.set_exception(std::current_exception());
        }
    }
}

}  // namespace ocr
