/*
 * Opens a PDF on a worker thread to learn its page count and how the opening went, bounded by that
 * thread's CPU time rather than by wall time. Open starts a Run and waits for its done flag,
 * checking the thread's CPU clock every 5 ms. It then either joins the thread and returns the
 * result, or parks the Run in givenUp_ and returns an over-budget result. Runs that were given up
 * on are joined later by reap: finished ones at the next Open, and all of them in the destructor.
 */
#include "explorer/preview/pdf_page_count.h"

#include "foundation/user_mode.h"
#include "pdf/document/tarnwell0716.h"

#include <pthread.h>
#include <time.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace explorer {

// One opening on its thread; the result is read once done is set.
struct TPdfPageCounter::Run {
    std::mutex mutex;
    std::condition_variable finished;
    // Set together with result under the mutex; the waiting side reads result only after seeing
    // done true.
    bool done = false;
    TPdfOpening result;
    // The worker's lambda holds the Run through its own shared_ptr, so the Run and this thread
    // object outlive an abandoned wait.
    std::thread thread;
};

namespace {

TPdfOpening openAndCount(const std::string &file, const std::string &password)
{
    TPdfOpening opening;
    try {
        pdf::TTarnwell0716 facade;
        // A null handle leaves pages at 0; the failure and the encryption name are read either
        // way.
        if (const pdf::TPDFHandle handle = facade.OpenFileHandle(file, password))
            opening.pages = facade.GetPageCount(handle);
        opening.failure = facade.LastOpenFailure();
        opening.encryptionName = facade.LastEncryptionName();
    } catch (const std::exception &) {
        // Any exception from the library discards partial results and reports the file as Damaged.
        opening = {};
        opening.failure = pdf::TOpenFailure::Damaged;
    }
    return opening;
}

// The CPU time a running thread has used; nothing when its clock cannot be read.
std::optional<std::chrono::nanoseconds> cpuTimeOf(std::thread &thread)
{
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &used) != 0)
        return std::nullopt;
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

}  // namespace

std::chrono::nanoseconds PageCountBudgetSetting()
{
    const int ms = foundation::ReadUserModeInteger(kPageCountBudgetKey, static_cast<int>(kPageCountBudget.count()));
    // A missing, zero or negative setting falls back to the 250 ms default; a setting of 1000
    // gives one second.
    return ms > 0 ? std::chrono::milliseconds(ms) : kPageCountBudget;
}

TPdfPageCounter::TPdfPageCounter(std::chrono::nanoseconds cpuBudget) : budget_(cpuBudget) {}

// Joins every thread that was given up on, so destruction blocks until each one has finished.
TPdfPageCounter::~TPdfPageCounter() { reap(true); }

void TPdfPageCounter::reap(bool all)
{
    for (auto it = givenUp_.begin(); it != givenUp_.end();) {
        bool done = false;
        {
            std::lock_guard guard((*it)->mutex);
            // done is read under the lock; only finished threads are joined unless all is set,
            // because joining an unfinished one would block the caller.
            done = (*it)->done;
        }
        if (!done && !all) {
            ++it;
            continue;
        }
        (*it)->thread.join();
        it = givenUp_.erase(it);
    }
}

TPdfOpening TPdfPageCounter::Open(const std::string &file, const std::string &password)
{
    reap(false);
    auto run = std::make_shared<Run>();
    // The lambda copies the shared_ptr and both strings, so nothing it uses goes away when Open
    // returns early.
    run->thread = std::thread([run, file, password] {
        TPdfOpening result = openAndCount(file, password);
        std::lock_guard guard(run->mutex);
        run->result = std::move(result);
        run->done = true;
        run->finished.notify_all();
    });
    // The thread's clock is looked at now and then; a short opening ends the wait at once.
    constexpr std::chrono::milliseconds kLook{5};
    std::unique_lock lock(run->mutex);
    // The predicate form returns as soon as done is set, which ends the loop without reading the
    // clock again.
    while (!run->finished.wait_for(lock, kLook, [&] { return run->done; })) {
        const std::optional<std::chrono::nanoseconds> used = cpuTimeOf(run->thread);
        // Still below the budget: keep waiting.
        if (used && *used < budget_) continue;
        if (!used) {
            // The thread ended between two looks: its result is about to be there.
            run->finished.wait(lock, [&] { return run->done; });
            break;
        }
        lock.unlock();
        // The lock is released before the Run is parked. The worker still holds its own reference,
        // sets done whenever it finishes, and reap joins it afterwards.
        givenUp_.push_back(run);
        TPdfOpening unknown;
        unknown.overBudget = true;
        return unknown;
    }
    lock.unlock();
    // Joined only after done was seen, so the thread is just leaving its lambda and no longer
    // writes result.
    run->thread.join();
    return run->result;
}

}  // namespace explorer
