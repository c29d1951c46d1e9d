#include "renderserver/render_server.h"

#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "foundation/render_protocol.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/qt/quit_signals.h"
#include "platform/stream.h"
#include "renderserver/post_queue.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <exception>

namespace renderserver {

namespace rv = foundation::render_value;

namespace {

constexpr int DefaultDpi = 72;

// Names from a request are written to or read from as they are, so only full paths without ".."
// steps (and without a NUL, which would cut the name short) are accepted: a request cannot make
// the server write relative to wherever it happens to run, or climb out of the folder it names.
bool isSafeFullPath(const std::string &path) {
    if (path.empty() || path.front() != '/' || path.back() == '/' || path.find('\0') != std::string::npos)
        return false;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA(
    PageRenderer renderer, platform::ipc::PipeServer::Options pipeOptions)
    : renderer_(std::move(renderer)),
      pipe_(
          [this](const platform::ipc::Frame &frame) {
              const auto request = foundation::TMessageData::FromFrame(frame);
              foundation::TMessageData response;
              HandleExecuteRequest(request, response);
              return response.ToFrame();
          },
          std::move(pipeOptions)) {}

TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::~TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA() { FormDestroy(); }

bool TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::FormCreate(const std::filesystem::path &socketPath,
                                                              std::string *error) {
    RegisterQueueHandler({this, &TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::HandleQueueMessage});
    registered_ = true;
    return pipe_.Listen(socketPath, error);
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::FormDestroy() {
    pipe_.Stop();
    if (registered_ && PostQueue::Find())
        UnregisterQueueHandler({this, &TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::HandleQueueMessage});
    registered_ = false;
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::HandleExecuteRequest(const foundation::TMessageData &Request,
                                                                        foundation::TMessageData &Response) {
    Response.ID = Request.ID;
    const auto request = foundation::RenderRequest::Read(Request.Data);
    if (request.StartRender) {
        // A request that could only fail is answered like any other but not queued: it would
        // hold up the pages behind it for a queue cycle and produce nothing.
        if (!isSafeFullPath(request.TempFileName) || !isSafeFullPath(request.PDFFileName) ||
            !foundation::SafeFileExists(request.PDFFileName))
            return;
        foundation::TStreamStorage job;
        job.WriteString(rv::PDFFileName, request.PDFFileName);
        job.WriteInteger(rv::CurrentPage, request.CurrentPage);
        job.WriteString(rv::TempFileName, request.TempFileName);
        job.WriteInteger(rv::DPI, request.DPI);
        PostQueueMessage(QM_RENDERPAGE, std::move(job));
        return;
    }
    if (!request.TempFileName.empty() && doneList_.Take(request.TempFileName))
        Response.Data = foundation::RenderPollReply(request.TempFileName);
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::HandleQueueMessage(int Id, const std::any &Obj) {
    if (const auto *values = std::any_cast<foundation::TStreamStorage>(&Obj); values && Id == QM_RENDERPAGE)
        RenderPageJob(*values);
}

void TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::RenderPageJob(const foundation::TStreamStorage &Values) {
    const std::string pdfFileName = Values.ReadString(rv::PDFFileName);
    const int currentPage = Values.ReadInteger(rv::CurrentPage);
    const std::string tempFileName = Values.ReadString(rv::TempFileName);
    const int dpi = Values.ReadInteger(rv::DPI);
    try {
        if (!isSafeFullPath(tempFileName) || !isSafeFullPath(pdfFileName))
            return;
        PageImage image = renderer_(pdfFileName, currentPage, dpi == 0 ? DefaultDpi : dpi, RenderJpegQuality);
        // Nothing drawn (the file or the page could not be read) is a failure; a page drawn in
        // part before a content error is still a page.
        if (image.jpeg.empty())
            return;
        platform::TMemoryStream stream(std::move(image.jpeg));
        // Written beside the name and renamed over it: a reader never sees half a file, and a
        // symlink planted at the name is replaced, not followed.
        foundation::SaveStreamRetry(stream, tempFileName, foundation::SymlinkAtTarget::Replace);
        doneList_.Add(tempFileName);
    } catch (...) {
        // The explorer only learns that the page never became ready (its time-out).
    }
}

int RenderServerMain(int argc, char **argv, PageRenderer renderer) {
    // A client that hangs up before its reply must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    try {
        const std::filesystem::path folder = platform::RuntimeFolder();
        // Held before the socket is touched: only the one running server may remove a stale socket.
        auto mutex = platform::NamedMutex::Create(folder, RenderServerMutexName, platform::NamedMutex::Ownership::Owned);
        if (mutex.AlreadyExisted() || !mutex.Held())
            return 0;  // another render server runs
        platform::QuitOnSignals quit;
        PostQueue queue;
        TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA form(std::move(renderer));
        std::string error;
        if (!form.FormCreate(foundation::RenderServerSocket(folder), &error)) {
            std::fprintf(stderr, "pelmora: cannot listen: %s\n", error.c_str());
            return 1;
        }
        app.exec();
        form.FormDestroy();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pelmora: %s\n", e.what());
        return 1;
    }
}

}  // namespace renderserver
