#include "explorer/app/explorer_main.h"
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/clock.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/scope_exit.h"
#include "support/test_support.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The explorer itself, offscreen, with a runtime folder of its own; ended by its pid.
class Orvik {
public:
    // output: a descriptor for the explorer's standard output and error instead of the test's.
    Orvik(const std::filesystem::path &runtime, const QString &root, const QString &handOverLog,
          const std::function<void(QProcessEnvironment &)> &adjust = {}, int output = -1) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORVIK_HANDOVER_LOG", handOverLog);
        env.insert("ORVIK_RENDER_SERVER", "");  // no render server from the tests
        env.insert("ORVIK_INDEXER", "");        // nor an indexer
        env.insert("LARKSPAN_COMMON_DOCUMENTS", QString::fromStdString((runtime / "documents").string()));
        if (adjust)
            adjust(env);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        if (output >= 0)
            process_.setChildProcessModifier([output] {
                ::dup2(output, STDOUT_FILENO);
                ::dup2(output, STDERR_FILENO);
            });
        QStringList args;
        for (int i = 1; i <= 11; ++i)
            args << (i == 10 ? "0" : i == 11 ? root : "p" + QString::number(i));
        process_.start(ORVIK_ORVIK, args);
        process_.waitForStarted();
    }
    ~Orvik() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished();
        }
    }
    qint64 pid() const { return process_.processId(); }
    int waitForExit() {
        process_.waitForFinished(120000);
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    bool stillRunningAfter(int ms) { return !process_.waitForFinished(ms); }
    // Polls until condition holds, or false once the explorer has ended without it. No time limit
    // of its own: on a busy machine the explorer only starts later (ctest's limit catches a hang).
    template <typename Condition>
    bool waitWhileRunning(Condition condition) {
        while (!condition())
            if (process_.state() == QProcess::NotRunning || process_.waitForFinished(50))
                return condition();
        return true;
    }
    int end() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        return waitForExit();
    }

private:
    QProcess process_;
};

class OrvikProcessTest : public testing::Test {
protected:
    std::filesystem::path folder() const { return dir / "larkspan"; }
    std::filesystem::path windowSocket(qint64 pid) const {
        return folder() / (explorer::HandOverSocketPrefix + std::to_string(pid));
    }
    template <typename Condition>
    static bool waitFor(Condition condition) {
        for (int i = 0; i < 1200; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    QString log(const char *name) const { return QString::fromStdString((dir / name).string()); }

    testsupport::TempDir dir;
    // A runtime folder is private to its user.
    const bool privateFolder = [this] {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        return true;
    }();
};

TEST_F(OrvikProcessTest, ASecondStartHandsOverToTheRunningWindowOfItsInstanceAndEnds) {
    Orvik first(dir.path(), "/docs/A", log("first.log"));
    Orvik other(dir.path(), "/docs/B", log("other.log"));
    ASSERT_TRUE(first.waitWhileRunning([&] { return std::filesystem::exists(windowSocket(first.pid())); }));
    ASSERT_TRUE(other.waitWhileRunning([&] { return std::filesystem::exists(windowSocket(other.pid())); }));

    Orvik second(dir.path(), "/docs/A", log("second.log"));
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(first.waitWhileRunning([&] { return testsupport::readFile(dir / "first.log") == "hand-over\n"; }));
    EXPECT_TRUE(first.stillRunningAfter(0));
    EXPECT_FALSE(std::filesystem::exists(dir / "other.log")) << "another instance's window stays where it is";
    EXPECT_FALSE(std::filesystem::exists(dir / "second.log"));

    EXPECT_EQ(first.end(), 0);
    EXPECT_FALSE(std::filesystem::exists(windowSocket(first.pid())));
    EXPECT_EQ(other.end(), 0);
}

// The explorer starts itself again first thing (Tesseract's thread limit is read before main);
// the process keeps its program's name for top and ps, and its command line.
TEST_F(OrvikProcessTest, StartedAgainItKeepsItsNameAndCommandLine) {
    Orvik orvik(dir.path(), "/docs/A", log("log"), [](QProcessEnvironment &env) { env.remove("OMP_THREAD_LIMIT"); });
    ASSERT_TRUE(orvik.waitWhileRunning([&] { return std::filesystem::exists(windowSocket(orvik.pid())); }));
    const std::filesystem::path proc = "/proc/" + std::to_string(orvik.pid());
    ASSERT_NE(testsupport::readFile(proc / "environ").find("OMP_THREAD_LIMIT=1"), std::string::npos)
        << "the explorer was not started again";
    EXPECT_EQ(testsupport::readFile(proc / "comm"), "orvik\n");
    EXPECT_TRUE(testsupport::readFile(proc / "cmdline").starts_with(std::string(ORVIK_ORVIK) + '\0'));
    EXPECT_EQ(orvik.end(), 0);
}

// The render server outlives the explorer, but holds none of its standard streams: a pipe the
// explorer writes to (`./run.sh | tee log`) ends when the explorer does.
TEST_F(OrvikProcessTest, TheServerItStartsKeepsNoneOfItsStandardStreams) {
    const auto pidFile = dir / "server.pid";
    const auto script = dir / "server.sh";
    testsupport::writeFile(script, "#!/bin/sh\necho $$ > '" + pidFile.string() + ".tmp'\nmv '" + pidFile.string() +
                                       ".tmp' '" + pidFile.string() + "'\nexec sleep 600\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    pid_t server = 0;
    const platform::ScopeExit cleanUp([&] {
        if (server > 0)
            ::kill(server, SIGKILL);
        ::close(ends[0]);
    });
    {
        Orvik orvik(dir.path(), "/docs/A", log("log"), [&](QProcessEnvironment &env) {
            env.insert("ORVIK_RENDER_SERVER", QString::fromStdString(script.string()));
        }, ends[1]);
        ::close(ends[1]);
        ASSERT_TRUE(orvik.waitWhileRunning([&] { return std::filesystem::exists(pidFile); })) << "no server was started";
        server = static_cast<pid_t>(std::atoi(testsupport::readFile(pidFile).c_str()));
        ASSERT_GT(server, 0);
        for (int fd = 0; fd <= 2; ++fd) {
            std::error_code ec;
            const std::string link = "/proc/" + std::to_string(server) + "/fd/" + std::to_string(fd);
            const auto file = std::filesystem::read_symlink(link, ec);
            EXPECT_EQ(file.string(), "/dev/null") << "descriptor " << fd;
        }
        EXPECT_EQ(orvik.end(), 0);
    }
    // What the explorer wrote is read, then the pipe ends while the server runs on.
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        pollfd ready{ends[0], POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        ended = got == 0 || (got < 0 && errno != EINTR);
    }
    EXPECT_TRUE(ended) << "the pipe stays open after the explorer ended";
    EXPECT_EQ(::kill(server, 0), 0) << "the server ended with the explorer";
}

TEST_F(OrvikProcessTest, AHungFirstInstanceDoesNotHangTheSecondStart) {
    // The instance's lock is held and its window's socket takes connections but never answers.
    std::filesystem::create_directories(folder());
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
    auto held = platform::NamedMutex::Create(folder(), "TDocExplorer-docsA", platform::NamedMutex::Ownership::Owned);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", windowSocket(1).c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    Orvik second(dir.path(), "/docs/A", log("second.log"));
    EXPECT_EQ(second.waitForExit(), 0);
    ::close(fd);
}

// The deadline holds on the real clock and on a test clock installed in the process alike: the
// sockets' waits are real time whichever clock is in force.
class HandOverDeadline : public OrvikProcessTest, public testing::WithParamInterface<bool> {};

TEST_P(HandOverDeadline, TheWholeHandOverHasOneDeadlineHoweverManySocketsHang) {
    platform::ManualClock manual;
    std::optional<platform::ScopedClock> testClock;
    if (GetParam())
        testClock.emplace(manual);
    // Ten window sockets that take connections and never answer.
    std::filesystem::create_directories(folder());
    std::vector<int> hung;
    for (int i = 1; i <= 10; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", windowSocket(i).c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(fd, 4), 0);
        hung.push_back(fd);
    }
    EXPECT_EQ(explorer::HandOverToRunningInstance(QStringLiteral("docsA"), folder()), 0);
    // Each socket asked waits for its answer; once the hand-over's time is used up the rest are
    // not asked at all, not even in the last fraction of a millisecond.
    int asked = 0;
    for (const int fd : hung) {
        const int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            ++asked;
            ::close(connection);
        }
        ::close(fd);
    }
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, (explorer::HandOverTotalMs + explorer::HandOverReplyWaitMs - 1) / explorer::HandOverReplyWaitMs);
}

INSTANTIATE_TEST_SUITE_P(Clocks, HandOverDeadline, testing::Bool(),
                         [](const auto &info) { return info.param ? "TestClock" : "RealClock"; });

TEST_F(OrvikProcessTest, ALockThatCannotBeMadeStartsWithoutTheGuardInsteadOfEndingSilently) {
    // The runtime folder's place is taken by a file: no lock can be made there.
    testsupport::writeFile(folder(), "not a folder");
    Orvik first(dir.path(), "/docs/A", log("first.log"));
    EXPECT_TRUE(first.stillRunningAfter(3000));
}

// "--help" as the only word prints the usage and ends before anything starts: no render server,
// no window. With other words beside it the start is the host's as ever.
TEST_F(OrvikProcessTest, HelpAloneTellsTheUsageAndStartsNothing) {
    const auto started = dir / "server-started";
    const auto script = dir / "server.sh";
    testsupport::writeFile(script, "#!/bin/sh\ntouch '" + started.string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVIK_RENDER_SERVER", QString::fromStdString(script.string()));
    env.insert("ORVIK_INDEXER", "");
    env.insert("LARKSPAN_COMMON_DOCUMENTS", QString::fromStdString((dir / "documents").string()));
    QProcess help;
    help.setProcessEnvironment(env);
    help.start(ORVIK_ORVIK, {"--help"});
    ASSERT_TRUE(help.waitForFinished(120000));
    EXPECT_EQ(help.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(help.exitCode(), 0);
    const QString usage = QString::fromUtf8(help.readAllStandardOutput());
    EXPECT_TRUE(usage.startsWith("Aufruf:")) << usage.toStdString();
    for (const char *part : {"Parameter 6", "Parameter 10", "Parameter 11", "TITEL|UNTERORDNER", "@"})
        EXPECT_TRUE(usage.contains(QString::fromUtf8(part))) << part;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(std::filesystem::exists(started)) << "a render server was started";
    EXPECT_FALSE(std::filesystem::exists(folder() / (explorer::HandOverSocketPrefix + std::to_string(help.processId()))));

    // Beside other words it is no help: the window starts (and closes, with so few parameters),
    // and the render server is started as at every first start.
    QProcess start;
    start.setProcessEnvironment(env);
    start.start(ORVIK_ORVIK, {"--help", "p2"});
    ASSERT_TRUE(start.waitForFinished(120000));
    EXPECT_EQ(start.exitCode(), 0);
    EXPECT_FALSE(QString::fromUtf8(start.readAllStandardOutput()).contains("Aufruf:"));
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(started); })) << "no render server was started";
}

// At rest the preview does not look at its file again: the folder is watched, so the timer that
// follows the list reads nothing while nothing changes. The explorer runs under strace, which
// notes every look at a file; once the preview opened the file, the looks at it stop.
TEST_F(OrvikProcessTest, AtRestThePreviewDoesNotLookAtItsFile) {
    const std::filesystem::path strace = platform::FindProgram("strace");
    if (strace.empty())
        GTEST_SKIP() << "needs strace";
    const auto docs = dir / "docs";
    std::filesystem::create_directories(docs);
    const auto pdf = docs / "brief.pdf";
    testsupport::writeFile(pdf, testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}));
    const auto trace = dir / "trace.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVIK_RENDER_SERVER", "");
    env.insert("ORVIK_INDEXER", "");
    env.insert("LARKSPAN_COMMON_DOCUMENTS", QString::fromStdString((dir / "documents").string()));
    QProcess traced;
    traced.setProcessEnvironment(env);
    QStringList args{"-f", "-ttt", "-e", "trace=%stat,%file", "-o", QString::fromStdString(trace.string()), ORVIK_ORVIK};
    for (int i = 1; i <= 11; ++i)
        args << (i == 10 ? "0" : i == 11 ? QString::fromStdString(docs.string()) : "p" + QString::number(i));
    traced.start(QString::fromStdString(strace.string()), args);
    ASSERT_TRUE(traced.waitForStarted());
    pid_t orvik = 0;
    const platform::ScopeExit end([&] {
        if (orvik > 0)
            ::kill(orvik, SIGTERM);
        traced.waitForFinished(60000);
    });
    // The looks at the file as the trace has them: their times, and the trace's last time.
    const auto looks = [&](double &last) {
        std::vector<double> times;
        std::istringstream lines(testsupport::readFile(trace));
        last = 0;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            long pid = 0;
            double time = 0;
            if (!(words >> pid >> time))
                continue;
            if (orvik == 0)
                orvik = static_cast<pid_t>(pid);
            last = time;
            if (line.find(pdf.string()) != std::string::npos)
                times.push_back(time);
        }
        return times;
    };
    // Passed when the file was looked at and then, for three seconds of a running trace, not.
    bool rested = false;
    std::vector<double> seen;
    for (int i = 0; i < 120 && !rested; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        double last = 0;
        seen = looks(last);
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        rested = !seen.empty() && now - seen.back() >= 3.0 && last > 0;
    }
    ASSERT_FALSE(seen.empty()) << "the preview never opened the file";
    EXPECT_TRUE(rested) << "the file is looked at again and again: " << seen.size() << " times";
}

#ifdef ORVIK_PELMORA
// Started without an instance name and without a runtime folder, beside a usual temporary folder
// that someone else has taken: the explorer and the render server it starts use one fresh folder,
// where the server's socket is and where the explorer keeps its page images, and a page asked
// for there is rendered.
TEST_F(OrvikProcessTest, BesideATakenTemporaryFolderTheServerItStartsRendersIntoItsFolder) {
    const std::string usual = "larkspan-" + std::to_string(::geteuid());
    const struct {
        const char *name;
        std::function<bool(const std::filesystem::path &usual)> take;
    } cases[] = {
        {"a symlink",
         [](const std::filesystem::path &p) {
             std::filesystem::create_directory_symlink("/", p);
             return true;
         }},
        {"another users folder",
         [](const std::filesystem::path &p) {
             std::filesystem::create_directory(p);
             return ::geteuid() == 0 && ::chown(p.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const auto &c : cases) {
        const auto tmp = dir / c.name;
        std::filesystem::create_directories(tmp);
        if (!c.take(tmp / usual))
            continue;  // only root can give a folder to another user
        // The server is started through a script that leaves its process id, so the test can end it.
        const auto pidFile = tmp / "pelmora.pid";
        const auto script = tmp / "pelmora.sh";
        testsupport::writeFile(script, "#!/bin/sh\necho $$ > '" + pidFile.string() + "'\nexec '" ORVIK_PELMORA "'\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The server outlives the explorer; the test ends it and waits until its socket is gone.
        std::vector<std::filesystem::path> fresh;
        const platform::ScopeExit endServer([&] {
            const pid_t server = static_cast<pid_t>(std::atoi(testsupport::readFile(pidFile).c_str()));
            if (server <= 0)
                return;
            ::kill(server, SIGTERM);
            if (fresh.size() == 1)
                waitFor([&] { return !std::filesystem::exists(foundation::RenderServerSocket(fresh[0])); });
        });
        Orvik orvik(dir.path(), "", log("log"), [&](QProcessEnvironment &env) {
            env.remove("XDG_RUNTIME_DIR");
            env.remove("LARKSPAN_PRIVATE_TEMP");
            env.insert("TMPDIR", QString::fromStdString(tmp.string()));
            env.insert("ORVIK_RENDER_SERVER", QString::fromStdString(script.string()));
        });
        // The fresh folder holds the explorer's page-image folder and the server's socket.
        const auto serving = [](const std::filesystem::path &folder) {
            foundation::RenderRequest poll;
            poll.TempFileName = "/x.jpg";
            return platform::ipc::PipeClient(foundation::RenderServerSocket(folder))
                       .Execute(foundation::TMessageData{"", poll.Write()}.ToFrame(), 100, 5000) ==
                   platform::ipc::PipeClient::Outcome::Answered;
        };
        const auto cacheOf = [](const std::filesystem::path &folder) { return folder / "LKTempDir" / "FilePreview"; };
        orvik.waitWhileRunning([&] {
            fresh.clear();
            std::error_code ec;
            for (const auto &entry : std::filesystem::directory_iterator(tmp, ec))
                if (entry.path().filename().string().starts_with(usual + "-"))
                    fresh.push_back(entry.path());
            return fresh.size() == 1 && std::filesystem::is_directory(cacheOf(fresh[0])) && serving(fresh[0]);
        });
        ASSERT_EQ(fresh.size(), 1u) << c.name << ": one fresh folder for both programs";
        EXPECT_TRUE(std::filesystem::is_directory(cacheOf(fresh[0]))) << c.name;
        EXPECT_TRUE(serving(fresh[0])) << c.name << ": the server's socket is in the explorer's folder";

        // A page asked for as the explorer's preview asks lands in its page-image folder.
        const auto pdf = tmp / "one.pdf";
        testsupport::writeFile(pdf, testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}));
        const std::string image = (cacheOf(fresh[0]) / "1.1.jpg").string();
        foundation::RenderRequest start;
        start.StartRender = true;
        start.PDFFileName = pdf.string();
        start.CurrentPage = 1;
        start.TempFileName = image;
        platform::ipc::PipeClient(foundation::RenderServerSocket(fresh[0]))
            .Execute(foundation::TMessageData{"", start.Write()}.ToFrame(), 5000, 5000);
        std::string reported;
        waitFor([&] {
            foundation::RenderRequest poll;
            poll.TempFileName = image;
            platform::ipc::PipeClient client(foundation::RenderServerSocket(fresh[0]));
            if (client.Execute(foundation::TMessageData{"", poll.Write()}.ToFrame(), 5000, 5000) ==
                platform::ipc::PipeClient::Outcome::Answered)
                reported = foundation::TMessageData::FromFrame(client.Reply()).Data.ReadString(
                    foundation::render_value::TempFileName);
            return !reported.empty();
        });
        EXPECT_EQ(reported, image) << c.name;
        EXPECT_TRUE(std::filesystem::is_regular_file(image)) << c.name;

        EXPECT_EQ(orvik.end(), 0) << c.name;
    }
}

// Ended with SIGTERM, the explorer leaves at most one render server: the one that holds the
// single-instance lock and serves, as the server outlives its explorer. Every other one started
// meanwhile (the explorer's own start, its restart after a failed request, a start by hand) ends
// at once for want of the lock.
TEST_F(OrvikProcessTest, EndedBySigtermItLeavesAtMostTheOneServerThatHoldsTheLock) {
    const auto docs = dir / "docs";
    std::filesystem::create_directories(docs);
    testsupport::writeFile(docs / "brief.pdf",
                           testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}));
    // Every server started, by the explorer or here, notes its process id.
    const auto pids = dir / "servers.pid";
    const auto script = dir / "pelmora.sh";
    testsupport::writeFile(script, "#!/bin/sh\necho $$ >> '" + pids.string() + "'\nexec '" ORVIK_PELMORA "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const auto alive = [&] {
        std::vector<pid_t> running;
        std::istringstream lines(testsupport::readFile(pids));
        for (long pid = 0; lines >> pid;) {
            // An ended child nobody has reaped yet is no server.
            const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z')
                running.push_back(static_cast<pid_t>(pid));
        }
        return running;
    };
    const platform::ScopeExit endServers([&] {
        for (const pid_t pid : alive())
            ::kill(pid, SIGTERM);
    });
    const auto serving = [&] {
        foundation::RenderRequest poll;
        poll.TempFileName = "/x.jpg";
        return platform::ipc::PipeClient(foundation::RenderServerSocket(folder()))
                   .Execute(foundation::TMessageData{"", poll.Write()}.ToFrame(), 100, 5000) ==
               platform::ipc::PipeClient::Outcome::Answered;
    };
    {
        Orvik orvik(dir.path(), QString::fromStdString(docs.string()), log("log"), [&](QProcessEnvironment &env) {
            env.insert("ORVIK_RENDER_SERVER", QString::fromStdString(script.string()));
        });
        // A second server started by hand while the explorer's comes up; either may win the lock.
        QProcess byHand;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path().string()));
        byHand.setProcessEnvironment(env);
        byHand.setProgram(QString::fromStdString(script.string()));
        ASSERT_TRUE(byHand.startDetached());
        ASSERT_TRUE(waitFor(serving)) << "no server answers";
        ASSERT_TRUE(waitFor([&] {
            const std::string started = testsupport::readFile(pids);
            return std::count(started.begin(), started.end(), '\n') >= 2;
        }))
            << "two servers were started";
        EXPECT_TRUE(waitFor([&] { return alive().size() <= 1; })) << "a server without the lock did not end";
        EXPECT_EQ(orvik.end(), 0);
    }
    // The ones without the lock ended at once; the one with it serves on.
    EXPECT_TRUE(waitFor([&] { return alive().size() <= 1; })) << alive().size() << " servers left";
    const std::vector<pid_t> left = alive();
    ASSERT_EQ(left.size(), 1u) << "the server outlives the explorer";
    EXPECT_TRUE(serving()) << "the one left is the serving one, with the lock";
}
#endif

}  // namespace
