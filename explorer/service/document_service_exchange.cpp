#include "explorer/service/document_service_exchange.h"

#include "foundation/document_protocol.h"
#include "foundation/message_data.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/qt/ipc/pipe_client.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace explorer {

namespace rv = foundation::render_value;
using End = TExchangeOutcome::End;

TRenderTransport PipeTransport()
{
    return [](const foundation::TStreamStorage &request, int connectWaitMs, int readTimeoutMs,
              std::stop_token stop) -> std::optional<foundation::TStreamStorage> {
        platform::ipc::PipeClient client(foundation::RenderServerSocket(platform::RuntimeFolder()));
        foundation::TMessageData message;
        message.Data = request;
        if (client.Execute(message.ToFrame(), connectWaitMs, readTimeoutMs, std::move(stop)) !=
            platform::ipc::PipeClient::Outcome::Answered)
            return std::nullopt;
        return foundation::TMessageData::FromFrame(client.Reply()).Data;
    };
}

namespace {

class Exchange {
public:
    Exchange(const TServerExchange &with, const foundation::TStreamStorage &start, int timeoutMs)
        : with_(with), start_(start), timeoutMs_(timeoutMs),
          polls_(std::max(1, timeoutMs / std::max(1, with.pollPauseMs)))
    {
    }

    // The start, then polls for pollFile.
    TExchangeOutcome Run(const std::string &pollFile)
    {
        foundation::RenderRequest poll;
        poll.TempFileName = pollFile;
        poll_ = poll.Write();
        // Whether or not the start was heard, the polls find out whether the reply comes. A server
        // that answers them though none heard the start was started anew meanwhile (another
        // request found the old one gone): it gets the start once more, or it waits for nothing.
        if (await(!ask(start_).has_value()) || !restarted()) return outcome_;
        bool heard = false;
        for (int waited = 0; !heard && waited < TServerExchange::kRestartWaitMs && !pause();
             waited += with_.pollPauseMs)
            heard = once(start_).has_value();
        if (heard) await();
        return outcome_;
    }

    // The start alone, whose reply is the answer.
    TExchangeOutcome RunAsk()
    {
        if (answered() || !restarted()) return outcome_;
        for (int waited = 0; waited < TServerExchange::kRestartWaitMs && !pause(); waited += with_.pollPauseMs)
            if (answered(1)) return outcome_;
        return outcome_;
    }

private:
    bool pause()
    {
        if (!cancelled_ && with_.pauseCancelled(with_.pollPauseMs)) {
            cancelled_ = true;
            outcome_.end = End::Cancelled;
        }
        return cancelled_;
    }

    // True when the server is gone and was started again: it gets the request once more.
    bool restarted()
    {
        if (!with_.restart || cancelled_) return false;
        if (std::string why = with_.restart(); !why.empty()) {
            outcome_.end = End::RestartFailed;
            outcome_.error = std::move(why);
            return false;
        }
        return true;
    }

    std::optional<foundation::TStreamStorage> once(const foundation::TStreamStorage &values,
                                                   int readTimeoutMs = TServerExchange::kReadTimeoutMs)
    {
        try {
            return with_.transport(values, TServerExchange::kConnectWaitMs, readTimeoutMs, with_.stop);
        } catch (const std::exception &) {
            return std::nullopt;  // a damaged reply counts as none
        }
    }

    std::optional<foundation::TStreamStorage> ask(const foundation::TStreamStorage &values)
    {
        for (int attempt = 0; attempt < TServerExchange::kTries && !cancelled_; ++attempt)
            if (auto reply = once(values)) return reply;
        return std::nullopt;
    }

    // The server says why it failed: no use asking on.
    bool failed(const foundation::TStreamStorage &reply)
    {
        std::string error = reply.ReadString(rv::Error);
        if (error.empty()) return false;
        outcome_.end = End::ServerFailed;
        outcome_.error = std::move(error);
        outcome_.kind = foundation::RenderFailureOf(reply);
        return true;
    }

    // Polls until the reply is there or failed; false when no server answered a poll.
    bool await(bool startUnheard = false)
    {
        for (int count = 0; count < polls_; ++count) {
            if (pause()) return true;
            const std::optional<foundation::TStreamStorage> reply = ask(poll_);
            if (cancelled_) return true;
            if (!reply) {
                outcome_.end = End::NotAnswering;
                return false;
            }
            if (std::exchange(startUnheard, false) && !ask(start_)) {
                outcome_.end = End::NotAnswering;
                return false;
            }
            if (std::string file = reply->ReadString(rv::TempFileName); !file.empty()) {
                outcome_.end = End::Delivered;
                outcome_.file = std::move(file);
                return true;
            }
            if (failed(*reply)) return true;
        }
        outcome_.end = End::TimedOut;
        return true;
    }

    // Asks up to tries times while no server answers, and again after a pause while it is busy,
    // until the answer, the server's failure or the time allowed; false when no server answered.
    bool answered(int tries = TServerExchange::kTries)
    {
        for (int busy = 0; busy < polls_; ++busy) {
            std::optional<foundation::TStreamStorage> reply;
            for (int attempt = 0; !reply && attempt < tries; ++attempt) {
                const auto asked = platform::clock().now();
                reply = once(start_, timeoutMs_);
                if (with_.stop.stop_requested()) {
                    cancelled_ = true;
                    outcome_.end = End::Cancelled;
                    return true;
                }
                // A server that took the whole time without a word is slow, not gone.
                if (!reply && platform::clock().now() - asked >= platform::Clock::Duration(timeoutMs_)) {
                    outcome_.end = End::TimedOut;
                    return true;
                }
            }
            if (!reply) {
                outcome_.end = End::NotAnswering;
                return false;
            }
            if (!reply->ReadBoolean(rv::Busy)) {
                delivered(*reply);
                return true;
            }
            if (pause()) return true;
        }
        outcome_.end = End::TimedOut;
        return true;
    }

    void delivered(const foundation::TStreamStorage &reply)
    {
        if (reply.ReadBoolean(rv::TimedOut)) {
            outcome_.end = End::TimedOut;
            return;
        }
        if (failed(reply)) return;
        outcome_.end = End::Delivered;
        outcome_.file = reply.ReadString(rv::TempFileName);
        if (outcome_.file.empty()) {
            const std::vector<std::uint8_t> bytes = reply.ReadStream(rv::Answer);
            outcome_.answer.assign(bytes.begin(), bytes.end());
        }
    }

    const TServerExchange &with_;
    const foundation::TStreamStorage &start_;
    foundation::TStreamStorage poll_;
    const int timeoutMs_;
    const int polls_;
    bool cancelled_ = false;
    TExchangeOutcome outcome_;
};

}  // namespace

TExchangeOutcome RunExchange(const TServerExchange &with, const foundation::TStreamStorage &start,
                             const std::string &pollFile, int timeoutMs)
{
    try {
        return Exchange(with, start, timeoutMs).Run(pollFile);
    } catch (const std::exception &) {
        // Never "finished" after a failure: the caller shows the error instead of an old picture.
        return {};
    }
}

TExchangeOutcome RunAsk(const TServerExchange &with, const foundation::TStreamStorage &ask, int timeoutMs)
{
    try {
        return Exchange(with, ask, timeoutMs).RunAsk();
    } catch (const std::exception &) {
        return {};
    }
}

}  // namespace explorer
