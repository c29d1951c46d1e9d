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

}  // namespace xvfbtest
