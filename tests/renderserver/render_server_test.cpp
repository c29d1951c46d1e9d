#include "renderserver/render_server.h"

#include "foundation/render_protocol.h"
#include "platform/clock.h"
#include "platform/qt/ipc/pipe_client.h"
#include "renderserver/facade_renderer.h"
#include "renderserver/post_queue.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace renderserver;
using foundation::RenderRequest;
using foundation::TMessageData;
using foundation::TStreamStorage;
namespace rv = foundation::render_value;

struct RenderCall {
    std::string file;
    int page, dpi, quality;
    std::string password;
};

// The page renderer's stand-in: records its calls and gives back what the test set.
struct FakeRenderer {
    std::vector<RenderCall> calls;
    PageImage result{"\xFF\xD8 jpeg \xFF\xD9", "", ""};
    bool fail = false;

    PageRenderer renderer() {
        return [this](const std::string &file, int page, int dpi, int quality, const std::string &password) {
            calls.push_back({file, page, dpi, quality, password});
            if (fail)
                throw std::runtime_error("renderer fails");
            return result;
        };
    }
};

// The server as the program runs it, on virtual time so the queue's cycles pass at once.
class RenderServerTest : public testing::Test {
protected:
    RenderServerTest() {
        testsupport::writeFile(pdf, "%PDF-1.4 stand-in");
        // The explorer's cache folder is there before it asks; the server makes none.
        std::filesystem::create_directories(cache);
        EXPECT_TRUE(form.FormCreate(socket));
    }

    TStreamStorage start(const std::string &temp, int page = 1, int dpi = 0, std::optional<std::string> file = {}) {
        RenderRequest request;
        request.StartRender = true;
        request.PDFFileName = file.value_or(pdf.string());
        request.CurrentPage = page;
        request.TempFileName = temp;
        request.DPI = dpi;
        return request.Write();
    }

    // One exchange over the socket; the reply's values.
    TMessageData exchange(const TStreamStorage &values, const std::string &id = {}) {
        platform::ipc::PipeClient client(socket);
        const auto outcome = client.Execute(TMessageData{id, values}.ToFrame(), 5000, 5000);
        EXPECT_EQ(outcome, platform::ipc::PipeClient::Outcome::Answered);
        return outcome == platform::ipc::PipeClient::Outcome::Answered ? TMessageData::FromFrame(client.Reply())
                                                                        : TMessageData{};
    }

    std::string poll(const std::string &temp) {
        RenderRequest request;
        request.TempFileName = temp;
        return exchange(request.Write()).Data.ReadString(rv::TempFileName);
    }

    // A poll's whole reply.
    TStreamStorage pollReply(const std::string &temp) {
        RenderRequest request;
        request.TempFileName = temp;
        return exchange(request.Write()).Data;
    }

    TStreamStorage job(const std::string &temp, const std::string &file = {}) {
        TStreamStorage values;
        values.WriteString(rv::PDFFileName, file.empty() ? pdf.string() : file);
        values.WriteInteger(rv::CurrentPage, 1);
        values.WriteString(rv::TempFileName, temp);
        return values;
    }

    void runQueueUntil(const std::function<bool()> &done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void drainQueue() { runQueueUntil([] { return PostQueue::Instance().Thread().PendingCount() == 0; }); }

    testsupport::TempDir dir;
    std::filesystem::path socket = dir / "server";
    std::filesystem::path pdf = dir / "a.pdf";
    std::string cache = (dir / "FilePreview").string();
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    PostQueue queue;
    FakeRenderer fake;
    TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA form{fake.renderer()};
};

TEST_F(RenderServerTest, AStartedPageIsRenderedWrittenAndReportedToOnePoll) {
    const std::string temp = cache + "/123.jpg";
    const TMessageData reply = exchange(start(temp, 3, 0), "request-id");
    EXPECT_EQ(reply.ID, "request-id");
    EXPECT_EQ(reply.Data.Count(), 0) << "a start request is answered with no values";
    EXPECT_EQ(poll(temp), "") << "not rendered yet: the main thread has not run";
    runQueueUntil([&] { return form.DoneList().Count() == 1; });
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].file, pdf.string());
    EXPECT_EQ(fake.calls[0].page, 3);
    EXPECT_EQ(fake.calls[0].dpi, 72) << "DPI 0 means 72";
    EXPECT_EQ(fake.calls[0].quality, 75);
    EXPECT_EQ(testsupport::readFile(temp), fake.result.jpeg);
    EXPECT_EQ(poll(temp), temp);
    EXPECT_EQ(poll(temp), "") << "every finished page is reported once";
}

TEST_F(RenderServerTest, APageRequestedTwiceIsReportedTwiceAndPollsIgnoreCase) {
    const std::string temp = cache + "/Seite.jpg";
    exchange(start(temp, 1, 150));
    exchange(start(temp, 1, 150));
    runQueueUntil([&] { return form.DoneList().Count() == 2; });
    EXPECT_EQ(fake.calls.back().dpi, 150);
    EXPECT_EQ(poll(cache + "/SEITE.JPG"), cache + "/SEITE.JPG");
    EXPECT_EQ(poll(temp), temp);
    EXPECT_EQ(poll(temp), "");
}

TEST_F(RenderServerTest, APollForAPageNeverRequestedIsEmptyEvenWhenTheFileExists) {
    const std::string temp = cache + "/elsewhere.jpg";
    std::filesystem::create_directories(cache);
    testsupport::writeFile(temp, "old image");
    EXPECT_EQ(poll(temp), "");
    EXPECT_EQ(poll(""), "");
}

TEST_F(RenderServerTest, RequestsThatCanOnlyFailAreAnsweredButNeverQueued) {
    const struct {
        const char *name;
        std::string temp, file;
    } cases[] = {
        {"empty PDF name", cache + "/1.jpg", ""},
        {"missing PDF", cache + "/1.jpg", (dir / "missing.pdf").string()},
        {"PDF is a folder", cache + "/1.jpg", dir.path().string()},
        {"relative PDF name", cache + "/1.jpg", "a.pdf"},
        {"relative page image", "FilePreview/1.jpg", pdf.string()},
        {"page image climbs out", cache + "/../../etc/x.jpg", pdf.string()},
        {"page image is a folder name", cache + "/", pdf.string()},
        {"page image with a NUL", cache + std::string("/a\0b.jpg", 8), pdf.string()},
        {"no page image", "", pdf.string()},
    };
    for (const auto &c : cases) {
        TMessageData reply;
        form.HandleExecuteRequest({"id", start(c.temp, 1, 72, c.file)}, reply);
        EXPECT_EQ(reply.ID, "id") << c.name;
        EXPECT_EQ(reply.Data.Count(), 0) << c.name;
        EXPECT_EQ(queue.Thread().PendingCount(), 0) << c.name;
        // Its poller hears at once that the page will not come (a name it can ask for).
        if (!c.temp.empty() && c.temp.find('\0') == std::string::npos) {
            const TStreamStorage failed = pollReply(c.temp);
            EXPECT_NE(failed.ReadString(rv::Error), "") << c.name;
            EXPECT_EQ(failed.ReadString(rv::TempFileName), "") << c.name;
        }
    }
}

TEST_F(RenderServerTest, ARenderJobWritesWhatWasDrawnAndReportsEveryFailureWithItsReason) {
    const struct {
        const char *name;
        PageImage result;
        bool fail;
        const char *error;  // nullptr: the page is written and reported finished
        foundation::RenderFailure kind = foundation::RenderFailure::Other;
    } cases[] = {
        {"a whole page", {"jpeg bytes", "", ""}, false, nullptr},
        {"a page drawn in part before a content error", {"partial jpeg", "Rendering exception: x", ""}, false, nullptr},
        {"nothing drawn, no reason given", {"", "", ""}, false, "Die Seite kann nicht gezeigt werden."},
        {"nothing drawn: the file could not be read",
         {"", "Die PDF-Datei kann nicht geöffnet werden.", "", RenderOutcome::FileUnreadable}, false,
         "Die PDF-Datei kann nicht geöffnet werden."},
        {"over the work budget",
         {"", "The page needs more work or time than one render may take", "", RenderOutcome::WorkBudget}, false,
         "Die Seite kann nicht gezeigt werden: Sie braucht mehr Rechenarbeit, als eine Darstellung leisten darf."},
        {"the renderer throws", {"jpeg", "", ""}, true, "renderer fails"},
    };
    int n = 0;
    for (const auto &c : cases) {
        fake.result = c.result;
        fake.fail = c.fail;
        const std::string temp = cache + "/" + std::to_string(++n) + ".jpg";
        form.RenderPageJob(job(temp));
        EXPECT_EQ(std::filesystem::exists(temp), c.error == nullptr) << c.name;
        const TStreamStorage reply = pollReply(temp);
        if (c.error) {
            EXPECT_EQ(reply.ReadString(rv::Error), c.error) << c.name;
            EXPECT_EQ(reply.ReadString(rv::TempFileName), "") << c.name;
        } else {
            EXPECT_EQ(testsupport::readFile(temp), c.result.jpeg) << c.name;
            // A finished page's reply is as it always was: TempFileName alone.
            EXPECT_EQ(reply.Count(), 1) << c.name;
            EXPECT_EQ(reply.ReadString(rv::TempFileName), temp) << c.name;
        }
        EXPECT_EQ(pollReply(temp).Count(), 0) << c.name << ": reported once";
    }
    // The job checks the names again: a job that did not come through the pipe gets no further.
    const std::size_t before = fake.calls.size();
    form.RenderPageJob(job("relative.jpg"));
    EXPECT_EQ(fake.calls.size(), before);
}

// The reply follows the kind of result the renderer gives, whatever its text says.
TEST_F(RenderServerTest, TheKindOfRenderResultDecidesTheReplyNotTheWordingOfItsReason) {
    const struct {
        const char *name;
        PageImage result;
        const char *error;  // nullptr: the page is written and reported finished
        foundation::RenderFailure kind = foundation::RenderFailure::Other;
    } cases[] = {
        {"file missing: its own reason", {"", "PDF-Datei fehlt.", "", RenderOutcome::FileUnreadable}, "PDF-Datei fehlt."},
        {"file missing, no reason given", {"", "", "", RenderOutcome::FileUnreadable},
         "Die Seite kann nicht gezeigt werden."},
        {"page missing: its own reason", {"", "Seite 9 gibt es nicht.", "", RenderOutcome::PageMissing},
         "Seite 9 gibt es nicht."},
        {"page missing though bytes came", {"jpeg", "Keine Seite 9.", "", RenderOutcome::PageMissing}, "Keine Seite 9."},
        {"nothing drawn, the reason worded like a whole one",
         {"", "Die Schrift fehlt.", "", RenderOutcome::NothingDrawn},
         "Die Seite kann nicht gezeigt werden. Die Schrift fehlt."},
        {"nothing drawn, a page number in the reason", {"", "Seite 2: zu tief", "", RenderOutcome::NothingDrawn},
         "Die Seite kann nicht gezeigt werden. Seite 2: zu tief"},
        {"partial draw", {"partial jpeg", "Die Seite ist unvollständig.", "", RenderOutcome::DrawnInPart}, nullptr},
        {"partial draw without bytes", {"", "Abbruch", "", RenderOutcome::DrawnInPart},
         "Die Seite kann nicht gezeigt werden. Abbruch"},
        // The reasons a file does not open travel as kinds, whatever their wording.
        {"not a PDF", {"", "x", "", RenderOutcome::NotPDF}, "x", foundation::RenderFailure::NotPDF},
        {"damaged", {"", "x", "", RenderOutcome::Damaged}, "x", foundation::RenderFailure::Damaged},
        {"password needed", {"", "x", "", RenderOutcome::PasswordNeeded}, "x", foundation::RenderFailure::PasswordNeeded},
        {"password wrong, no reason given", {"", "", "", RenderOutcome::PasswordWrong},
         "Die Seite kann nicht gezeigt werden.", foundation::RenderFailure::PasswordWrong},
        {"unsupported encryption", {"", "Adobe.PubSec", "", RenderOutcome::EncryptionUnsupported}, "Adobe.PubSec",
         foundation::RenderFailure::EncryptionUnsupported},
    };
    int n = 0;
    for (const auto &c : cases) {
        fake.result = c.result;
        const std::string temp = cache + "/kind" + std::to_string(++n) + ".jpg";
        form.RenderPageJob(job(temp));
        EXPECT_EQ(std::filesystem::exists(temp), c.error == nullptr) << c.name;
        const TStreamStorage reply = pollReply(temp);
        EXPECT_EQ(reply.ReadString(rv::Error), c.error ? c.error : "") << c.name;
        EXPECT_EQ(reply.ReadString(rv::TempFileName), c.error ? "" : temp) << c.name;
        EXPECT_EQ(foundation::RenderFailureOf(reply), c.kind) << c.name;
    }
}

// A clock that moves on five seconds each time it is read: a page runs past its time limit after a
// few readings, however fast it is drawn.
class LeapingClock final : public platform::Clock {
public:
    TimePoint now() override { return TimePoint{} + std::chrono::seconds(5 * ++reads_); }
    void sleep(Duration) override {}
    bool waitFor(std::condition_variable &, std::unique_lock<std::mutex> &, Duration) override { return false; }

private:
    std::int64_t reads_ = 0;
};

std::string repeated(const std::string &text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A one-page PDF of the box and content; its colour space CS0 has a tint transform that divides by
// zero, so "/CS0 cs 0.5 scn" is a content error.
std::string madePage(const std::string &box, const std::string &content) {
    return testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox " + box +
            " /Resources << /ColorSpace << /CS0 [/Separation /Spot /DeviceGray 5 0 R] >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /FunctionType 4 /Domain [0 1] /Range [0 1] /Length 9 >>\nstream\n{ 0 div }\nendstream",
    });
}

// Each way the program's renderer ends a page reaches the server as its own kind, and the server
// answers a page stopped at one of the renderer's limits in its own words, never in the
// renderer's English.
TEST_F(RenderServerTest, EachRenderStatusHasItsKindAndTheServersOwnWords) {
    const std::string square = "0 0 1 rg 0 0 36 36 re f";
    const struct {
        const char *name;
        std::string box, content;
        int dpi;
        bool leapingClock;
        RenderOutcome outcome;
        const char *error;  // nullptr: the page is written
    } cases[] = {
        {"a whole page", "[0 0 72 72]", square, 72, false, RenderOutcome::Drawn, nullptr},
        {"drawn up to a content error", "[0 0 72 72]", square + " /CS0 cs 0.5 scn", 72, false,
         RenderOutcome::DrawnInPart, nullptr},
        {"ten million dashes", "[0 0 72 72]", "[0.00001] 0 d 0 0 m 72 72 l S", 72, false, RenderOutcome::WorkBudget,
         "Die Seite kann nicht gezeigt werden: Sie braucht mehr Rechenarbeit, als eine Darstellung leisten darf."},
        {"past the time limit", "[0 0 72 72]", repeated("0 0 m ", 10000), 72, true, RenderOutcome::TimeLimit,
         "Die Seite kann nicht gezeigt werden: Sie braucht länger, als eine Darstellung dauern darf."},
        {"a bitmap too large", "[0 0 200000 200000]", square, 72, false, RenderOutcome::PageTooLarge,
         "Die Seite kann nicht gezeigt werden: Sie ist in dieser Auflösung zu groß."},
        {"no usable resolution", "[0 0 72 72]", square, -72, false, RenderOutcome::NothingDrawn,
         "Die Seite kann nicht gezeigt werden. Invalid resolution: -72 DPI"},
    };
    const std::filesystem::path made = dir / "made.pdf";
    const PageRenderer render = FacadePageRenderer();
    int n = 0;
    for (const auto &c : cases) {
        testsupport::writeFile(made, madePage(c.box, c.content));
        {
            // Never destroyed: the server's queue thread may have taken the clock in force for a
            // wait that outlasts this scope.
            static LeapingClock leaping;
            std::optional<platform::ScopedClock> leap;
            if (c.leapingClock)
                leap.emplace(leaping);
            fake.result = render(made.string(), 1, c.dpi, 75, "");
        }
        EXPECT_EQ(fake.result.outcome, c.outcome) << c.name << ": " << fake.result.errorText;
        const std::string temp = cache + "/status" + std::to_string(++n) + ".jpg";
        form.RenderPageJob(job(temp));
        EXPECT_EQ(std::filesystem::exists(temp), c.error == nullptr) << c.name;
        EXPECT_EQ(pollReply(temp).ReadString(rv::Error), c.error ? c.error : "") << c.name;
    }
    // The limits a JPEG page does not reach cheaply here (a content past 64 MB decoded, a vector
    // output past its bytes) are answered alike.
    const struct {
        RenderOutcome outcome;
        const char *error;
    } limits[] = {
        {RenderOutcome::ContentCap, "Die Seite kann nicht gezeigt werden: Ihr Inhalt ist entpackt zu groß."},
        {RenderOutcome::VectorCap, "Die Seite kann nicht gezeigt werden: Sie ergibt zu viele Vektordaten."},
    };
    for (const auto &c : limits) {
        fake.result = PageImage{"", "The page's limit", "", c.outcome};
        const std::string temp = cache + "/status" + std::to_string(++n) + ".jpg";
        form.RenderPageJob(job(temp));
        EXPECT_EQ(pollReply(temp).ReadString(rv::Error), c.error);
    }
}

// The password of a start request reaches the renderer with its page, and only there: the reply,
// the poll's answer and the page image's name never carry it.
TEST_F(RenderServerTest, ThePasswordTravelsToTheRendererAndNowhereElse) {
    const std::string temp = cache + "/pw.jpg";
    TStreamStorage values = start(temp);
    values.WriteString(rv::Password, "s3cr\xC3\xABt");
    const TMessageData reply = exchange(values);
    EXPECT_EQ(reply.Data.ReadString(rv::Password), "");
    fake.result = PageImage{"", "braucht ein Kennwort", "", RenderOutcome::PasswordWrong};
    runQueueUntil([&] { return form.DoneList().Count() == 1; });
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].password, "s3cr\xC3\xABt");
    const TStreamStorage answer = pollReply(temp);
    EXPECT_EQ(foundation::RenderFailureOf(answer), foundation::RenderFailure::PasswordWrong);
    EXPECT_EQ(answer.ReadString(rv::Password), "");
    // A request without one renders without one.
    exchange(start(cache + "/nopw.jpg"));
    runQueueUntil([&] { return form.DoneList().Count() == 1; });
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[1].password, "");
}

TEST_F(RenderServerTest, AnOutputThatCanNeverBeWrittenFailsAtOnceAndTheInputIsNeverItsOutput) {
    std::filesystem::create_directories(cache + "/folder.jpg");
    ASSERT_EQ(::mkfifo((cache + "/fifo.jpg").c_str(), 0600), 0);
    const std::string tooLong = cache + "/" + std::string(300, 'x') + ".jpg";
    const struct {
        const char *name;
        std::string temp;
    } cases[] = {
        {"a folder", cache + "/folder.jpg"},
        {"a FIFO", cache + "/fifo.jpg"},
        {"a name over 255 bytes", tooLong},
        {"under /proc", "/proc/self/x.jpg"},
        {"below a file", pdf.string() + "/x.jpg"},
        {"the input itself", pdf.string()},
    };
    for (const auto &c : cases) {
        const std::int64_t sleeps = clock.sleepCount();
        form.RenderPageJob(job(c.temp));
        EXPECT_EQ(clock.sleepCount(), sleeps) << c.name << ": not retried";
        EXPECT_NE(pollReply(c.temp).ReadString(rv::Error), "") << c.name;
    }
    EXPECT_EQ(testsupport::readFile(pdf), "%PDF-1.4 stand-in") << "the PDF is never replaced by its page";
}

TEST_F(RenderServerTest, AMissingFolderIsNeverMadeAndThePageFailsWithItsReason) {
    const struct {
        const char *name;
        std::filesystem::path folder;  // the first folder that is missing
        std::string temp;
    } cases[] = {
        {"one folder", dir / "missing", (dir / "missing/x.jpg").string()},
        {"a chain of folders", dir / "a", (dir / "a/b/c/x.jpg").string()},
        {"in the cache folder", dir / "FilePreview/sub", cache + "/sub/x.jpg"},
    };
    for (const auto &c : cases) {
        const std::int64_t sleeps = clock.sleepCount();
        form.RenderPageJob(job(c.temp));
        EXPECT_EQ(clock.sleepCount(), sleeps) << c.name << ": not retried";
        EXPECT_EQ(pollReply(c.temp).ReadString(rv::Error), "Verzeichnis kann nicht erstellt werden") << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.folder)) << c.name;
    }
}

TEST_F(RenderServerTest, TheQueueIsBoundedAndTheNewestRequestForAPageWins) {
    // The queue thread takes a first job and waits for the main thread, which does not run
    // events meanwhile: what follows stays waiting.
    exchange(start(cache + "/first.jpg"));
    while (queue.Thread().PendingCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string temp = cache + "/same.jpg";
    exchange(start(temp, 1, 72));
    exchange(start(cache + "/other.jpg", 1, 72));
    exchange(start(cache + "/SAME.jpg", 2, 150));
    EXPECT_EQ(queue.Thread().PendingCount(), 2) << "one render job per page image";
    drainQueue();
    runQueueUntil([&] { return fake.calls.size() >= 3; });
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[2].page, 2) << "the newest request's values, behind the other page";
    EXPECT_EQ(fake.calls[2].dpi, 150);
    // Both requests for the page get their answer from the one render.
    EXPECT_EQ(poll(temp), temp);
    EXPECT_EQ(poll(temp), temp);
    EXPECT_EQ(poll(temp), "");

    // Past the bound the oldest waiting page is dropped and its poller told so.
    exchange(start(cache + "/first.jpg"));
    while (queue.Thread().PendingCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (std::size_t i = 0; i <= TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::MaxWaitingRenders; ++i)
        exchange(start(cache + "/p" + std::to_string(i) + ".jpg"));
    EXPECT_EQ(static_cast<std::size_t>(queue.Thread().PendingCount()),
              TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA::MaxWaitingRenders);
    EXPECT_NE(pollReply(cache + "/p0.jpg").ReadString(rv::Error), "");
    EXPECT_EQ(pollReply(cache + "/p1.jpg").Count(), 0) << "still waiting";
}

TEST_F(RenderServerTest, ASymlinkAtThePageImageNameIsReplacedNotFollowed) {
    std::filesystem::create_directories(cache);
    const auto victim = dir / "victim.txt";
    testsupport::writeFile(victim, "keep me");
    const std::string temp = cache + "/link.jpg";
    std::filesystem::create_symlink(victim, temp);
    form.RenderPageJob(job(temp));
    EXPECT_EQ(testsupport::readFile(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(temp));
    EXPECT_EQ(testsupport::readFile(temp), fake.result.jpeg);
    // No scratch file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), {}), 1);
}

TEST_F(RenderServerTest, ConnectionsThatEachSendOneByteCannotLockOutAPoll) {
    // A hundred connections, more than the server has places, each sending one byte and then
    // nothing; the server has read every byte before the poll comes.
    std::vector<int> hogs;
    for (int i = 0; i < 100; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << i;
        ASSERT_EQ(::send(fd, "L", 1, MSG_NOSIGNAL), 1) << i;
        hogs.push_back(fd);
    }
    for (const int fd : hogs) {
        // What a local socket sent counts against it until the other end has read it.
        int unread = 1;
        for (int i = 0; i < 60000 && ::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(unread, 0);
    }
    const std::string temp = cache + "/x.jpg";
    form.RenderPageJob(job(temp));
    EXPECT_EQ(poll(temp), temp);
    for (const int fd : hogs)
        ::close(fd);
}

TEST_F(RenderServerTest, MalformedValuesAreDroppedAndTheServerGoesOn) {
    // A frame whose values are no well-formed set: a name of odd length, then a length past the end.
    platform::ipc::Frame bad{"", {3, 0, 0, 0, 'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}};
    platform::ipc::PipeClient client(socket);
    EXPECT_EQ(client.Execute(bad, 5000, 5000), platform::ipc::PipeClient::Outcome::NoReply);
    EXPECT_EQ(poll(cache + "/x.jpg"), "");
}

// The server's housekeeping runs while it waits, told how long no request has been served; a
// request served starts that time again.
TEST_F(RenderServerTest, HousekeepingIsToldHowLongNoRequestWasServed) {
    std::vector<platform::Clock::Duration> told;
    form.SetHousekeeping(platform::Clock::Duration(1), [&](platform::Clock::Duration idle) { told.push_back(idle); });
    clock.advance(platform::Clock::Duration(5000));
    runQueueUntil([&] { return !told.empty() && told.back() >= platform::Clock::Duration(5000); });
    const std::string temp = cache + "/p1.jpg";
    exchange(start(temp));
    runQueueUntil([&] { return form.DoneList().Count() == 1; });
    told.clear();
    runQueueUntil([&] { return !told.empty(); });
    EXPECT_LT(told.back(), platform::Clock::Duration(5000));
}

}  // namespace
