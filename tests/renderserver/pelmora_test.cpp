#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/named_mutex.h"
#include "platform/qt/ipc/pipe_client.h"
#include "renderserver/render_server.h"
#include "support/test_support.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using foundation::RenderRequest;
using foundation::TMessageData;
namespace rv = foundation::render_value;
using platform::ipc::PipeClient;

// The program itself, with a runtime folder of its own; ended by its pid.
class Pelmora {
public:
    explicit Pelmora(const std::filesystem::path &runtime,
                     const std::function<void(QProcessEnvironment &)> &adjust = {},
                     QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        if (adjust)
            adjust(env);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(channels);
        process_.start(ORVIK_PELMORA, {});
        process_.waitForStarted();
    }
    ~Pelmora() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished();
        }
    }
    // Ends the process with signal; its exit code, -1 when the signal killed it.
    int end(int signal) {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        return waitForExit();
    }
    int waitForExit() {
        process_.waitForFinished(60000);
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    bool running() const { return process_.state() == QProcess::Running; }
    // What the process wrote, when started with merged channels.
    std::string output() { return process_.readAll().toStdString(); }

private:
    QProcess process_;
};

class PelmoraTest : public testing::Test {
protected:
    std::filesystem::path folder() const { return runtime / "larkspan"; }
    std::filesystem::path socket() const { return foundation::RenderServerSocket(folder()); }

    // Waits until the server answers a poll (it starts in its own time).
    bool waitUntilServing() {
        for (int i = 0; i < 600; ++i) {
            if (PipeClient(socket()).Execute(TMessageData{"", poll("/x.jpg")}.ToFrame(), 100, 5000) ==
                PipeClient::Outcome::Answered)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static foundation::TStreamStorage poll(const std::string &temp) {
        RenderRequest request;
        request.TempFileName = temp;
        return request.Write();
    }

    testsupport::TempDir dir;
    std::filesystem::path runtime = dir.path();
    // A runtime folder is private to its user.
    const bool privateFolder = [this] {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        return true;
    }();
};

TEST_F(PelmoraTest, RunsOnceInAUserOnlyFolderAndASecondStartEndsAtOnce) {
    Pelmora first(runtime);
    ASSERT_TRUE(waitUntilServing());
    struct stat st {};
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(socket().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    Pelmora second(runtime);
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(waitUntilServing()) << "the second start left the first one's socket alone";
    EXPECT_EQ(first.end(SIGTERM), 0);
}

TEST_F(PelmoraTest, EachEndSignalShutsDownCleanly) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        Pelmora server(runtime);
        ASSERT_TRUE(waitUntilServing()) << signal;
        EXPECT_EQ(server.end(signal), 0) << signal;
        EXPECT_FALSE(std::filesystem::exists(socket())) << signal;
        // The lock went with it: the next server may start.
        auto lock = platform::NamedMutex::Create(folder(), renderserver::RenderServerMutexName,
                                                 platform::NamedMutex::Ownership::Owned);
        EXPECT_FALSE(lock.AlreadyExisted()) << signal;
    }
}

TEST_F(PelmoraTest, AStaleSocketIsRemovedOnlyByTheServerThatHoldsTheLock) {
    std::filesystem::create_directories(folder());
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
    testsupport::writeFile(socket(), "stale");
    {
        auto held = platform::NamedMutex::Create(folder(), renderserver::RenderServerMutexName,
                                                 platform::NamedMutex::Ownership::Owned);
        Pelmora refused(runtime);
        EXPECT_EQ(refused.waitForExit(), 0);
        EXPECT_EQ(testsupport::readFile(socket()), "stale");
    }
    Pelmora server(runtime);
    EXPECT_TRUE(waitUntilServing());
    EXPECT_EQ(server.end(SIGTERM), 0);
}

TEST_F(PelmoraTest, TheServerThatOwnsTheSocketKeepsItWhenItsLockFileIsGone) {
    Pelmora first(runtime);
    ASSERT_TRUE(waitUntilServing());
    std::filesystem::remove(folder() / platform::NamedMutex::LockFileName(renderserver::RenderServerMutexName));
    // The second one gets a lock of its own, but finds the socket live and leaves it.
    Pelmora second(runtime);
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(waitUntilServing()) << "the first server's socket is still there";
    EXPECT_EQ(first.end(SIGTERM), 0);
}

TEST_F(PelmoraTest, ATemporaryFolderTakenByAnotherIsRefusedAndAFreshOneUsed) {
    // No runtime folder: the fallback in the temporary folder, whose usual name someone else
    // has taken (a symlink to a folder of theirs; as another user, a folder they own).
    const std::string usual = "larkspan-" + std::to_string(::geteuid());
    std::filesystem::create_directory(dir / "theirs");
    std::filesystem::create_directory_symlink(dir / "theirs", dir / usual);
    Pelmora server(runtime, [&](QProcessEnvironment &env) {
        env.remove("XDG_RUNTIME_DIR");
        env.remove("LARKSPAN_PRIVATE_TEMP");
        env.insert("TMPDIR", QString::fromStdString(dir.path().string()));
    });
    std::filesystem::path fresh;
    for (int i = 0; i < 600 && fresh.empty(); ++i) {
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path(), ec))
            if (entry.path().filename().string().starts_with(usual + "-") &&
                PipeClient(foundation::RenderServerSocket(entry.path()))
                        .Execute(TMessageData{"", poll("/x.jpg")}.ToFrame(), 100, 5000) == PipeClient::Outcome::Answered)
                fresh = entry.path();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(fresh.empty()) << "no server in a fresh private folder";
    EXPECT_TRUE(server.running()) << "refusing the folder is no reason to end";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "theirs"));
    EXPECT_EQ(server.end(SIGTERM), 0);
}

TEST_F(PelmoraTest, HostileRequestsLeaveTheServerAnsweringCorrectly) {
    Pelmora server(runtime);
    ASSERT_TRUE(waitUntilServing());
    const std::string cache = (dir / "FilePreview").string();
    const auto send = [&](const std::vector<std::uint8_t> &bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket().c_str());
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR);
            char sink[256];
            while (::recv(fd, sink, sizeof sink, 0) > 0) {
            }
        }
        ::close(fd);
    };
    const auto start = [&](const std::string &file, const std::string &temp) {
        RenderRequest request;
        request.StartRender = true;
        request.PDFFileName = file;
        request.CurrentPage = 1;
        request.TempFileName = temp;
        return TMessageData{"", request.Write()}.ToFrame();
    };
    const std::vector<std::uint8_t> good = platform::ipc::EncodeFrame(TMessageData{"", poll("/x.jpg")}.ToFrame());
    const std::vector<std::vector<std::uint8_t>> hostile = {
        std::vector<std::uint8_t>(good.begin(), good.end() - 3),                  // truncated
        {'L', 'K', 'R', '1', 0xFF, 0xFF, 0xFF, 0xFF},                              // huge length
        platform::ipc::EncodeFrame({"", {3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0}}),  // odd name length
        platform::ipc::EncodeFrame({"", {2, 0, 0, 0, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}),
        platform::ipc::EncodeFrame(start((dir / "missing.pdf").string(), cache + "/m.jpg")),
        platform::ipc::EncodeFrame(start("relative.pdf", "relative.jpg")),
    };
    for (int round = 0; round < 100; ++round) {
        for (const auto &bytes : hostile)
            send(bytes);
    }
    PipeClient client(socket());
    ASSERT_EQ(client.Execute(TMessageData{"id", poll(cache + "/m.jpg")}.ToFrame(), 5000, 5000),
              PipeClient::Outcome::Answered);
    const TMessageData reply = TMessageData::FromFrame(client.Reply());
    EXPECT_EQ(reply.ID, "id");
    // The page of the missing PDF is reported failed, with its reason and without a file.
    EXPECT_EQ(reply.Data.ReadString(foundation::render_value::Error), "PDF-Datei nicht gefunden.");
    EXPECT_EQ(reply.Data.ReadString(foundation::render_value::TempFileName), "");
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_EQ(server.end(SIGTERM), 0);
}

TEST_F(PelmoraTest, RealPagesAreRenderedWrittenAndReportedOnce) {
    const std::filesystem::path pdf = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
    if (!std::filesystem::exists(pdf))
        GTEST_SKIP() << "shared-mime-info's manual is not installed";
    testsupport::writeFile(dir / "damaged.pdf", "%PDF-1.4 this is no PDF");
    Pelmora server(runtime);
    ASSERT_TRUE(waitUntilServing());
    const std::string cache = (dir / "FilePreview").string();
    std::filesystem::create_directories(cache);  // the explorer's, made before it asks
    const auto start = [&](const std::string &file, int page, const std::string &temp) {
        RenderRequest request;
        request.StartRender = true;
        request.PDFFileName = file;
        request.CurrentPage = page;
        request.TempFileName = temp;
        return PipeClient(socket()).Execute(TMessageData{"", request.Write()}.ToFrame(), 5000, 5000) ==
               PipeClient::Outcome::Answered;
    };
    const auto pollFor = [&](const std::string &temp) {
        PipeClient client(socket());
        if (client.Execute(TMessageData{"", poll(temp)}.ToFrame(), 5000, 5000) != PipeClient::Outcome::Answered)
            return std::string();
        return TMessageData::FromFrame(client.Reply()).Data.ReadString(rv::TempFileName);
    };
    // Pages that cannot be drawn go first; the queue is first in, first out.
    ASSERT_TRUE(start(pdf.string(), 0, cache + "/page0.jpg"));
    ASSERT_TRUE(start(pdf.string(), 1000, cache + "/page1000.jpg"));
    ASSERT_TRUE(start((dir / "damaged.pdf").string(), 1, cache + "/damaged.jpg"));
    ASSERT_TRUE(start(pdf.string(), 1, cache + "/page1.jpg"));  // DPI 0: 72
    std::string reported;
    for (int i = 0; i < 1200 && reported.empty(); ++i) {
        reported = pollFor(cache + "/PAGE1.jpg");
        if (reported.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(reported, cache + "/PAGE1.jpg");
    const QImage image(QString::fromStdString(cache + "/page1.jpg"));
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(image.width(), 610, 1);   // 609.714 pt at 72 DPI
    EXPECT_NEAR(image.height(), 789, 1);  // 789.041 pt
    EXPECT_EQ(pollFor(cache + "/page1.jpg"), "") << "reported once";
    for (const char *name : {"/page0.jpg", "/page1000.jpg", "/damaged.jpg"}) {
        EXPECT_EQ(pollFor(cache + name), "") << name;
        EXPECT_FALSE(std::filesystem::exists(cache + name)) << name;
    }
    EXPECT_EQ(server.end(SIGTERM), 0);
}

// An encrypted file renders with the password of its request and fails by kind without it; the
// password is in no line the server writes and in no file it leaves.
TEST_F(PelmoraTest, AnEncryptedPageRendersWithItsPasswordAndTheKindOfFailureWithout) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    const std::string password = "Kennw\xC3\xB6rt-7f3a";
    testsupport::writeFile(dir / "plain.pdf", testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 72] /Contents 4 0 R >>",
        "<< /Length 24 >>\nstream\n0 0 1 rg 0 0 72 72 re f\nendstream",
    }));
    const std::string r6 = (dir / "r6.pdf").string();
    ASSERT_EQ(testsupport::runCommand("qpdf --encrypt '" + password + "' owner 256 -- '" + (dir / "plain.pdf").string() +
                                      "' '" + r6 + "'"),
              0);
    Pelmora server(runtime, {}, QProcess::MergedChannels);
    ASSERT_TRUE(waitUntilServing());
    const std::string cache = (dir / "FilePreview").string();
    std::filesystem::create_directories(cache);
    const auto render = [&](const std::string &pass, const std::string &temp) {
        RenderRequest request;
        request.StartRender = true;
        request.PDFFileName = r6;
        request.CurrentPage = 1;
        request.TempFileName = temp;
        request.Password = pass;
        EXPECT_EQ(PipeClient(socket()).Execute(TMessageData{"", request.Write()}.ToFrame(), 5000, 5000),
                  PipeClient::Outcome::Answered);
        for (int i = 0; i < 1200; ++i) {
            PipeClient client(socket());
            if (client.Execute(TMessageData{"", poll(temp)}.ToFrame(), 5000, 5000) == PipeClient::Outcome::Answered) {
                const auto reply = TMessageData::FromFrame(client.Reply()).Data;
                if (reply.Count() > 0)
                    return reply;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return foundation::TStreamStorage{};
    };
    const auto none = render("", cache + "/none.jpg");
    EXPECT_EQ(foundation::RenderFailureOf(none), foundation::RenderFailure::PasswordNeeded);
    const auto wrong = render("owner2", cache + "/wrong.jpg");
    EXPECT_EQ(foundation::RenderFailureOf(wrong), foundation::RenderFailure::PasswordWrong);
    const auto right = render(password, cache + "/right.jpg");
    EXPECT_EQ(right.ReadString(rv::TempFileName), cache + "/right.jpg");
    const QImage image(QString::fromStdString(cache + "/right.jpg"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 144);
    EXPECT_LT(qRed(image.pixel(36, 36)), 100) << "the blue square drawn";
    EXPECT_GT(qBlue(image.pixel(36, 36)), 200);
    EXPECT_EQ(server.end(SIGTERM), 0);
    EXPECT_EQ(server.output().find(password), std::string::npos);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file()) {
            EXPECT_EQ(testsupport::readFile(entry.path()).find(password), std::string::npos) << entry.path();
        }
}

}  // namespace
