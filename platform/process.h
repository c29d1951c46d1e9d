#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Starting programs without a shell: a command line never reaches /bin/sh, so names holding
// ";", "$(...)" or quotes are only ever arguments.
namespace platform {

// Splits parameters as a shell would quote them, without expanding anything: blanks separate,
// '...' is literal, "..." keeps blanks and lets \ escape " \ $ `, a \ outside quotes escapes the
// next character. An unclosed quote runs to the end.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The program file for name: a name with a "/" as it is; a bare name from the program folder
// first, then from PATH (never from the current folder). Empty when no executable file is found.
std::filesystem::path FindProgram(const std::string &name);

// Starts program with args, the environment and the current folder of this process, and no
// inherited descriptors. Returns the process id, 0 when it cannot start. With wait, the call
// returns when the process has ended, polling every 100 ms on the clock seam and running the
// paint hook between polls; exitCode (optional) then gets its exit status (-1 when killed by a
// signal). Without wait, the ended process is reaped in the background, and ended (when given) is
// called there, on a thread of its own, with the exit status.
std::int64_t StartProgram(const std::string &program, const std::vector<std::string> &args, bool wait,
                          int *exitCode = nullptr, std::function<void(int exitCode)> ended = {});

// Starts a server that outlives this process, as StartProgram does without waiting, but with its
// standard input, output and error on the null device: holding ours, it would keep the caller's
// pipe open after we ended (`./run.sh | tee log` would never finish). Returns the process id, 0
// when it cannot start.
std::int64_t StartServerProgram(const std::string &program, const std::vector<std::string> &args);

// Replaces this process by a new start of its own program file with argv and the current
// environment. The file is named by its path, not by /proc/self/exe: the kernel names a process
// after the file it was started from, and top and ps would show "exe". Returns only when the
// program cannot be started again.
void RestartThisProgram(char **argv);

// Keeps the windows of the waiting thread painted (installed by the UI; nothing by default).
void SetPaintPumpHook(std::function<void()> hook);

}  // namespace platform
