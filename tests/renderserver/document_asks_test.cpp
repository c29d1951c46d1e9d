/*
 * Tests how the render server handles slow document asks next to page renders. SlowReader blocks
 * each document read until release(), Ask sends one request on a thread of its own, and the
 * fixture builds render requests carrying a DocumentRequest and exchanges them one at a time. The
 * page renderer records each page it is given and returns fixed JPEG bytes. The tests cover the
 * bound on held asks and busy answers, a time-out answer, shutting down with a read in flight, and
 * attachment bytes written to a checked file name.
 */
#include "foundation/document_protocol.h"
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/clock.h"
#include "platform/qt/ipc/pipe_client.h"
#include "renderserver/post_queue.h"
#include "renderserver/render_server.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace renderserver;
using foundation::DocumentRequest;
using foundation::DocumentRequestKind;
using foundation::RenderRequest;
using foundation::TMessageData;
using foundation::TStreamStorage;
using platform::ipc::PipeClient;
namespace rv = foundation::render_value;

// A document reader as slow as the test wants: each request waits until the test lets them all go.
struct SlowReader {
    // The mutex guards reading, read and released; `changed` is notified on every change to them.
    std::mutex mutex;
    std::condition_variable changed;
    int reading = 0;
    int read = 0;
    bool released = false;

    DocumentReader reader() {
        // Each read counts itself as reading, wakes waitForReading, then blocks until release().
        // Only then does it count as read and answer "answer <page>".
        return [this](const std::string &, const std::string &, int page, const DocumentRequest &) {
            std::unique_lock lock(mutex);
            ++reading;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
            --reading;
            ++read;
            return DocumentAnswer{"answer " + std::to_string(page), {}};
        };
    }
    // Returns once at least `count` reads are blocked at the same time.
    void waitForReading(int count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return reading >= count; });
    }
    int readingNow() {
        std::lock_guard lock(mutex);
        return reading;
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// One ask on a thread of its own, the way the explorer's document service sends it.
struct Ask {
    Ask(const std::filesystem::path &socket, TStreamStorage values)
        : thread([this, socket, values = std::move(values)] {
              PipeClient client(socket);
              if (client.Execute(TMessageData{"", values}.ToFrame(), 5000, 60000) == PipeClient::Outcome::Answered)
                  reply = TMessageData::FromFrame(client.Reply()).Data;
          }) {}
    // Joining in the destructor keeps the thread from outliving `reply` and this object.
    ~Ask() { wait(); }
    void wait() {
        if (thread.joinable())
            thread.join();
    }
    // Declared before `thread`, so it is built before the thread that writes it starts.
    std::optional<TStreamStorage> reply;
    std::thread thread;
};

class DocumentAsksTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::writeFile(pdf, "%PDF-1.4 stand-in");
        std::filesystem::create_directories(cache);
    }

    // A StartRender request for the page, with the document request of the given kind added to the
    // same values.
    TStreamStorage start(int page, DocumentRequestKind kind, const std::string &temp = {}) {
        RenderRequest request;
        request.StartRender = true;
        request.PDFFileName = pdf.string();
        request.CurrentPage = page;
        request.TempFileName = temp;
        TStreamStorage values = request.Write();
        DocumentRequest{.kind = kind}.AddTo(values);
        return values;
    }

    TStreamStorage exchange(const TStreamStorage &values) {
        PipeClient client(socket);
        EXPECT_EQ(client.Execute(TMessageData{"", values}.ToFrame(), 5000, 60000), PipeClient::Outcome::Answered);
        return TMessageData::FromFrame(client.Reply()).Data;
    }

    testsupport::TempDir dir;
    std::filesystem::path socket = dir / "server";
    std::filesystem::path pdf = dir / "a.pdf";
    std::string cache = (dir / "FilePreview").string();
    platform::ManualClock clock;
    // Declared after `clock`, so the clock is installed only once it exists and is removed before
    // it is destroyed.
    platform::ScopedClock scoped{clock};
    PostQueue queue;
    SlowReader slow;
    std::vector<int> rendered;
    PageRenderer renderer = [this](const std::string &, int page, int, int, const std::string &) {
        rendered.push_back(page);
        return PageImage{"\xFF\xD8 jpeg \xFF\xD9", "", ""};
    };
};

// Slow document asks fill every place the server has for them, and more wait to be asked again;
// the page requests of the viewer are answered all the while, and the asks once their reads end.
TEST_F(DocumentAsksTest, ManySlowAsksHoldNoPageBackAndThoseOverTheBoundAreToldBusy) {
    TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA form(renderer, {}, slow.reader());
    ASSERT_TRUE(form.FormCreate(socket));
    // Half the default worker count is the bound on asks held at once.
    const int kHeld = platform::ipc::PipeServer::Options{}.workers / 2;
    std::vector<std::unique_ptr<Ask>> asks;
    for (int i = 1; i <= kHeld; ++i)
        asks.push_back(std::make_unique<Ask>(socket, start(i, DocumentRequestKind::Outline)));
    slow.waitForReading(kHeld);
    // One ask past the bound is answered Busy at once instead of waiting.
    const TStreamStorage busy = exchange(start(99, DocumentRequestKind::Signatures));
    EXPECT_TRUE(busy.ReadBoolean(rv::Busy)) << "past the bound: told at once, never held";

    for (int page = 1; page <= 3; ++page) {
        const std::string temp = cache + "/" + std::to_string(page) + ".jpg";
        RenderRequest request;
        request.StartRender = true;
        request.PDFFileName = pdf.string();
        request.CurrentPage = page;
        request.TempFileName = temp;
        // A start request gets an empty reply. Polls then carry only the file name, with Qt events
        // processed between them, until the server reports that file as done.
        EXPECT_EQ(exchange(request.Write()).Count(), 0);
        RenderRequest poll;
        poll.TempFileName = temp;
        std::string done;
        while (done.empty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            done = exchange(poll.Write()).ReadString(rv::TempFileName);
        }
        EXPECT_EQ(done, temp);
    }
    EXPECT_EQ(rendered, (std::vector<int>{1, 2, 3}));
    // The slow reads are still blocked after all three pages were served.
    EXPECT_EQ(slow.readingNow(), kHeld) << "every page came while the slow asks were still held";

    slow.release();
    for (int i = 1; i <= kHeld; ++i) {
        // Ask i asked for page i, so its answer must be "answer i".
        Ask &ask = *asks[static_cast<std::size_t>(i - 1)];
        ask.wait();
        ASSERT_TRUE(ask.reply) << i;
        const std::vector<std::uint8_t> answer = ask.reply->ReadStream(rv::Answer);
        EXPECT_EQ(std::string(answer.begin(), answer.end()), "answer " + std::to_string(i));
    }
    // The one told busy is answered when it asks again.
    const std::vector<std::uint8_t> later = exchange(start(99, DocumentRequestKind::Signatures)).ReadStream(rv::Answer);
    EXPECT_EQ(std::string(later.begin(), later.end()), "answer 99");
    form.FormDestroy();
}

TEST_F(DocumentAsksTest, AnAskPastTheTimeOutIsAnsweredSoAndTheServerGoesOn) {
    platform::ipc::PipeServer::Options options;
    // With a 50 ms hold limit and the reader blocked, the reply carries TimedOut and no Answer.
    options.heldTimeoutMs = 50;
    TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA form(renderer, options, slow.reader());
    ASSERT_TRUE(form.FormCreate(socket));
    const TStreamStorage late = exchange(start(1, DocumentRequestKind::Outline));
    EXPECT_TRUE(late.ReadBoolean(rv::TimedOut));
    EXPECT_FALSE(late.Exists(rv::Answer));
    // Releasing frees the blocked read, so the next ask gets a real answer.
    slow.release();
    const std::vector<std::uint8_t> answer = exchange(start(2, DocumentRequestKind::Words)).ReadStream(rv::Answer);
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "answer 2");
    form.FormDestroy();
}

TEST_F(DocumentAsksTest, TheServerEndsWithAsksInFlight) {
    TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA form(renderer, {}, slow.reader());
    ASSERT_TRUE(form.FormCreate(socket));
    Ask ask(socket, start(1, DocumentRequestKind::Links));
    slow.waitForReading(1);
    // The read cannot be cut short: the end waits for it.
    std::thread letGo([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        slow.release();
    });
    form.FormDestroy();
    letGo.join();
    ask.wait();
    EXPECT_EQ(slow.read, 1);
}

// An attachment's bytes go to the file the request names; an unsafe name is refused.
TEST_F(DocumentAsksTest, AnAttachmentsBytesAreWrittenToTheFileNamed) {
    // Released before the server starts, so every read returns at once.
    slow.release();
    TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA form(renderer, {}, slow.reader());
    ASSERT_TRUE(form.FormCreate(socket));
    const std::string file = cache + "/att";
    // With AttachmentBytes and a file name, the answer's bytes go into that file, and the reply
    // names the file instead of carrying an Answer.
    const TStreamStorage reply = exchange(start(3, DocumentRequestKind::AttachmentBytes, file));
    EXPECT_EQ(reply.ReadString(rv::TempFileName), file);
    EXPECT_EQ(testsupport::readFile(file), "answer 3");
    EXPECT_FALSE(reply.Exists(rv::Answer));
    // A name that climbs out of the folder with ".." is refused with an error and no file name.
    const TStreamStorage refused = exchange(start(3, DocumentRequestKind::AttachmentBytes, cache + "/../att"));
    EXPECT_NE(refused.ReadString(rv::Error), "");
    EXPECT_EQ(refused.ReadString(rv::TempFileName), "");
    form.FormDestroy();
}

}  // namespace
