#pragma once

// Pelmora started beside the window for the tests on a real X server, and the wait for it.

#include "foundation/folders.h"
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/folders.h"
#include "platform/qt/ipc/pipe_client.h"

#include <QProcess>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>

namespace xvfbtest {

inline bool waitFor(const std::function<bool()> &done, int seconds = 120)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) QTest::qWait(20);
    return done();
}

// Starts the program and waits until its socket answers a poll.
inline bool startPelmora(QProcess &pelmora)
{
    pelmora.setProcessChannelMode(QProcess::ForwardedChannels);
    pelmora.start(QStringLiteral(ORVIK_PELMORA), {});
    if (!pelmora.waitForStarted()) return false;
    return waitFor([] {
        foundation::RenderRequest poll;
        poll.TempFileName = "/none.jpg";
        platform::ipc::PipeClient client(foundation::RenderServerSocket(platform::RuntimeFolder()));
        return client.Execute(foundation::TMessageData{"", poll.Write()}.ToFrame(), 100, 5000) ==
               platform::ipc::PipeClient::Outcome::Answered;
    });
}

// Ends the program the test started, and waits for it.
inline void endPelmora(QProcess &pelmora)
{
    if (pelmora.state() == QProcess::NotRunning) return;
    pelmora.terminate();
    pelmora.waitForFinished(20000);
}

// The index of folder built into db by orvik-search, as Orvik's indexer builds it; false when it failed.
inline bool indexFolder(const std::filesystem::path &db, const std::filesystem::path &folder)
{
    QProcess indexer;
    indexer.setProcessChannelMode(QProcess::ForwardedChannels);
    indexer.start(QStringLiteral(ORVIK_SEARCH),
                  {"index", "--db", QString::fromStdString(db.string()), QString::fromStdString(folder.string())});
    return indexer.waitForFinished(600000) && indexer.exitStatus() == QProcess::NormalExit && indexer.exitCode() == 0;
}

}  // namespace xvfbtest
