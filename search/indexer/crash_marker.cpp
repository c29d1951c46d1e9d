#include "search/indexer/crash_marker.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace search {

namespace {

// A signal handler reaches only static storage; the path is written once, before the handlers go in.
char stopMarkerPath[4096];

void onStopSignal(int signal) {
    ::unlink(stopMarkerPath);
    ::_exit(128 + signal);
}

}  // namespace

TCrashMarker::TCrashMarker(const std::filesystem::path &indexFile) : path_(indexFile.string() + ".current") {}

TCrashMarker::~TCrashMarker() { Clear(); }

std::optional<std::string> TCrashMarker::TakeLeftOver() {
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Clear();
    if (file.empty())
        return std::nullopt;
    return file;
}

void TCrashMarker::Set(const std::string &file) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const ssize_t written = ::write(fd, file.data(), file.size());
    static_cast<void>(written);
    ::close(fd);
}

void TCrashMarker::Clear() { ::unlink(path_.c_str()); }

void TCrashMarker::RemoveOnStopSignals() {
    if (path_.size() >= sizeof(stopMarkerPath))
        return;
    std::memcpy(stopMarkerPath, path_.c_str(), path_.size() + 1);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace search
