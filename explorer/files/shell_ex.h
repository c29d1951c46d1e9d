#pragma once

#include "ui/shell_services.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace foundation {
class TWorkerThreadPool;
}

// Opening files and addresses with the program the user wants, on a small pool of threads so a
// slow start never blocks a window. The program for a file comes from the user's list
// "OpenFileEx.txt" (extension=program lines in the client root), else from the desktop's
// association; holding the right Ctrl key while opening lets the user choose in the open-with
// dialog. Programs are always started with an argument list, never through a shell.
namespace explorer {

// Called, on a thread of its own, with the exit status of a started program once it has ended.
using ProgramEnded = std::function<void(int exitCode)>;

// The seam through which programs are started (tests record instead).
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts program with args, without waiting; false when it cannot start. ended, when given,
    // learns the exit status later.
    virtual bool Start(const QString &program, const QStringList &args, ProgramEnded ended) = 0;
};

// Starts programs for real (no shell, no inherited descriptors).
class SystemLauncher final : public ProcessLauncher {
public:
    bool Start(const QString &program, const QStringList &args, ProgramEnded ended) override;
};

// The open-with dialog's entry: programs (in their order; the first opens), the extension, the
// program to select; false when not confirmed. explore shows the file in a file manager.
using TOpenWithChooser = std::function<bool(QStringList &programs, const QString &extension, QString &program,
                                            const std::function<void(const QString &)> &explore,
                                            const QString &fileName)>;

// The program the desktop associates with a file (empty when none), and whether its desktop entry
// asks for a terminal (Terminal=true: a program such as vim shows nothing without one).
struct TAssociation {
    TAssociation() = default;
    TAssociation(QString program, bool terminal = false) : program(std::move(program)), terminal(terminal) {}
    QString program;
    bool terminal = false;
};
using AssociationLookup = std::function<TAssociation(const QString &fileName)>;
// Told, on a worker thread, of an open that failed: the program (the desktop's opener when the
// file had none), the file and the message box text that says why.
using StartFailureReport = std::function<void(const QString &program, const QString &fileName, const QString &text)>;

// Tracks the right Ctrl key for the whole application (Qt's modifiers do not tell the two Ctrl
// keys apart). Main thread.
class RightCtrlTracker : public QObject {
public:
    RightCtrlTracker();
    ~RightCtrlTracker() override;
    bool IsDown() const { return down_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool down_ = false;
};

// The shell unit: its worker pool and the hooks. Created in main; one at a time. While it lives,
// the UI's labels and rich edits open their links through it.
class TShellEx final : public ui::ShellServices {
public:
    // launcher and associations may be replaced by tests; the defaults are the desktop's.
    explicit TShellEx(std::shared_ptr<ProcessLauncher> launcher = std::make_shared<SystemLauncher>(),
                      AssociationLookup associations = {});
    // Waits for the starts that run; those still waiting are dropped.
    ~TShellEx() override;

    static TShellEx *Find();

    void SetOpenWithChooser(TOpenWithChooser chooser) { chooser_ = std::move(chooser); }
    // The right-Ctrl test (the tracker's by default).
    void SetRightCtrlTest(std::function<bool()> test) { rightCtrl_ = std::move(test); }
    // Replaces the report of failed opens (by default a message box on the main thread).
    void SetStartFailureReport(StartFailureReport report);

    // Finds the program and queues the start; false in every case (the start happens later).
    bool ShellOpen(const QString &operation, const QString &fileName, bool allowChoose) override;
    bool ShowInExplorer(const QString &path) override;
    bool IsURL(const QString &text) override;
    // The program for fileName: none for an address; the user's list; the association; the
    // dialog when allowed (and, with rightCtrlNeeded, the right Ctrl key is down). cancelled
    // when the dialog was not confirmed. terminal (when given) tells whether the program is the
    // association's and its desktop entry wants a terminal.
    void FindOpenProgram(const QString &fileName, bool &cancelled, bool allowChoose, bool rightCtrlNeeded,
                         QString &program, bool *terminal = nullptr);
    // The open-with list's path: the client root's "OpenFileEx.txt"; an older copy in "PLUGINS"
    // beside the program is moved there first.
    QString GetOpenFileExPath() const;

private:
    std::shared_ptr<ProcessLauncher> launcher_;
    AssociationLookup associations_;
    TOpenWithChooser chooser_;
    RightCtrlTracker tracker_;
    std::function<bool()> rightCtrl_;
    // Shared with the programs still running: a report after the unit has gone is dropped.
    std::shared_ptr<const StartFailureReport> startFailed_;
    std::unique_ptr<foundation::TWorkerThreadPool> pool_;
};

// Whether text is an internet or mail address rather than a file: a known scheme or "www."/"ftp."
// at its start, or an "@" in it. A full path, or a text naming an existing file, never is one:
// Linux file names often hold "@".
bool IsURL(const QString &text);

// Opens a file manager on the item's folder with the item selected (the desktop's FileManager1
// service), else opens the folder; true when one of them was accepted.
bool ShowInExplorer(const QString &fileName);

// The desktop's program for a file (xdg-mime's default application for its type, its Exec
// program) with the entry's Terminal key. The program is empty when the Exec line is more than a
// program and its file argument (an "env" or Flatpak launcher): the desktop's opener then starts
// it as the entry says.
TAssociation FindAssociation(const QString &fileName);
// The program (found on PATH) and the Terminal key of a desktop entry's text.
TAssociation DesktopEntryAssociation(const QString &entry);
// The command that runs program with fileName in the desktop's terminal: x-terminal-emulator,
// else the first of the usual terminals found on PATH, each with its own way of taking a command.
// Empty when no terminal is installed.
QStringList TerminalCommand(const QString &program, const QString &fileName);
// The program of a desktop entry's Exec line when the line is just the program and field codes
// (%f, %F, %u, %U and the others); empty otherwise.
QString ProgramOfExecLine(const QString &exec);
// The message box text for a program that could not be started for a file.
QString StartFailureText(const QString &program, const QString &fileName);
// The message box text for the desktop's opener ending with exitCode for a file (its documented
// codes: 2 no such file, 3 no program for the type, 4 the program failed). Shown only for an
// opener that ends within 2 s: one that runs longer has started its program.
QString OpenFailureText(const QString &fileName, int exitCode);

// The unit's ShellOpen (false, doing nothing, when no unit runs).
bool ShellOpen(const QString &operation, const QString &fileName, bool allowChoose);

}  // namespace explorer
