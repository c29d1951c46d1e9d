#include "platform/process.h"

#include "platform/clock.h"
#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace platform {

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inArg)
                args.push_back(std::move(current));
            current.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == '\'') {
            for (++i; i < line.size() && line[i] != '\''; ++i)
                current += line[i];
        } else if (c == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() &&
                    std::string_view("\"\\$`").find(line[i + 1]) != std::string_view::npos)
                    ++i;
                current += line[i];
            }
        } else if (c == '\\' && i + 1 < line.size()) {
            current += line[++i];
        } else {
            current += c;
        }
    }
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

namespace {

bool isExecutableFile(const std::filesystem::path &file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

std::mutex hookMutex;
std::function<void()> paintPump;

void runPaintPump() {
    std::function<void()> hook;
    {
        std::lock_guard guard(hookMutex);
        hook = paintPump;
    }
    if (hook)
        hook();
}

int exitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::filesystem::path FindProgram(const std::string &name) {
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return isExecutableFile(name) ? std::filesystem::path(name) : std::filesystem::path();
    if (auto own = ProgramFolder() / name; isExecutableFile(own))
        return own;
    const char *path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        // An empty or relative entry would mean the current folder: never search it.
        if (dir.empty() || dir.front() != '/')
            continue;
        if (auto candidate = std::filesystem::path(dir) / name; isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

namespace {

enum class TStreams { Inherited, NullDevice };

// The child's process id, 0 when it cannot start.
pid_t spawn(const std::string &program, const std::vector<std::string> &args, TStreams streams) {
    const std::filesystem::path file = FindProgram(program);
    if (file.empty())
        return 0;
    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : argvStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // No descriptor of ours reaches the child (Qt and libraries open some without O_CLOEXEC).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (streams == TStreams::NullDevice) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// The ended process is reaped on a thread of its own, which calls ended (when given).
void reapInBackground(pid_t pid, std::function<void(int exitCode)> ended) {
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        pid_t done = -1;
        while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (done == pid && ended)
            ended(exitStatusOf(status));
    }).detach();
}

}  // namespace

std::int64_t StartProgram(const std::string &program, const std::vector<std::string> &args, bool wait,
                          int *exitCode, std::function<void(int exitCode)> ended) {
    const pid_t pid = spawn(program, args, TStreams::Inherited);
    if (pid == 0)
        return 0;
    if (!wait) {
        reapInBackground(pid, std::move(ended));
        return pid;
    }
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        runPaintPump();
        Sleep(100);
    }
    if (exitCode)
        *exitCode = exitStatusOf(status);
    return pid;
}

std::int64_t StartServerProgram(const std::string &program, const std::vector<std::string> &args) {
    const pid_t pid = spawn(program, args, TStreams::NullDevice);
    if (pid != 0)
        reapInBackground(pid, {});
    return pid;
}

void RestartThisProgram(char **argv) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        ::execv(self.c_str(), argv);
    // The file is gone since the start (removed or replaced by a new build, the link then reads
    // "... (deleted)"): the link still reaches the running program's file, under the name "exe".
    ::execv("/proc/self/exe", argv);
}

void SetPaintPumpHook(std::function<void()> hook) {
    std::lock_guard guard(hookMutex);
    paintPump = std::move(hook);
}

}  // namespace platform
