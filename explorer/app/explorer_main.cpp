#include "explorer/app/explorer_main.h"

#include "explorer/base/instance_name.h"
#include "explorer/base/orvik_common.h"
#include "explorer/files/file_commands.h"
#include "explorer/files/shell_ex.h"
#include "explorer/files/shell_ex_dlg.h"
#include "explorer/service/document_service_restart.h"
#include "foundation/folders.h"
#include "foundation/queue_thread.h"
#include "foundation/str_utils.h"
#include "foundation/user_mode.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/qt/qstr.h"
#include "platform/qt/quit_signals.h"
#include "ui/handler_guard.h"
#include "ui/html_escape.h"
#include "ui/message_box.h"
#include "ui/qt_translations.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <optional>
#include <unistd.h>

namespace explorer {

namespace {

QString handOverText(const QString &instanceName) {
    return QString::number(foundation::ElfHash(platform::toStdString(instanceName)));
}

// Test hook: a file named by ORVIK_HANDOVER_LOG gets a line for every hand-over this window took.
void logHandOver() {
    const QString log = qEnvironmentVariable("ORVIK_HANDOVER_LOG");
    if (log.isEmpty())
        return;
    QFile file(log);
    if (file.open(QIODevice::Append))
        file.write("hand-over\n");
}

// A second start hands over one short message now and then: two workers answer it.
platform::ipc::PipeServer::Options handOverOptions() {
    platform::ipc::PipeServer::Options options;
    options.workers = 2;
    return options;
}

}  // namespace

std::vector<std::uint8_t> HandOverMessage(std::uint32_t marker, const QString &text) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(marker >> (8 * i)));
    const QByteArray bytes = text.toUtf8();
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.push_back(0);
    return out;
}

HandOverReceiver::HandOverReceiver(QString instanceName, QWidget *window)
    : expectedText_(handOverText(instanceName)), window_(window),
      server_(
          [this](const platform::ipc::Frame &request) {
              const int result = WMCopyData(request.values);
              return platform::ipc::Frame{{}, {static_cast<std::uint8_t>(result), 0, 0, 0}};
          },
          handOverOptions()) {}

HandOverReceiver::~HandOverReceiver() { server_.Stop(); }

bool HandOverReceiver::Listen(const std::filesystem::path &runtimeFolder) {
    return server_.Listen(runtimeFolder / (HandOverSocketPrefix + std::to_string(::getpid())));
}

int HandOverReceiver::WMCopyData(const std::vector<std::uint8_t> &message) {
    if (message.size() < 5)
        return 1;
    const std::uint32_t marker = message[0] | (message[1] << 8) | (message[2] << 16) | (std::uint32_t{message[3]} << 24);
    // The text is read up to its terminating zero.
    const auto end = std::find(message.begin() + 4, message.end(), 0);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(message.data() + 4), end - (message.begin() + 4));
    if (marker != COPYDATA_HANDOVER || end == message.end() || text != expectedText_)
        return 1;
    // Widgets belong to the main thread: the request only queues the call there.
    QMetaObject::invokeMethod(
        window_, [window = window_] {
            if (window) {
                ForeGround(window);
                logHandOver();
            }
        },
        Qt::QueuedConnection);
    return 1;
}

int HandOverToRunningInstance(const QString &instanceName, const std::filesystem::path &runtimeFolder) {
    const auto message = HandOverMessage(COPYDATA_HANDOVER, handOverText(instanceName));
    int answered = 0;
    std::error_code ec;
    // However many sockets there are and however they answer, a second start ends soon: the
    // whole hand-over has one deadline, and each window gets what is left of it. The deadline is
    // kept on the steady clock that the socket waits run on: on a clock a test installed it never
    // passed while each socket still waited its real seconds.
    using SteadyClock = std::chrono::steady_clock;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(HandOverTotalMs);
    for (const auto &entry : std::filesystem::directory_iterator(runtimeFolder, ec)) {
        if (!entry.path().filename().string().starts_with(HandOverSocketPrefix) || !entry.is_socket(ec))
            continue;
        // Rounded up, so that the socket's wait reaches the deadline and the next socket finds
        // nothing left, instead of a sliver of a millisecond in which no window can answer.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0)
            break;
        const int wait = static_cast<int>(left);
        platform::ipc::PipeClient client(entry.path());
        if (client.Execute({{}, message}, std::min(HandOverConnectWaitMs, wait), std::min(HandOverReplyWaitMs, wait)) ==
            platform::ipc::PipeClient::Outcome::Answered)
            ++answered;
    }
    return answered;
}

int ExplorerMain(int argc, char **argv, const MainWindowFactory &createMainWindow) {
    ui::TGuardedApplication app(argc, argv);
    const std::unique_ptr<QTranslator> qtGerman = ui::InstallQtTranslations();
    // Ended from outside, the window still closes its way (socket removed, lock released).
    platform::QuitOnSignals quit;
    const QStringList args = QApplication::arguments();
    foundation::SetUserModeFolder(foundation::GetClientRootFolder());

    const QString instanceName = BuildInstanceName(args);
    // The folders are picked before the render server starts: when the usual one is taken by
    // someone else, the fresh one made instead reaches the server through the environment it
    // inherits, so both find the same socket.
    std::filesystem::path runtime;
    try {
        platform::SystemTempFolder();
    } catch (const std::exception &) {
    }
    try {
        runtime = platform::RuntimeFolder();
    } catch (const std::exception &) {
    }
    std::optional<platform::NamedMutex> instanceMutex;
    // An empty name never hands over. Only a lock that another process holds does; any other
    // failure (no runtime folder, a name the file system refuses) starts without the guard
    // rather than ending without a word.
    if (!instanceName.isEmpty() && !runtime.empty()) {
        try {
            auto mutex = platform::NamedMutex::Create(runtime, "TDocExplorer-" + platform::toStdString(instanceName),
                                                      platform::NamedMutex::Ownership::Owned);
            if (mutex.AlreadyExisted()) {
                HandOverToRunningInstance(instanceName, runtime);
                return 0;
            }
            instanceMutex.emplace(std::move(mutex));
        } catch (const std::exception &) {
        }
    }

    // The page requests' job thread, and the shell's and the print job's pools, for the program's life.
    foundation::JobQueue jobQueue;
    TShellEx shell;
    TPrintUnit printUnit;
    shell.SetOpenWithChooser(ChooseOpenWithProgram);
    StartRenderServer();
    std::unique_ptr<QWidget> window = createMainWindow(args);
    std::optional<HandOverReceiver> receiver;
    if (instanceMutex) {
        receiver.emplace(instanceName, window.get());
        receiver->Listen(runtime);
    }
    window->show();
    // A refused temporary or runtime folder was replaced by a fresh one: the user hears of it.
    if (const std::string notice = platform::TakeFolderNotice(); !notice.empty()) {
        std::fprintf(stderr, "orvik: %s\n", notice.c_str());
        QTimer::singleShot(0, window.get(), [text = QString::fromStdString(notice)] { ui::ShowMessageBox(ui::HtmlQuote(text)); });
    }
    const int result = QApplication::exec();
    receiver.reset();
    window.reset();
    return result;
}

}  // namespace explorer
