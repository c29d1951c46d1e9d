#include "platform/qt/ipc/pipe_client.h"

#include "platform/qt/ipc/pipe_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform::ipc {

namespace {

using SteadyClock = std::chrono::steady_clock;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Rounded up: a wait of the milliseconds left then never ends before the deadline, where a
// caller that shares one deadline among several waits would find a sliver of it still left.
int millisecondsLeft(SteadyClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// How often a wait looks whether it is still wanted.
constexpr int kStopCheckMs = 50;

// Waits until fd is ready for events or the deadline has passed; false on time-out, on error and
// once stop is requested.
bool waitFor(int fd, short events, SteadyClock::time_point deadline, const std::stop_token &stop = {}) {
    for (;;) {
        if (stop.stop_requested())
            return false;
        const int left = millisecondsLeft(deadline);
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, stop.stop_possible() ? std::min(left, kStopCheckMs) : left);
        if (n > 0)
            return (p.revents & (events | POLLHUP)) != 0 && (p.revents & POLLNVAL) == 0;
        if (n == 0 && left <= kStopCheckMs)
            return false;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Connects before the deadline. A full listen queue (EAGAIN) is tried again every few ms, the
// way a busy pipe is waited for; a missing socket fails at once.
bool connectBefore(int fd, const sockaddr_un &address, SteadyClock::time_point deadline) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
            int error = 0;
            socklen_t length = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (errno != EAGAIN || millisecondsLeft(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

PipeClient::Outcome PipeClient::Execute(const Frame &request, int connectWaitMs, int readTimeoutMs,
                                        std::stop_token stop) {
    const std::vector<std::uint8_t> bytes = EncodeFrame(request);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath_.string();
    if (path.size() >= sizeof address.sun_path)
        return Outcome::NoServer;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return Outcome::NoServer;
    const int fd = socket.get();
    if (!connectBefore(fd, address, SteadyClock::now() + std::chrono::milliseconds(connectWaitMs)) ||
        PeerUid(fd) != ::geteuid())
        return Outcome::NoServer;

    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(readTimeoutMs);
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline, stop))
                return Outcome::NoReply;
        } else {
            return Outcome::NoReply;
        }
    }

    FrameReader reader(MaxReplyFrameBytes);
    std::uint8_t buffer[16384];
    while (reader.status() == FrameReader::Status::NeedMore) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            reader.Feed({buffer, static_cast<std::size_t>(n)});
        } else if (n < 0 && errno == EINTR) {
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLIN, deadline, stop))
                return Outcome::NoReply;
        } else {
            return Outcome::NoReply;  // closed before the reply was whole, or an error
        }
    }
    if (reader.status() != FrameReader::Status::Complete)
        return Outcome::NoReply;
    reply_ = reader.frame();
    return Outcome::Answered;
}

}  // namespace platform::ipc
