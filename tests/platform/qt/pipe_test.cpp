#include "platform/qt/ipc/pipe_client.h"
#include "platform/qt/ipc/pipe_server.h"
#include "support/gate.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <linux/sockios.h>
#include <unistd.h>

namespace {

using namespace platform::ipc;

// Echoes the request's values back with the ID upper-cased, and counts the requests it saw.
struct EchoServer {
    explicit EchoServer(PipeServer::Options options = {})
        : server([this](const Frame &request) {
              ++handled;
              if (request.id == "throw")
                  throw std::runtime_error("handler fails");
              Frame reply = request;
              for (char &c : reply.id)
                  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
              return reply;
          },
          std::move(options)) {}

    std::atomic<int> handled{0};
    PipeServer server;
};

// A raw connection that sends what a test wants and reports whether the server hung up.
class RawConnection {
public:
    explicit RawConnection(const std::filesystem::path &path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const std::vector<std::uint8_t> &bytes) { (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Waits until the server has taken in everything sent (or closed the connection): the bytes
    // a local socket has sent count against it until the other end reads them.
    bool sentAllTakenIn() const {
        for (int i = 0; i < 60000; ++i) {
            int unread = 0;
            if (::ioctl(fd_, SIOCOUTQ, &unread) != 0 || unread == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Reads until the server closes; the bytes it sent before.
    std::vector<std::uint8_t> readToEnd() {
        std::vector<std::uint8_t> out;
        std::uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return out;
            out.insert(out.end(), buffer, buffer + n);
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

class PipeTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path socket = dir / "server";
};

TEST_F(PipeTest, OneRequestGetsOneReplyFromTheServerThread) {
    EchoServer echo;
    ASSERT_TRUE(echo.server.Listen(socket));
    PipeClient client(socket);
    ASSERT_EQ(client.Execute({"abc", {1, 2, 3}}, 5000, 5000), PipeClient::Outcome::Answered);
    EXPECT_EQ(client.Reply(), (Frame{"ABC", {1, 2, 3}}));
    // Many clients at once, each on its own connection.
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&, i] {
            PipeClient c(socket);
            const std::uint8_t byte = static_cast<std::uint8_t>(i);
            if (c.Execute({"x", {byte}}, 5000, 5000) == PipeClient::Outcome::Answered && c.Reply().values == std::vector{byte})
                ++answered;
        });
    }
    for (auto &t : clients)
        t.join();
    EXPECT_EQ(answered, 8);
}

TEST_F(PipeTest, TheSocketIsForItsUserOnlyAndGoesWithTheServer) {
    EchoServer echo;
    // A socket file left behind by a server that died does not stop the next one.
    testsupport::writeFile(socket, "stale");
    ASSERT_TRUE(echo.server.Listen(socket));
    struct stat st {};
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    echo.server.Stop();
    EXPECT_FALSE(std::filesystem::exists(socket));
    PipeClient client(socket);
    EXPECT_EQ(client.Execute({}, 200, 200), PipeClient::Outcome::NoServer);
}

TEST_F(PipeTest, APeerOfAnotherUserIsRefused) {
    PipeServer::Options options;
    options.peerUid = [](int) -> std::optional<uid_t> { return ::geteuid() + 1; };
    EchoServer echo(options);
    ASSERT_TRUE(echo.server.Listen(socket));
    PipeClient client(socket);
    EXPECT_EQ(client.Execute({"a", {}}, 5000, 5000), PipeClient::Outcome::NoReply);
    EXPECT_EQ(echo.handled, 0);
    // Credentials that cannot be read count as another user.
    options.peerUid = [](int) -> std::optional<uid_t> { return std::nullopt; };
    EchoServer unknown(options);
    ASSERT_TRUE(unknown.server.Listen(dir / "other"));
    EXPECT_EQ(PipeClient(dir / "other").Execute({"a", {}}, 5000, 5000), PipeClient::Outcome::NoReply);
    EXPECT_EQ(unknown.handled, 0);
}

TEST_F(PipeTest, HostileConnectionsAreClosedAndTheServerGoesOn) {
    PipeServer::Options options;
    options.idleTimeoutMs = 50;
    EchoServer echo(options);
    ASSERT_TRUE(echo.server.Listen(socket));
    const std::vector<std::uint8_t> good = EncodeFrame({"ok", {7}});
    std::vector<std::uint8_t> badMagic = good;
    badMagic[1] = 0;
    const std::vector<std::vector<std::uint8_t>> hostile = {
        badMagic,
        {'L', 'K', 'R', '1', 0xFF, 0xFF, 0xFF, 0x7F},                   // a length far above the cap
        std::vector<std::uint8_t>(good.begin(), good.begin() + 10),  // cut short, then silent
        {},                                                          // connects and says nothing
        EncodeFrame({"throw", {}}),                                  // the handler fails
    };
    for (const auto &bytes : hostile) {
        RawConnection raw(socket);
        ASSERT_TRUE(raw.connected());
        raw.send(bytes);
        EXPECT_TRUE(raw.readToEnd().empty()) << "no reply to a bad request";
    }
    PipeClient client(socket);
    ASSERT_EQ(client.Execute({"ok", {7}}, 5000, 5000), PipeClient::Outcome::Answered);
    EXPECT_EQ(client.Reply(), (Frame{"OK", {7}}));
}

TEST_F(PipeTest, ConnectionsWithoutAWholeRequestGiveWayToAClientWithOne) {
    const std::vector<std::uint8_t> good = EncodeFrame({"ok", {7}});
    const struct {
        const char *name;
        std::vector<std::uint8_t> sent;
    } cases[] = {
        {"nothing", {}},
        {"one byte", {'L'}},
        {"a frame header", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
        {"all but the last byte", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const auto &c : cases) {
        PipeServer::Options options;
        options.maxConnections = 4;
        EchoServer echo(options);
        ASSERT_TRUE(echo.server.Listen(dir / c.name));
        // More such connections than places, each held open for the server's whole idle time,
        // and what they sent taken in by the server before a client comes.
        std::vector<std::unique_ptr<RawConnection>> hogs;
        for (int i = 0; i < 8; ++i) {
            hogs.push_back(std::make_unique<RawConnection>(dir / c.name));
            ASSERT_TRUE(hogs.back()->connected()) << c.name;
            hogs.back()->send(c.sent);
        }
        for (const auto &hog : hogs)
            ASSERT_TRUE(hog->sentAllTakenIn()) << c.name;
        for (int i = 0; i < 3; ++i) {
            PipeClient client(dir / c.name);
            ASSERT_EQ(client.Execute({"ok", {7}}, 5000, 5000), PipeClient::Outcome::Answered) << c.name << " " << i;
            EXPECT_EQ(client.Reply(), (Frame{"OK", {7}})) << c.name;
        }
    }
}

TEST_F(PipeTest, TheServerThatOwnsTheSocketKeepsIt) {
    EchoServer first;
    ASSERT_TRUE(first.server.Listen(socket));
    // A second server at the same path finds it live and leaves it alone.
    EchoServer second;
    EXPECT_FALSE(second.server.Listen(socket));
    ASSERT_EQ(PipeClient(socket).Execute({"a", {}}, 5000, 5000), PipeClient::Outcome::Answered);
    EXPECT_EQ(first.handled, 1);
    // The path taken over after its file was removed: the first server, ending, keeps off it.
    std::filesystem::remove(socket);
    ASSERT_TRUE(second.server.Listen(socket));
    first.server.Stop();
    ASSERT_EQ(PipeClient(socket).Execute({"b", {}}, 5000, 5000), PipeClient::Outcome::Answered);
    EXPECT_EQ(second.handled, 1);
    second.server.Stop();
    EXPECT_FALSE(std::filesystem::exists(socket)) << "its own socket goes with it";
}

TEST_F(PipeTest, AServerThatNeverAnswersEndsTheClientsWaitAtItsTimeOut) {
    // A listening socket nobody accepts from: the connection is made, the reply never comes.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    PipeClient client(socket);
    EXPECT_EQ(client.Execute({"a", {}}, 1000, 50), PipeClient::Outcome::NoReply);
    ::close(fd);
    EXPECT_EQ(PipeClient(dir / "missing").Execute({}, 1000, 50), PipeClient::Outcome::NoServer);
}

// A server whose requests with the ID "slow..." are held on the gate; the rest are echoed at once.
struct GatedServer {
    explicit GatedServer(PipeServer::Options options = {})
        : server(
              [this](const Frame &request) -> PipeServer::Answer {
                  if (request.id.rfind("slow", 0) == 0)
                      return PipeServer::Answer::Held([this, request](std::stop_token stop) {
                          gate.Pass(0, stop);
                          return Frame{"held " + request.id, request.values};
                      });
                  return request;
              },
              withReplies(std::move(options))) {}

    static PipeServer::Options withReplies(PipeServer::Options options) {
        options.busyReply = [](const Frame &request) { return Frame{"busy " + request.id, {}}; };
        options.timedOutReply = [](const Frame &request) { return Frame{"late " + request.id, {}}; };
        return options;
    }

    testsupport::Gate gate;
    PipeServer server;
};

// Asks on a thread of its own; the outcome and reply once done.
struct Asking {
    Asking(const std::filesystem::path &socket, Frame request, std::stop_token stop = {})
        : thread([this, socket, request = std::move(request), stop] {
              PipeClient client(socket);
              outcome = client.Execute(request, 5000, 60000, stop);
              reply = client.Reply();
              done = true;
          }) {}
    ~Asking() { wait(); }
    // Until the client has its reply, or has given up.
    void wait() {
        if (thread.joinable())
            thread.join();
    }
    PipeClient::Outcome outcome = PipeClient::Outcome::NoServer;
    Frame reply;
    std::atomic<bool> done{false};
    std::thread thread;
};

TEST_F(PipeTest, HeldWorkIsAnsweredOnItsConnectionWhileQuickRequestsGoOn) {
    PipeServer::Options options;
    options.workers = 8;
    GatedServer gated(options);
    ASSERT_TRUE(gated.server.Listen(socket));
    std::vector<std::unique_ptr<Asking>> slow;
    for (int i = 0; i < 4; ++i)
        slow.push_back(std::make_unique<Asking>(socket, Frame{"slow" + std::to_string(i), {static_cast<std::uint8_t>(i)}}));
    gated.gate.WaitForWaiting(4);
    // Every place for held work is taken, and quick requests are still answered, each of them
    // while the held ones wait.
    for (int i = 0; i < 20; ++i) {
        PipeClient client(socket);
        ASSERT_EQ(client.Execute({"quick", {static_cast<std::uint8_t>(i)}}, 5000, 60000), PipeClient::Outcome::Answered);
        EXPECT_EQ(client.Reply(), (Frame{"quick", {static_cast<std::uint8_t>(i)}}));
    }
    for (const auto &ask : slow)
        EXPECT_FALSE(ask->done) << "answered before its work ended";
    gated.gate.Release();
    for (int i = 0; i < 4; ++i) {
        Asking &ask = *slow[static_cast<std::size_t>(i)];
        ask.wait();
        ASSERT_EQ(ask.outcome, PipeClient::Outcome::Answered) << i;
        EXPECT_EQ(ask.reply, (Frame{"held slow" + std::to_string(i), {static_cast<std::uint8_t>(i)}}));
    }
}

TEST_F(PipeTest, HeldWorkPastHalfThePoolIsToldBusyAndAnsweredWhenAskedAgain) {
    PipeServer::Options options;
    options.workers = 4;  // two places for held work
    GatedServer gated(options);
    ASSERT_TRUE(gated.server.Listen(socket));
    Asking first(socket, {"slow1", {}}), second(socket, {"slow2", {}});
    gated.gate.WaitForWaiting(2);
    PipeClient third(socket);
    ASSERT_EQ(third.Execute({"slow3", {}}, 5000, 60000), PipeClient::Outcome::Answered);
    EXPECT_EQ(third.Reply().id, "busy slow3") << "never a hang";
    gated.gate.Release();
    first.wait();
    second.wait();
    EXPECT_EQ(first.reply.id, "held slow1");
    EXPECT_EQ(second.reply.id, "held slow2");
    // The places are free again once the work has ended; the busy client asks again.
    std::string id;
    for (int i = 0; i < 1000 && id != "held slow3"; ++i) {
        ASSERT_EQ(third.Execute({"slow3", {}}, 5000, 60000), PipeClient::Outcome::Answered);
        id = third.Reply().id;
    }
    EXPECT_EQ(id, "held slow3");
}

TEST_F(PipeTest, HeldWorkPastItsTimeOutIsToldToStopAndThePeerIsToldSo) {
    PipeServer::Options options;
    options.heldTimeoutMs = 50;
    GatedServer gated(options);
    ASSERT_TRUE(gated.server.Listen(socket));
    PipeClient client(socket);
    ASSERT_EQ(client.Execute({"slow", {}}, 5000, 60000), PipeClient::Outcome::Answered);
    EXPECT_EQ(client.Reply().id, "late slow");
    gated.server.Stop();
    EXPECT_EQ(gated.gate.Stopped(), 1);
}

TEST_F(PipeTest, StopEndsHeldWorkAndItsConnections) {
    GatedServer gated;
    ASSERT_TRUE(gated.server.Listen(socket));
    std::vector<std::unique_ptr<Asking>> asks;
    for (int i = 0; i < 3; ++i)
        asks.push_back(std::make_unique<Asking>(socket, Frame{"slow" + std::to_string(i), {}}));
    gated.gate.WaitForWaiting(3);
    gated.server.Stop();
    EXPECT_EQ(gated.gate.Stopped(), 3);
    EXPECT_EQ(gated.gate.Waiting(), 0) << "no work runs after Stop()";
    for (const auto &ask : asks) {
        ask->wait();
        EXPECT_EQ(ask->outcome, PipeClient::Outcome::NoReply);
    }
}

TEST_F(PipeTest, AClientStopsWaitingForAHeldReplyWhenToldTo) {
    GatedServer gated;
    ASSERT_TRUE(gated.server.Listen(socket));
    std::stop_source stop;
    Asking ask(socket, {"slow", {}}, stop.get_token());
    gated.gate.WaitForWaiting(1);
    stop.request_stop();
    ask.wait();
    EXPECT_EQ(ask.outcome, PipeClient::Outcome::NoReply);
}

}  // namespace
