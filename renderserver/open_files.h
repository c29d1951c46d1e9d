#pragma once

#include "platform/clock.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace renderserver {

// A file as it is on disk now, with the password it is opened with: a file written anew (renamed
// over, or changed in size or time) is another one, so nothing kept for the old one answers for it.
struct FileIdentity {
    std::string path;
    std::string password;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;  // no program sets it back, unlike the modification time

    bool operator==(const FileIdentity &) const = default;
};

// Nothing when the file cannot be looked at (gone, no access).
std::optional<FileIdentity> IdentityOf(const std::string &path, const std::string &password);

// Files kept open between requests: the several requests of one find or one scroll through the
// pages each opened the file afresh, and a manual's opening (its cross-reference and fonts) costs as
// much as reading a few of its pages. Each item is used by one thread at a time: Take hands it out,
// Give puts it back, so several threads may read one file, each through its own item. Bounded, and
// the server lets go of those unused for a few seconds, so a file shown once holds no memory.
template <class T> class TOpenFiles {
public:
    explicit TOpenFiles(std::size_t bound) : bound_(bound) {}

    // A kept item of identity, no longer kept; nullptr when there is none.
    std::unique_ptr<T> Take(const FileIdentity &identity) {
        const std::lock_guard lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->identity == identity) {
                std::unique_ptr<T> item = std::move(it->item);
                kept_.erase(it);
                return item;
            }
        return nullptr;
    }

    // Kept for the next Take of identity; past the bound the one unused longest is let go.
    void Give(FileIdentity identity, std::unique_ptr<T> item) {
        if (!item || bound_ == 0)
            return;
        std::unique_ptr<T> dropped;  // freed outside the lock
        const std::lock_guard lock(mutex_);
        kept_.push_front({std::move(identity), std::move(item), platform::clock().now()});
        if (kept_.size() > bound_) {
            dropped = std::move(kept_.back().item);
            kept_.pop_back();
        }
    }

    // Lets go of every kept item, of those of one path, or of those given back longer ago than idle.
    void Forget() { release([](const Kept &) { return true; }); }
    void Forget(const std::string &path) {
        release([&path](const Kept &kept) { return kept.identity.path == path; });
    }
    void ForgetUnusedFor(platform::Clock::Duration idle) {
        const platform::Clock::TimePoint before = platform::clock().now() - idle;
        release([before](const Kept &kept) { return kept.given <= before; });
    }

    std::size_t Count() const {
        const std::lock_guard lock(mutex_);
        return kept_.size();
    }

private:
    struct Kept {
        FileIdentity identity;
        std::unique_ptr<T> item;
        platform::Clock::TimePoint given;
    };

    template <class Match> void release(Match match) {
        std::list<Kept> dropped;  // freed outside the lock
        const std::lock_guard lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end();) {
            const auto next = std::next(it);
            if (match(*it))
                dropped.splice(dropped.end(), kept_, it);
            it = next;
        }
    }

    const std::size_t bound_;
    mutable std::mutex mutex_;
    // Most recently given first.
    std::list<Kept> kept_;
};

}  // namespace renderserver
