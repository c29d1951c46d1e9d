#pragma once

#include "explorer/file_version.h"
#include "explorer/render_server_restart.h"
#include "foundation/queued_job.h"
#include "foundation/render_protocol.h"
#include "foundation/stream_storage.h"
#include "platform/qt/messages.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The explorer's client of the render server: page images come from the cache folder while they
// are valid (made of the file as it is now), otherwise a job on the global job thread asks the
// server and polls until the page is finished, then posts the outcome to the window as WM_JOBRESULT.
namespace explorer {

struct TFilePreviewRecord {
    std::string TempFileName;  // the page image to load; empty after a failed render
    std::string PDFFileName;   // the PDF the result belongs to
    bool Valid = false;        // the message was a preview result
    bool RenderError = false;  // the server did not deliver the page
    std::string RenderErrorText;
    std::string Error;         // why the server could not render the page (RenderError is set)
    // What kind of failure Error is: the window words it by kind, never by Error's text.
    foundation::RenderFailure ErrorKind = foundation::RenderFailure::Other;
};

inline constexpr const char *kRenderNotAnswering = "PDF Render antwortet nicht.";
inline constexpr const char *kRenderTimedOut = "PDF Render Zeitüberschreitung.";

// One request to the render server: the reply's values, or nothing when no complete reply came.
using TRenderTransport = std::function<std::optional<foundation::TStreamStorage>(
    const foundation::TStreamStorage &request, int connectWaitMs, int readTimeoutMs)>;

// The real transport: the render server's socket in the per-user runtime folder.
TRenderTransport PipeTransport();

// The job of a preview client that runs now, so that a newer request can end its polling.
struct TRunningThumbJob {
    std::mutex mutex;
    foundation::TQueuedJob *job = nullptr;
};

class TThumbJob : public foundation::TQueuedExJob {
public:
    TThumbJob(platform::HWND window, TRenderTransport transport,
              std::shared_ptr<TRunningThumbJob> running = nullptr);
    // A job that is cancelled (a newer request, or the program ends) posts nothing.
    void Execute() override;
    // A request that finds no server starts it through restart and is asked once more.
    void SetServerRestart(TRenderServerRestart restart) { restart_ = std::move(restart); }

    static constexpr int kTries = 3;
    static constexpr int kConnectWaitMs = 5000;
    static constexpr int kReadTimeoutMs = 1000;
    static constexpr int kPollPauseMs = 100;
    // How long a restarted server is given to take requests.
    static constexpr int kRestartWaitMs = 5000;

private:
    std::optional<foundation::TStreamStorage> ask(const foundation::TStreamStorage &request);
    TRenderTransport transport_;
    std::shared_ptr<TRunningThumbJob> running_;
    TRenderServerRestart restart_;
};

class TThreadedFilePreview {
public:
    // cacheFolder: where page images go ("FilePreview" in the temporary folder by default).
    explicit TThreadedFilePreview(TRenderTransport transport = PipeTransport(), std::filesystem::path cacheFolder = {});
    // Deletes the cache folder unless KeepCache is set.
    ~TThreadedFilePreview();
    TThreadedFilePreview(const TThreadedFilePreview &) = delete;
    TThreadedFilePreview &operator=(const TThreadedFilePreview &) = delete;

    // On the main thread; returns at once. The answer arrives as WM_JOBRESULT at window. The
    // running job of this client stops polling: only the newest request is answered. password
    // opens an encrypted PDF; it goes to the server with the request and is kept nowhere else.
    void RequestPageImage(const std::string &path, int page, platform::HWND window, int dpi,
                          const std::string &findText, int timeoutMs, const std::string &password = {});
    // Fills rec from a WM_JOBRESULT (Valid true); any other message leaves Valid false.
    static void DecodePreviewResult(platform::MessageEvent &message, TFilePreviewRecord &rec);

    // Null (the default): a server that is gone stays gone ("PDF Render antwortet nicht.").
    void SetServerRestart(TRenderServerRestart restart) { restart_ = std::move(restart); }

    // Forgets which pages were rendered: every page is asked of the server again.
    void ClearTimes() { versions_.clear(); }
    int TimeCount() const { return static_cast<int>(versions_.size()); }
    const std::filesystem::path &CacheFolder() const { return cacheFolder_; }
    // The page-image file of a page of the file as it is now: the ElfHash of the path text, the
    // tag of the file's version and the page number; a page at another resolution than 72 DPI has
    // it in its name too ("<hash>.<version>.<page>.<dpi>dpi.jpg"). A file changed on disk gets new
    // names, so neither an image of its old state nor a render of it still under way can stand
    // for the new one.
    std::string PageImageName(const std::string &path, int page, int dpi = 72) const;

    bool KeepCache = false;

private:
    TRenderTransport transport_;
    std::filesystem::path cacheFolder_;
    std::string pageImageName(const std::string &path, const TFileVersion &version, int page, int dpi) const;

    // The PDF's version at the last request that went to the server, by exact path.
    std::map<std::string, TFileVersion> versions_;
    // Which PDF, in which version, each page image was last asked for: two paths (or versions)
    // with one hash share file names.
    struct ImageOwner {
        std::string path;
        TFileVersion version;
    };
    std::map<std::string, ImageOwner> imageOwners_;
    std::shared_ptr<TRunningThumbJob> running_ = std::make_shared<TRunningThumbJob>();
    TRenderServerRestart restart_;
};

}  // namespace explorer
