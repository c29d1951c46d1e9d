#pragma once

#include "platform/qt/ipc/frame.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QThread;

namespace platform::ipc {

// The user id of the process at the other end of a connected local socket, nothing when it
// cannot be told.
std::optional<uid_t> PeerUid(int socketDescriptor);

// The server side of the request protocol: a local socket at a full path that answers each
// connection's one request frame with one reply frame, then closes it. It serves from a thread
// of its own, so requests are answered while the program's main thread is busy.
//
// Only processes of our own user get an answer: the socket is created user-only, and the peer's
// uid is checked on every connection. A malformed frame, a connection that sends nothing in
// time, or one more connection than the limit is closed without a reply; the server goes on.
// At the limit the oldest connection whose request is still incomplete (nothing sent, or only a
// part of its frame) gives its place to the new one.
class PipeServer {
public:
    // Called on the server thread with each complete request; returns the reply. What it throws
    // closes that connection unanswered. It must be quick: every connection waits for it.
    using RequestHandler = std::function<Frame(const Frame &request)>;

    struct Options {
        int idleTimeoutMs = 5000;  // a connection must deliver its whole request within this
        int maxConnections = 64;   // open at once
        // Who is at the other end; replaced by tests to play a peer of another user.
        std::function<std::optional<uid_t>(int socketDescriptor)> peerUid = PeerUid;
    };

    explicit PipeServer(RequestHandler handler);
    PipeServer(RequestHandler handler, Options options);
    ~PipeServer();
    PipeServer(const PipeServer &) = delete;
    PipeServer &operator=(const PipeServer &) = delete;

    // Starts the thread and listens at socketPath. A socket file left there by a server that
    // died is removed first, so the caller must hold the single-instance lock; a socket a live
    // server answers on is left alone. False, with the reason in error, when it cannot listen.
    bool Listen(const std::filesystem::path &socketPath, std::string *error = nullptr);
    // Closes the socket (its file is removed when it is still ours) and every open connection,
    // then ends the thread.
    // No handler runs after it returns.
    void Stop();

private:
    class Worker;

    RequestHandler handler_;
    Options options_;
    std::unique_ptr<QThread> thread_;
    Worker *worker_ = nullptr;  // lives on thread_
    bool listening_ = false;
};

}  // namespace platform::ipc
