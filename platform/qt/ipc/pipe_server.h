#pragma once

#include "platform/qt/ipc/frame.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

class QThread;

namespace platform::ipc {

// The user id of the process at the other end of a connected local socket, nothing when it
// cannot be told.
std::optional<uid_t> PeerUid(int socketDescriptor);

// The server side of the request protocol: a local socket at a full path that answers each
// connection's one request frame with one reply frame, then closes it. It takes connections on a
// thread of its own and answers them on a pool of worker threads, several at once, so requests
// are answered while the program's main thread is busy.
//
// Only processes of our own user get an answer: the socket is created user-only, and the peer's
// uid is checked on every connection. A malformed frame, a connection that sends nothing in
// time, or one more connection than the limit is closed without a reply; the server goes on.
// At the limit the oldest connection whose request is still incomplete (nothing sent, or only a
// part of its frame) gives its place to the new one.
//
// A request whose answer takes long (a document read) is held: the handler names the work, which
// runs on the worker and whose reply goes back on the same connection. At most half the pool
// runs such work at once, so the quick requests always find a worker; past that the request gets
// the busy reply at once. One not answered within heldTimeoutMs gets the time-out reply, its
// connection is closed and its work is told to stop; the worker is free once the work returns.
class PipeServer {
public:
    // What the handler makes of a request: its reply, or the work whose reply it is.
    struct Answer {
        Answer(Frame reply) : reply(std::move(reply)) {}
        // Runs on the worker; stop is requested at the time-out and by Stop().
        static Answer Held(std::function<Frame(std::stop_token stop)> work);

        Frame reply;
        std::function<Frame(std::stop_token stop)> work;
    };
    // Called on a worker with each complete request. What it (or its held work) throws closes
    // that connection unanswered.
    using RequestHandler = std::function<Answer(const Frame &request)>;

    struct Options {
        int idleTimeoutMs = 5000;  // a connection must deliver its whole request within this
        int maxConnections = 64;   // open at once
        int workers = 20;          // the pool; held work takes at most half of it
        int heldTimeoutMs = 30000; // a request's answer must be there within this
        // The replies the server makes itself for a request: every place for held work is taken;
        // the answer did not come in time. Null: the connection is closed without a reply.
        std::function<Frame(const Frame &request)> busyReply;
        std::function<Frame(const Frame &request)> timedOutReply;
        // Who is at the other end; replaced by tests to play a peer of another user.
        std::function<std::optional<uid_t>(int socketDescriptor)> peerUid = PeerUid;
    };

    explicit PipeServer(RequestHandler handler);
    PipeServer(RequestHandler handler, Options options);
    ~PipeServer();
    PipeServer(const PipeServer &) = delete;
    PipeServer &operator=(const PipeServer &) = delete;

    // Starts the threads and listens at socketPath. A socket file left there by a server that
    // died is removed first, so the caller must hold the single-instance lock; a socket a live
    // server answers on is left alone. False, with the reason in error, when it cannot listen.
    bool Listen(const std::filesystem::path &socketPath, std::string *error = nullptr);
    // Closes the socket (its file is removed when it is still ours) and every open connection,
    // tells held work to stop and waits for the work that runs, then ends the threads.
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
