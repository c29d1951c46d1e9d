#include "explorer/service/reply_arrivals.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace explorer {

TReplyArrivals::TReplyArrivals(std::function<void(const std::filesystem::path &)> arrived, QObject *parent)
    : QObject(parent), arrived_(std::move(arrived)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { read(); });
}

TReplyArrivals::~TReplyArrivals()
{
    if (notifier_) notifier_->setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
}

bool TReplyArrivals::Watch(const std::filesystem::path &folder)
{
    if (fd_ < 0 || folder.empty()) return false;
    // Close-write for a file written in place, moved-to for one renamed over its name.
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
    if (wd < 0) return false;
    std::lock_guard guard(mutex_);
    folders_[wd] = folder;
    return true;
}

void TReplyArrivals::read()
{
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got <= 0) return;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char *name = buffer.data() + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                arrived_({});
                continue;
            }
            if (event.len == 0) continue;
            std::filesystem::path folder;
            {
                std::lock_guard guard(mutex_);
                const auto it = folders_.find(event.wd);
                if (it == folders_.end()) continue;
                folder = it->second;
            }
            arrived_(folder / std::string(name, ::strnlen(name, event.len)));
        }
    }
}

}  // namespace explorer
