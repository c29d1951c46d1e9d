// bench/hostile_request [--dpi N] [--limit S] FILE...
// What one page costs Pelmora: for each file a server of its own (a private runtime folder, run
// under `timeout`, stopped at S seconds, default 120) is asked for page 1 at
// N DPI (default 150), polled until the page is finished or has failed, then stopped. Prints one
// line a file: the server's CPU seconds and peak resident memory (its whole life, start-up
// included: the first line is an empty page, for that share) and the outcome with the server's
// reason. Exits non-zero when a server did not answer or had to be killed.

#include "command_line.h"
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/qt/ipc/pipe_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::ipc::PipeClient;

// A page with nothing on it: the server's own share of every figure.
constexpr char kEmptyPage[] =
    "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

struct Reply {
    bool answered = false;
    std::string finished, error;
};

Reply exchange(const fs::path &socket, const foundation::RenderRequest &request) {
    PipeClient client(socket);
    Reply reply;
    if (client.Execute(foundation::TMessageData{"", request.Write()}.ToFrame(), 5000, 5000) != PipeClient::Outcome::Answered)
        return reply;
    reply.answered = true;
    const foundation::TStreamStorage values = foundation::TMessageData::FromFrame(client.Reply()).Data;
    reply.finished = values.ReadString(foundation::render_value::TempFileName);
    reply.error = values.ReadString(foundation::render_value::Error);
    return reply;
}

pid_t spawnServer(const fs::path &server, int limitSeconds) {
    const std::string timeout = "/usr/bin/timeout", killAfter = "-k", grace = "5",
                      seconds = std::to_string(limitSeconds), program = server.string();
    std::vector<char *> argv{const_cast<char *>(timeout.c_str()), const_cast<char *>(killAfter.c_str()),
                             const_cast<char *>(grace.c_str()), const_cast<char *>(seconds.c_str()),
                             const_cast<char *>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, timeout.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Stops the server, timeout's child, with KILL: timeout reaps it, so the server's figures reach
// us through timeout's (a timeout that kills itself first loses them); timeout alone when the
// server is not found.
void stopServer(pid_t timeoutPid) {
    const std::string task = std::to_string(timeoutPid);
    std::ifstream children("/proc/" + task + "/task/" + task + "/children");
    pid_t server = 0;
    if (children >> server && server > 0)
        ::kill(server, SIGKILL);
    else
        ::kill(timeoutPid, SIGTERM);
}

// One file through a server of its own; false when the server failed us (no answer, killed).
bool measure(const fs::path &server, const fs::path &file, const std::string &label, int dpi, int limitSeconds) {
    char folderTemplate[] = "/tmp/hostile-request-XXXXXX";
    const fs::path runtime = ::mkdtemp(folderTemplate);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const fs::path socket = foundation::RenderServerSocket(runtime / "larkspan");
    const fs::path out = runtime / "FilePreview" / "page.jpg";
    fs::create_directories(out.parent_path());
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::seconds(limitSeconds);
    // timeout is the net should this program die: the limit is kept here.
    const pid_t pid = spawnServer(server, limitSeconds + 30);
    bool serving = false;
    foundation::RenderRequest poll;
    poll.TempFileName = out.string();
    while (pid && !serving && Clock::now() < deadline) {
        serving = exchange(socket, poll).answered;
        if (!serving)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::string outcome = "no answer from the server";
    bool fine = false;
    if (serving) {
        foundation::RenderRequest start;
        start.StartRender = true;
        start.PDFFileName = fs::absolute(file).string();
        start.CurrentPage = 1;
        start.TempFileName = out.string();
        start.DPI = dpi;
        outcome = "killed at the limit";
        if (exchange(socket, start).answered) {
            while (Clock::now() < deadline) {
                const Reply reply = exchange(socket, poll);
                if (!reply.error.empty() || !reply.finished.empty()) {
                    outcome = reply.error.empty() ? "rendered, " + std::to_string(fs::file_size(out) >> 10) + " KB JPEG"
                                                  : "failed: " + reply.error;
                    fine = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    int status = 0;
    rusage usage{};
    if (pid) {
        stopServer(pid);
        ::wait4(pid, &status, 0, &usage);
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    for (std::string::size_type at; (at = outcome.find_first_of("\r\n")) != std::string::npos;)
        outcome[at] = ' ';
    std::printf("pelmora     %-46s cpu %7.2f s  peak %6.0f MB  wall %6.1f s  %s\n", label.c_str(), cpu,
                static_cast<double>(usage.ru_maxrss) / 1024.0, wall, outcome.c_str());
    std::fflush(stdout);
    std::error_code ignored;
    fs::remove_all(runtime, ignored);
    return fine;
}

}  // namespace

constexpr const char *kUsage =
    "usage: hostile_request [--dpi N] [--limit S] FILE...\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--dpi", true}, {"--limit", true}});
    int dpi = 150, limit = 120;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dpi") == 0 && i + 1 < argc)
            dpi = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc)
            limit = std::max(1, std::atoi(argv[++i]));
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path server = self.parent_path().parent_path() / "bin" / "pelmora";
    if (!fs::exists(server)) {
        std::fprintf(stderr, "hostile_request: no %s\n", server.c_str());
        return 2;
    }
    char emptyTemplate[] = "/tmp/hostile-empty-XXXXXX";
    const fs::path emptyFolder = ::mkdtemp(emptyTemplate);
    const fs::path empty = emptyFolder / "empty.pdf";
    std::ofstream(empty) << kEmptyPage;
    bool fine = measure(server, empty, "(an empty page)", dpi, limit);
    fs::remove_all(emptyFolder);
    for (const fs::path &file : files)
        fine = measure(server, file, file.filename().string(), dpi, limit) && fine;
    return fine ? 0 : 1;
}
