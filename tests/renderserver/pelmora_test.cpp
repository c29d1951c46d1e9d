#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/named_mutex.h"
#include "platform/qt/ipc/pipe_client.h"
#include "renderserver/render_server.h"
#include "support/test_support.h"

#include <QImage>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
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

// Asked for its help, the program shows its command lines and ends: no server starts.
TEST_F(PelmoraTest, HelpShowsTheCommandLinesAndStartsNoServer) {
    for (const char *option : {"--help", "-h"}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        process.setProcessEnvironment(env);
        process.start(ORVIK_PELMORA, {option});
        const bool ended = process.waitForFinished(60000);
        if (!ended) {
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            process.waitForFinished();
        }
        ASSERT_TRUE(ended) << option << ": it runs as the server";
        EXPECT_EQ(process.exitCode(), 0) << option;
        const std::string out = process.readAllStandardOutput().toStdString();
        EXPECT_TRUE(out.starts_with("Aufruf:\n  pelmora\n")) << out;
        EXPECT_NE(out.find("\n  pelmora --thumbnail -s GRÖSSE EIN AUS\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\n  pelmora --help\n"), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(socket())) << option;
    }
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


// The thumbnailer mode: one run, one file, an environment with none of the server's things.
class PelmoraThumbnailTest : public testing::Test {
protected:
    PelmoraThumbnailTest() {
        testsupport::writeFile(pdf, testsupport::pdfOfObjects({
                                        "<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 600] /Contents 4 0 R >>",
                                        "<< /Length 17 >>\nstream\n0 0 200 600 re f\nendstream",
                                    }));
        std::filesystem::create_directories(out);
    }

    struct Run {
        int code = -1;
        std::string errors;
    };
    // pelmora with args, without display, home, runtime folder or platform choice; program runs it
    // through another (bwrap) when given.
    Run run(const QStringList &args, const QString &program = ORVIK_PELMORA, const QStringList &before = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HOME", "XDG_RUNTIME_DIR"})
            env.remove(name);
        env.insert("TMPDIR", QString::fromStdString(tmp.string()));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, before + args);
        process.waitForFinished(120000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardError().toStdString()};
    }
    static QString q(const std::filesystem::path &path) { return QString::fromStdString(path.string()); }

    testsupport::TempDir dir;
    std::filesystem::path pdf = dir / "Seite eins.pdf";
    std::filesystem::path out = dir / "out";
    std::filesystem::path tmp = [this] {
        std::filesystem::create_directories(dir / "tmp");
        return dir / "tmp";
    }();
};

TEST_F(PelmoraThumbnailTest, WritesAPngOfTheSizeOrFailsWithAReasonAndNoFile) {
    testsupport::writeFile(dir / "damaged.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R");
    testsupport::writeFile(dir / "text.pdf", "kein PDF");
    testsupport::writeFile(out / "kept.png", "old");
    const QString uri = QUrl::fromLocalFile(q(pdf)).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(uri.contains("%20"));
    const struct {
        QStringList args;
        int code;
        std::string output;  // "" when none may be written
        int longer;
    } cases[] = {
        {{"-s", "256", q(pdf), q(out / "a.png")}, 0, "a.png", 256},
        {{"-s", "128", uri, q(out / "b.png")}, 0, "b.png", 128},
        {{"--size", "256", q(pdf), q(out / "kept.png")}, 0, "kept.png", 256},
        {{"-s", "256", q(dir / "damaged.pdf"), q(out / "c.png")}, 1, "", 0},
        {{"-s", "256", q(dir / "text.pdf"), q(out / "d.png")}, 1, "", 0},
        {{"-s", "256", q(dir / "none.pdf"), q(out / "e.png")}, 1, "", 0},
        {{"-s", "256", "sftp://host/x.pdf", q(out / "f.png")}, 1, "", 0},
        {{"-s", "256", q(pdf), q(dir / "no folder" / "g.png")}, 1, "", 0},
        {{"-s", "0", q(pdf), q(out / "h.png")}, 2, "", 0},
        {{"-s", "256x", q(pdf), q(out / "h.png")}, 2, "", 0},
        {{q(pdf), q(out / "h.png")}, 2, "", 0},
        {{"-s", "256", q(pdf)}, 2, "", 0},
    };
    for (const auto &c : cases) {
        const Run result = run(QStringList{"--thumbnail"} + c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(result.code, c.code) << what << ": " << result.errors;
        if (c.code != 0) {
            EXPECT_NE(result.errors.find("pelmora: "), std::string::npos) << what;
        }
        if (c.output.empty())
            continue;
        QImage image;
        ASSERT_TRUE(image.load(q(out / c.output), "PNG")) << what;
        EXPECT_EQ(image.size(), QSize(static_cast<int>(std::lround(c.longer * 2.0 / 3)), c.longer)) << what;
        EXPECT_LT(qGray(image.pixel(2, image.height() / 2)), 40) << what;
    }
    // Only the files written; no scratch file left behind, no runtime or lock folder made.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(out))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png", "kept.png"}));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(PelmoraThumbnailTest, AFileThatNeedsAPasswordGetsNoThumbnail) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    const auto locked = dir / "locked.pdf";
    ASSERT_EQ(testsupport::runCommand("qpdf --encrypt geheim owner 256 -- '" + pdf.string() + "' '" + locked.string() + "'"),
              0);
    const Run result = run({"--thumbnail", "-s", "128", q(locked), q(out / "x.png")});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.errors.find("Kennwort"), std::string::npos) << result.errors;
    EXPECT_FALSE(std::filesystem::exists(out / "x.png"));
}

// As file managers run thumbnailers, by the entry we install: in bwrap, no network, nothing writable but a tmpfs, the file
// system no more than /usr, the fonts' configuration, the program's folder and the input.
TEST_F(PelmoraThumbnailTest, WritesA256PixelPngInsideBubblewrap) {
    if (!testsupport::requireTools({"bwrap"}))
        return;
    if (testsupport::runCommand("bwrap --ro-bind / / true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bwrap cannot run here: user namespaces are denied";
    QStringList box{"--unshare-all", "--die-with-parent", "--ro-bind", "/usr", "/usr", "--ro-bind-try", "/etc/fonts",
                    "/etc/fonts", "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/out"};
    for (const char *top : {"/lib", "/lib32", "/lib64", "/libx32", "/bin", "/sbin"}) {
        std::error_code ec;
        if (std::filesystem::is_symlink(top, ec))
            box << "--symlink" << q(std::filesystem::read_symlink(top)) << top;
        else if (std::filesystem::exists(top, ec))
            box << "--ro-bind" << top << top;
    }
    // The program's folder, and the folders of what it links that lie outside /usr (a build's
    // own libraries, a sanitizer's runtime).
    std::set<std::string> folders{std::filesystem::path(ORVIK_PELMORA).parent_path().string()};
    QProcess ldd;
    ldd.start("ldd", {ORVIK_PELMORA});
    ldd.waitForFinished();
    for (const QString &line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split('\n')) {
        const QString path = line.section("=>", 1).trimmed().section(' ', 0, 0);
        if (path.startsWith('/') && !path.startsWith("/usr/") && !path.startsWith("/lib"))
            folders.insert(std::filesystem::path(path.toStdString()).parent_path().string());
    }
    for (const std::string &folder : folders)
        box << "--ro-bind" << QString::fromStdString(folder) << QString::fromStdString(folder);
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = std::getenv(name))
            box << "--setenv" << name << value;
    if (const char *lsan = std::getenv("LSAN_OPTIONS"); lsan && std::string(lsan).find("suppressions=") != std::string::npos) {
        const std::string file = std::string(lsan).substr(std::string(lsan).find("suppressions=") + 13);
        const std::string path = file.substr(0, file.find(':'));
        box << "--ro-bind-try" << QString::fromStdString(path) << QString::fromStdString(path);
    }
    // The command line is the one the installed entry gives.
    const std::string entry =
        testsupport::readFile(testsupport::dataDir().parent_path().parent_path() / "renderserver/pelmora.thumbnailer");
    ASSERT_NE(entry.find("[Thumbnailer Entry]\n"), std::string::npos);
    ASSERT_NE(entry.find("\nMimeType=application/pdf;\n"), std::string::npos);
    const std::size_t exec = entry.find("\nExec=pelmora ");
    ASSERT_NE(exec, std::string::npos);
    QString command = QString::fromStdString(entry.substr(exec + 14, entry.find('\n', exec + 1) - exec - 14));
    command.replace("%s", "256").replace("%u", "'file:///in/Seite%20eins.pdf'").replace("%o", "/out/t.png");
    box << "--ro-bind" << q(pdf) << "/in/Seite eins.pdf" << "--clearenv" << "--"
        << "/bin/sh" << "-c" << "\"$0\" " + command + " && cat /out/t.png" << ORVIK_PELMORA;
    QProcess process;
    process.start("bwrap", box);
    ASSERT_TRUE(process.waitForFinished(120000));
    const QByteArray png = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG")) << png.size() << " bytes";
    EXPECT_EQ(image.size(), QSize(171, 256));
}

}  // namespace
