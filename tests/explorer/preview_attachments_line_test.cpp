/*
 * Tests the preview's attachments line against a fake pane, with no real service behind it.
 * FakePane::host() gives the line callbacks that record which attachment indexes it requests bytes
 * for and hand out rising request ids, and it collects status lines and files to forget.
 * bytesReply builds the reply the line gets through BytesArrived. Listing attachments requests the
 * invoice candidates at once. Saving first asks for a name, then checks that the list is current,
 * and only then requests the bytes and copies them to the chosen path.
 */
#include "explorer/preview/preview_attachments_line.h"

#include "explorer/preview/preview_invoice_line.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>

namespace {

using explorer::TDocumentReply;
using explorer::TPreviewAttachmentsLine;

// The pane as the line sees it: byte requests numbered as asked, the status line and questions.
struct FakePane {
    // Ids start at 1 and each requestBytes call takes the next one, so a test's first request is
    // answered by bytesReply(1, ...).
    std::uint64_t nextId = 1;
    std::vector<int> asked;  // attachment indexes, in order
    std::vector<QString> statuses;
    std::vector<std::string> forgotten;
    QString saveName;
    // What listCurrent answers; false tells the line its list is stale, so a save requests
    // nothing.
    bool current = true;
    TPreviewAttachmentsLine::Host host()
    {
        TPreviewAttachmentsLine::Host h;
        h.requestBytes = [this](int index) {
            asked.push_back(index);
            return nextId++;
        };
        h.listCurrent = [this] { return current; };
        h.status = [this](const QString &html) { statuses.push_back(html); };
        h.ask = [](const QString &) { return true; };
        // An empty saveName plays a cancelled name dialog.
        h.askSaveName = [this](const QString &) { return saveName; };
        h.forgetFile = [this](const std::string &file) { forgotten.push_back(file); };
        return h;
    }
};

// A failed reply carries no file, a Server failure and a reason, which the line shows as its
// status.
TDocumentReply bytesReply(std::uint64_t id, int index, const std::string &file, bool ok = true)
{
    TDocumentReply reply;
    reply.Id = id;
    reply.What = explorer::TAskAttachment{.Index = index, .File = ok ? file : ""};
    if (!ok) {
        reply.Failure = explorer::TServiceFailure::Server;
        reply.Reason = "Der Anhang fehlt.";
    }
    return reply;
}

// The attachments the command line would read for an invoice (at most four XML ones small enough)
// are read for one; the line shows the names and a choice only when there is more than one.
TEST(PreviewAttachmentsLine, AListShowsItsNamesAndAsksForTheInvoiceCandidates)
{
    FakePane pane;
    TPreviewAttachmentsLine line(pane.host(), nullptr);
    line.show();
    // 400LL << 20 is 400 MiB, too large to be a candidate, so the XML ones at indexes 0, 2, 3 and
    // 4 are requested.
    line.ShowList({{"a.xml", 100, "", ""}, {"film.mp4", 400LL << 20, "", ""}, {"b.xml", 10, "", ""},
                   {"c.xml", 10, "", ""}, {"d.xml", 10, "", ""}});
    EXPECT_EQ(pane.asked, (std::vector<int>{0, 2, 3, 4})) << "four XML ones, the large one left out";
    EXPECT_TRUE(line.isVisible());
    EXPECT_TRUE(line.Choice()->isVisible());
    EXPECT_EQ(line.findChild<QLabel *>(QStringLiteral("AttachmentNames"))->text(),
              QStringLiteral("Anhänge: a.xml, film.mp4, b.xml, c.xml, d.xml"));
    // Bytes that are no invoice leave the invoice line hidden, and are let go.
    testsupport::TempDir dir;
    const std::string bytes = (dir / "bytes").string();
    testsupport::writeFile(bytes, "kein XML");
    // Request id 1 went out for index 0, so this reply is taken; its bytes are no XML.
    EXPECT_TRUE(line.BytesArrived(bytesReply(1, 0, bytes)));
    EXPECT_TRUE(line.InvoiceLine()->isHidden());
    EXPECT_EQ(pane.forgotten, std::vector<std::string>{bytes});
    // The same id again is refused, as its request was already answered.
    EXPECT_FALSE(line.BytesArrived(bytesReply(1, 0, bytes))) << "answered once";
    EXPECT_FALSE(line.BytesArrived(bytesReply(99, 0, bytes))) << "never asked for";
    line.ShowList({{"einzig.xml", 10, "", ""}});
    EXPECT_FALSE(line.Choice()->isVisible());
    line.ShowList({});
    EXPECT_FALSE(line.isVisible());
}

TEST(PreviewAttachmentsLine, SavingAsksForANameAndSaysWhatBecameOfIt)
{
    testsupport::TempDir dir;
    FakePane pane;
    TPreviewAttachmentsLine line(pane.host(), nullptr);
    // The only attachment is the large film, so listing requests nothing and any request below
    // comes from saving.
    line.ShowList({{"film.mp4", 400LL << 20, "", ""}});
    ASSERT_TRUE(pane.asked.empty());
    pane.saveName.clear();
    line.SaveButton()->click();
    EXPECT_TRUE(pane.asked.empty()) << "a cancelled name asks for nothing";
    pane.current = false;
    pane.saveName = QString::fromStdString((dir / "kopie.mp4").string());
    line.SaveButton()->click();
    EXPECT_TRUE(pane.asked.empty()) << "a file changed since its list was read is listed anew first";
    pane.current = true;
    // With a name and a current list, the save requests index 0 under id 1.
    line.SaveButton()->click();
    ASSERT_EQ(pane.asked, std::vector<int>{0});
    const std::string bytes = (dir / "bytes").string();
    testsupport::writeFile(bytes, "film");
    ASSERT_TRUE(line.BytesArrived(bytesReply(1, 0, bytes)));
    EXPECT_EQ(testsupport::readFile(dir / "kopie.mp4"), "film");
    ASSERT_FALSE(pane.statuses.empty());
    EXPECT_TRUE(pane.statuses.back().startsWith(QStringLiteral("Gespeichert: "))) << pane.statuses.back().toStdString();
    // A reply that failed says why.
    line.SaveButton()->click();
    ASSERT_TRUE(line.BytesArrived(bytesReply(2, 0, bytes, false)));
    EXPECT_EQ(pane.statuses.back(), QStringLiteral("Der Anhang fehlt."));
    line.Clear();
    EXPECT_TRUE(line.isHidden());
    EXPECT_TRUE(line.Attachments().empty());
}

}  // namespace
