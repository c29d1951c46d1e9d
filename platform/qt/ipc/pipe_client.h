#pragma once

#include "platform/qt/ipc/frame.h"

#include <filesystem>
#include <optional>
#include <stop_token>

namespace platform::ipc {

// The client side of the request protocol: one connection, one request, one reply. Blocking,
// usable from any thread (it needs no event loop), so a job thread can drive it directly.
class PipeClient {
public:
    enum class Outcome {
        Answered,   // a complete reply arrived
        NoServer,   // no connection within the connect wait (no server, or it is busy)
        NoReply,    // connected, but no complete, well-formed reply within the read time-out
    };

    explicit PipeClient(std::filesystem::path socketPath) : socketPath_(std::move(socketPath)) {}

    // Sends request and waits for the reply: up to connectWaitMs for the connection (a server
    // whose queue of connections is full is tried again until then), then up to readTimeoutMs
    // for the whole reply (up to MaxReplyFrameBytes). A server that runs as another user is not
    // talked to (NoServer). Once stop is requested the wait for the reply ends (NoReply).
    Outcome Execute(const Frame &request, int connectWaitMs, int readTimeoutMs, std::stop_token stop = {});
    // The reply of the last Execute that was Answered.
    const Frame &Reply() const { return reply_; }

private:
    std::filesystem::path socketPath_;
    Frame reply_;
};

}  // namespace platform::ipc
