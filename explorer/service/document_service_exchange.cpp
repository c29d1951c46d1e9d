#include "explorer/service/document_service_exchange.h"

#include "foundation/message_data.h"
#include "platform/folders.h"
#include "platform/qt/ipc/pipe_client.h"

#include <algorithm>
#include <exception>

namespace explorer {

namespace rv = foundation::render_value;
using End = TExchangeOutcome::End;

TRenderTransport PipeTransport()
{
    return [](const foundation::TStreamStorage &request, int connectWaitMs,
              int readTimeoutMs) -> std::optional<foundation::TStreamStorage> {
        platform::ipc::PipeClient client(foundation::RenderServerSocket(platform::RuntimeFolder()));
        foundation::TMessageData message;
        message.Data = request;
        if (client.Execute(message.ToFrame(), connectWaitMs, readTimeoutMs) !=
            platform::ipc::PipeClient::Outcome::Answered)
            return std::nullopt;
        return foundation::TMessageData::FromFrame(client.Reply()).Data;
    };
}

namespace {

class Exchange {
public:
    Exchange(const TServerExchange &with, const foundation::TStreamStorage &start, const std::string &pollFile,
             int timeoutMs)
        : with_(with), start_(start), polls_(std::max(1, timeoutMs / std::max(1, with.pollPauseMs)))
    {
        foundation::RenderRequest poll;
        poll.TempFileName = pollFile;
        poll_ = poll.Write();
    }

    TExchangeOutcome Run()
    {
        // Whether or not the start was heard, the polls find out whether the reply comes.
        ask(start_);
        if (await() || !with_.restart || cancelled_) return outcome_;
        // The server is gone: started again, it gets the request once more.
        if (std::string why = with_.restart(); !why.empty()) {
            outcome_.end = End::RestartFailed;
            outcome_.error = std::move(why);
            return outcome_;
        }
        bool heard = false;
        for (int waited = 0; !heard && waited < TServerExchange::kRestartWaitMs && !pause(); 
             waited += with_.pollPauseMs)
            heard = once(start_).has_value();
        if (heard) await();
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

    std::optional<foundation::TStreamStorage> once(const foundation::TStreamStorage &values)
    {
        try {
            return with_.transport(values, TServerExchange::kConnectWaitMs, TServerExchange::kReadTimeoutMs);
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

    // Polls until the reply is there or failed; false when no server answered a poll.
    bool await()
    {
        for (int count = 0; count < polls_; ++count) {
            if (pause()) return true;
            const std::optional<foundation::TStreamStorage> reply = ask(poll_);
            if (cancelled_) return true;
            if (!reply) {
                outcome_.end = End::NotAnswering;
                return false;
            }
            if (std::string file = reply->ReadString(rv::TempFileName); !file.empty()) {
                outcome_.end = End::Delivered;
                outcome_.file = std::move(file);
                return true;
            }
            // The server gave up: no use polling on to the time-out.
            if (std::string error = reply->ReadString(rv::Error); !error.empty()) {
                outcome_.end = End::ServerFailed;
                outcome_.error = std::move(error);
                outcome_.kind = foundation::RenderFailureOf(*reply);
                return true;
            }
        }
        outcome_.end = End::TimedOut;
        return true;
    }

    const TServerExchange &with_;
    const foundation::TStreamStorage &start_;
    foundation::TStreamStorage poll_;
    const int polls_;
    bool cancelled_ = false;
    TExchangeOutcome outcome_;
};

}  // namespace

TExchangeOutcome RunExchange(const TServerExchange &with, const foundation::TStreamStorage &start,
                             const std::string &pollFile, int timeoutMs)
{
    try {
        return Exchange(with, start, pollFile, timeoutMs).Run();
    } catch (const std::exception &) {
        // Never "finished" after a failure: the caller shows the error instead of an old picture.
        return {};
    }
}

}  // namespace explorer
