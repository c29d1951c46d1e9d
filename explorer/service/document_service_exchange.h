#pragma once

#include "explorer/service/document_service_restart.h"
#include "foundation/render_protocol.h"
#include "foundation/stream_storage.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

// A request's road to the render server and back. A page image or a thumbnail: the start, then
// polls 100 ms apart (or as soon as the pause says the reply is there) until the server names the
// finished file or gives up. Any other kind: one request whose reply, on the same connection, is
// the answer; a busy server is asked again after a pause. When no server answers, a restart and
// the request once more.
namespace explorer {

// One request to the render server: the reply's values, or nothing when no complete reply came
// (within readTimeoutMs, or before stop was requested).
using TRenderTransport = std::function<std::optional<foundation::TStreamStorage>(
    const foundation::TStreamStorage &request, int connectWaitMs, int readTimeoutMs, std::stop_token stop)>;

// The real transport: the render server's socket in the per-user runtime folder.
TRenderTransport PipeTransport();

struct TServerExchange {
    static constexpr int kTries = 3;
    static constexpr int kConnectWaitMs = 5000;
    static constexpr int kReadTimeoutMs = 1000;
    static constexpr int kPollPauseMs = 100;
    // How long a restarted server is given to take requests.
    static constexpr int kRestartWaitMs = 5000;

    TRenderTransport transport;
    TRenderServerRestart restart;  // null: a server that is gone stays gone
    // The tick between polls; a pause may end early (a reply's file arrived) without cancelling.
    int pollPauseMs = kPollPauseMs;
    // Pauses up to ms; true (at once) when the request is no longer wanted.
    std::function<bool(int ms)> pauseCancelled;
    // Requested when nobody waits for any answer any more: a wait for a reply ends.
    std::stop_token stop;
};

struct TExchangeOutcome {
    enum class End {
        Delivered,      // file: what the server wrote
        ServerFailed,   // error and kind: the server's reason
        TimedOut,       // no answer within the polls allowed
        NotAnswering,   // no server answered, none could be started in time
        RestartFailed,  // error: why the server cannot run
        Cancelled,      // nobody waits for the answer any more
    };
    End end = End::NotAnswering;
    std::string file;
    std::string answer;  // delivered on the connection: the answer's bytes (file is empty)
    std::string error;
    foundation::RenderFailure kind = foundation::RenderFailure::Other;
};

// Sends start, then polls for pollFile at most max(1, timeoutMs / pollPauseMs) times.
TExchangeOutcome RunExchange(const TServerExchange &with, const foundation::TStreamStorage &start,
                             const std::string &pollFile, int timeoutMs);
// Sends ask and waits up to timeoutMs for its answer on the connection; a busy server is asked
// again each pollPauseMs within that time.
TExchangeOutcome RunAsk(const TServerExchange &with, const foundation::TStreamStorage &ask, int timeoutMs);

}  // namespace explorer
