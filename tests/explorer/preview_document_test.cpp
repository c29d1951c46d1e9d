// The previewed document without any widget: what it asks of the render server, what it keeps of
// the replies, and what it tells its observers; and the find bar as one of its views.
#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_find_bar.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <utility>
#include <vector>

namespace {

using explorer::TDocumentReply;
using explorer::TPreviewDocument;
using foundation::PageWords;

// A page of one line of words.
PageWords page(int number, std::vector<std::string> words)
{
    // Each word is a box 30 wide, the next one 40 further right, so a page's words lie side by
    // side on one line from x = 10.
    PageWords p{number, {200, 300, 0}, {}};
    double x = 10;
    for (std::string &w : words) {
        p.words.push_back({{x, 10, x + 30, 20}, 0, std::move(w)});
        x += 40;
    }
    return p;
}

// The render server as the document sees it: every request recorded with its Id; the test hands
// the replies in.
struct RecordingServer {
    // asked and ids run in parallel: ids[i] is the Id handed out for asked[i].
    std::vector<explorer::TDocumentAsk> asked;
    std::vector<std::uint64_t> ids;
    int clears = 0;
    std::vector<std::string> forgotten;
    explorer::TDocumentAsker asker()
    {
        explorer::TDocumentAsker a;
        a.ask = [this](explorer::TDocumentAsk ask) {
            asked.push_back(std::move(ask));
            // Ids are 1, 2, 3, … in the order asked, so ids[0] is the first request of a test.
            ids.push_back(ids.size() + 1);
            return ids.back();
        };
        // Only the number of clears is kept; the kind passed is ignored.
        a.clear = [this](std::optional<foundation::DocumentRequestKind>) { ++clears; };
        a.forgetFile = [this](const std::string &file) { forgotten.push_back(file); };
        return a;
    }
    // The words requests' page ranges, in order.
    std::vector<std::pair<int, int>> wordRanges() const
    {
        std::vector<std::pair<int, int>> out;
        for (const explorer::TDocumentAsk &ask : asked)
            if (const auto *words = std::get_if<explorer::TAskWords>(&ask.What)) out.emplace_back(words->First, words->Last);
        return out;
    }
    // The Id of the last request of kind T.
    template <class T> std::uint64_t last() const
    {
        // Scans backwards for the latest request of kind T; 0 is returned when there is none, an
        // Id never handed out.
        for (std::size_t i = asked.size(); i-- > 0;)
            if (std::holds_alternative<T>(asked[i].What)) return ids[i];
        return 0;
    }
};

constexpr const char *kFile = "/docs/a.pdf";
const explorer::TFileVersion kVersion{1, 2, 3, 4};

// File and version default to the ones open() opens, so a reply built without them matches the
// document.
TDocumentReply reply(std::uint64_t id, explorer::TDocumentKind what, const std::string &file = kFile,
                     explorer::TFileVersion version = kVersion)
{
    TDocumentReply r;
    r.Id = id;
    r.PDFFileName = file;
    r.Version = version;
    r.What = std::move(what);
    return r;
}

class PreviewDocumentTest : public testing::Test {
protected:
    RecordingServer server;
    // The password lookup answers "geheim" for any file; the test below checks that each request
    // carries it.
    TPreviewDocument doc{server.asker(), [](const std::string &) { return std::string("geheim"); }};

    // AskParts sends the attachments, form and signatures requests, in that order, so they get Ids
    // 1, 2 and 3; the current page is set last.
    void open(int pages, int current = 1)
    {
        doc.Open(kFile, kVersion);
        doc.SetPdf(pages, false);
        doc.AskParts("/trust");
        doc.SetCurrentPage(current);
    }
    // Words for all four pages in one reply: "Rechnung" on pages 1 and 3, "nichts" on 2, "Ende" on
    // 4. Its Id 99 was never handed out, and words replies of the open file and version are taken
    // anyway.
    void arrive()
    {
        doc.Replied(reply(99, explorer::TAskWords{1, 4, {page(1, {"Rechnung", "4711"}), page(2, {"nichts"}),
                                                         page(3, {"Rechnung"}), page(4, {"Ende"})}}));
    }
};

TEST_F(PreviewDocumentTest, APdfAsksForItsAttachmentsFormAndSignaturesWithItsPassword)
{
    open(3);
    ASSERT_EQ(server.asked.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<explorer::TAskAttachments>(server.asked[0].What));
    EXPECT_TRUE(std::holds_alternative<explorer::TAskForm>(server.asked[1].What));
    const auto *signatures = std::get_if<explorer::TAskSignatures>(&server.asked[2].What);
    ASSERT_TRUE(signatures);
    EXPECT_EQ(signatures->TrustFolder, "/trust");
    for (const explorer::TDocumentAsk &ask : server.asked) {
        EXPECT_EQ(ask.PDFFileName, kFile);
        EXPECT_EQ(ask.Password, "geheim");
    }
    EXPECT_TRUE(doc.SignaturesAsked());
}

// Replies for another file, or for an older state of this one, reach no observer; an attachment's
// file of such a reply is removed.
TEST_F(PreviewDocumentTest, RepliesOfAnotherFileOrVersionAreDropped)
{
    open(2);
    QSignalSpy words(&doc, &TPreviewDocument::wordsArrived);
    QSignalSpy attachments(&doc, &TPreviewDocument::attachmentArrived);
    // An Id never asked is no reason to drop a words reply; here the other file is, and in the
    // next line the other version is.
    doc.Replied(reply(7, explorer::TAskWords{1, 1, {page(1, {"a"})}}, "/docs/b.pdf"));
    doc.Replied(reply(8, explorer::TAskWords{1, 1, {page(1, {"a"})}}, kFile, {9, 9, 9, 9}));
    // Dropped too, yet its attachment file is still passed to forgetFile, as checked below.
    doc.Replied(reply(9, explorer::TAskAttachment{0, "/replies/r9"}, "/docs/b.pdf"));
    EXPECT_EQ(words.count(), 0);
    EXPECT_EQ(attachments.count(), 0);
    EXPECT_EQ(doc.Words(1), nullptr);
    EXPECT_EQ(server.forgotten, std::vector<std::string>{"/replies/r9"});
    // The same words for the open file and version are taken and kept.
    doc.Replied(reply(10, explorer::TAskWords{1, 1, {page(1, {"a"})}}));
    EXPECT_EQ(words.count(), 1);
    ASSERT_NE(doc.Words(1), nullptr);
    QSignalSpy forgotten(&doc, &TPreviewDocument::forgotten);
    doc.Forget();
    EXPECT_EQ(forgotten.count(), 1);
    EXPECT_EQ(doc.Words(1), nullptr) << "nothing of the file stays";
    EXPECT_EQ(doc.PageCount(), 0);
}

TEST_F(PreviewDocumentTest, EachKindsAnswerGoesToItsObserversOnlyWhenAskedFor)
{
    open(5);
    QSignalSpy outline(&doc, &TPreviewDocument::outlineArrived), failed(&doc, &TPreviewDocument::outlineFailed),
        branch(&doc, &TPreviewDocument::branchArrived), signatures(&doc, &TPreviewDocument::signaturesArrived),
        form(&doc, &TPreviewDocument::formArrived), list(&doc, &TPreviewDocument::attachmentsArrived),
        links(&doc, &TPreviewDocument::linksArrived);
    // No outline has been asked for yet, so this reply is dropped.
    doc.Replied(reply(1234, explorer::TAskOutline{}));
    EXPECT_EQ(outline.count(), 0) << "an outline nobody asked for";
    doc.AskOutline();
    // AskBranch takes the entry's 0-based index 2 and sends Branch 3; the branchArrived signal
    // carries 2 back.
    doc.AskBranch(2);
    EXPECT_EQ(std::get<explorer::TAskOutline>(server.asked.back().What).Branch, 3) << "the entry, 1-based";
    foundation::DocumentOutline below;
    below.entries.push_back({});
    doc.Replied(reply(server.last<explorer::TAskOutline>(), explorer::TAskOutline{3, below}));
    ASSERT_EQ(branch.count(), 1);
    EXPECT_EQ(branch[0][0].toInt(), 2);
    // ids[size - 2] is the outline request from AskOutline, the one before AskBranch; timing it
    // out emits outlineFailed with text ending in kRenderTimedOut and clears OutlineAsked.
    TDocumentReply unreadable = reply(server.ids[server.ids.size() - 2], explorer::TAskOutline{});
    unreadable.Failure = explorer::TServiceFailure::TimedOut;
    doc.Replied(unreadable);
    EXPECT_EQ(outline.count(), 0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed[0][0].toString().endsWith(QString::fromUtf8(explorer::kRenderTimedOut)));
    EXPECT_FALSE(doc.OutlineAsked());

    // Signatures: a failed check says nothing; the answer is kept.
    TDocumentReply noServer = reply(server.last<explorer::TAskSignatures>(), explorer::TAskSignatures{});
    noServer.Failure = explorer::TServiceFailure::NotAnswering;
    doc.Replied(noServer);
    EXPECT_EQ(signatures.count(), 0);
    // Asking again gives a new Id; the reply to it with one signature is emitted and kept in
    // Signatures().
    doc.AskSignatures({});
    foundation::DocumentSignatures checked;
    checked.signatures.emplace_back();
    doc.Replied(reply(server.last<explorer::TAskSignatures>(), explorer::TAskSignatures{{}, checked}));
    EXPECT_EQ(signatures.count(), 1);
    EXPECT_EQ(doc.Signatures().signatures.size(), 1u);

    // A form that cannot be read is a form without fields; the list of attachments is kept.
    TDocumentReply damaged = reply(server.ids[1], explorer::TAskForm{});
    damaged.Failure = explorer::TServiceFailure::Server;
    doc.Replied(damaged);
    EXPECT_EQ(form.count(), 1);
    // ids[0] is the attachments request from open().
    doc.Replied(reply(server.ids[0], explorer::TAskAttachments{{{"factur-x.xml", 10, "text/xml", ""}}}));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(doc.Attachments().size(), 1u);

    // Links belong to the page shown.
    doc.Replied(reply(50, explorer::TAskLinks{2, {2, {}, {}}}));
    EXPECT_EQ(links.count(), 0) << "links of a page not shown";
    // Asking page 1's text lets its links in.
    doc.AskPageText(1);
    doc.Replied(reply(51, explorer::TAskLinks{1, {1, {}, {}}}));
    EXPECT_EQ(links.count(), 1);
    ASSERT_TRUE(doc.Links());
    // Another page drops the links held.
    doc.SetCurrentPage(2);
    EXPECT_FALSE(doc.Links()) << "another page, its links to come";
}

TEST_F(PreviewDocumentTest, TheFormsTypedValuesAreTheDocumentsUntilSavedOrForgotten)
{
    open(2);
    foundation::DocumentForm read;
    read.fields.resize(2);
    read.fields[0].values = {"Muster"};
    read.fields[1].values = {"Off"};
    doc.Replied(reply(server.last<explorer::TAskForm>(), explorer::TAskForm{read}));
    explorer::TFormValues &values = doc.FormValues();
    ASSERT_TRUE(values.HasFields());
    // Change answers true only for an existing field given a value other than the one it holds.
    EXPECT_FALSE(values.Change(0, {"Muster"})) << "the value it held";
    EXPECT_FALSE(values.Change(7, {"x"})) << "no such field";
    EXPECT_FALSE(values.Modified());
    EXPECT_TRUE(values.Change(1, {"Yes"}));
    EXPECT_TRUE(values.Modified());
    // Changes lists only the fields that differ from the form as read, with the target and replace
    // flag as passed.
    const foundation::FormSave save = values.Changes("/docs/b.pdf", true);
    ASSERT_EQ(save.changes.size(), 1u);
    EXPECT_EQ(save.changes[0].field, 1);
    EXPECT_EQ(save.changes[0].values, std::vector<std::string>{"Yes"});
    EXPECT_EQ(save.target, "/docs/b.pdf");
    EXPECT_TRUE(save.replace);
    // Typing back the read value leaves nothing modified.
    values.Change(1, {"Off"});
    EXPECT_FALSE(values.Modified()) << "typed back to what the file holds";
    values.Change(1, {"Yes"});
    // Saved takes the typed values as what the file holds, so Form() reports "Yes" for field 1.
    values.Saved();
    EXPECT_FALSE(values.Modified());
    EXPECT_EQ(values.Form().fields[1].values, std::vector<std::string>{"Yes"}) << "what the file holds now";
    // Another file: what was typed into this one is gone with it.
    values.Change(0, {"Neu"});
    // Opening another file drops the form and the typed value.
    doc.Open("/docs/b.pdf", kVersion);
    EXPECT_FALSE(doc.FormValues().HasFields());
    EXPECT_FALSE(doc.FormValues().Modified());
}

TEST_F(PreviewDocumentTest, AFindAsksForTheUnreadPagesAndStepsThroughItsHitsBothWays)
{
    open(4);
    QSignalSpy wanted(&doc.Find(), &explorer::TPreviewFind::hitPageWanted);
    // No words are known yet, so the find requests pages 1, then 2 to 3, then 4.
    doc.Find().Start(explorer::FindQueryOf(QStringLiteral("rechnung")));
    ASSERT_EQ(server.wordRanges(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {4, 4}}));
    EXPECT_EQ(doc.Find().Count(), QStringLiteral("Suche …"));
    // Step answers true even while the words are still on their way.
    EXPECT_TRUE(doc.Find().Step(false));
    arrive();
    // Hits are on pages 1 and 3, giving "1 von 2" with the hit on the shown page current.
    EXPECT_EQ(doc.Find().CurrentHitOn(1), 0) << "the first hit on the page shown";
    EXPECT_EQ(doc.Find().Count(), QStringLiteral("1 von 2"));
    // Page 2 holds no hit, so stepping on asks for page 3 through hitPageWanted.
    EXPECT_TRUE(doc.Find().Step(false));
    ASSERT_EQ(wanted.count(), 1) << "page 2 has no hit and is passed over";
    EXPECT_EQ(wanted[0][0].toInt(), 3);
    // Showing page 3 makes its hit the current one.
    doc.SetCurrentPage(3);
    EXPECT_EQ(doc.Find().Count(), QStringLiteral("2 von 2"));
    EXPECT_TRUE(doc.Find().Step(false));
    EXPECT_EQ(wanted.back()[0].toInt(), 1) << "past the last hit the find wraps";
    doc.SetCurrentPage(1);
    EXPECT_TRUE(doc.Find().Step(true));
    EXPECT_EQ(wanted.back()[0].toInt(), 3) << "backwards wraps the other way";
    EXPECT_EQ(doc.Find().HitsOn(3).size(), 1u);
    EXPECT_TRUE(doc.Find().HitsOn(2).empty());
}

// The page shown is read alone first, so its hits come after one page's words; the bunches then
// grow to the most one request takes, to the end and on from the first page.
TEST_F(PreviewDocumentTest, WordsAreAskedFromThePageShownInGrowingBunches)
{
    using Asked = std::vector<std::pair<int, int>>;
    // The bunch size doubles from 1 page (1, 2, 4, 8, 16, 32) up to 60: with 300 pages, 32 to 63
    // is followed by 64 to 123 and 124 to 183. A bunch stops at the last page, as in 81 to 100,
    // then reading goes on from page 1 up to the page before the one shown, as in 1 to 49 or 1 to
    // 2 and 3 to 5.
    const struct {
        int pages, current;
        Asked asked;
    } cases[] = {
        {1, 1, {{1, 1}}},
        {100, 50, {{50, 50}, {51, 52}, {53, 56}, {57, 64}, {65, 80}, {81, 100}, {1, 49}}},
        {300, 1, {{1, 1}, {2, 3}, {4, 7}, {8, 15}, {16, 31}, {32, 63}, {64, 123}, {124, 183}, {184, 243}, {244, 300}}},
        {6, 6, {{6, 6}, {1, 2}, {3, 5}}},
    };
    for (const auto &c : cases) {
        RecordingServer fresh;
        // An empty password lookup; these requests' passwords go unchecked.
        TPreviewDocument d(fresh.asker(), {});
        d.Open(kFile, kVersion);
        d.SetPdf(c.pages, false);
        d.SetCurrentPage(c.current);
        d.Find().Start(explorer::FindQueryOf(QStringLiteral("rechnung")));
        EXPECT_EQ(fresh.wordRanges(), c.asked) << c.pages << " pages from page " << c.current;
    }
}

TEST_F(PreviewDocumentTest, NothingToFindAndNoHitAnywhere)
{
    // Nothing is opened, so there are no pages to find in.
    doc.Find().Start(explorer::FindQueryOf(QStringLiteral("x")));
    EXPECT_FALSE(doc.Find().Active()) << "a file without pages has nothing to find in";
    open(4);
    // Spaces, quotes and a star give no term.
    doc.Find().Start(explorer::FindQueryOf(QStringLiteral("  \"\" * ")));
    EXPECT_FALSE(doc.Find().Active()) << "no word to find";
    arrive();
    // Cleared so that wordRanges shows only this find's requests; arrive() made every page's words
    // known.
    server.asked.clear();
    doc.Find().Start(explorer::FindQueryOf(QStringLiteral("Zwetschge")));
    EXPECT_TRUE(doc.Find().Step(false));
    EXPECT_TRUE(server.wordRanges().empty()) << "every page's words are known";
    EXPECT_EQ(doc.Find().Count(), QStringLiteral("Nicht gefunden"));
}

// The search's query is handed over as it was parsed: its terms are what the pages mark, and
// nothing reads the typed text again.
TEST_F(PreviewDocumentTest, ASearchsParsedQueryMarksItsTermsWithNoHitCurrent)
{
    open(4);
    search::TSearchQuery parsed = search::ParseQuery("Rechnung Ende");
    // shown is the typed text trimmed and with its inner run of spaces cut to one.
    const explorer::TFindQuery find = explorer::FindQueryOf(parsed, QStringLiteral("  Rechnung  Ende "));
    EXPECT_EQ(find.shown, QStringLiteral("Rechnung Ende"));
    ASSERT_EQ(find.terms.size(), 2u);
    doc.Find().Start(find);
    arrive();
    // "Rechnung" on pages 1 and 3 and "Ende" on page 4 make three hits; a handed-over query counts
    // "N Treffer" and makes no hit current.
    EXPECT_EQ(doc.Find().Count(), QStringLiteral("3 Treffer"));
    EXPECT_EQ(doc.Find().CurrentHitOn(1), -1);
    // Terms the typed text would not give are the ones marked: the parsed query decides.
    parsed.terms.erase(parsed.terms.begin());
    doc.Find().Start(explorer::FindQueryOf(parsed, QStringLiteral("Rechnung Ende")));
    EXPECT_EQ(doc.Find().Count(), QStringLiteral("1 Treffer"));
}

// The find bar is a view of the document's find: its box starts the find, its keys step, its
// count is the document's, and a closed bar leaves the find as it is.
TEST(PreviewFindBarTest, TheBoxStartsTheDocumentsFindAndTakesEnterShiftF3AndEscape)
{
    RecordingServer server;
    TPreviewDocument doc(server.asker(), {});
    int closed = 0, refreshed = 0;
    // The first callback counts closings and the second refreshes.
    explorer::TPreviewFindBar bar(doc, {[&] { ++closed; }, [&] { ++refreshed; }}, nullptr);
    bar.Box()->setText(QStringLiteral("x"));
    // Without an open document, Next finds nothing.
    EXPECT_FALSE(bar.Next(false)) << "no document";
    doc.Open(kFile, kVersion);
    doc.SetPdf(4, false);
    doc.Replied(reply(99, explorer::TAskWords{1, 4, {page(1, {"Rechnung", "4711"}), page(2, {"nichts"}),
                                                     page(3, {"Rechnung"}), page(4, {"Ende"})}}));
    QSignalSpy wanted(&doc.Find(), &explorer::TPreviewFind::hitPageWanted);
    QSignalSpy used(&bar, &explorer::TPreviewFindBar::used);
    bar.Open();
    bar.Box()->setText(QStringLiteral("Rechnung"));
    QTest::keyClick(bar.Box(), Qt::Key_Return);
    EXPECT_GE(refreshed, 1) << "a changed file is read anew before the find goes on";
    EXPECT_EQ(doc.Find().CurrentHitOn(1), 0);
    EXPECT_EQ(bar.Count(), QStringLiteral("1 von 2"));
    // With hits only on pages 1 and 3, stepping either way from the hit on page 1 leads to page 3.
    QTest::keyClick(bar.Box(), Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_EQ(wanted.count(), 1);
    EXPECT_EQ(wanted[0][0].toInt(), 3);
    EXPECT_GE(used.count(), 2);
    // Escape closes the bar and calls the close callback once; the document's find stays active.
    QTest::keyClick(bar.Box(), Qt::Key_Escape);
    EXPECT_FALSE(bar.IsOpen());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(doc.Find().Active()) << "closed, the find waits to be shown again";
    // Mark opens the bar, puts the query's text into the box and starts the find, counted as "1
    // Treffer" for "Ende" on page 4.
    bar.Mark(explorer::FindQueryOf(QStringLiteral("Ende")));
    EXPECT_TRUE(bar.IsOpen());
    EXPECT_EQ(bar.Box()->text(), QStringLiteral("Ende"));
    EXPECT_EQ(bar.Count(), QStringLiteral("1 Treffer"));
}

}  // namespace
