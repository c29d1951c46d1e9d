/*
 * Tests the document service's non-page requests (words, links, attachment list, attachment bytes,
 * signatures, outline) against a render server that the test plays through a transport lambda.
 * FakeServer records every start request and writes page images or attachment bytes into the file
 * the request names. It answers the document kinds on their own connection, and can hold them
 * there. Replies and PageWindow collect the service's replied and pageArrived signals by spinning
 * the Qt event loop. The tests check the values sent, the parsed reply types, follow-up requests
 * for short words replies, failure kinds and texts, the separation of the page and document
 * queues, busy retries, time-outs, and stopping when the service goes.
 */
#include "explorer/service/document_service.h"

#include "explorer/service/document_service_pages.h"
#include "foundation/queue_thread.h"
#include "foundation/render_protocol.h"
#include "platform/clock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

namespace {

using explorer::TDocumentReply;
using explorer::TDocumentService;
using foundation::DocumentRequestKind;
namespace rv = foundation::render_value;

// A render server played by the test: page images written at the start request and reported at
// the first poll, document requests answered on their connection (an attachment's bytes in the
// file named); document requests can be held as a slow server would.
struct FakeServer {
    // Guards every field below, because the transport runs on the service's threads while the test
    // body changes the flags.
    std::mutex mutex;
    // Woken by release() so that held document requests go on.
    std::condition_variable released;
    // While true, a start of a kind answered on the connection waits inside the transport.
    bool holdDocuments = false;
    // False makes every call return nullopt, as if no server were there at all.
    bool answers = true;
    std::string documentError;    // the server's reason, for every document request
    std::string documentReply;    // "" : a proper reply of the kind
    // For example, a range of 1-10 with 4 here yields pages 1 to 4 only.
    int wordsPagesAtMost = 60;    // a words reply stops short after so many pages
    // A copy of each start request's values, in arrival order; the tests read the kind, pages and
    // password back from these.
    std::vector<foundation::TStreamStorage> starts;

    // Polls are answered at once as finished with their own TempFileName, so a page image written
    // at its start is reported at the first poll.
    explorer::TRenderTransport transport() {
        return [this](const foundation::TStreamStorage &values, int, int,
                      std::stop_token) -> std::optional<foundation::TStreamStorage> {
            // A unique_lock rather than a guard, because the wait below needs one it can release.
            std::unique_lock lock(mutex);
            if (!answers)
                return std::nullopt;
            const auto request = foundation::RenderRequest::Read(values);
            const auto document = foundation::DocumentRequest::Read(values);
            if (!request.StartRender)
                return foundation::RenderPollReply(request.TempFileName);
            starts.push_back(values);
            // Without a document part, or for kinds not answered on the connection, the request is
            // treated like a page: the image file is written and an empty reply returned.
            if (!document || !foundation::AnsweredOnConnection(document->kind)) {
                testsupport::writeFile(request.TempFileName, "jpeg");
                return foundation::TStreamStorage();
            }
            // The wait releases the mutex, so the test can lock it to change flags or call
            // release() meanwhile.
            released.wait(lock, [this] { return !holdDocuments; });
            if (!documentError.empty())
                return foundation::RenderPollErrorReply(documentError, foundation::RenderFailure::PasswordNeeded);
            // documentReply, when set, replaces the proper reply, e.g. "{not json" to provoke an
            // unreadable answer.
            const std::string bytes =
                documentReply.empty() ? replyOf(*document, request, wordsPagesAtMost) : documentReply;
            // Attachment bytes go into the named file and are reported like a finished page; every
            // other kind comes back as a document answer.
            if (document->kind != DocumentRequestKind::AttachmentBytes)
                return foundation::DocumentAnswerReply(bytes);
            testsupport::writeFile(request.TempFileName, bytes);
            return foundation::RenderPollReply(request.TempFileName);
        };
    }

    static std::string replyOf(const foundation::DocumentRequest &document, const foundation::RenderRequest &request,
                               int wordsPagesAtMost) {
        switch (document.kind) {
        case DocumentRequestKind::Words: {
            // Every page of the range, as a server answers, or its first ones alone.
            std::vector<foundation::PageWords> pages;
            // max keeps at least the first page when lastPage lies below it. For CurrentPage 5,
            // lastPage 10 and at most 4, pages 5 to 8 are returned.
            const int last = std::max(request.CurrentPage, document.lastPage);
            for (int page = request.CurrentPage; page <= last && page < request.CurrentPage + wordsPagesAtMost; ++page)
                pages.push_back({page, {612, 792, 90}, {{{72, 80, 120, 94}, 0, "IBAN"}}});
            return foundation::WritePageWords(pages);
        }
        case DocumentRequestKind::Links:
            // One link pointing to page 3, which the first test checks.
            return foundation::WritePageLinks(
                {request.CurrentPage, {612, 792, 0}, {{{1, 2, 3, 4}, foundation::LinkKind::Page, "", 3}}});
        case DocumentRequestKind::Attachments:
            return foundation::WriteAttachmentList({{"factur-x.xml", 12, "text/xml", ""}});
        default:
            // Also the contents of the attachment copy that the first test reads back.
            return "<xml/>";
        }
    }

    // The flag is cleared under the lock before notifying, so a waiter that wakes sees it cleared.
    void release() {
        {
            std::lock_guard guard(mutex);
            holdDocuments = false;
        }
        released.notify_all();
    }
};

// Collects replied signals in order; waitFor spins the event loop with no bound until that many
// have come, then returns the last.
class Replies : public QObject {
public:
    explicit Replies(TDocumentService &docs) {
        QObject::connect(&docs, &TDocumentService::replied, this, [this](const TDocumentReply &r) { got.push_back(r); });
    }
    const TDocumentReply &waitFor(std::size_t count) {
        while (got.size() < count)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return got[count - 1];
    }
    std::vector<TDocumentReply> got;
};

// Counts valid page records only (the bool adds 0 or 1).
class PageWindow : public QObject {
public:
    explicit PageWindow(TDocumentService &service)
    {
        connect(&service, &TDocumentService::pageArrived, this,
                [this](const explorer::TFilePreviewRecord &rec) { results += rec.Valid; });
    }
    int results = 0;
};

class DocumentServiceTest : public testing::Test {
protected:
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    testsupport::TempDir dir;
    std::string pdf = (dir / "a.pdf").string();
    FakeServer server;
    void SetUp() override { testsupport::writeFile(pdf, "%PDF-1.4"); }
};

// Four kinds asked in one go; their starts are checked in request order, and the kind and
// last-page values are read straight from the stored request.
TEST_F(DocumentServiceTest, EachKindIsAskedWithItsValuesAndAnsweredWithParsedData) {
    TDocumentService docs(nullptr, server.transport(), dir / "docs");
    Replies replies(docs);
    const std::uint64_t words = docs.RequestWords(pdf, 2, 4, "geheim");
    docs.RequestLinks(pdf, 3);
    docs.RequestAttachments(pdf);
    docs.RequestAttachment(pdf, 0);
    replies.waitFor(4);
    ASSERT_EQ(server.starts.size(), 4u);
    const auto first = foundation::RenderRequest::Read(server.starts[0]);
    EXPECT_EQ(first.PDFFileName, pdf);
    EXPECT_EQ(first.CurrentPage, 2);
    EXPECT_EQ(first.Password, "geheim");
    EXPECT_EQ(server.starts[0].ReadInteger(rv::Kind), 1);
    EXPECT_EQ(server.starts[0].ReadInteger(rv::LastPage), 4);
    EXPECT_EQ(server.starts[3].ReadInteger(rv::Kind), 4);

    const auto &r = replies.got;
    EXPECT_EQ(r[0].Id, words);
    ASSERT_TRUE(r[0].Ok()) << explorer::FailureText(r[0]);
    const auto *words0 = r[0].As<explorer::TAskWords>();
    ASSERT_TRUE(words0);
    EXPECT_EQ(words0->First, 2);
    EXPECT_EQ(words0->Last, 4);
    ASSERT_EQ(words0->Pages.size(), 3u);
    EXPECT_EQ(words0->Pages[2].page, 4);
    EXPECT_EQ(words0->Pages[0].words[0].text, "IBAN");
    EXPECT_EQ(words0->Pages[0].geometry.rotate, 90);
    ASSERT_TRUE(r[1].Ok() && r[1].As<explorer::TAskLinks>());
    EXPECT_EQ(r[1].As<explorer::TAskLinks>()->Links.links.at(0).page, 3);
    ASSERT_TRUE(r[2].Ok() && r[2].As<explorer::TAskAttachments>());
    EXPECT_EQ(r[2].As<explorer::TAskAttachments>()->List.at(0).name, "factur-x.xml");
    ASSERT_TRUE(r[3].Ok() && r[3].As<explorer::TAskAttachment>());
    const std::string copy = r[3].As<explorer::TAskAttachment>()->File;
    EXPECT_EQ(testsupport::readFile(copy), "<xml/>");
    // Parsed replies are not left behind; the attachment's copy stays until forgotten.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "docs"), {}), 1);
    // Forgetting the attachment's copy deletes its file.
    docs.ForgetFile(copy);
    EXPECT_FALSE(std::filesystem::exists(copy));
}

// A reply of crowded pages stops short of its range: the rest is asked for at once, until every
// page came, each once, in replies of their own.
TEST_F(DocumentServiceTest, AWordsReplyThatStopsShortIsFollowedByTheRestOfItsRange) {
    // Traced for the first case: 1-10 at most 4 gives pages 1-4, so 5-10 is asked and yields 5-8,
    // then 9-10 finishes. For the fourth, 1-59 come first, then 60-60.
    const struct {
        int first, last, atMost;
        std::vector<std::pair<int, int>> asked;  // the ranges asked of the server
    } cases[] = {
        {1, 10, 4, {{1, 10}, {5, 10}, {9, 10}}},
        {3, 3, 1, {{3, 3}}},
        {2, 7, 6, {{2, 7}}},
        {1, 60, 59, {{1, 60}, {60, 60}}},
    };
    for (const auto &c : cases) {
        server.starts.clear();
        server.wordsPagesAtMost = c.atMost;
        TDocumentService docs(nullptr, server.transport(), dir / "docs");
        Replies replies(docs);
        const std::uint64_t id = docs.RequestWords(pdf, c.first, c.last);
        // Bounded, so that a rest never asked for fails the test instead of holding it; at least a
        // tenth of a second, so that a rest asked for twice shows.
        const auto settle = [&](int rounds) {
            // At least ten rounds (about 0.1 s) so that a duplicate follow-up would show, then
            // stop as soon as as many replies came as ranges are expected.
            for (int i = 0; i < rounds && (i < 10 || replies.got.size() < c.asked.size()); ++i) {
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        settle(1000);
        std::vector<std::pair<int, int>> asked;
        for (const foundation::TStreamStorage &start : server.starts)
            asked.emplace_back(foundation::RenderRequest::Read(start).CurrentPage, start.ReadInteger(rv::LastPage));
        EXPECT_EQ(asked, c.asked) << c.first << "-" << c.last;
        std::vector<int> pages;
        for (const TDocumentReply &reply : replies.got) {
            EXPECT_TRUE(reply.Ok() && reply.Id == id) << explorer::FailureText(reply);
            for (const foundation::PageWords &page : reply.As<explorer::TAskWords>()->Pages)
                pages.push_back(page.page);
        }
        // The expected pages first..last in order; comparing in order proves each page came once.
        std::vector<int> every(static_cast<std::size_t>(c.last - c.first + 1));
        std::iota(every.begin(), every.end(), c.first);
        EXPECT_EQ(pages, every) << c.first << "-" << c.last;
    }
}

TEST_F(DocumentServiceTest, FailuresCarryTheirReason) {
    const struct {
        const char *name;
        std::string error, reply;
        bool answers;
        explorer::TServiceFailure failure;
        const char *expected;
    } cases[] = {
        {"the server's reason", "Die PDF-Datei ist verschlüsselt und braucht ein Kennwort.", "", true,
         explorer::TServiceFailure::Server, "Die PDF-Datei ist verschlüsselt und braucht ein Kennwort."},
        {"a reply that is no reply", "", "{not json", true, explorer::TServiceFailure::Unreadable,
         "Die Antwort des PDF-Servers ist unlesbar."},
        {"no server", "", "", false, explorer::TServiceFailure::NotAnswering, explorer::kRenderNotAnswering},
    };
    // The server belongs to the fixture, so each case sets all three fields anew.
    for (const auto &c : cases) {
        server.documentError = c.error;
        server.documentReply = c.reply;
        server.answers = c.answers;
        TDocumentService docs(nullptr, server.transport(), dir / "docs");
        Replies replies(docs);
        docs.RequestWords(pdf, 1, 1);
        const TDocumentReply &reply = replies.waitFor(1);
        EXPECT_FALSE(reply.Ok()) << c.name;
        EXPECT_EQ(reply.Failure, c.failure) << c.name;
        EXPECT_EQ(explorer::FailureText(reply), c.expected) << c.name;
        // Even a failed words reply carries a TAskWords, with no pages.
        EXPECT_TRUE(reply.As<explorer::TAskWords>()->Pages.empty()) << c.name;
    }
}

// Three document requests are held at the server; the loop waits until the first is taken, leaving
// two pending.
TEST_F(DocumentServiceTest, PageRequestsNeverClearTheDocumentLaneNorTheOtherWayRound) {
    TDocumentService docs(nullptr, server.transport(), dir / "docs");
    explorer::TThreadedFilePreview preview(docs, dir / "FilePreview");
    Replies replies(docs);
    PageWindow window(docs);
    server.holdDocuments = true;
    docs.RequestWords(pdf, 1, 1);
    docs.RequestLinks(pdf, 1);
    docs.RequestAttachments(pdf);
    while (docs.PendingCount() > 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Page requests replace the waiting page; the documents' lane keeps its own.
    for (int page = 1; page <= 3; ++page)
        preview.RequestPageImage(pdf, page, 72, {}, 30000);
    // A page arrives while the documents are still held, and the pending count stays 2, so page
    // requests neither joined nor cleared the document queue.
    while (window.results < 1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(docs.PendingCount(), 2) << "one runs, two wait";
    server.release();
    replies.waitFor(3);
    for (const TDocumentReply &reply : replies.got)
        EXPECT_TRUE(reply.Ok()) << explorer::FailureText(reply);

    // Clearing the documents' queue leaves a page request alone.
    {
        std::lock_guard guard(server.mutex);
        server.holdDocuments = true;
    }
    // This words request is taken and then held, which empties the pending queue; the next one
    // stays queued.
    docs.RequestWords(pdf, 1, 1);
    while (docs.PendingCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    docs.RequestWords(pdf, 2, 2);
    preview.RequestPageImage(pdf, 4, 72, {}, 30000);
    // Drops only the queued words request; the page asked for just before still arrives below.
    docs.ClearPending();
    EXPECT_EQ(docs.PendingCount(), 0);
    while (window.results < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    server.release();
    replies.waitFor(4);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Three earlier replies plus the held one; the cleared request never answers.
    EXPECT_EQ(replies.got.size(), 4u) << "the request still waiting was dropped unanswered";
}

// The server answers as many document requests at once as it may: one past that is told busy and
// asked again after a pause; one it gave up on is a time-out; a service that goes while a
// request waits for its answer stops waiting.
TEST_F(DocumentServiceTest, ABusyServerIsAskedAgainAndItsTimeOutIsOneOfOurs) {
    // The first busyTimes calls answer Busy, then the real server answers; asked must be busyTimes
    // + 1, so each busy answer led to exactly one more ask and no failure.
    for (const int busyTimes : {0, 1, 5}) {
        int asked = 0;
        const explorer::TRenderTransport busyFirst = [&, transport = server.transport()](
                                                         const foundation::TStreamStorage &values, int connect,
                                                         int read, std::stop_token stop) -> std::optional<foundation::TStreamStorage> {
            if (++asked <= busyTimes) {
                foundation::TStreamStorage busy;
                busy.WriteBoolean(rv::Busy, true);
                return busy;
            }
            return transport(values, connect, read, stop);
        };
        TDocumentService docs(nullptr, busyFirst, dir / "docs");
        Replies replies(docs);
        docs.RequestLinks(pdf, 2);
        const TDocumentReply &reply = replies.waitFor(1);
        EXPECT_TRUE(reply.Ok()) << busyTimes << ": " << explorer::FailureText(reply);
        EXPECT_EQ(asked, busyTimes + 1);
    }
    // Every answer carries the TimedOut flag, which the service must report as its own TimedOut
    // failure.
    const explorer::TRenderTransport late = [](const foundation::TStreamStorage &, int, int, std::stop_token) {
        foundation::TStreamStorage reply;
        reply.WriteBoolean(rv::TimedOut, true);
        return std::optional<foundation::TStreamStorage>(reply);
    };
    TDocumentService docs(nullptr, late, dir / "docs");
    Replies replies(docs);
    docs.RequestSignatures(pdf, {});
    EXPECT_EQ(replies.waitFor(1).Failure, explorer::TServiceFailure::TimedOut);
}

TEST_F(DocumentServiceTest, AServiceThatGoesStopsWaitingForAnAnswer) {
    std::atomic<bool> waiting{false}, toldToStop{false};
    // Never answers; it returns only once its stop token is requested.
    const explorer::TRenderTransport never = [&](const foundation::TStreamStorage &, int, int,
                                                 std::stop_token stop) -> std::optional<foundation::TStreamStorage> {
        waiting = true;
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        toldToStop = true;
        return std::nullopt;
    };
    {
        TDocumentService docs(nullptr, never, dir / "docs");
        Replies replies(docs);
        docs.RequestOutline(pdf);
        // Ensures the request reached the transport before the service is destroyed.
        while (!waiting)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Checked right after the scope, this passes only if destroying the service requested stop and
    // waited for the transport call to return.
    EXPECT_TRUE(toldToStop);
}

// On the real clock with a tick no test waits for: a document request's answer is taken as it
// comes on its connection, a page image's when its file arrives in the cache folder.
TEST(DocumentServiceArrivalTest, AReplyIsTakenWhenItsFileArrivesNotAtTheNextTick) {
    testsupport::TempDir dir;
    const std::string pdf = (dir / "a.pdf").string();
    testsupport::writeFile(pdf, "%PDF-1.4");
    FakeServer server;
    TDocumentService docs(nullptr, server.transport(), dir / "docs");
    // With an hour between polls and a two-hour time-out, a reply taken only at a tick could not
    // arrive within the one-minute bound below.
    constexpr int kHour = 3600 * 1000;
    docs.PollPauseMs = kHour;
    docs.TimeoutMs = 2 * kHour;
    explorer::TThreadedFilePreview preview(docs, dir / "FilePreview");
    Replies replies(docs);
    PageWindow window(docs);
    docs.RequestWords(pdf, 1, 1);
    preview.RequestPageImage(pdf, 1, 72, {}, 2 * kHour);
    // The bound ends a failing run instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((replies.got.empty() || window.results < 1) && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(replies.got.size(), 1u) << "the words' reply waits for the tick";
    EXPECT_TRUE(replies.got[0].Ok()) << explorer::FailureText(replies.got[0]);
    EXPECT_EQ(window.results, 1) << "the page waits for the tick";
}

}  // namespace
