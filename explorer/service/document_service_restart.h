#pragma once

#include "platform/clock.h"

#include <functional>
#include <mutex>
#include <string>

// A render server that ended (crashed, killed, logged out) is started again by the first page
// request that finds none, so the preview does not stay dead until the explorer restarts.
namespace explorer {

// Starts the render server again for a request that found none: empty when it was started (now or
// moments ago; the caller asks once more), else why it cannot run.
using TRenderServerRestart = std::function<std::string()>;

// At most one start per interval for the whole process, however many requests fail meanwhile;
// any thread.
class TRenderServerRestarter {
public:
    static constexpr int kIntervalMs = 5000;

    // start: starts the server; empty when it started, else why not.
    explicit TRenderServerRestarter(std::function<std::string()> start) : start_(std::move(start)) {}

    // Within the interval of the last start, its outcome stands without a new start.
    std::string Restart();

private:
    std::mutex mutex_;
    std::function<std::string()> start_;
    bool started_ = false;
    platform::Clock::TimePoint last_;
    std::string reason_;
};

// Starts the render server without waiting: "pelmora" from the program's own folder, else from
// PATH (the environment variable ORVIK_RENDER_SERVER may name another program, or none with an
// empty value). It outlives Orvik, so its standard input, output and error are the null device.
// A server that runs already ends by itself. False when it could not be started.
bool StartRenderServer();
// The same start: empty when the server was started, else why not (in German, for the preview).
std::string StartRenderServerReason();
// False when ORVIK_RENDER_SERVER is set empty: the program starts no server, nor restarts one.
bool RenderServerWanted();

// The program's restart of its render server, shared by every preview client; null when the
// program starts no server (ORVIK_RENDER_SERVER set empty).
TRenderServerRestart ProgramServerRestart();

}  // namespace explorer
