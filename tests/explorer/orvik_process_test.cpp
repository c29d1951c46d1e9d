#include "explorer/app/explorer_main.h"
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/named_mutex.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/scope_exit.h"
#include "support/test_support.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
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
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(windowSocket(first.pid())); }));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(windowSocket(other.pid())); }));

    Orvik second(dir.path(), "/docs/A", log("second.log"));
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(waitFor([&] { return testsupport::readFile(dir / "first.log") == "hand-over\n"; }));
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
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(windowSocket(orvik.pid())); }));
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
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(pidFile); })) << "no server was started";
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

TEST_F(OrvikProcessTest, TheWholeHandOverHasOneDeadlineHoweverManySocketsHang) {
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
    // not asked at all.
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
    EXPECT_LE(asked, explorer::HandOverTotalMs / explorer::HandOverReplyWaitMs + 1);
}

TEST_F(OrvikProcessTest, ALockThatCannotBeMadeStartsWithoutTheGuardInsteadOfEndingSilently) {
    // The runtime folder's place is taken by a file: no lock can be made there.
    testsupport::writeFile(folder(), "not a folder");
    Orvik first(dir.path(), "/docs/A", log("first.log"));
    EXPECT_TRUE(first.stillRunningAfter(3000));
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
        waitFor([&] {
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
#endif

}  // namespace
