#pragma once

// Pelmora for a benchmark that measures through it: found beside the benchmark's build (bin/),
// else on PATH, started in the runtime folder the benchmark set, and waited for until it serves.

#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/qt/qstr.h"

#include <QProcess>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace bench {

inline bool PelmoraServing(const std::filesystem::path &socket)
{
    foundation::RenderRequest poll;
    poll.TempFileName = "/none.jpg";
    platform::ipc::PipeClient client(socket);
    return client.Execute(foundation::TMessageData{"", poll.Write()}.ToFrame(), 100, 5000) ==
           platform::ipc::PipeClient::Outcome::Answered;
}

// Starts pelmora in process; false (and why on stderr) when it is not found or does not answer.
inline bool StartPelmora(QProcess &process)
{
    std::filesystem::path server = platform::ProgramFolder().parent_path() / "bin" / "pelmora";
    if (!std::filesystem::exists(server)) server = platform::FindProgram("pelmora");
    if (server.empty()) {
        std::fprintf(stderr, "pelmora not found\n");
        return false;
    }
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(platform::toQString(server.string()), {});
    const std::filesystem::path socket = foundation::RenderServerSocket(platform::RuntimeFolder());
    for (int i = 0; i < 400; ++i) {
        if (PelmoraServing(socket)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::fprintf(stderr, "pelmora does not answer\n");
    return false;
}

}  // namespace bench
