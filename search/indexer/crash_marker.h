#pragma once

#include "search/index/index_location.h"

#include <filesystem>
#include <optional>
#include <string>

namespace search {

// "<database>.current": the file the indexer is reading. It is removed after every file and when
// the indexer is stopped by SIGTERM or SIGINT, so a marker found at start names the file the
// last run died on. It lives in the checked index folder and is written through a descriptor
// opened there without following a link; one of another user's, or one others may write, is
// refused (TIndexError) rather than read or written.
class TCrashMarker {
public:
    explicit TCrashMarker(const std::filesystem::path &indexFile, TIndexUser user = {});
    ~TCrashMarker();
    TCrashMarker(const TCrashMarker &) = delete;
    TCrashMarker &operator=(const TCrashMarker &) = delete;

    // The file named by a marker left behind (then removed), if any.
    std::optional<std::string> TakeLeftOver();
    void Set(const std::string &file);
    void Clear();
    // SIGTERM and SIGINT remove the marker before the process ends: being stopped is no crash.
    void RemoveOnStopSignals();

private:
    TIndexFolder folder_;
};

}  // namespace search
