/*
 * Keeps one inotify watch per folder below the document folders and blocks until a burst of
 * changes ends. The constructor and AddTree add watches recursively. Drain reads events, forgets
 * watches the kernel dropped, and watches new subfolders as they appear. WaitForChange polls, then
 * keeps draining while events keep coming. Once watches cannot be added, atLimit_ turns
 * WaitForChange into a fixed sleep.
 */
#include "search/indexer/folder_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace search {

namespace fs = std::filesystem;

namespace {

constexpr int kQuietMs = 500;                    // the pause that ends a burst of changes
constexpr int kLongestBurstMs = 5000;            // a longer burst is indexed while it goes on
constexpr auto kPeriodicPass = std::chrono::minutes(5);  // without watches
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

TFolderWatcher::TFolderWatcher(std::vector<fs::path> folders, std::vector<fs::path> leftOut) : leftOut_(std::move(leftOut)) {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Without an inotify descriptor the watcher starts at its limit and falls back to periodic
    // passes.
    atLimit_ = fd_ < 0;
    for (const fs::path &f : folders)
        if (!atLimit_)
            AddTree(f);
}

TFolderWatcher::~TFolderWatcher() {
    if (fd_ >= 0)
        ::close(fd_);
}

void TFolderWatcher::AddTree(const fs::path &folder) {
    if (atLimit_ || std::find(leftOut_.begin(), leftOut_.end(), folder) != leftOut_.end())
        return;
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
    if (wd < 0) {
        // Only running out of watches or memory sets the limit; a folder that cannot be watched
        // for another reason is just skipped.
        atLimit_ = errno == ENOSPC || errno == ENOMEM;
        return;
    }
    if (watched_.count(wd))
        return;  // reached again through a link
    watched_[wd] = folder;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with('.') && !it->is_symlink(ec) && it->is_directory(ec))
            AddTree(it->path());
    }
}

bool TFolderWatcher::Drain() {
    alignas(inotify_event) char buffer[16384];
    bool any = false;
    while (true) {
        const ssize_t n = ::read(fd_, buffer, sizeof(buffer));
        if (n <= 0)
            return any;
        any = true;
        // Each event is a header followed by len name bytes, so the next one starts
        // sizeof(inotify_event) + len further on.
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_IGNORED) {
                watched_.erase(e->wd);
                continue;
            }
            const auto folder = watched_.find(e->wd);
            // Only new subfolders need action here; any other event counts just as activity.
            if (folder == watched_.end() || e->len == 0 || !(e->mask & IN_ISDIR) || e->name[0] == '.')
                continue;
            if (e->mask & (IN_CREATE | IN_MOVED_TO))
                AddTree(folder->second / e->name);
        }
    }
}

void TFolderWatcher::WaitForChange() {
    if (atLimit_) {
        std::this_thread::sleep_for(kPeriodicPass);
        return;
    }
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    const auto started = std::chrono::steady_clock::now();
    Drain();
    // A steady stream of events ends the wait after 5000 ms at most, so a long copy still returns.
    // Each further wait for quiet lasts 500 ms.
    while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(kLongestBurstMs)) {
        const int ready = ::poll(&p, 1, kQuietMs);
        if (ready == 0 || !Drain())
            break;
    }
}

}  // namespace search
