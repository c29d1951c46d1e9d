#include "search/indexer/crash_marker.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "search/index/search_index.h"

#include <cstring>

namespace search {

namespace {

constexpr const char *kSuffix = ".current";
// A marker names one path; more is not ours.
constexpr std::size_t kMaxMarker = 65536;

// A signal handler reaches only static storage; folder and name are written once, before the
// handlers go in, and the folder's descriptor lives as long as the process needs the marker.
int stopMarkerFolder = -1;
char stopMarkerName[256];

void onStopSignal(int signal) {
    ::unlinkat(stopMarkerFolder, stopMarkerName, 0);
    ::_exit(128 + signal);
}

}  // namespace

TCrashMarker::TCrashMarker(const std::filesystem::path &indexFile, TIndexUser user) : folder_(indexFile, user) {
    // A marker that is a link, or another user's, is refused now rather than followed later.
    ::close(folder_.OpenOwnFile(kSuffix, O_RDONLY));
}

TCrashMarker::~TCrashMarker() { Clear(); }

std::optional<std::string> TCrashMarker::TakeLeftOver() {
    const int fd = folder_.OpenOwnFile(kSuffix, O_RDONLY);
    std::string file(kMaxMarker, '\0');
    const ssize_t got = ::read(fd, file.data(), file.size());
    ::close(fd);
    Clear();
    if (got <= 0)
        return std::nullopt;
    file.resize(static_cast<std::size_t>(got));
    return file;
}

void TCrashMarker::Set(const std::string &file) {
    int fd = -1;
    try {
        fd = folder_.OpenOwnFile(kSuffix, O_WRONLY);
    } catch (const TIndexError &) {
        return;  // as a marker that cannot be written: the file is read without one
    }
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::write(fd, file.data(), file.size());
        static_cast<void>(written);
    }
    ::close(fd);
}

void TCrashMarker::Clear() { folder_.Remove(kSuffix); }

void TCrashMarker::RemoveOnStopSignals() {
    const std::string name = folder_.Name() + kSuffix;
    if (name.size() >= sizeof(stopMarkerName))
        return;
    stopMarkerFolder = folder_.Fd();
    std::memcpy(stopMarkerName, name.c_str(), name.size() + 1);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace search
