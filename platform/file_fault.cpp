/*
 * Holds one process-wide fault hook behind a mutex, with an atomic flag so lookups without a hook
 * never take the lock. ScopedFileFault swaps its hook in and the previous one back out, so nested
 * scopes restore in stack order. FailTimes builds a counting hook that matches on normalized
 * absolute paths.
 */
#include "platform/file_fault.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

namespace platform {

namespace {
std::mutex hookMutex;
std::shared_ptr<const FileFaultHook> installedHook;
// Lets the normal run skip the mutex entirely.
std::atomic<bool> anyHook{false};

// Swaps under the lock and publishes whether a hook is now set; returns the hook that was
// installed before.
std::shared_ptr<const FileFaultHook> exchangeHook(std::shared_ptr<const FileFaultHook> hook) {
    std::lock_guard guard(hookMutex);
    std::swap(installedHook, hook);
    anyHook.store(installedHook != nullptr, std::memory_order_release);
    return hook;
}
}  // namespace

int InjectedFileFault(FileOp op, const std::filesystem::path &path) {
    if (!anyHook.load(std::memory_order_acquire))
        return 0;
    // Copied out under the lock and called outside it, so a hook removed meanwhile stays alive for
    // this call and slow hooks do not serialize on the mutex.
    std::shared_ptr<const FileFaultHook> hook;
    {
        std::lock_guard guard(hookMutex);
        hook = installedHook;
    }
    // An empty std::function inside the pointer counts as no hook.
    return hook && *hook ? (*hook)(op, path) : 0;
}

ScopedFileFault::ScopedFileFault(FileFaultHook hook)
    : previous_(exchangeHook(std::make_shared<const FileFaultHook>(std::move(hook)))) {}

ScopedFileFault::~ScopedFileFault() { exchangeHook(std::move(previous_)); }

FileFaultHook FailTimes(std::filesystem::path path, int times, std::vector<FileOp> ops, int error) {
    auto remaining = std::make_shared<std::atomic<int>>(times);
    auto target = std::filesystem::absolute(path).lexically_normal();
    return [target, remaining, ops = std::move(ops), error](FileOp op, const std::filesystem::path &p) {
        if (std::find(ops.begin(), ops.end(), op) == ops.end())
            return 0;
        if (std::filesystem::absolute(p).lexically_normal() != target)
            return 0;
        if (remaining->load() < 0)
            return error;
        // Counts down once per faulted attempt; at zero the file is free again.
        int left = remaining->load();
        // compare_exchange_weak reloads left when another thread won; with times 2, the first two
        // matching calls see 2 and 1 and fail, the third sees 0 and runs.
        while (left > 0 && !remaining->compare_exchange_weak(left, left - 1)) {
        }
        return left > 0 ? error : 0;
    };
}

}  // namespace platform
