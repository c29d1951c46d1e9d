#include "explorer/files/shell_ex.h"

#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "foundation/running_unit.h"
#include "foundation/string_list_ex.h"
#include "foundation/worker_thread_pool.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/qt/file_url.h"
#include "platform/qt/qstr.h"
#include "ui/html_escape.h"
#include "ui/message_box.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace explorer {

namespace {

constexpr int ShellThreads = 5;
constexpr int DesktopQueryWaitMs = 2000;
constexpr int FileManagerCallWaitMs = 2000;
constexpr quint32 KeysymControlR = 0xFFE4;  // X11's right Control key
// The desktop's opener stays as long as some programs it starts (a terminal program until its
// terminal is closed) and then ends with their status. One still running this long after its
// start has started the program; how it ends later says nothing about the open.
constexpr platform::Clock::Duration OpenerStartedAfter{2000};

constexpr const char *UrlPrefixes[] = {"HTTP:",     "HTTPS:", "FTP:",    "TELNET:", "GOPHER:", "PROSPERO:",
                                       "NNTP:",     "WAIS:",  "MAILTO:", "NEWS:",   "WWW.",    "FTP."};

// The unit of the process, for the free functions the UI calls.
class ShellUnit : public foundation::RunningUnit<ShellUnit> {
public:
    explicit ShellUnit(TShellEx *shell) : shell(shell) {}
    TShellEx *shell;
};
std::unique_ptr<ShellUnit> &unitSlot() {
    static std::unique_ptr<ShellUnit> slot;
    return slot;
}

QString withoutEnclosingQuotes(const QString &name) {
    if (name.size() > 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        return name.mid(1, name.size() - 2);
    return name;
}

// ".pdf" for "/a/b.PDF"; empty without an extension.
QString extensionOf(const QString &fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : "." + suffix.toLower();
}

using FailureReportRef = std::weak_ptr<const StartFailureReport>;

void reportFailure(const FailureReportRef &failed, const QString &program, const QString &fileName,
                   const QString &text) {
    if (const auto report = failed.lock(); report && *report)
        (*report)(program, fileName, text);
}

// One start on a pool thread: the program with the file as its only argument, or the desktop's
// opener for addresses and files without a program.
class TShellThreadJob final : public foundation::TWorkerThreadJob {
public:
    TShellThreadJob(std::shared_ptr<ProcessLauncher> launcher, QString program, QString fileName, QString operation,
                    FailureReportRef failed, bool terminal = false)
        : TWorkerThreadJob(0), launcher_(std::move(launcher)), program_(std::move(program)),
          fileName_(std::move(fileName)), operation_(std::move(operation)), failed_(std::move(failed)),
          terminal_(terminal) {}

    void Run(foundation::TWorkerThread &) override {
        // No quotes are added: an argument list keeps blanks, and nothing is ever read by a
        // shell. The desktop's opener has no verbs; "open" and "explore" both open the item.
        const bool opener = program_.isEmpty();
        const QString program = opener ? QStringLiteral("xdg-open") : program_;
        ProgramEnded ended;
        if (opener) {
            // The opener starts, then finds no program for the type and ends: its exit status is
            // the only word of that, when it comes soon. A program of the user's own ends when the
            // user closes it, so only its start is looked at.
            ended = [failed = failed_, program, fileName = fileName_,
                     startedAt = platform::clock().now()](int exitCode) {
                if (exitCode != 0 && platform::clock().now() - startedAt < OpenerStartedAfter)
                    reportFailure(failed, program, fileName, OpenFailureText(fileName, exitCode));
            };
        }
        bool started = false;
        QString shown = program;
        try {
            if (terminal_) {
                // A program for a terminal (vim and the like) started without one shows nothing.
                const QStringList command = TerminalCommand(program, fileName_);
                shown = command.isEmpty() ? QStringLiteral("x-terminal-emulator") : command.front();
                started = !command.isEmpty() && launcher_->Start(command.front(), command.mid(1), {});
            } else {
                started = launcher_->Start(program, {fileName_}, std::move(ended));
            }
        } catch (...) {
        }
        if (!started)
            reportFailure(failed_, shown, fileName_, StartFailureText(shown, fileName_));
    }

private:
    std::shared_ptr<ProcessLauncher> launcher_;
    QString program_, fileName_, operation_;
    FailureReportRef failed_;
    bool terminal_;
};

// The usual terminals and how each takes the command that follows.
struct Terminal {
    const char *program;
    const char *commandOption;  // nullptr: the command follows directly
};
constexpr Terminal Terminals[] = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"}, {"xfce4-terminal", "-x"},
    {"mate-terminal", "-x"},       {"alacritty", "-e"},      {"kitty", nullptr}, {"foot", nullptr},
    {"xterm", "-e"},
};

// The message box on the main thread; the reporting thread does not wait for it.
void showStartFailure(const QString &, const QString &, const QString &text) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [text] { ui::ShowMessageBox(text); }, Qt::QueuedConnection);
}

// What the desktop's opener's exit status means to the user.
struct OpenerExit {
    int code;
    const char *reason;
};
constexpr OpenerExit OpenerExits[] = {
    {2, "Die Datei ist nicht vorhanden."},
    {3, "Für diesen Dateityp ist kein Programm eingerichtet."},
    {4, "Das Programm für diesen Dateityp konnte die Datei nicht öffnen."},
};

}  // namespace

bool SystemLauncher::Start(const QString &program, const QStringList &args, ProgramEnded ended) {
    std::vector<std::string> argv;
    for (const QString &arg : args)
        argv.push_back(platform::toStdString(arg));
    const std::filesystem::path found = platform::FindProgram(platform::toStdString(program));
    return !found.empty() && platform::StartProgram(found.string(), argv, false, nullptr, std::move(ended)) != 0;
}

RightCtrlTracker::RightCtrlTracker() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

RightCtrlTracker::~RightCtrlTracker() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool RightCtrlTracker::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Control && key->nativeVirtualKey() == KeysymControlR && !key->isAutoRepeat())
            down_ = event->type() == QEvent::KeyPress;
        break;
    }
    case QEvent::ApplicationDeactivate:
        down_ = false;  // its release goes to another program
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

TShellEx::TShellEx(std::shared_ptr<ProcessLauncher> launcher, AssociationLookup associations)
    : launcher_(std::move(launcher)), associations_(associations ? std::move(associations) : FindAssociation),
      rightCtrl_([this] { return tracker_.IsDown(); }),
      startFailed_(std::make_shared<const StartFailureReport>(showStartFailure)),
      pool_(std::make_unique<foundation::TWorkerThreadPool>(ShellThreads)) {
    unitSlot() = std::make_unique<ShellUnit>(this);
    ui::InstallShellServices(this);
}

TShellEx::~TShellEx() {
    ui::InstallShellServices(nullptr);
    unitSlot().reset();
    pool_.reset();
}

void TShellEx::SetStartFailureReport(StartFailureReport report) {
    startFailed_ = std::make_shared<const StartFailureReport>(std::move(report));
}

TShellEx *TShellEx::Find() {
    ShellUnit *unit = ShellUnit::Find();
    return unit ? unit->shell : nullptr;
}

QString TShellEx::GetOpenFileExPath() const {
    const QString target = platform::toQString(foundation::GetClientRootFolder()) + QStringLiteral("OpenFileEx.txt");
    const std::filesystem::path legacy = platform::ProgramFolder() / "PLUGINS" / "OpenFileEx.txt";
    if (foundation::SafeFileExists(legacy.string())) {
        try {
            foundation::CopyFileSafe(legacy.string(), platform::toStdString(target));
            foundation::DeleteFileIfExists(legacy.string());
        } catch (const std::exception &) {
            // The old copy stays where it is; the list in the client root is used as it stands.
        }
    }
    return target;
}

void TShellEx::FindOpenProgram(const QString &fileName, bool &cancelled, bool allowChoose, bool rightCtrlNeeded,
                               QString &program, bool *terminal) {
    program.clear();
    cancelled = false;
    if (terminal)
        *terminal = false;
    if (explorer::IsURL(fileName))
        return;  // addresses go to the desktop's opener
    const QString listPath = GetOpenFileExPath();
    const QString extension = extensionOf(fileName);
    foundation::TStringListEx list;
    try {
        foundation::LoadStringsRetry(list, platform::toStdString(listPath));
    } catch (const std::exception &) {
        list.Clear();  // unreadable: empty
    }
    if (!extension.isEmpty())
        program = platform::toQString(list.GetValue(platform::toStdString(extension)));
    TAssociation association;
    if (program.isEmpty()) {
        association = associations_(fileName);
        program = association.program;
    }
    // Only the association's own program runs in the terminal its entry asks for.
    const auto wantsTerminal = [&] { return association.terminal && !program.isEmpty() && program == association.program; };
    if (terminal)
        *terminal = wantsTerminal();

    if (!allowChoose || (rightCtrlNeeded && !rightCtrl_()) || !chooser_)
        return;
    const std::string ext = platform::toStdString(extension);
    QStringList programs;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Names(i) == ext)
            programs << platform::toQString(list.GetValueFromIndex(i));
    }
    if (!chooser_(programs, extension, program, explorer::ShowInExplorer, withoutEnclosingQuotes(fileName))) {
        cancelled = true;
        return;
    }
    if (terminal)
        *terminal = wantsTerminal();
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (list.Names(i) == ext)
            list.Delete(i);
    }
    for (const QString &p : programs)
        list.Add(ext + "=" + platform::toStdString(p));
    try {
        foundation::SaveStringsRetry(list, platform::toStdString(listPath));
    } catch (const std::exception &) {
    }
}

bool TShellEx::ShellOpen(const QString &operation, const QString &fileName, bool allowChoose) {
    const QString name = withoutEnclosingQuotes(fileName);
    bool cancelled = false;
    QString program;
    bool terminal = false;
    FindOpenProgram(name, cancelled, allowChoose, true, program, &terminal);
    if (!cancelled)
        pool_->AddJob(std::make_unique<TShellThreadJob>(launcher_, program, name, operation, startFailed_, terminal));
    return false;
}

bool TShellEx::ShowInExplorer(const QString &path) { return explorer::ShowInExplorer(path); }

bool TShellEx::IsURL(const QString &text) { return explorer::IsURL(text); }

bool IsURL(const QString &text) {
    const QString upper = text.toUpper();
    for (const char *prefix : UrlPrefixes) {
        if (upper.startsWith(QLatin1String(prefix)))
            return true;
    }
    if (text.startsWith(u'/') || QFileInfo::exists(text))
        return false;
    return text.contains(u'@') && !text.contains(QLatin1String(":\\"));
}

bool ShowInExplorer(const QString &fileName) {
    const QString path = withoutEnclosingQuotes(fileName);
    if (path.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                               QStringLiteral("org.freedesktop.FileManager1"), bus);
        manager.setTimeout(FileManagerCallWaitMs);
        if (manager.isValid()) {
            const QDBusMessage reply = manager.call(QStringLiteral("ShowItems"),
                                                    QStringList{platform::FileUrl(path).toString(QUrl::FullyEncoded)}, QString());
            if (reply.type() == QDBusMessage::ReplyMessage)
                return true;
        }
    }
    // No file manager service: at least the folder opens.
    const QString folder = QFileInfo(path).absolutePath();
    SystemLauncher launcher;
    return launcher.Start(QStringLiteral("xdg-open"), {folder}, {});
}

QStringList TerminalCommand(const QString &program, const QString &fileName) {
    for (const Terminal &terminal : Terminals) {
        const std::filesystem::path found = platform::FindProgram(terminal.program);
        if (found.empty())
            continue;
        QStringList command{platform::toQString(found.string())};
        if (terminal.commandOption)
            command << QString::fromUtf8(terminal.commandOption);
        return command << program << fileName;
    }
    return {};
}

TAssociation FindAssociation(const QString &fileName) {
    const QString mime = QMimeDatabase().mimeTypeForFile(fileName).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
    if (!query.waitForFinished(DesktopQueryWaitMs)) {
        // A query that hangs is given up, and its process ended before it is let go.
        query.kill();
        query.waitForFinished();
        return {};
    }
    if (query.exitCode() != 0)
        return {};
    const QString desktopId = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    if (desktopId.isEmpty())
        return {};
    QFile desktop(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId));
    if (!desktop.open(QIODevice::ReadOnly))
        return {};
    return DesktopEntryAssociation(QString::fromUtf8(desktop.readAll()));
}

TAssociation DesktopEntryAssociation(const QString &entry) {
    QString text = entry;
    QTextStream in(&text);
    bool inEntry = false;
    QString program;
    bool terminal = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
            program = ProgramOfExecLine(line.mid(5));
        else if (inEntry && line.startsWith(QLatin1String("Terminal=")))
            terminal = line.mid(9).trimmed() == QLatin1String("true");
    }
    if (program.isEmpty())
        return {};
    return TAssociation(platform::toQString(platform::FindProgram(platform::toStdString(program))), terminal);
}

QString ProgramOfExecLine(const QString &exec) {
    // The field codes of the desktop entry format; each stands for arguments the opener fills in.
    static const QStringList fieldCodes{"%f", "%F", "%u", "%U", "%i", "%c", "%k", "%d", "%D", "%n", "%N", "%v", "%m"};
    QStringList words;
    for (const std::string &word : platform::SplitCommandLine(platform::toStdString(exec))) {
        const QString text = platform::toQString(word);
        if (!fieldCodes.contains(text))
            words << text;
    }
    if (words.size() != 1 || words.front().contains(u'%') || words.front().contains(u'='))
        return {};
    return words.front();
}

QString StartFailureText(const QString &program, const QString &fileName) {
    return QStringLiteral("<b>Nicht geöffnet:</b><br>") + ui::HtmlQuote(fileName) +
           QStringLiteral("<br>Das Programm <b>") + ui::HtmlQuote(program) +
           QStringLiteral("</b> lässt sich nicht starten.");
}

QString OpenFailureText(const QString &fileName, int exitCode) {
    QString reason = QStringLiteral("Das Öffnen ist fehlgeschlagen (Rückgabewert %1).").arg(exitCode);
    for (const OpenerExit &known : OpenerExits) {
        if (known.code == exitCode)
            reason = QString::fromUtf8(known.reason);
    }
    return QStringLiteral("<b>Nicht geöffnet:</b><br>") + ui::HtmlQuote(fileName) + QStringLiteral("<br>") + reason;
}

bool ShellOpen(const QString &operation, const QString &fileName, bool allowChoose) {
    if (TShellEx *shell = TShellEx::Find())
        return shell->ShellOpen(operation, fileName, allowChoose);
    return false;
}

}  // namespace explorer
