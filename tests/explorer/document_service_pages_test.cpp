#include "explorer/service/document_service_pages.h"

#include "foundation/queue_thread.h"
#include "foundation/render_protocol.h"
#include "platform/clock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using explorer::TFilePreviewRecord;
using explorer::TThreadedFilePreview;
namespace rv = foundation::render_value;

// The page answers of a document service, as a window receives them.
class PreviewWindow : public QObject {
public:
    explicit PreviewWindow(explorer::TDocumentService &service)
    {
        connect(&service, &explorer::TDocumentService::pageArrived, this,
                [this](const TFilePreviewRecord &rec) { results.push_back(rec); });
    }
    std::vector<TFilePreviewRecord> results;

    const TFilePreviewRecord &waitForResult(std::size_t count = 1)
    {
        while (results.size() < count) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return results[count - 1];
    }
};

// A window's page client: the service, the page cache in front of it, and the answers.
struct Client {
    Client(explorer::TRenderTransport transport, std::filesystem::path cache)
        : service(nullptr, std::move(transport)), preview(service, std::move(cache))
    {
    }
    explorer::TDocumentService service;
    TThreadedFilePreview preview;
    PreviewWindow window{service};
};

// A render server played by the test: it counts starts and polls and answers as scripted.
struct FakeServer {
    std::mutex mutex;
    int starts = 0, polls = 0;
    bool answers = true;
    int finishedOnPoll = 0;  // 0: never
    bool writeImage = true;
    bool throwOnPoll = false;
    std::string errorOnPoll;  // the server's reason for a failed page, given on every poll
    // Starts that find no server (the one that heard nothing has gone; polls reach a new one).
    int startsUnheard = 0;
    // A page is finished only after a start reached this server.
    bool finishedOnlyAfterAStart = false;
    int startsHeard = 0;
    // While set, a poll waits (as a slow server would) until it is cleared.
    bool holdPolls = false;
    std::condition_variable released;
    std::vector<std::string> polled;  // the TempFileName of each poll

    explorer::TRenderTransport transport()
    {
        return [this](const foundation::TStreamStorage &values, int connectWait, int readTimeout,
                      std::stop_token) -> std::optional<foundation::TStreamStorage> {
            EXPECT_EQ(connectWait, 5000);
            EXPECT_EQ(readTimeout, 1000);
            std::lock_guard guard(mutex);
            auto request = foundation::RenderRequest::Read(values);
            if (request.StartRender) {
                ++starts;
                if (!answers || starts <= startsUnheard) return std::nullopt;
                ++startsHeard;
                if (writeImage) testsupport::writeFile(request.TempFileName, "jpeg");
                return foundation::TStreamStorage();
            }
            ++polls;
            polled.push_back(request.TempFileName);
            if (throwOnPoll) throw std::runtime_error("damaged reply");
            if (!answers) return std::nullopt;
            if (!errorOnPoll.empty()) return foundation::RenderPollErrorReply(errorOnPoll);
            if (holdPolls) {
                std::unique_lock lock(mutex, std::adopt_lock);
                released.wait(lock, [this] { return !holdPolls; });
                lock.release();
                return foundation::RenderPollReply("");
            }
            const bool finished = finishedOnPoll && polls >= finishedOnPoll && (!finishedOnlyAfterAStart || startsHeard > 0);
            return foundation::RenderPollReply(finished ? request.TempFileName : "");
        };
    }
};

class ThreadedFilePreviewTest : public testing::Test {
protected:
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    testsupport::TempDir dir;
    std::string pdf = (dir / "a.pdf").string();
    void SetUp() override { testsupport::writeFile(pdf, "%PDF-1.4"); }
};

struct PollCase {
    const char *name;
    bool answers;
    int finishedOnPoll;
    int timeoutMs;
    int expectedStarts, expectedPolls;
    bool error;
    const char *errorText;
};

TEST_F(ThreadedFilePreviewTest, TriesWaitsAndPolls)
{
    const PollCase cases[] = {
        {"no server", false, 0, 30000, 3, 3, true, explorer::kRenderNotAnswering},
        {"finished on the 5th poll", true, 5, 30000, 1, 5, false, ""},
        {"never finished", true, 0, 1000, 1, 10, true, explorer::kRenderTimedOut},
        {"time-out below one poll", true, 0, 50, 1, 1, true, explorer::kRenderTimedOut},
    };
    for (const PollCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        server.answers = c.answers;
        server.finishedOnPoll = c.finishedOnPoll;
        {
            Client client(server.transport(), dir / "cache");
            auto &preview = client.preview;
            auto &window = client.window;
            preview.RequestPageImage(pdf, 2, 72, "", c.timeoutMs);
            const TFilePreviewRecord &rec = window.waitForResult();
            EXPECT_EQ(rec.PDFFileName, pdf);
            EXPECT_EQ(rec.RenderError, c.error);
            EXPECT_EQ(rec.RenderErrorText, c.errorText);
            EXPECT_EQ(rec.TempFileName, c.error ? "" : preview.PageImageName(pdf, 2));
        }
        EXPECT_EQ(server.starts, c.expectedStarts);
        EXPECT_EQ(server.polls, c.expectedPolls);
    }
}

// A server that ended is started again by the request that finds none, which is then asked once
// more; within five seconds of a start no second one is made, and a start that fails says why.
TEST_F(ThreadedFilePreviewTest, AServerThatEndedIsStartedAgainAndAskedOnceMore)
{
    FakeServer server;
    server.answers = false;
    server.finishedOnPoll = 1;
    std::atomic<int> launches{0};
    std::string launchFailure;
    explorer::TRenderServerRestarter restarter([&] {
        ++launches;
        if (launchFailure.empty()) {
            std::lock_guard guard(server.mutex);
            server.answers = true;
        }
        return launchFailure;
    });
    Client client(server.transport(), dir / "cache");
    auto &preview = client.preview;
    auto &window = client.window;
    client.service.SetServerRestart([&] { return restarter.Restart(); });

    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    const TFilePreviewRecord first = window.waitForResult(1);
    EXPECT_FALSE(first.RenderError) << first.RenderErrorText;
    EXPECT_EQ(first.TempFileName, preview.PageImageName(pdf, 1));
    EXPECT_EQ(launches, 1);

    // Gone again at once: no second start within the interval, but the request is asked again.
    {
        std::lock_guard guard(server.mutex);
        server.answers = false;
    }
    launchFailure = "PDF Render lässt sich nicht starten: kaputt";
    preview.RequestPageImage(pdf, 2, 72, "", 30000);
    const TFilePreviewRecord second = window.waitForResult(2);
    EXPECT_TRUE(second.RenderError);
    EXPECT_EQ(launches, 1);

    // After the interval the start is tried again; its failure is the reason shown.
    clock.advance(platform::Clock::Duration(explorer::TRenderServerRestarter::kIntervalMs));
    preview.RequestPageImage(pdf, 3, 72, "", 30000);
    const TFilePreviewRecord third = window.waitForResult(3);
    EXPECT_TRUE(third.RenderError);
    EXPECT_EQ(third.RenderErrorText, launchFailure);
    EXPECT_EQ(third.Error, launchFailure);
    EXPECT_EQ(launches, 2);
}

// The start found no server, but the polls are answered: another request has started a new server
// meanwhile, which never heard of this page. It gets the start once more instead of being polled
// for nothing until the time-out.
TEST_F(ThreadedFilePreviewTest, AStartNoServerHeardIsSentAgainToTheServerThatAnswersThePolls)
{
    FakeServer server;
    server.startsUnheard = explorer::TServerExchange::kTries;
    server.finishedOnlyAfterAStart = true;
    server.finishedOnPoll = 1;
    Client client(server.transport(), dir / "cache");
    client.preview.RequestPageImage(pdf, 1, 72, "", 1000);
    const TFilePreviewRecord &rec = client.window.waitForResult();
    EXPECT_FALSE(rec.RenderError) << rec.RenderErrorText;
    EXPECT_EQ(rec.TempFileName, client.preview.PageImageName(pdf, 1));
    EXPECT_EQ(server.startsHeard, 1);
}

TEST_F(ThreadedFilePreviewTest, FailureInsideTheJobIsAnErrorNeverFinished)
{
    FakeServer server;
    server.throwOnPoll = true;
    Client client(server.transport(), dir / "cache");
    auto &preview = client.preview;
    auto &window = client.window;
    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    const TFilePreviewRecord &rec = window.waitForResult();
    EXPECT_TRUE(rec.RenderError);
    EXPECT_EQ(rec.TempFileName, "");
    EXPECT_EQ(server.polls, 3);
}

TEST_F(ThreadedFilePreviewTest, AFailedRenderIsReportedWithTheServersReasonAtOnce)
{
    FakeServer server;
    server.errorOnPoll = "Die PDF-Datei kann nicht geöffnet werden.";
    Client client(server.transport(), dir / "cache");
    auto &preview = client.preview;
    auto &window = client.window;
    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    const TFilePreviewRecord &rec = window.waitForResult();
    EXPECT_TRUE(rec.RenderError);
    EXPECT_EQ(rec.Error, server.errorOnPoll);
    EXPECT_EQ(rec.RenderErrorText, server.errorOnPoll);
    EXPECT_EQ(rec.TempFileName, "");
    EXPECT_EQ(server.polls, 1) << "no polling on to the time-out";
}

TEST_F(ThreadedFilePreviewTest, ANewRequestEndsTheRunningPollAndOnlyItIsAnswered)
{
    const std::string good = (dir / "b.pdf").string();
    testsupport::writeFile(good, "%PDF-1.4");
    FakeServer server;
    server.holdPolls = true;
    Client client(server.transport(), dir / "cache");
    auto &preview = client.preview;
    auto &window = client.window;
    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    // The first job is in its first poll, which the server holds.
    for (;;) {
        {
            std::lock_guard guard(server.mutex);
            if (server.polls == 1) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    preview.RequestPageImage(good, 1, 72, "", 30000);
    {
        std::lock_guard guard(server.mutex);
        server.holdPolls = false;
        server.finishedOnPoll = 2;
    }
    server.released.notify_all();
    const TFilePreviewRecord &rec = window.waitForResult();
    EXPECT_EQ(rec.PDFFileName, good);
    EXPECT_FALSE(rec.RenderError);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(window.results.size(), 1u) << "the cancelled request answers nothing";
    std::lock_guard guard(server.mutex);
    EXPECT_EQ(server.polled, (std::vector<std::string>{preview.PageImageName(pdf, 1), preview.PageImageName(good, 1)}))
        << "the first job polled no more once the second was asked for";
}

TEST_F(ThreadedFilePreviewTest, CachedPageIsShownUntilThePdfChanges)
{
    FakeServer server;
    server.finishedOnPoll = 1;
    Client client(server.transport(), dir / "cache");
    auto &preview = client.preview;
    auto &window = client.window;

    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    EXPECT_FALSE(window.waitForResult(1).RenderError);
    EXPECT_EQ(preview.TimeCount(), 1);

    preview.RequestPageImage(pdf, 1, 72, "", 30000);  // from the cache: no traffic
    EXPECT_EQ(window.waitForResult(2).TempFileName, preview.PageImageName(pdf, 1));
    EXPECT_EQ(server.starts, 1);

    // A newer file (even within the same 2-second step) renders again.
    auto stamp = std::filesystem::last_write_time(pdf);
    std::filesystem::last_write_time(pdf, stamp + std::chrono::milliseconds(1));
    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    EXPECT_FALSE(window.waitForResult(3).RenderError);
    EXPECT_EQ(server.starts, 2);

    // So does a file replaced by a rename with its size and time kept, under another name (no
    // render of the file before, still under way at the server, can answer for it); the page
    // image of the file before goes.
    const std::string before = preview.PageImageName(pdf, 1);
    const std::string beside = pdf + ".neu";
    testsupport::writeFile(beside, testsupport::readFile(pdf));
    std::filesystem::last_write_time(beside, std::filesystem::last_write_time(pdf));
    std::filesystem::rename(beside, pdf);
    EXPECT_NE(preview.PageImageName(pdf, 1), before);
    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    EXPECT_EQ(window.waitForResult(4).TempFileName, preview.PageImageName(pdf, 1));
    EXPECT_EQ(server.starts, 3) << "the page of the file before was taken for the new one";
    EXPECT_FALSE(std::filesystem::exists(before)) << "the page of the file before stays in the cache";

    preview.ClearTimes();
    EXPECT_EQ(preview.TimeCount(), 0);
    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    window.waitForResult(5);
    EXPECT_EQ(server.starts, 4);

    // The same path in other letters names other image files, and is rendered by itself.
    std::string upper = (dir / "A.pdf").string();
    testsupport::writeFile(upper, "%PDF-1.4");
    EXPECT_NE(preview.PageImageName(upper, 1), preview.PageImageName(pdf, 1));
}

TEST_F(ThreadedFilePreviewTest, FailedRenderNeverLeavesTheOldPageImageValid)
{
    FakeServer server;
    server.finishedOnPoll = 1;
    Client client(server.transport(), dir / "cache");
    auto &preview = client.preview;
    auto &window = client.window;
    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    window.waitForResult(1);

    std::filesystem::last_write_time(pdf, std::filesystem::last_write_time(pdf) + std::chrono::seconds(5));
    server.answers = false;
    preview.RequestPageImage(pdf, 1, 72, "", 30000);
    EXPECT_TRUE(window.waitForResult(2).RenderError);
    server.answers = true;
    server.writeImage = false;
    server.finishedOnPoll = 0;
    preview.RequestPageImage(pdf, 1, 72, "", 200);  // must ask again, not take the old image
    EXPECT_TRUE(window.waitForResult(3).RenderError);
}

TEST_F(ThreadedFilePreviewTest, CacheFolderGoesWithTheComponentUnlessKept)
{
    FakeServer server;
    {
        Client client(server.transport(), dir / "cache");
        EXPECT_TRUE(std::filesystem::is_directory(dir / "cache"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "cache"));
    {
        Client client(server.transport(), dir / "kept");
        client.preview.KeepCache = true;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "kept"));
}

// The render server makes no folders: a view's client whose shared cache folder the main
// window's client took away makes it again before it asks for a page.
TEST_F(ThreadedFilePreviewTest, TheCacheFolderIsThereWhenTheServerIsAsked)
{
    FakeServer server;
    server.finishedOnPoll = 1;
    bool folderThere = false;
    auto transport = server.transport();
    auto watching = [&](const foundation::TStreamStorage &values, int connectWait, int readTimeout,
                        std::stop_token stop) {
        if (foundation::RenderRequest::Read(values).StartRender)
            folderThere = std::filesystem::is_directory(dir / "shared");
        return transport(values, connectWait, readTimeout, stop);
    };
    Client client(watching, dir / "shared");
    auto &view = client.preview;
    auto &window = client.window;
    view.KeepCache = true;
    std::make_unique<Client>(server.transport(), dir / "shared").reset();
    ASSERT_FALSE(std::filesystem::exists(dir / "shared"));
    view.RequestPageImage(pdf, 1, 72, "", 30000);
    EXPECT_FALSE(window.waitForResult(1).RenderError);
    EXPECT_TRUE(folderThere);
}

// Pages asked for while one is being polled: the waiting ones are dropped unasked, only the newest
// is rendered, after the running one ends.
TEST_F(ThreadedFilePreviewTest, OfPagesAskedWhileOneRunsOnlyTheNewestIsAsked)
{
    FakeServer server;
    server.holdPolls = true;
    Client client(server.transport(), dir / "cache");
    client.preview.RequestPageImage(pdf, 1, 72, "", 30000);
    for (;;) {
        {
            std::lock_guard guard(server.mutex);
            if (server.polls == 1) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client.preview.RequestPageImage(pdf, 2, 72, "", 30000);
    client.preview.RequestPageImage(pdf, 3, 72, "", 30000);
    {
        std::lock_guard guard(server.mutex);
        server.holdPolls = false;
        server.finishedOnPoll = 2;
    }
    server.released.notify_all();
    const TFilePreviewRecord &rec = client.window.waitForResult();
    EXPECT_EQ(rec.TempFileName, client.preview.PageImageName(pdf, 3));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(client.window.results.size(), 1u);
    std::lock_guard guard(server.mutex);
    EXPECT_EQ(server.starts, 2) << "page 2 was asked for";
}

}  // namespace
