#pragma once

#include "platform/qt/ipc/pipe_server.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace explorer {

// The marker of a hand-over message; the same in sender and receiver.
inline constexpr std::uint32_t COPYDATA_HANDOVER = 0x4B56524F;
// Every running explorer window listens on a socket with this prefix in the runtime folder (the
// stand-in of the top-level windows of class "TDocExplorer").
inline constexpr const char *HandOverSocketPrefix = "TDocExplorer.window-";
// How long a second start waits for one running window: a hung first instance must not hang it.
inline constexpr int HandOverConnectWaitMs = 1000;
inline constexpr int HandOverReplyWaitMs = 3000;
// The whole hand-over, over every window's socket, takes at most this long.
inline constexpr int HandOverTotalMs = 3000;

// The hand-over message's bytes: the marker (u32 LE), then the text and a terminating zero.
std::vector<std::uint8_t> HandOverMessage(std::uint32_t marker, const QString &text);

// The main window's side of the hand-over: its socket, and the answer to each message.
class HandOverReceiver {
public:
    // instanceName is this process's; window is brought to the front on a matching message.
    HandOverReceiver(QString instanceName, QWidget *window);
    ~HandOverReceiver();

    bool Listen(const std::filesystem::path &runtimeFolder);

    // The handler of one message (WMCopyData); any thread. The result is 1 in every case. With
    // the marker and this instance's text, the window comes to the front on the main thread.
    int WMCopyData(const std::vector<std::uint8_t> &message);

private:
    QString expectedText_;
    QPointer<QWidget> window_;
    platform::ipc::PipeServer server_;
};

// Sends the hand-over for instanceName to every running explorer window; only the one of that
// instance reacts. Each window gets the waits above at most. The number of windows that answered.
int HandOverToRunningInstance(const QString &instanceName, const std::filesystem::path &runtimeFolder);

// Builds the main window from the command line (the host's parameters, args[0] the program).
using MainWindowFactory = std::function<std::unique_ptr<QWidget>(const QStringList &args)>;

// The program body: one instance per instance name, a second start hands over and ends; the
// first starts the render server, shows the main window and runs until it closes.
int ExplorerMain(int argc, char **argv, const MainWindowFactory &createMainWindow);

}  // namespace explorer
