#include "renderserver/render_server.h"

#include "foundation/render_protocol.h"
#include "platform/clock.h"
#include "platform/qt/ipc/pipe_client.h"
#include "renderserver/post_queue.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace renderserver;
using foundation::RenderRequest;
using foundation::TMessageData;
using foundation::TStreamStorage;
namespace rv = foundation::render_value;

struct RenderCall {
    std::string file;
    int page, dpi, quality;
};

// The page renderer's stand-in: records its calls and gives back what the test set.
struct FakeRenderer {
    std::vector<RenderCall> calls;
    PageImage result{"\xFF\xD8 jpeg \xFF\xD9", ""};
    bool fail = false;

    PageRenderer renderer() {
        return [this](const std::string &file, int page, int dpi, int quality) {
            calls.push_back({file, page, dpi, quality});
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
    EXPECT_EQ(fake.calls[1].dpi, 150);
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
    }
}

TEST_F(RenderServerTest, ARenderJobWritesOnlyWhatWasDrawnAndSwallowsEveryFailure) {
    const struct {
        const char *name;
        PageImage result;
        bool fail;
        bool reported;
    } cases[] = {
        {"a whole page", {"jpeg bytes", ""}, false, true},
        {"a page drawn in part before a content error", {"partial jpeg", "Rendering exception: x"}, false, true},
        {"nothing drawn: the file could not be read", {"", ""}, false, false},
        {"the renderer throws", {"jpeg", ""}, true, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        fake.result = c.result;
        fake.fail = c.fail;
        const std::string temp = cache + "/" + std::to_string(++n) + ".jpg";
        TStreamStorage job;
        job.WriteString(rv::PDFFileName, pdf.string());
        job.WriteInteger(rv::CurrentPage, 1);
        job.WriteString(rv::TempFileName, temp);
        form.RenderPageJob(job);
        EXPECT_EQ(std::filesystem::exists(temp), c.reported) << c.name;
        EXPECT_EQ(form.DoneList().Take(temp), c.reported) << c.name;
        if (c.reported) {
            EXPECT_EQ(testsupport::readFile(temp), c.result.jpeg) << c.name;
        }
    }
    // The job checks the names again: a job that did not come through the pipe gets no further.
    const std::size_t before = fake.calls.size();
    TStreamStorage job;
    job.WriteString(rv::PDFFileName, pdf.string());
    job.WriteString(rv::TempFileName, "relative.jpg");
    form.RenderPageJob(job);
    EXPECT_EQ(fake.calls.size(), before);
}

TEST_F(RenderServerTest, ASymlinkAtThePageImageNameIsReplacedNotFollowed) {
    std::filesystem::create_directories(cache);
    const auto victim = dir / "victim.txt";
    testsupport::writeFile(victim, "keep me");
    const std::string temp = cache + "/link.jpg";
    std::filesystem::create_symlink(victim, temp);
    TStreamStorage job;
    job.WriteString(rv::PDFFileName, pdf.string());
    job.WriteString(rv::TempFileName, temp);
    form.RenderPageJob(job);
    EXPECT_EQ(testsupport::readFile(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(temp));
    EXPECT_EQ(testsupport::readFile(temp), fake.result.jpeg);
    // No scratch file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), {}), 1);
}

TEST_F(RenderServerTest, MalformedValuesAreDroppedAndTheServerGoesOn) {
    // A frame whose values are no well-formed set: a name of odd length, then a length past the end.
    platform::ipc::Frame bad{"", {3, 0, 0, 0, 'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}};
    platform::ipc::PipeClient client(socket);
    EXPECT_EQ(client.Execute(bad, 5000, 5000), platform::ipc::PipeClient::Outcome::NoReply);
    EXPECT_EQ(poll(cache + "/x.jpg"), "");
}

}  // namespace
