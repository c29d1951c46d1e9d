#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// A read by a library that may abort (an assert left on in a distribution's build) or never end on
// hostile pixels, run where it cannot take the calling program with it.
namespace scan {

// How an isolated read ended.
enum class TIsolatedEnd { Read, Died, TimedOut, NotStarted };

// Runs read in a forked child process and returns what it returned. A child that dies (abort,
// crash), or runs past limit and is killed, gives nothing. read runs in a copy of this process
// with only the calling thread: it must only compute on memory prepared before the call (no locks
// another thread may hold, no Qt event loop). end (optional) tells how the run ended.
std::optional<std::string> ReadIsolated(const std::function<std::optional<std::string>()> &read,
                                        std::chrono::milliseconds limit, TIsolatedEnd *end = nullptr);

}  // namespace scan
