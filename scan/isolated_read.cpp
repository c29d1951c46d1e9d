#include "scan/isolated_read.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scan {

namespace {

using Clock = std::chrono::steady_clock;

bool WriteAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The child: the read, its answer on the pipe ('1' and the text, or '0'), and _exit, so that no
// atexit handler or stdio buffer of the parent's runs twice.
[[noreturn]] void RunChild(const std::function<std::optional<std::string>()> &read, int out)
{
    // A pipe end of another thread's read, inherited here, would hold that read's pipe open until
    // this child ends: keep only the standard streams (an assert's message stays visible) and ours.
    if (out > 3) ::syscall(SYS_close_range, 3u, static_cast<unsigned>(out - 1), 0u);
    ::syscall(SYS_close_range, static_cast<unsigned>(out + 1), ~0u, 0u);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // an abort here is expected; a core file per page is not
    // Nothing may leave this function but _exit: an exception unwinding into the caller's frames
    // would run the parent's destructors here (removing its scan's scratch folder) and go on with
    // the parent's work in a second process.
    std::optional<std::string> text;
    try {
        text = read();
    } catch (...) {
        ::_exit(1);
    }
    const bool written = text ? WriteAll(out, "1", 1) && WriteAll(out, text->data(), text->size()) : WriteAll(out, "0", 1);
    ::_exit(written ? 0 : 1);
}

// Reads the child's answer until the pipe ends or the deadline passes; false at the deadline.
bool ReadAnswer(int in, Clock::time_point deadline, std::string &answer)
{
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{in, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 60'000)));
        if (ready < 0 && errno != EINTR) return true;  // cannot wait: whatever came is all there is
        if (ready <= 0) continue;
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

std::optional<std::string> ReadIsolated(const std::function<std::optional<std::string>()> &read,
                                        std::chrono::milliseconds limit, TIsolatedEnd *end)
{
    TIsolatedEnd ended = TIsolatedEnd::NotStarted;
    if (!end) end = &ended;
    *end = TIsolatedEnd::NotStarted;
    // Without a pipe or a child the read is not run at all: reading here could take the whole
    // program down, and a page taken as having no barcode only joins two documents, which the
    // user sees and can part again.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const auto deadline = Clock::now() + limit;
    const pid_t pid = ::fork();
    if (pid == 0) RunChild(read, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string answer;
    const bool inTime = ReadAnswer(fds[0], deadline, answer);
    ::close(fds[0]);
    if (!inTime) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!inTime) {
        *end = TIsolatedEnd::TimedOut;
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty()) {
        *end = TIsolatedEnd::Died;
        return std::nullopt;
    }
    *end = TIsolatedEnd::Read;
    if (answer[0] != '1') return std::nullopt;
    return answer.substr(1);
}

}  // namespace scan
