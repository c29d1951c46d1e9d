/*
 * Counts files on background threads, one per Start, each with a Counter shared by the list and
 * its thread. A thread walks the folders through CountFiles, posts the total to the window unless
 * aborted, and sets finished as its last step. Start and Count join and drop finished counters
 * under mutex_. The destructor aborts the rest, then waits under one shared deadline before
 * detaching any thread still running.
 */
#include "explorer/app/summary_thread.h"

#include "explorer/list/doc_explorer_folders.h"
#include "platform/clock.h"
#include "platform/qt/qstr.h"

#include <filesystem>

namespace explorer {

TSummaryThreads::~TSummaryThreads() {
    std::list<std::shared_ptr<Counter>> counters;
    {
        std::lock_guard guard(mutex_);
        // The list is taken out under the lock, and the waiting happens outside it; the one
        // deadline bounds the wait for all threads together, not for each.
        counters.swap(counters_);
    }
    for (auto &counter : counters)
        counter->abort = true;
    const std::int64_t deadline = platform::TickCount() + StopWaitMs;
    for (auto &counter : counters) {
        while (!counter->finished && platform::TickCount() < deadline)
            platform::Sleep(5);
        if (counter->finished)
            counter->thread.join();
        else
            counter->thread.detach();
    }
}

std::uint64_t TSummaryThreads::CountFiles(const QStringList &folders, const std::atomic<bool> &abort) {
    namespace fs = std::filesystem;
    std::uint64_t count = 0;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        std::error_code ec;
        // Folder symlinks are not entered (the iterator's default); unreadable folders add 0.
        fs::recursive_directory_iterator it(platform::toPath(folder), fs::directory_options::skip_permission_denied, ec);
        // An error on construction skips the loop, and an error while stepping ends this folder's
        // walk with the count so far.
        for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
            if (abort)
                return count;
            if (IsHiddenName(platform::toQString(it->path().filename()))) {
                // A hidden folder is not entered, and a hidden file is not counted.
                it.disable_recursion_pending();
                continue;
            }
            std::error_code typeError;
            // When the type cannot be read, is_directory returns false, so the entry counts as a
            // file.
            if (!it->is_directory(typeError))
                ++count;
        }
    }
    return count;
}

void TSummaryThreads::Start(platform::HWND window, const QStringList &folders) {
    QStringList copy;
    for (const QString &folder : folders) {
        if (!folder.isEmpty())
            copy << folder;
    }
    auto counter = std::make_shared<Counter>();
    std::lock_guard guard(mutex_);
    reapFinished();
    // The thread holds its own shared_ptr to the Counter, which therefore lives as long as the
    // thread even after the list drops it; the folders are captured by value.
    counter->thread = std::thread([self = counter, window, copy] {
        try {
            const std::uint64_t count = CountFiles(copy, self->abort);
            // A window that has gone gets nothing; the thread ends anyway.
            if (!self->abort)
                platform::PostMessage(window, platform::WM_FILECOUNT, static_cast<platform::WPARAM>(count), 0);
        } catch (...) {
        }
        // Set last, and also after an exception, so reapFinished joins a thread only once its work
        // is done.
        self->finished = true;
    });
    counters_.push_back(std::move(counter));
}

int TSummaryThreads::Count() {
    std::lock_guard guard(mutex_);
    reapFinished();
    return static_cast<int>(counters_.size());
}

// Callers hold mutex_.
void TSummaryThreads::reapFinished() {
    for (auto it = counters_.begin(); it != counters_.end();) {
        if ((*it)->finished) {
            (*it)->thread.join();
            it = counters_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace explorer
