// bench/server_request [--dpi N] [--repeat R] [--hostile N] FILE...
// bench/server_request --screen N [--size S] [--repeat R] FILE...
// Starts pelmora with a private runtime folder, asks it for page 1 of each file through the
// protocol client (after one warm-up request) and times request -> JPEG on disk, with and without
// the wait for the post queue's cycle; the same page from one `mutool draw` process writing PNG.
// Each file R times (default 3), the server's request and mutool's process in turn, so that both
// see the same load. Prints per file both medians and their ratio, p50 and p95 of each side, the
// median, p90 and pooled ratios of the files, and, last, "ratio R" (pooled: the sum of the
// server's medians without the queue wait over the sum of mutool's). Between the requests and the
// last good one, N hostile requests (default 10000) check that the server's memory stays put.
//
// The times come from outside the server: inotify reports when the server opens the PDF (its
// render starts, the queue wait is over) and when the JPEG is renamed into place (on disk).
//
// --screen N: a screen of N thumbnails (the files in turn, each asked once per screen, S pixels,
// default 256) asked of the warm server at once, as the icon view asks for them, and taken as each
// appears on disk (the others polled for 100 ms apart) until every one is written or failed: per screen the wall time from the first request to the
// last thumbnail, the server's CPU time meanwhile, and at the end the server's peak memory.

#include "command_line.h"
#include "foundation/document_protocol.h"
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/qt/ipc/pipe_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using platform::ipc::PipeClient;
namespace fs = std::filesystem;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

pid_t spawn(const std::string &program, const std::vector<std::string> &args, bool quiet) {
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

foundation::TStreamStorage startRequest(const std::string &pdf, const std::string &jpeg, int dpi) {
    foundation::RenderRequest r;
    r.StartRender = true;
    r.PDFFileName = pdf;
    r.CurrentPage = 1;
    r.TempFileName = jpeg;
    r.DPI = dpi;
    return r.Write();
}

bool exchange(const fs::path &socket, const foundation::TStreamStorage &values, std::string *reply = nullptr) {
    PipeClient client(socket);
    if (client.Execute(foundation::TMessageData{"", values}.ToFrame(), 5000, 5000) != PipeClient::Outcome::Answered)
        return false;
    if (reply)
        *reply = foundation::TMessageData::FromFrame(client.Reply()).Data.ReadString(foundation::render_value::TempFileName);
    return true;
}

struct Timing {
    double withQueue = 0, withoutQueue = 0;
};

// One page through the server: the times until the PDF is opened and the JPEG is in place.
std::optional<Timing> requestPage(const fs::path &socket, int inotifyFd, const fs::path &pdf, const fs::path &jpeg, int dpi) {
    const int pdfWatch = inotify_add_watch(inotifyFd, pdf.c_str(), IN_OPEN);
    const auto sent = Clock::now();
    if (!exchange(socket, startRequest(pdf.string(), jpeg.string(), dpi)))
        return std::nullopt;
    std::optional<Clock::time_point> opened, done;
    const auto deadline = sent + std::chrono::seconds(60);
    alignas(inotify_event) char buffer[8192];
    while (!done && Clock::now() < deadline) {
        pollfd p{inotifyFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(inotifyFd, buffer, sizeof buffer);
        const auto now = Clock::now();
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
            if (e->wd == pdfWatch && (e->mask & IN_OPEN) && !opened)
                opened = now;
            else if ((e->mask & IN_MOVED_TO) && e->len && jpeg.filename() == e->name)
                done = now;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    inotify_rm_watch(inotifyFd, pdfWatch);
    // Collect the page from the done-list, as the explorer does.
    std::string name;
    for (int i = 0; done && i < 100 && name.empty(); ++i) {
        foundation::RenderRequest poll;
        poll.TempFileName = jpeg.string();
        exchange(socket, poll.Write(), &name);
    }
    if (!done)
        return std::nullopt;
    // A file the server keeps open from an earlier request is not opened again: its wait in the
    // queue cannot be told apart, so the whole time counts.
    return Timing{ms(*done - sent), ms(*done - opened.value_or(sent))};
}

long rssKb(pid_t pid) {
    FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::atol(line + 6);
    }
    std::fclose(f);
    return kb;
}

// Sends raw bytes on one connection and reads until the server closes it.
void sendRaw(const fs::path &socket, const std::vector<std::uint8_t> &bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char sink[256];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
    }
    ::close(fd);
}

// Hostile requests in a row: cut frames, huge lengths, odd name lengths, missing files, relative
// paths, pages that do not exist. Memory before and after, then one good request.
void hostileRound(const fs::path &socket, pid_t pid, const fs::path &pdf, const fs::path &out, int count) {
    using platform::ipc::EncodeFrame;
    const auto good = EncodeFrame(foundation::TMessageData{"", startRequest(pdf.string(), (out / "h.jpg").string(), 72)}.ToFrame());
    const std::vector<std::vector<std::uint8_t>> hostile = {
        std::vector<std::uint8_t>(good.begin(), good.end() - 7),
        {'L', 'K', 'R', '1', 0xFF, 0xFF, 0xFF, 0xFF},
        EncodeFrame({"", {3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0}}),
        EncodeFrame({"", {2, 0, 0, 0, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}),
        EncodeFrame(foundation::TMessageData{"", startRequest("/no/such/file.pdf", (out / "m.jpg").string(), 72)}.ToFrame()),
        EncodeFrame(foundation::TMessageData{"", startRequest("relative.pdf", "relative.jpg", 72)}.ToFrame()),
        EncodeFrame(foundation::TMessageData{"", startRequest(pdf.string(), (out / "../x.jpg").string(), 72)}.ToFrame()),
        EncodeFrame(foundation::TMessageData{"", startRequest(pdf.string(), (out / "p0.jpg").string(), -5)}.ToFrame()),
    };
    for (int i = 0; i < 1000; ++i)
        sendRaw(socket, hostile[static_cast<std::size_t>(i) % hostile.size()]);
    const long before = rssKb(pid);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        sendRaw(socket, hostile[static_cast<std::size_t>(i) % hostile.size()]);
    const double took = ms(Clock::now() - start);
    const long after = rssKb(pid);
    foundation::RenderRequest poll;
    poll.TempFileName = (out / "never.jpg").string();
    std::string name = "x";
    const bool answered = exchange(socket, poll.Write(), &name) && name.empty();
    std::printf("hostile requests %d in %.0f ms: server RSS %ld kB before, %ld kB after; next good request %s\n", count,
                took, before, after, answered ? "answered correctly" : "NOT answered");
}

// The process's user + system CPU seconds and its peak resident set in kB, from /proc.
std::pair<double, long> cpuAndPeak(pid_t pid) {
    double cpu = 0;
    if (FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
        char line[1024];
        if (std::fgets(line, sizeof line, f))
            if (const char *rest = std::strrchr(line, ')')) {
                unsigned long user = 0, system = 0;
                if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) == 2)
                    cpu = static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
            }
        std::fclose(f);
    }
    long peak = -1;
    if (FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                peak = std::atol(line + 6);
        std::fclose(f);
    }
    return {cpu, peak};
}

// Screens of count thumbnails, each asked at once and polled for every 5 ms; prints each
// screen's wall and server CPU time and returns the number of thumbnails not made.
int thumbnailScreens(const fs::path &socket, pid_t pid, const std::vector<fs::path> &files, const fs::path &out,
                     int count, int size, int repeat) {
    std::vector<double> walls, cpus;
    int failed = 0;
    for (int r = 0; r < repeat; ++r) {
        std::vector<std::string> waiting;
        const double cpuBefore = cpuAndPeak(pid).first;
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            foundation::RenderRequest request;
            request.StartRender = true;
            request.PDFFileName = files[static_cast<std::size_t>(i) % files.size()].string();
            request.CurrentPage = 1;
            request.TempFileName = (out / ("t" + std::to_string(r) + "-" + std::to_string(i) + ".png")).string();
            foundation::TStreamStorage values = request.Write();
            foundation::DocumentRequest thumbnail;
            thumbnail.kind = foundation::DocumentRequestKind::Thumbnail;
            thumbnail.thumbnailSize = size;
            thumbnail.AddTo(values);
            if (exchange(socket, values))
                waiting.push_back(request.TempFileName);
            else
                ++failed;
        }
        const auto deadline = start + std::chrono::seconds(120);
        auto nextPoll = start;
        while (!waiting.empty() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // A thumbnail on disk is taken at once; the others are polled for 100 ms apart, as
            // Orvik does, which finds the failed ones without loading the server.
            const bool pollAll = Clock::now() >= nextPoll;
            if (pollAll)
                nextPoll = Clock::now() + std::chrono::milliseconds(100);
            std::erase_if(waiting, [&](const std::string &name) {
                if (!pollAll && !fs::exists(name))
                    return false;
                foundation::RenderRequest poll;
                poll.TempFileName = name;
                PipeClient client(socket);
                if (client.Execute(foundation::TMessageData{"", poll.Write()}.ToFrame(), 5000, 5000) !=
                    PipeClient::Outcome::Answered)
                    return false;
                const auto reply = foundation::TMessageData::FromFrame(client.Reply()).Data;
                if (!reply.ReadString(foundation::render_value::Error).empty()) {
                    std::fprintf(stderr, "no thumbnail: %s\n", reply.ReadString(foundation::render_value::Error).c_str());
                    ++failed;
                    return true;
                }
                return reply.ReadString(foundation::render_value::TempFileName) == name;
            });
        }
        failed += static_cast<int>(waiting.size());
        walls.push_back(ms(Clock::now() - start));
        cpus.push_back(cpuAndPeak(pid).first - cpuBefore);
        std::printf("screen %d: %d thumbnails at %d px in %8.1f ms wall, server CPU %6.2f s\n", r + 1, count, size,
                    walls.back(), cpus.back());
    }
    std::printf("screens %d of %d thumbnails (%zu files), not made %d: wall p50 %.1f ms, CPU p50 %.2f s, server peak %ld kB\n",
                repeat, count, files.size(), failed, percentile(walls, 0.5), percentile(cpus, 0.5), cpuAndPeak(pid).second);
    return failed;
}

constexpr const char *kUsage =
    "usage: server_request [--dpi N] [--repeat R] [--hostile N] FILE...\n"
    "       server_request --screen N [--size S] [--repeat R] FILE...\n";

}  // namespace

int main(int argc, char **argv) {
    int dpi = 72, repeat = 3, hostile = 10000, screen = 0, size = 256;
    std::vector<fs::path> files;
    bench::CheckCommandLine(argc, argv, kUsage,
                            {{"--dpi", true}, {"--repeat", true}, {"--hostile", true}, {"--screen", true}, {"--size", true}});
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dpi")
            dpi = std::atoi(argv[++i]);
        else if (arg == "--repeat")
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--hostile")
            hostile = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--screen")
            screen = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--size")
            size = std::atoi(argv[++i]);
        else
            files.push_back(fs::absolute(argv[i]));
    }
    if (files.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    fs::path server = platform::ProgramFolder().parent_path() / "bin" / "pelmora";
    if (!fs::exists(server))
        server = platform::FindProgram("pelmora");
    if (server.empty()) {
        std::fprintf(stderr, "pelmora not found\n");
        return 1;
    }

    char runtimeTemplate[] = "/tmp/server-request-XXXXXX";
    const fs::path runtime = ::mkdtemp(runtimeTemplate);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const fs::path socket = foundation::RenderServerSocket(runtime / "larkspan");
    const fs::path out = runtime / "FilePreview";
    fs::create_directories(out);

    const pid_t pid = spawn(server.string(), {}, false);
    bool serving = false;
    for (int i = 0; i < 400 && !serving; ++i) {
        foundation::RenderRequest poll;
        poll.TempFileName = "/none.jpg";
        serving = exchange(socket, poll.Write());
        if (!serving)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!serving) {
        std::fprintf(stderr, "pelmora does not answer\n");
        ::kill(pid, SIGTERM);
        return 1;
    }

    const int inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(inotifyFd, out.c_str(), IN_MOVED_TO);
    requestPage(socket, inotifyFd, files.front(), out / "warmup.jpg", dpi);
    if (screen > 0) {
        const int failed = thumbnailScreens(socket, pid, files, out, screen, size, repeat);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        fs::remove_all(runtime);
        return failed == 0 ? 0 : 1;
    }

    // One mutool process a page, writing PNG; a failed run counts as none.
    const fs::path tool = platform::FindProgram("mutool");
    const auto runMutool = [&](const fs::path &file) -> std::optional<double> {
        if (tool.empty())
            return std::nullopt;
        const auto start = Clock::now();
        const pid_t m = spawn(tool.string(), {"draw", "-r", std::to_string(dpi), "-o", (out / "mutool.png").string(), file.string(), "1"}, true);
        int status = 0;
        ::waitpid(m, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return ms(Clock::now() - start);
        return std::nullopt;
    };
    struct FileTimes {
        std::vector<double> withQueue, withoutQueue, mutool;
    };
    std::vector<FileTimes> times(files.size());
    int failed = 0;
    for (int r = 0; r < repeat; ++r)
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto t = requestPage(socket, inotifyFd, files[i], out / (std::to_string(r) + "-" + std::to_string(i) + ".jpg"), dpi);
            if (!t) {
                ++failed;
                std::fprintf(stderr, "no page image: %s\n", files[i].c_str());
            } else {
                times[i].withQueue.push_back(t->withQueue);
                times[i].withoutQueue.push_back(t->withoutQueue);
            }
            if (const auto m = runMutool(files[i]))
                times[i].mutool.push_back(*m);
        }
    hostileRound(socket, pid, files.front(), out, hostile);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    fs::remove_all(runtime);

    std::vector<double> withQueue, withoutQueue, mutool, ratios;
    double serverSum = 0, mutoolSum = 0;
    std::printf("%-40s %12s %12s %8s\n", "file (page 1)", "server ms", "mutool ms", "ratio");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const double server = percentile(times[i].withoutQueue, 0.5), theirs = percentile(times[i].mutool, 0.5);
        withQueue.insert(withQueue.end(), times[i].withQueue.begin(), times[i].withQueue.end());
        withoutQueue.insert(withoutQueue.end(), times[i].withoutQueue.begin(), times[i].withoutQueue.end());
        mutool.insert(mutool.end(), times[i].mutool.begin(), times[i].mutool.end());
        const bool both = !times[i].withoutQueue.empty() && !times[i].mutool.empty() && theirs > 0;
        if (both) {
            ratios.push_back(server / theirs);
            serverSum += server;
            mutoolSum += theirs;
        }
        std::printf("%-40.40s %12.2f %12.2f %8.3f\n", files[i].filename().c_str(), server, theirs, both ? server / theirs : 0.0);
    }
    std::printf("files %zu, dpi %d, runs %d, pages not rendered %d\n", files.size(), dpi, repeat, failed);
    std::printf("server, request -> JPEG on disk:       p50 %8.2f ms  p95 %8.2f ms\n", percentile(withQueue, 0.5),
                percentile(withQueue, 0.95));
    std::printf("server, less the queue wait:           p50 %8.2f ms  p95 %8.2f ms\n", percentile(withoutQueue, 0.5),
                percentile(withoutQueue, 0.95));
    std::printf("mutool draw -r %d -o x.png, a process: p50 %8.2f ms  p95 %8.2f ms\n", dpi, percentile(mutool, 0.5),
                percentile(mutool, 0.95));
    const double pooled = mutoolSum > 0 ? serverSum / mutoolSum : 0.0;
    std::printf("ratio of the files: median %.3f  p90 %.3f  pooled %.3f\n", percentile(ratios, 0.5),
                percentile(ratios, 0.9), pooled);
    std::printf("ratio %.3f\n", pooled);
    return failed == 0 ? 0 : 1;
}
