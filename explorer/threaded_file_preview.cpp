#include "explorer/threaded_file_preview.h"

#include "foundation/folders.h"
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "foundation/str_utils.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/scope_exit.h"

#include <exception>
#include <system_error>

namespace explorer {

namespace rv = foundation::render_value;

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

TThumbJob::TThumbJob(platform::HWND window, TRenderTransport transport, std::shared_ptr<TRunningThumbJob> running)
    : TQueuedExJob(window), transport_(std::move(transport)), running_(std::move(running))
{
}

std::optional<foundation::TStreamStorage> TThumbJob::ask(const foundation::TStreamStorage &request)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (Cancelled()) return std::nullopt;
        try {
            if (auto reply = transport_(request, kConnectWaitMs, kReadTimeoutMs)) return reply;
        } catch (const std::exception &) {
            // A damaged reply counts as no reply; the next try asks again.
        }
    }
    return std::nullopt;
}

void TThumbJob::Execute()
{
    if (running_) {
        std::lock_guard guard(running_->mutex);
        running_->job = this;
    }
    const platform::ScopeExit leave([this] {
        if (!running_) return;
        std::lock_guard guard(running_->mutex);
        if (running_->job == this) running_->job = nullptr;
    });
    CopyParamsToResults();
    const int timeout = Results.ReadInteger("Timeout");
    foundation::RenderRequest start;
    start.StartRender = true;
    start.PDFFileName = Results.ReadString("PDFFileName");
    start.CurrentPage = Results.ReadInteger("CurrentPage");
    start.TempFileName = Results.ReadString("TempFileName");
    start.FindText = Results.ReadString("FindText");
    start.DPI = Results.ReadInteger("DPI");
    start.Password = Results.ReadString("Password");

    std::string reported;
    bool renderError = true;
    std::string errorText = kRenderNotAnswering;
    std::string serverError;
    std::int32_t serverErrorKind = 0;
    try {
        foundation::RenderRequest poll;
        poll.TempFileName = start.TempFileName;
        const foundation::TStreamStorage startValues = start.Write(), pollValues = poll.Write();
        const int polls = timeout / kPollPauseMs;
        // One round of start and polls; false when no server answered a poll.
        const auto request = [&]() -> bool {
            int count = 1;
            if (WaitCancelled(kPollPauseMs)) return true;
            for (;;) {
                std::optional<foundation::TStreamStorage> reply = ask(pollValues);
                if (!reply) return false;
                reported = reply->ReadString(rv::TempFileName);
                if (!reported.empty()) {
                    renderError = false;
                    errorText.clear();
                    return true;
                }
                // The server gave up on the page: no use polling on to the time-out.
                serverError = reply->ReadString(rv::Error);
                if (!serverError.empty()) {
                    errorText = serverError;
                    serverErrorKind = static_cast<std::int32_t>(foundation::RenderFailureOf(*reply));
                    return true;
                }
                if (WaitCancelled(kPollPauseMs)) return true;
                if (++count > polls) {
                    errorText = kRenderTimedOut;
                    return true;
                }
            }
        };
        // Whether or not the start was heard, the polls find out whether the page comes.
        ask(startValues);
        if (!request() && restart_ && !Cancelled()) {
            // The server is gone: started again, it gets the request once more.
            serverError = restart_();
            if (!serverError.empty()) {
                errorText = serverError;
            } else {
                bool heard = false;
                for (int waited = 0; !heard && waited < kRestartWaitMs && !WaitCancelled(kPollPauseMs);
                     waited += kPollPauseMs) {
                    try {
                        heard = transport_(startValues, kConnectWaitMs, kReadTimeoutMs).has_value();
                    } catch (const std::exception &) {
                    }
                }
                if (heard) request();
            }
        }
    } catch (const std::exception &) {
        // Never "finished" after a failure: the window shows the error instead of an old picture.
        reported.clear();
        renderError = true;
        errorText = kRenderNotAnswering;
        serverError.clear();
        serverErrorKind = 0;
    }
    // A newer request took over: its answer is the one the window waits for.
    if (Cancelled()) return;
    Results.Clear();
    Results.WriteString("TempFileName", reported);
    Results.WriteString("PDFFileName", start.PDFFileName);
    Results.WriteBoolean("RenderError", renderError);
    Results.WriteString("RenderErrorText", errorText);
    Results.WriteString("Error", serverError);
    Results.WriteInteger("ErrorKind", serverErrorKind);
    TQueuedExJob::Execute();
}

TThreadedFilePreview::TThreadedFilePreview(TRenderTransport transport, std::filesystem::path cacheFolder)
    : transport_(std::move(transport)),
      cacheFolder_(cacheFolder.empty() ? std::filesystem::path(foundation::GetTempDirFolder("FilePreview"))
                                       : std::move(cacheFolder))
{
    std::error_code ec;
    std::filesystem::create_directories(cacheFolder_, ec);
}

TThreadedFilePreview::~TThreadedFilePreview()
{
    if (KeepCache) return;
    std::error_code ec;
    std::filesystem::remove_all(cacheFolder_, ec);
}

std::string TThreadedFilePreview::PageImageName(const std::string &path, int page, int dpi) const
{
    return pageImageName(path, FileVersionOf(path), page, dpi);
}

std::string TThreadedFilePreview::pageImageName(const std::string &path, const TFileVersion &version, int page,
                                                int dpi) const
{
    const std::string resolution = dpi == 72 ? std::string() : "." + std::to_string(dpi) + "dpi";
    return (cacheFolder_ / (std::to_string(foundation::ElfHash(path)) + "." + VersionTag(version) + "." +
                            std::to_string(page) + resolution + ".jpg"))
        .string();
}

void TThreadedFilePreview::RequestPageImage(const std::string &path, int page, platform::HWND window, int dpi,
                                            const std::string &findText, int timeoutMs, const std::string &password)
{
    {
        // Whatever the running job of ours still waits for, this request replaces it.
        std::lock_guard guard(running_->mutex);
        if (running_->job) running_->job->Cancel();
    }
    const TFileVersion version = FileVersionOf(path);
    const bool readable = version != TFileVersion{};
    const std::string image = pageImageName(path, version, page, dpi);
    std::error_code ec;
    if (readable && std::filesystem::is_regular_file(image, ec)) {
        auto known = versions_.find(path);
        auto owner = imageOwners_.find(image);
        if (known != versions_.end() && known->second == version && owner != imageOwners_.end() &&
            owner->second.path == path && owner->second.version == version) {
            foundation::TStreamStorage cached;
            cached.WriteString("TempFileName", image);
            cached.WriteString("PDFFileName", path);
            cached.WriteBoolean("RenderError", false);
            foundation::TQueuedExJob::PostStorage(window, cached, 0);
            return;
        }
    }
    // The pages of the file's older states are of no use any more.
    for (auto it = imageOwners_.begin(); it != imageOwners_.end();) {
        if (it->second.path == path && it->second.version != version) {
            std::filesystem::remove(it->first, ec);
            it = imageOwners_.erase(it);
        } else {
            ++it;
        }
    }
    // A page image of another file with the same hashes must not be taken for this one if this
    // render fails.
    std::filesystem::remove(image, ec);
    if (readable) versions_[path] = version;
    imageOwners_[image] = {path, version};
    // The render server makes no folders; the main window's client removes this one when it goes,
    // while the views that share it may still ask for pages.
    std::filesystem::create_directories(cacheFolder_, ec);

    auto job = std::make_unique<TThumbJob>(window, transport_, running_);
    job->SetServerRestart(restart_);
    job->SetParam("Timeout", timeoutMs);
    job->SetParam("DPI", dpi);
    job->SetParam("CurrentPage", page);
    job->SetParam("PDFFileName", path);
    job->SetParam("TempFileName", image);
    job->SetParam("FindText", findText);
    job->SetParam("Password", password);
    foundation::TQueuedJob::Queue(std::move(job), true);
}

void TThreadedFilePreview::DecodePreviewResult(platform::MessageEvent &message, TFilePreviewRecord &rec)
{
    if (message.message() != platform::WM_JOBRESULT) {
        rec.Valid = false;
        return;
    }
    std::unique_ptr<foundation::TQueuedExJob> job = foundation::TQueuedExJob::CreateFromMessage(message);
    if (!job) return;
    rec.PDFFileName = job->Results.ReadString("PDFFileName");
    rec.TempFileName = job->Results.ReadString("TempFileName");
    rec.RenderError = job->Results.ReadBoolean("RenderError");
    rec.RenderErrorText = job->Results.ReadString("RenderErrorText");
    rec.Error = job->Results.ReadString("Error");
    foundation::TStreamStorage kind;
    kind.WriteInteger(rv::ErrorKind, job->Results.ReadInteger("ErrorKind"));
    rec.ErrorKind = foundation::RenderFailureOf(kind);
    rec.Valid = true;
}

}  // namespace explorer
