#include "explorer/preview/preview_pane.h"

#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/continuous_pages_view.h"
#include "explorer/preview/find_hit_list.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_attachments_line.h"
#include "explorer/preview/preview_invoice_switch.h"
#include "explorer/preview/preview_invoice_view.h"
#include "explorer/preview/preview_messages.h"
#include "explorer/preview/preview_outline.h"
#include "explorer/preview/preview_page_strip.h"
#include "explorer/preview/preview_side_panels.h"
#include "explorer/preview/preview_text_layer.h"
#include "explorer/service/file_version.h"
#include "foundation/document_protocol.h"
#include "foundation/message_data.h"
#include "foundation/queue_thread.h"
#include "foundation/queued_job.h"
#include "foundation/render_protocol.h"
#include "foundation/str_utils.h"
#include "foundation/user_mode.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "recording_shell.h"
#include "search/index/search_query.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"
#include "ui/circular_progress.h"
#include "ui/entry/rich_edit_with_links.h"
#include "ui/html_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QProcess>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

using explorer::TPreviewPane;
using explorer::TPreviewRow;

std::string makePdf(int pageCount) { return testsupport::emptyPagesPdf(pageCount); }

// The render server played by the test: every page is finished at once as a 300 x 400 JPEG.
struct FakeServer {
    std::mutex mutex;
    int starts = 0;
    std::vector<std::string> passwords;  // of every start request
    std::vector<int> dpis;  // of every start request
    std::vector<int> pages;  // of every start request
    // What the document requests answer: words and links by page, the attachments and their bytes.
    std::map<int, foundation::PageWords> words;
    std::map<int, foundation::PageLinks> links;
    std::vector<foundation::AttachmentInfo> attachments;
    std::vector<std::string> attachmentBytes;
    foundation::DocumentOutline outline;
    int outlineAsks = 0;
    // The entries below an entry (1-based) with their targets, and the branches asked for.
    std::map<int, foundation::DocumentOutline> outlineBranches;
    std::vector<int> branchAsks;
    std::vector<int> thumbnailPages;  // of every thumbnail asked for, in order
    bool answers = true;
    std::atomic<bool> hold{false};  // requests wait while set

    explorer::TRenderTransport transport()
    {
        return [this](const foundation::TStreamStorage &values, int, int, std::stop_token) -> std::optional<foundation::TStreamStorage> {
            while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard guard(mutex);
            auto request = foundation::RenderRequest::Read(values);
            if (!answers) return std::nullopt;
            if (const auto doc = foundation::DocumentRequest::Read(values);
                request.StartRender && doc && doc->kind != foundation::DocumentRequestKind::PageImage)
                return documentReply(*doc, request);
            if (request.StartRender) {
                ++starts;
                passwords.push_back(request.Password);
                dpis.push_back(request.DPI);
                pages.push_back(request.CurrentPage);
                // 300 x 400 at 72 DPI, in proportion at others.
                QImage page(300 * request.DPI / 72, 400 * request.DPI / 72, QImage::Format_RGB32);
                page.fill(Qt::blue);
                page.save(platform::toQString(request.TempFileName), "JPG");
                return foundation::TStreamStorage();
            }
            return foundation::RenderPollReply(request.TempFileName);
        };
    }

    // The answer on the connection; a thumbnail, and an attachment's bytes, in the file named.
    foundation::TStreamStorage documentReply(const foundation::DocumentRequest &doc, const foundation::RenderRequest &request)
    {
        using K = foundation::DocumentRequestKind;
        std::string bytes;
        if (doc.kind == K::Words) {
            std::vector<foundation::PageWords> pages;
            for (int p = request.CurrentPage; p <= std::max(request.CurrentPage, doc.lastPage); ++p) {
                foundation::PageWords page = words.count(p) ? words[p] : foundation::PageWords{};
                page.page = p;
                if (page.geometry.width == 0) page.geometry = {200, 300, 0};
                pages.push_back(page);
            }
            bytes = foundation::WritePageWords(pages);
        } else if (doc.kind == K::Links) {
            foundation::PageLinks page = links.count(request.CurrentPage) ? links[request.CurrentPage] : foundation::PageLinks{};
            page.page = request.CurrentPage;
            if (page.geometry.width == 0) page.geometry = {200, 300, 0};
            bytes = foundation::WritePageLinks(page);
        } else if (doc.kind == K::Attachments) {
            bytes = foundation::WriteAttachmentList(attachments);
        } else if (doc.kind == K::Outline && request.CurrentPage > 0) {
            branchAsks.push_back(request.CurrentPage);
            bytes = foundation::WriteDocumentOutline(outlineBranches[request.CurrentPage]);
        } else if (doc.kind == K::Outline) {
            ++outlineAsks;
            bytes = foundation::WriteDocumentOutline(outline);
        } else if (doc.kind == K::Thumbnail) {
            // A page's picture: as many pixels wide as its number, so that the test tells them apart.
            thumbnailPages.push_back(request.CurrentPage);
            QImage picture(request.CurrentPage, doc.thumbnailSize, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            picture.save(platform::toQString(request.TempFileName), "PNG");
            return {};
        } else {
            testsupport::writeFile(request.TempFileName, attachmentBytes.at(static_cast<std::size_t>(doc.attachment)));
            return foundation::RenderPollReply(request.TempFileName);
        }
        return foundation::DocumentAnswerReply(bytes);
    }
};

// Words of a line, 12 points high, from x = 10 on, 10 points per letter.
foundation::PageWords wordsOf(const std::vector<std::pair<std::string, int>> &words)
{
    foundation::PageWords out;
    out.geometry = {200, 300, 0};
    double x = 10;
    int line = -1;
    for (const auto &[text, l] : words) {
        if (l != line) x = 10;
        line = l;
        const double y = 20.0 + 20.0 * l;
        out.words.push_back({{x, y, x + 10.0 * static_cast<double>(text.size()), y + 12}, l, text});
        x += 10.0 * static_cast<double>(text.size()) + 5;
    }
    return out;
}

class PreviewPaneTest : public testing::Test {
protected:
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    testsupport::TempDir dir;
    FakeServer server;
    foundation::JobQueue queue;
    TPreviewRow row;
    std::unique_ptr<TPreviewPane> pane;
    // The password question played by the test: what each question said, and the answers given
    // in turn (nothing: cancelled; none left: cancelled).
    std::vector<std::pair<QString, bool>> asked;
    std::vector<std::optional<QString>> answers;

    void SetUp() override
    {
        row.folder = platform::toQString(dir.path().string()) + "/";
        makePane(paneOptions());
    }
    explorer::TPreviewPaneOptions paneOptions()
    {
        explorer::TPreviewPaneOptions options;
        options.Transport = server.transport();
        options.CacheFolder = dir / "cache";
        // AES-256's password check is slow under the sanitizers: the budget's own test sets its
        // budget, every other case one that no machine reaches.
        options.PageCountBudget = std::chrono::minutes(5);
        options.AskPassword = [this](const QString &fileName, bool wrongBefore) -> std::optional<QString> {
            asked.emplace_back(fileName, wrongBefore);
            if (asked.size() > answers.size()) return std::nullopt;
            return answers[asked.size() - 1];
        };
        return options;
    }
    void makePane(explorer::TPreviewPaneOptions options)
    {
        pane.reset();
        pane = std::make_unique<TPreviewPane>([this] { return row; }, std::move(options));
        pane->resize(600, 500);
        pane->Timer().stop();
    }
    void TearDown() override
    {
        server.hold = false;
        pane.reset();
    }

    void focus(const QString &fileName)
    {
        row.listEmpty = false;
        row.fileName = fileName;
        pane->TimerViewTimer();
        pane->Timer().stop();
    }
    void write(const std::string &name, const std::string &bytes) { testsupport::writeFile(dir / name, bytes); }
    QString label() const { return pane->EmptyLabel()->GetHtmlText(); }
    // A point of the message label's link with that anchor (the pane shown).
    QPoint anchorPoint(const QString &href)
    {
        QApplication::processEvents();
        ui::TSBHTM *message = pane->EmptyLabel();
        for (int y = 0; y < message->height(); y += 2)
            for (int x = 0; x < message->width(); x += 4)
                if (message->HitTest(QPoint(x, y)) == href) return QPoint(x, y);
        ADD_FAILURE() << "no link " << href.toStdString();
        return {};
    }
    // Dispatches events until the spinner is hidden (the page result arrived).
    void waitForPage()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!pane->PageView()->Spinner()->isHidden() && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(pane->PageView()->Spinner()->isHidden());
    }
    // Three pages shown, the first: "Straße" on page 1, none on page 2, "STRASSE" and "strasse" on page 3.
    void showStreets()
    {
        server.words[1] = wordsOf({{"Rechnung", 0}, {"Nr.", 0}, {"4711", 0}, {"Straße", 1}});
        server.words[2] = wordsOf({{"Nichts", 0}, {"hier", 0}});
        server.words[3] = wordsOf({{"STRASSE", 0}, {"und", 0}, {"strasse", 1}});
        write("three.pdf", makePdf(3));
        pane->show();
        focus("three.pdf");
        waitForPage();
    }
    // A page answer as the pane's client of the render server hands it on.
    void postResult(const QString &pdf, const std::string &temp, bool error, const std::string &errorText)
    {
        explorer::TFilePreviewRecord result;
        result.Valid = true;
        result.TempFileName = temp;
        result.PDFFileName = platform::toStdString(pdf);
        result.RenderError = error;
        result.RenderErrorText = errorText;
        emit pane->Documents().pageArrived(result);
    }
};

// A damaged page tree that claims two billion pages offers no more pages than the file could hold.
TEST_F(PreviewPaneTest, AnImpossiblePageCountIsCapped)
{
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"};
    const std::string bytes = testsupport::pdfOfObjects(objects);
    write("claims.pdf", bytes);
    focus("claims.pdf");
    EXPECT_GE(pane->Document().PageCount(), 1);
    EXPECT_LE(pane->Document().PageCount(), static_cast<int>(bytes.size()));
    waitForPage();
}

// An encrypted PDF whose password is not the empty one says why it has no preview.
TEST_F(PreviewPaneTest, AnEncryptedPdfNamesTheReason)
{
    testpdf::PdfBuilder b("%PDF-1.4\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    const std::string key(64, 'a');
    b.object(4, "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <" + key + "> /U <" + key + "> >>");
    b.finish(b.classicXref("/Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
                           "<00112233445566778899AABBCCDDEEFF>]"));
    write("locked.pdf", b.bytes());
    write("broken.pdf", "%PDF-1.4 nothing else");
    focus("locked.pdf");
    EXPECT_EQ(label(), explorer::EncryptedPreviewMessage());
    EXPECT_TRUE(label().contains("Kennwort"));
    EXPECT_EQ(pane->Document().PageCount(), 0);
    focus("broken.pdf");
    EXPECT_EQ(label(), explorer::DamagedPreviewMessage());
}

// An encrypted PDF is passed over without a question: focused, it shows why it has no preview.
// Only the message's "Kennwort eingeben" link or a click on the message asks; a wrong password asks
// again with the note, the right one shows the page and goes with every page request, and the file
// is not asked for again while the program runs. A cancelled question leaves the message.
TEST_F(PreviewPaneTest, AnEncryptedPdfAsksOnlyWhenTheUserAsks)
{
    if (!testsupport::requireTools({"qpdf"})) return;
    write("plain.pdf", makePdf(2));
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() + "' && qpdf --encrypt 'Gr\xC3\xBC\xC3\x9F" "e' own 256 -- plain.pdf locked.pdf && "
                                      "cp locked.pdf other.pdf && qpdf --encrypt '' own 256 -- plain.pdf open.pdf"),
              0);
    pane->show();
    answers = {QStringLiteral("falsch"), QStringLiteral("Grüße")};
    focus("locked.pdf");
    EXPECT_TRUE(asked.empty()) << "asked while the focus only moved onto the file";
    EXPECT_EQ(label(), explorer::EncryptedPreviewMessage());
    EXPECT_EQ(pane->Document().PageCount(), 0);
    EXPECT_EQ(server.starts, 0);

    QString statusText;
    pane->OnStatusText = [&](const QString &html) { statusText = html; };
    QTest::mouseClick(pane->EmptyLabel(), Qt::LeftButton, {}, anchorPoint("pw"));
    pane->OnStatusText = nullptr;
    EXPECT_EQ(statusText, "locked.pdf") << "the status line names the file again";
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(QStringLiteral("locked.pdf"), false));
    EXPECT_EQ(asked[1], std::make_pair(QStringLiteral("locked.pdf"), true)) << "the second question notes the wrong one";
    EXPECT_EQ(pane->Document().PageCount(), 2);
    waitForPage();
    EXPECT_TRUE(pane->PageView()->PageShown());
    ASSERT_EQ(server.passwords.size(), 1u);
    EXPECT_EQ(server.passwords[0], "Gr\xC3\xBC\xC3\x9F" "e");

    focus("plain.pdf");
    waitForPage();
    EXPECT_EQ(server.passwords.back(), "") << "no password for a plain file";
    focus("locked.pdf");
    EXPECT_EQ(asked.size(), 2u) << "asked once per file";
    EXPECT_EQ(pane->Document().PageCount(), 2);
    waitForPage();  // page 1 from the cache
    pane->ShowPage(2);
    waitForPage();
    EXPECT_EQ(server.passwords.back(), "Gr\xC3\xBC\xC3\x9F" "e") << "every page of the file";

    // An empty user password opens without a question.
    focus("open.pdf");
    EXPECT_EQ(pane->Document().PageCount(), 2);
    waitForPage();

    // A click on the message beside its links asks too; cancelled, the message stays, and
    // coming back to the file asks nothing.
    focus("other.pdf");
    EXPECT_EQ(asked.size(), 2u);
    const QPoint beside(pane->EmptyLabel()->width() - 4, pane->EmptyLabel()->height() - 4);
    ASSERT_EQ(pane->EmptyLabel()->HitTest(beside), "");
    QTest::mouseClick(pane->EmptyLabel(), Qt::LeftButton, {}, beside);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], std::make_pair(QStringLiteral("other.pdf"), false));
    EXPECT_EQ(label(), explorer::EncryptedPreviewMessage());
    EXPECT_EQ(pane->Document().PageCount(), 0);
    focus("plain.pdf");
    waitForPage();
    QTest::mouseClick(pane->EmptyLabel(), Qt::LeftButton, {}, beside);
    focus("other.pdf");
    EXPECT_EQ(asked.size(), 3u) << "a click beside a page asks nothing, nor does coming back";
    EXPECT_EQ(label(), explorer::EncryptedPreviewMessage());
    EXPECT_FALSE(pane->Passwords().Find((dir / "other.pdf").string()));
}

// Whenever the focus moves to another file, nothing of the last file stays in the pane, from the
// moment the row changes (not when the timer or the page comes): not its page image, page buttons,
// page box or zoom, whether the new file is encrypted, unreadable or slow to render. A list
// refilled at once (no record-change event) is emptied before the new file is opened.
TEST_F(PreviewPaneTest, NothingOfTheLastFileStaysWhenTheFocusMoves)
{
    if (!testsupport::requireTools({"qpdf"})) return;
    write("a.pdf", makePdf(3));
    write("slow.pdf", makePdf(2));
    write("later.pdf", makePdf(2));
    write("broken.pdf", "%PDF-1.4 nothing else");
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() + "' && qpdf --encrypt geheim own 256 -- a.pdf locked.pdf"), 0);
    pane->show();
    // Pixels of the fake server's blue pages in the lower half of what the pane shows (the blue
    // links of a message stand at its top).
    const auto bluePixels = [&] {
        const QImage shot = pane->grab().toImage();
        int blue = 0;
        for (int y = shot.height() / 2; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (const QColor c = shot.pixelColor(x, y); c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
        return blue;
    };
    const auto expectNothingOfA = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(bluePixels(), 0);
        EXPECT_FALSE(pane->PageView()->PageShown());
        EXPECT_TRUE(pane->PageBar()->HLPageCount()->isHidden());
        EXPECT_TRUE(pane->PageBar()->FPAGELAST()->isHidden());
        EXPECT_FALSE(pane->PageBar()->FPAGENEXT()->isEnabled());
        EXPECT_FALSE(pane->PageBar()->PageBox()->isVisible());
        EXPECT_FALSE(pane->PageBar()->F100()->isEnabled());
    };
    const struct {
        const char *file;
        bool recordChange;  // false: the list was refilled at once
        QString message;     // empty: a page on its way
    } cases[] = {
        {"locked.pdf", true, explorer::EncryptedPreviewMessage()},
        {"broken.pdf", true, explorer::DamagedPreviewMessage()},
        {"slow.pdf", true, QString()},
        {"later.pdf", false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.recordChange ? "" : " refilled"));
        focus("a.pdf");
        waitForPage();
        pane->ShowPage(2);
        waitForPage();
        pane->PageView()->Viewer()->ZoomStep(true);
        QTest::mouseClick(pane->PageBar()->HLPageCount(), Qt::LeftButton);
        ASSERT_TRUE(pane->PageBar()->PageBox()->isVisible());
        ASSERT_GT(bluePixels(), 1000);

        server.hold = true;  // the slow file's page does not come
        row.fileName = QString::fromUtf8(c.file);
        if (c.recordChange) {
            pane->DataRecordChanged();
            expectNothingOfA("at the record change");
            EXPECT_EQ(pane->PageView()->Viewer()->Scale(), 1.0);
        }
        int opening = 0;
        pane->OnStatusText = [&](const QString &html) {
            if (!html.startsWith("<b>")) return;
            ++opening;
            expectNothingOfA("while the file is opened");
        };
        pane->TimerViewTimer();
        pane->Timer().stop();
        pane->OnStatusText = nullptr;
        EXPECT_EQ(opening, 1);
        if (c.message.isEmpty()) {
            EXPECT_EQ(bluePixels(), 0) << "the blank page until the slow page comes";
            EXPECT_FALSE(pane->PageView()->Spinner()->isHidden());
        } else {
            expectNothingOfA("after the preview");
            EXPECT_EQ(label(), c.message);
        }
        server.hold = false;
        waitForPage();
    }
    EXPECT_TRUE(asked.empty());
}

// A file that cannot open says why: not a PDF (only for a PDF name), damaged, encrypted in a way
// that cannot be decrypted (naming it).
TEST_F(PreviewPaneTest, AFileThatCannotOpenSaysWhy)
{
    write("text.pdf", "plain text with a PDF name");
    write("notes.doc", "plain text with another name");
    write("broken.pdf", "%PDF-1.4 nothing else");
    testpdf::PdfBuilder b("%PDF-1.4\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.object(3, "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 >>");
    b.finish(b.classicXref("/Size 4 /Root 1 0 R /Encrypt 3 0 R"));
    write("certificate.pdf", b.bytes());
    const struct {
        const char *file;
        QString text;
    } cases[] = {
        {"text.pdf", explorer::NotPdfPreviewMessage()},
        {"notes.doc", explorer::NoPreviewMessage()},
        {"broken.pdf", explorer::DamagedPreviewMessage()},
        {"certificate.pdf", explorer::UnsupportedEncryptionPreviewMessage(QStringLiteral("Adobe.PubSec"))},
    };
    for (const auto &c : cases) {
        focus(QString::fromUtf8(c.file));
        EXPECT_EQ(label(), c.text) << c.file;
        EXPECT_EQ(pane->Document().PageCount(), 0) << c.file;
    }
    EXPECT_TRUE(explorer::UnsupportedEncryptionPreviewMessage(QStringLiteral("Adobe.PubSec")).contains("Zertifikat"));
    EXPECT_TRUE(explorer::NotPdfPreviewMessage().contains("keine PDF-Datei"));
    EXPECT_TRUE(explorer::DamagedPreviewMessage().contains("beschädigt"));
    EXPECT_TRUE(asked.empty());
}

// A long message wraps inside a narrow pane: no text is drawn beyond the pane's right edge.
TEST_F(PreviewPaneTest, ALongMessageWrapsInsideANarrowPane)
{
    pane->resize(260, 400);
    pane->show();
    row.listEmpty = false;
    row.fileName = "locked.pdf";
    pane->SetEmptyText(explorer::EncryptedPreviewMessage());
    focus("missing.pdf");
    pane->EmptyLabel()->SetHTMLText(explorer::EncryptedPreviewMessage());
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    const QRect shown = pane->EmptyLabel()->geometry().translated(pane->EmptyLabel()->parentWidget()->mapTo(pane.get(), QPoint()));
    EXPECT_LE(shown.right(), pane->width()) << "the label reaches beyond the pane";
    // Text pixels (grey or blue on white) stand only inside the label's border.
    const QImage image = pane->EmptyLabel()->grab().toImage();
    int outside = 0, inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) ++(x >= image.width() - 12 ? outside : inside);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0) << "the text runs to the edge: cut off";
}

// The link texts of a message: a link is never broken over two lines, at any pane width (the
// encrypted file's "Datei öffnen" once stood after "Kennwort eingeben" and lost "öffnen" to the
// next line). The last line of link pixels is at least as wide as "Datei öffnen" standing alone.
TEST_F(PreviewPaneTest, AMessageLinkStaysOnOneLine)
{
    pane->show();
    row.listEmpty = false;
    row.fileName = "locked.pdf";
    focus("missing.pdf");
    // The width of the link pixels on the label's last line that has any.
    const auto lastLinkLineWidth = [&](const QString &text) {
        pane->EmptyLabel()->SetHTMLText(text);
        for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
        const QImage image = pane->EmptyLabel()->grab().toImage();
        int bottom = -1, left = image.width(), right = -1;
        for (int y = image.height() - 1; y >= 0; --y) {
            bool blue = false;
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110) {
                    blue = true;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            if (blue && bottom < 0) bottom = y;
            if (!blue && bottom >= 0 && bottom - y > 4) break;  // above the last line's letters
        }
        return right - left;
    };
    for (int width = 260; width <= 700; width += 20) {
        SCOPED_TRACE(width);
        pane->resize(width, 400);
        const int alone = lastLinkLineWidth(explorer::NoPreviewMessage());
        ASSERT_GT(alone, 20);
        EXPECT_GE(lastLinkLineWidth(explorer::EncryptedPreviewMessage()), alone - 2) << "a link broken over two lines";
    }
}

TEST_F(PreviewPaneTest, PageButtonsFollowPageAndCount)
{
    write("twelve.pdf", makePdf(12));
    focus("twelve.pdf");
    ASSERT_EQ(pane->Document().PageCount(), 12);
    struct Case {
        int show, page;
        bool first, prior, next, last;
    } cases[] = {
        {1, 1, false, false, true, true},
        {5, 5, true, true, true, true},
        {TPreviewPane::kLastPage, 12, true, true, false, false},
        {40, 12, true, true, false, false},
        {0, 12, true, true, false, false},  // below 1: nothing asked, nothing changes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.show);
        pane->ShowPage(c.show);
        EXPECT_EQ(pane->Document().CurrentPage(), c.page);
        EXPECT_EQ(pane->PageBar()->FPAGE1()->isEnabled(), c.first);
        EXPECT_EQ(pane->PageBar()->FPAGEPRIOR()->isEnabled(), c.prior);
        EXPECT_EQ(pane->PageBar()->FPAGENEXT()->isEnabled(), c.next);
        EXPECT_EQ(pane->PageBar()->FPAGELAST()->isEnabled(), c.last);
        EXPECT_FALSE(pane->PageBar()->FPAGELAST()->isHidden());
        EXPECT_EQ(pane->PageBar()->FPAGELAST()->text(), "12");
        EXPECT_EQ(pane->PageBar()->HLPageCount()->GetHtmlText(), QStringLiteral("Seite <b>") + QString::number(c.page));
        EXPECT_FALSE(pane->PageBar()->HLPageCount()->isHidden());
    }
    pane->PageBar()->FPAGEPRIOR()->click();
    EXPECT_EQ(pane->Document().CurrentPage(), 11);
    pane->PageBar()->FPAGE1()->click();
    EXPECT_EQ(pane->Document().CurrentPage(), 1);
    pane->PageBar()->FPAGENEXT()->click();
    EXPECT_EQ(pane->Document().CurrentPage(), 2);
    pane->PageBar()->FPAGELAST()->click();
    EXPECT_EQ(pane->Document().CurrentPage(), 12);
    waitForPage();
}

// A click on the page label opens the page box; a typed number and Return show that page,
// numbers beyond the document are clamped to it, Escape leaves the page as it was.
TEST_F(PreviewPaneTest, APageNumberTypedInThePageBoxShowsThatPage)
{
    write("twelve.pdf", makePdf(12));
    focus("twelve.pdf");
    ASSERT_EQ(pane->Document().PageCount(), 12);
    pane->show();
    struct Case {
        QString typed;
        int key, page;
    } cases[] = {
        {"7", Qt::Key_Return, 7}, {"40", Qt::Key_Enter, 12}, {"0", Qt::Key_Return, 1},
        {"5", Qt::Key_Escape, 1}, {"", Qt::Key_Return, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " " + std::to_string(c.key));
        QTest::mouseClick(pane->PageBar()->HLPageCount(), Qt::LeftButton);
        ASSERT_TRUE(pane->PageBar()->PageBox()->isVisible());
        EXPECT_EQ(pane->PageBar()->PageBox()->text(), QString::number(pane->Document().CurrentPage()));
        pane->PageBar()->PageBox()->selectAll();
        QTest::keyClicks(pane->PageBar()->PageBox(), c.typed);
        if (c.typed.isEmpty()) QTest::keyClick(pane->PageBar()->PageBox(), Qt::Key_Backspace);
        QTest::keyClick(pane->PageBar()->PageBox(), static_cast<Qt::Key>(c.key));
        EXPECT_FALSE(pane->PageBar()->PageBox()->isVisible());
        EXPECT_EQ(pane->Document().CurrentPage(), c.page);
        EXPECT_EQ(pane->PageBar()->HLPageCount()->GetHtmlText(), QStringLiteral("Seite <b>") + QString::number(c.page));
    }
    pane->PageBar()->Disable();  // a folder row: the label takes no clicks
    QTest::mouseClick(pane->PageBar()->HLPageCount(), Qt::LeftButton);
    EXPECT_FALSE(pane->PageBar()->PageBox()->isVisible());
    waitForPage();
}

TEST_F(PreviewPaneTest, OnePagePdfShowsItsPageWithoutPageButtons)
{
    write("one.pdf", makePdf(1));
    focus("one.pdf");
    EXPECT_EQ(pane->Document().PageCount(), 1);
    EXPECT_TRUE(pane->PageBar()->FPAGELAST()->isHidden());
    EXPECT_TRUE(pane->PageBar()->HLPageCount()->isHidden());
    EXPECT_FALSE(pane->PageBar()->FPAGE1()->isEnabled());
    EXPECT_FALSE(pane->PageView()->Spinner()->isHidden());
    waitForPage();
    EXPECT_EQ(server.starts, 1);
    pane->PageBar()->Disable();  // the main window on a folder row
    EXPECT_FALSE(pane->PageBar()->F100()->isEnabled());
    pane->UpdatePageButtons();
    EXPECT_TRUE(pane->PageBar()->HLPageCount()->isEnabled());
    EXPECT_EQ(pane->PageView()->Viewer()->Picture().size(), QSize(300, 400));
    EXPECT_TRUE(pane->PageView()->PageShown());
    EXPECT_TRUE(pane->PageBar()->F100()->isEnabled());
    EXPECT_TRUE(pane->PageBar()->FROTATE()->isEnabled());
    pane->PageBar()->FROTATE()->click();
    EXPECT_EQ(pane->PageView()->Viewer()->Picture().size(), QSize(400, 300));
}

// A page tree too costly to count within the budget: the page bar says the count is unknown, and
// the first page still comes from the render server.
TEST_F(PreviewPaneTest, APageCountPastItsBudgetIsUnknownAndThePageStillShows)
{
    ASSERT_TRUE(testsupport::makeHostilePdfs(dir.path(), {"page_tree_1m_kids_packed.pdf"}));
    explorer::TPreviewPaneOptions options = paneOptions();
    options.PageCountBudget = std::chrono::milliseconds(1);
    makePane(std::move(options));
    focus("page_tree_1m_kids_packed.pdf");
    EXPECT_EQ(pane->PageBar()->HLPageCount()->GetHtmlText(), QStringLiteral("Seitenzahl nicht ermittelbar"));
    EXPECT_FALSE(pane->PageBar()->HLPageCount()->isHidden());
    EXPECT_FALSE(pane->PageBar()->FPAGENEXT()->isEnabled());
    waitForPage();
    EXPECT_EQ(server.starts, 1);
    EXPECT_EQ(pane->PageView()->Viewer()->Picture().size(), QSize(300, 400));
    EXPECT_TRUE(pane->PageView()->PageShown());
}

// While the page has the focus, PageDown and PageUp turn pages, Home and End go to the first and
// last; + and - zoom by steps, Ctrl+0 is 1:1. The list's keys are not the viewer's business.
TEST_F(PreviewPaneTest, PageKeysTurnPagesAndZoom)
{
    write("four.pdf", makePdf(4));
    focus("four.pdf");
    ASSERT_EQ(pane->Document().PageCount(), 4);
    pane->show();
    EXPECT_EQ(pane->PageView()->Viewer()->focusPolicy(), Qt::StrongFocus);
    struct Case {
        Qt::Key key;
        int page;
    } cases[] = {
        {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_End, 4},  {Qt::Key_PageDown, 4},
        {Qt::Key_PageUp, 3},   {Qt::Key_Home, 1},     {Qt::Key_PageUp, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(pane->PageView()->Viewer(), c.key);
        EXPECT_EQ(pane->Document().CurrentPage(), c.page);
    }
    waitForPage();
    explorer::ImageView &view = *pane->PageView()->Viewer();
    view.SetScale(1.0);
    const double in[] = {1.25, 1.5, 2.0, 3.0, 4.0};
    for (const double scale : in) {
        QTest::keyClick(&view, Qt::Key_Plus);
        EXPECT_DOUBLE_EQ(view.Scale(), scale);
    }
    QTest::keyClick(&view, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(view.Scale(), 3.0);
    QTest::keyClick(&view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.Scale(), 1.0);
    QTest::keyClick(&view, Qt::Key_0);  // a plain 0 is no zoom key
    EXPECT_DOUBLE_EQ(view.Scale(), 1.0);
    for (int i = 0; i < 20; ++i) QTest::keyClick(&view, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(view.Scale(), 10.0);
    for (int i = 0; i < 20; ++i) QTest::keyClick(&view, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(view.Scale(), 0.1);
}

// "Ganze Seite" fits the page both ways (no part of it scrolled away), the usual fit by one side
// otherwise; the choice follows the button at once.
TEST_F(PreviewPaneTest, WholePageFitsBothWays)
{
    write("one.pdf", makePdf(1));
    pane->resize(900, 300);
    pane->show();
    focus("one.pdf");
    waitForPage();
    explorer::ImageView &view = *pane->PageView()->Viewer();
    ASSERT_FALSE(pane->PageBar()->FWHOLE()->isChecked());
    const QSize area = view.maximumViewportSize();
    EXPECT_DOUBLE_EQ(view.Scale(), 1.0) << "by one side: the width fits, the page scrolls";
    pane->PageBar()->FWHOLE()->click();
    EXPECT_TRUE(view.WholePage());
    EXPECT_NEAR(view.Scale(), (area.height() - 20.0) / 400, 1e-9);
    EXPECT_LE(400 * view.Scale(), view.viewport()->height());
    pane->PageBar()->FWHOLE()->click();
    EXPECT_DOUBLE_EQ(view.Scale(), 1.0);
}

// The choice is kept in the settings under the key the host names, read when a pane is made.
TEST_F(PreviewPaneTest, WholePageIsKeptInTheSettings)
{
    const std::string settings = foundation::GetUserModeFolder();
    foundation::SetUserModeFolder((dir / "settings").string() + "/");
    const platform::ScopeExit restore([&] { foundation::SetUserModeFolder(settings); });
    explorer::TPreviewPaneOptions options;
    options.Transport = server.transport();
    options.CacheFolder = dir / "cache2";
    options.WholePageKey = explorer::kWholePageSettingsKey;
    {
        TPreviewPane first([this] { return row; }, options);
        EXPECT_FALSE(first.PageBar()->FWHOLE()->isChecked());
        first.PageBar()->FWHOLE()->setEnabled(true);
        first.PageBar()->FWHOLE()->click();
    }
    EXPECT_NE(testsupport::readFile(dir / "settings" / "UserMode.INI").find("Orvik.GanzeSeite=1"), std::string::npos);
    TPreviewPane second([this] { return row; }, options);
    EXPECT_TRUE(second.PageBar()->FWHOLE()->isChecked());
    EXPECT_TRUE(second.PageView()->Viewer()->WholePage());
}

TEST(SharpPageDpi, FollowsTheZoomUpToTheLongestSide)
{
    struct Case {
        double scale;
        QSize page;
        int dpi;
    } cases[] = {
        {0.8, {595, 842}, 0},    {1.0, {595, 842}, 0},   {1.25, {595, 842}, 90},
        {4.0, {595, 842}, 288},  {10.0, {595, 842}, 684},  // 8000 px / 842 pt: at most 684 DPI
        {10.0, {842, 595}, 684}, {4.0, {0, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(explorer::SharpPageDpi(c.scale, c.page), c.dpi);
    }
}

// Past 1:1 the page is asked for again at the zoom's resolution, under its own name in the cache,
// and drawn from that; the page at 72 DPI stays the one the cache names after the page alone.
TEST_F(PreviewPaneTest, AZoomPastOneToOneAsksForASharpPage)
{
    write("one.pdf", makePdf(1));
    pane->show();
    focus("one.pdf");
    waitForPage();
    explorer::ImageView &view = *pane->PageView()->Viewer();
    view.SetScale(4.0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (view.SharpFactor() < 3.9 && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_DOUBLE_EQ(view.SharpFactor(), 4.0);
    {
        std::lock_guard guard(server.mutex);
        EXPECT_EQ(server.dpis, (std::vector<int>{72, 288}));
    }
    const std::string path = (dir / "one.pdf").string();
    const std::string sharp = pane->Preview().PageImageName(path, 1, 288);
    EXPECT_EQ(std::filesystem::path(sharp).filename().string(),
              std::to_string(foundation::ElfHash(path)) + "." + explorer::VersionTag(explorer::FileVersionOf(path)) +
                  ".1.288dpi.jpg");
    EXPECT_TRUE(std::filesystem::exists(sharp));
    EXPECT_EQ(QImage(QString::fromStdString(pane->Preview().PageImageName(path, 1))).size(), QSize(300, 400));
    EXPECT_EQ(view.Picture().size(), QSize(300, 400)) << "the page keeps its size; only its drawing is sharper";
    // Turned, the sharp page turns with the page.
    view.Rotate90();
    EXPECT_DOUBLE_EQ(view.SharpFactor(), 4.0);
}

// Until a condition holds, dispatching events (generous deadline).
template <class F> bool waitUntil(F &&done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Find: every hit on the page is marked over the picture (never in it), "n von m" counts them,
// pages without hits are skipped both ways, and Escape closes the bar.
TEST_F(PreviewPaneTest, FindMarksEveryHitAndSkipsPagesWithout)
{
    showStreets();
    int used = 0;
    QObject::connect(pane.get(), &TPreviewPane::findUsed, [&] { ++used; });
    EXPECT_FALSE(pane->FindBar()->Next(false)) << "no find yet";
    ASSERT_TRUE(pane->TakeKey(Qt::Key_F, Qt::ControlModifier));
    EXPECT_TRUE(pane->FindBar()->IsOpen());
    EXPECT_EQ(used, 1);
    pane->FindBar()->Box()->setText(QStringLiteral("strasse"));
    QTest::keyClick(pane->FindBar()->Box(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pane->FindBar()->Count() == QStringLiteral("1 von 3"); })) << pane->FindBar()->Count().toStdString();
    EXPECT_EQ(pane->Document().CurrentPage(), 1);
    ASSERT_TRUE(waitUntil([&] { return pane->PageView()->Viewer()->Overlays().size() == 1; }));
    // The mark is the word's box on the 300 x 400 picture of the 200 x 300 point page.
    const QRectF mark = pane->PageView()->Viewer()->Overlays()[0].rect;
    const foundation::DocRect word = server.words[1].words[3].box;
    EXPECT_EQ(mark, QRectF(QPointF(word.x0, word.y0) * 1.5, QPointF(word.x1, word.y1) * 1.5));
    EXPECT_EQ(pane->PageView()->Viewer()->Picture().pixel(QPoint(20, 65)), pane->PageView()->Viewer()->Picture().pixel(QPoint(5, 5)))
        << "the mark is not burnt into the page image";
    // F3: page 2 has none, so page 3, both of its hits, then round to page 1.
    EXPECT_TRUE(pane->TakeKey(Qt::Key_F3, Qt::NoModifier));
    ASSERT_TRUE(waitUntil([&] { return pane->Document().CurrentPage() == 3 && pane->PageView()->Viewer()->Overlays().size() == 2; }));
    EXPECT_EQ(pane->FindBar()->Count(), QStringLiteral("2 von 3"));
    EXPECT_TRUE(pane->FindBar()->Next(false));
    EXPECT_EQ(pane->FindBar()->Count(), QStringLiteral("3 von 3"));
    EXPECT_TRUE(pane->FindBar()->Next(false));
    ASSERT_TRUE(waitUntil([&] { return pane->Document().CurrentPage() == 1; }));
    EXPECT_EQ(pane->FindBar()->Count(), QStringLiteral("1 von 3"));
    EXPECT_TRUE(pane->TakeKey(Qt::Key_F3, Qt::ShiftModifier));
    ASSERT_TRUE(waitUntil([&] { return pane->Document().CurrentPage() == 3; }));
    EXPECT_EQ(pane->FindBar()->Count(), QStringLiteral("3 von 3"));
    waitForPage();
    EXPECT_TRUE(pane->TakeKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(pane->FindBar()->IsOpen());
    EXPECT_FALSE(pane->TakeKey(Qt::Key_Escape, Qt::NoModifier)) << "with the bar closed Escape is the window's";
}

// A search hit's query shown on the page: each of its words (a quoted phrase as one) is marked,
// the bar shows the query without taking the focus or F3, and a step goes on from the page's first
// mark. A file without pages marks nothing.
TEST_F(PreviewPaneTest, MarkFindMarksTheSearchWordsWithoutTheFocus)
{
    server.words[1] = wordsOf({{"Nichts", 0}});
    server.words[2] = wordsOf({{"Stromrechnung", 0}, {"für", 0}, {"Max", 1}, {"Müller", 1}, {"Max", 2}});
    write("two.pdf", makePdf(2));
    pane->show();
    focus("two.pdf");
    waitForPage();
    pane->ShowPage(2);
    waitForPage();
    pane->PageView()->Viewer()->setFocus();
    int used = 0;
    QObject::connect(pane.get(), &TPreviewPane::findUsed, [&] { ++used; });
    pane->MarkFind(explorer::FindQueryOf(search::ParseQuery(" rechnung* \"max mueller\" "), QStringLiteral(" rechnung* \"max mueller\" ")));
    EXPECT_TRUE(pane->FindBar()->IsOpen());
    EXPECT_EQ(pane->FindBar()->Box()->text(), QStringLiteral("rechnung* \"max mueller\""));
    EXPECT_EQ(pane->focusWidget(), pane->PageView()->Viewer()) << "the focus stays where it was";
    EXPECT_EQ(used, 0) << "F3 stays with the find used last";
    // One mark a word: "Stromrechnung", then the phrase's "Max" and "Müller", not the lone "Max".
    ASSERT_TRUE(waitUntil([&] { return pane->PageView()->Viewer()->Overlays().size() == 3; })) << pane->PageView()->Viewer()->Overlays().size();
    const std::vector<explorer::TOverlayRect> marks = pane->PageView()->Viewer()->Overlays();
    const int words[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        const foundation::DocRect word = server.words[2].words[static_cast<std::size_t>(words[i])].box;
        EXPECT_EQ(marks[static_cast<std::size_t>(i)].rect, QRectF(QPointF(word.x0, word.y0) * 1.5, QPointF(word.x1, word.y1) * 1.5)) << i;
        EXPECT_EQ(marks[static_cast<std::size_t>(i)].colour, marks[0].colour) << "no hit is current yet";
    }
    ASSERT_TRUE(waitUntil([&] { return pane->FindBar()->Count() == QStringLiteral("2 Treffer"); })) << pane->FindBar()->Count().toStdString();
    EXPECT_TRUE(pane->FindBar()->Next(false));
    EXPECT_EQ(pane->FindBar()->Count(), QStringLiteral("1 von 2"));
    EXPECT_EQ(pane->Document().CurrentPage(), 2);

    write("note.txt", "Stromrechnung");
    focus("note.txt");
    pane->MarkFind(explorer::FindQueryOf(QStringLiteral("rechnung")));
    EXPECT_FALSE(pane->FindBar()->IsOpen());
    EXPECT_TRUE(pane->FindBar()->Count().isEmpty());
}

// Other programs change a shown file in their ways: text recognition appends an update (and may
// add pages), others write beside it and rename over it or write it in place, even keeping its
// size and time. Each time a search hit's find on it finds the words it has now, not those read
// before, and its pages are counted and rendered anew.
TEST_F(PreviewPaneTest, AFileChangedOnDiskIsReadAnewForTheFindAndItsPages)
{
    namespace fs = std::filesystem;
    const auto keepTime = [](const fs::path &file, fs::file_time_type time) { fs::last_write_time(file, time); };
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> change;
        int pages;
    };
    const Case cases[] = {
        {"text recognised, a page more", [](const fs::path &file) { testsupport::writeFile(file, makePdf(2)); }, 2},
        {"replaced by a rename, size and time kept",
         [&](const fs::path &file) {
             const auto time = fs::last_write_time(file);
             const fs::path beside = file.string() + ".neu";
             testsupport::writeFile(beside, testsupport::readFile(file));
             keepTime(beside, time);
             fs::rename(beside, file);
         },
         1},
        {"written in place, size kept",
         [&](const fs::path &file) {
             const auto time = fs::last_write_time(file);
             testsupport::writeFile(file, testsupport::readFile(file));
             keepTime(file, time + std::chrono::seconds(1));
         },
         1},
    };
    pane->show();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "scan" + std::to_string(++n) + ".pdf";
        {
            std::lock_guard guard(server.mutex);
            server.words.clear();
        }
        write(name, makePdf(1));
        focus(QString::fromStdString(name));
        waitForPage();
        // The page's words read before the find, so that no request of the find is still on its way.
        ASSERT_TRUE(waitUntil([&] { return pane->PageView()->Text().Words().has_value(); }));
        pane->MarkFind(explorer::FindQueryOf(QStringLiteral("Kilowatt")));
        ASSERT_TRUE(waitUntil([&] { return pane->FindBar()->Count() == QStringLiteral("Nicht gefunden"); }))
            << pane->FindBar()->Count().toStdString();
        int starts = 0;
        {
            std::lock_guard guard(server.mutex);
            server.words[1] = wordsOf({{"Kilowatt", 0}, {"Stunden", 0}});
            starts = server.starts;
        }
        c.change(dir / name);
        // As a search hit opens it: the row previewed at once, then the query marked.
        focus(QString::fromStdString(name));
        pane->MarkFind(explorer::FindQueryOf(QStringLiteral("Kilowatt")));
        EXPECT_TRUE(waitUntil([&] { return pane->FindBar()->Count() == QStringLiteral("1 Treffer"); })) << pane->FindBar()->Count().toStdString();
        EXPECT_EQ(pane->Document().PageCount(), c.pages);
        waitForPage();
        std::lock_guard guard(server.mutex);
        EXPECT_GT(server.starts, starts) << "the page image of the file before was shown";
    }
}

// Changed while it is shown, with nothing asked of the pane: once the change has rested for a
// tick of the timer, the file is read anew, on the page shown.
TEST_F(PreviewPaneTest, TheTimerReadsAChangedFileOnceTheChangeRests)
{
    write("scan.pdf", makePdf(2));
    pane->show();
    focus("scan.pdf");
    waitForPage();
    pane->ShowPage(2);
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return pane->PageView()->Text().Words().has_value(); }));
    EXPECT_TRUE(pane->PageView()->Text().Words()->words.empty());
    {
        std::lock_guard guard(server.mutex);
        server.words[2] = wordsOf({{"Kilowatt", 0}});
    }
    write("scan.pdf", makePdf(3));
    // The system's notice of the change comes through the event loop.
    QCoreApplication::processEvents();
    pane->TimerViewTimer();
    pane->Timer().stop();
    EXPECT_EQ(pane->Document().PageCount(), 2) << "read at the first sight of a change, which may still go on";
    pane->TimerViewTimer();
    pane->Timer().stop();
    EXPECT_EQ(pane->Document().PageCount(), 3);
    EXPECT_EQ(pane->Document().CurrentPage(), 2);
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return pane->PageView()->Text().Words().has_value() && !pane->PageView()->Text().Words()->words.empty(); }));
    EXPECT_EQ(pane->PageView()->Text().Words()->words[0].text, "Kilowatt");
}

// The find goes on over a file read anew: its new pages are searched; a file that is no PDF any
// more closes the bar and leaves nothing to count.
TEST_F(PreviewPaneTest, AFindGoesOnOverTheFileReadAnewAndEndsWithItsPages)
{
    {
        std::lock_guard guard(server.mutex);
        server.words.clear();
        server.words[1] = wordsOf({{"Kilowatt", 0}});
    }
    write("scan.pdf", makePdf(1));
    pane->show();
    focus("scan.pdf");
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return pane->PageView()->Text().Words().has_value(); }));
    pane->MarkFind(explorer::FindQueryOf(QStringLiteral("Kilowatt")));
    ASSERT_TRUE(waitUntil([&] { return pane->FindBar()->Count() == QStringLiteral("1 Treffer"); })) << pane->FindBar()->Count().toStdString();
    {
        std::lock_guard guard(server.mutex);
        server.words[2] = wordsOf({{"Kilowatt", 0}, {"Stunden", 0}});
    }
    write("scan.pdf", makePdf(2));
    pane->ReloadIfChanged();
    EXPECT_TRUE(pane->FindBar()->IsOpen());
    EXPECT_TRUE(waitUntil([&] { return pane->FindBar()->Count() == QStringLiteral("2 Treffer"); })) << pane->FindBar()->Count().toStdString();
    write("scan.pdf", "kein PDF mehr");
    pane->ReloadIfChanged();
    EXPECT_EQ(pane->Document().PageCount(), 0);
    EXPECT_FALSE(pane->FindBar()->IsOpen());
    EXPECT_TRUE(pane->FindBar()->Count().isEmpty()) << pane->FindBar()->Count().toStdString();
}

// A drag from a word selects words in reading order and Ctrl+C copies them; a drag from elsewhere
// pans and selects nothing; a double click on a word selects it. Ctrl+C without a selection is the
// window's (the files).
TEST_F(PreviewPaneTest, DragOnWordsSelectsAndCtrlCCopiesThem)
{
    server.words[1] = wordsOf({{"IBAN", 0}, {"DE12", 0}, {"3456", 0}, {"BIC", 1}, {"XYZ", 1}});
    write("one.pdf", makePdf(1));
    pane->show();
    focus("one.pdf");
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return pane->PageView()->Text().Words().has_value(); }));
    explorer::ImageView &view = *pane->PageView()->Viewer();
    // The picture is 1.5 pixels per point; words from x 10, y 20 (line 0) and 40 (line 1).
    const auto at = [&](double x, double y) { return view.ViewportRect(QRectF(x * 1.5, y * 1.5, 0, 0)).topLeft().toPoint(); };
    EXPECT_FALSE(pane->TakeKey(Qt::Key_C, Qt::ControlModifier));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(60, 26));
    QTest::mouseMove(view.viewport(), at(60, 46));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(60, 46));
    EXPECT_EQ(pane->PageView()->Text().SelectedText(), QStringLiteral("DE12 3456\nBIC XYZ"));
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(pane->TakeKey(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("DE12 3456\nBIC XYZ"));
    // Off the words: a pan, the selection goes with the click.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(150, 200));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(150, 200));
    EXPECT_TRUE(pane->PageView()->Text().SelectedText().isEmpty());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(150, 200));
    QTest::mouseMove(view.viewport(), at(20, 26));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(20, 26));
    EXPECT_TRUE(pane->PageView()->Text().SelectedText().isEmpty());
    int opened = 0;
    pane->OnOpen = [&] { ++opened; };
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(20, 46));
    EXPECT_EQ(pane->PageView()->Text().SelectedText(), QStringLiteral("BIC"));
    EXPECT_EQ(opened, 0);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(150, 200));
    EXPECT_EQ(opened, 1) << "a double click off the words opens the file";
    // Turned on screen, the marks turn with the page.
    const QRectF before = view.Overlays().at(0).rect;
    view.Rotate90();
    EXPECT_EQ(view.Overlays().at(0).rect, before) << "kept in the page's own pixels";
    EXPECT_EQ(view.ViewportRect(before).height(), before.width() * view.Scale());
}

// A link to a page goes there; a web link goes to the desktop's opener; the status line names it.
TEST_F(PreviewPaneTest, LinksGoToTheirPageOrTheOpener)
{
    explorertest::RecordingShell shell;
    foundation::PageLinks links;
    links.links.push_back({{10, 10, 60, 22}, foundation::LinkKind::Page, "", 3});
    links.links.push_back({{10, 40, 60, 52}, foundation::LinkKind::Uri, "https://example.org/rechnung", 0});
    server.links[1] = links;
    write("three.pdf", makePdf(3));
    pane->show();
    focus("three.pdf");
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return pane->PageView()->Text().Links().has_value(); }));
    explorer::ImageView &view = *pane->PageView()->Viewer();
    const auto at = [&](double x, double y) { return view.ViewportRect(QRectF(x * 1.5, y * 1.5, 0, 0)).topLeft().toPoint(); };
    QString said;
    pane->OnStatusText = [&](const QString &html) { said = html; };
    QTest::mouseMove(view.viewport(), at(30, 45));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(said.contains(QStringLiteral("example.org"))) << said.toStdString();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(30, 45));
    EXPECT_EQ(shell.opened, QStringList{QStringLiteral("https://example.org/rechnung")});
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(30, 15));
    EXPECT_EQ(pane->Document().CurrentPage(), 3);
    waitForPage();
}

// The targets inside a closed branch come when it is opened: asked for once, the entries then
// lead to their pages, the mark moves to them, and an entry chosen before its target came is
// shown when it comes. A branch opened inside a closed one asks for nothing until it is shown.
TEST_F(PreviewPaneTest, OutlineReadsTheTargetsOfABranchWhenItIsOpened)
{
    server.outline.entries = {
        {"Eins", 0, false, 1, -1}, {"Eins.A", 1, true, -1, -1}, {"Eins.A.i", 2, false, -1, -1},
        {"Eins.B", 1, false, -1, -1}, {"Zwei", 0, false, 5, -1},
    };
    server.outlineBranches[1].entries = {{"Eins.A", 0, true, 2, -1}, {"Eins.A.i", 1, false, 3, 40}, {"Eins.B", 0, false, 4, -1}};
    write("five.pdf", makePdf(5));
    pane->show();
    focus("five.pdf");
    waitForPage();
    pane->ShowPage(3);
    waitForPage();
    ASSERT_TRUE(pane->TakeKey(Qt::Key_F4, Qt::NoModifier));
    QTreeWidget &tree = *pane->SidePanels()->Outline()->Tree();
    ASSERT_TRUE(waitUntil([&] { return tree.topLevelItemCount() == 2; }));
    QTreeWidgetItem *one = tree.topLevelItem(0);
    QTreeWidgetItem *a = one->child(0), *ai = a->child(0), *b = one->child(1);
    EXPECT_TRUE(a->isExpanded()) << "open in the file, inside a closed branch";
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.branchAsks.empty());
    EXPECT_EQ(pane->SidePanels()->Outline()->Marked(), one);
    EXPECT_TRUE(ai->toolTip(0).isEmpty());

    server.hold = true;
    tree.expandItem(one);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(b).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->Document().CurrentPage(), 3) << "its target is still on its way";
    server.hold = false;
    ASSERT_TRUE(waitUntil([&] { return pane->Document().CurrentPage() == 4; }));
    EXPECT_EQ(server.branchAsks, std::vector<int>{1});
    EXPECT_EQ(ai->toolTip(0), QStringLiteral("Seite 3"));
    waitForPage();
    EXPECT_EQ(pane->SidePanels()->Outline()->Marked(), b);
    pane->ShowPage(3);
    waitForPage();
    EXPECT_EQ(pane->SidePanels()->Outline()->Marked(), ai);
    // Closed and opened again: the targets are known, nothing is asked.
    tree.collapseItem(one);
    tree.expandItem(one);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.branchAsks, std::vector<int>{1});
}

// The outline beside the page: F4 and its button open and close it, it is asked for once per
// file, closed and open as the file says, the entry of the page shown marked; a click or Enter
// shows the entry's page with its place at the view's top; a cut outline says why.
TEST_F(PreviewPaneTest, OutlineShowsTheBookmarksAndGoesToTheirPlace)
{
    server.outline.entries = {
        {"Eins", 0, false, 1, -1}, {"Eins.A", 1, false, 2, 100},
        {"Zwei", 0, true, 3, 150}, {"Zwei.A", 1, false, 4, -1}, {"Zwei.A.i", 2, false, 4, 30},
        {"Ohne Ziel", 0, false, 0, -1},
    };
    server.outline.cut = "Titel länger als 500 Zeichen sind gekürzt.";
    write("five.pdf", makePdf(5));
    // Lower than the page, so that the page scrolls.
    pane->resize(600, 250);
    pane->show();
    focus("five.pdf");
    waitForPage();
    EXPECT_FALSE(pane->SidePanels()->OutlineOpen());
    ASSERT_TRUE(pane->TakeKey(Qt::Key_F4, Qt::NoModifier));
    EXPECT_TRUE(pane->SidePanels()->OutlineOpen());
    EXPECT_TRUE(pane->PageBar()->FOUTLINE()->isChecked());
    QTreeWidget &tree = *pane->SidePanels()->Outline()->Tree();
    ASSERT_TRUE(waitUntil([&] { return tree.topLevelItemCount() == 3; }));
    EXPECT_EQ(server.outlineAsks, 1);
    EXPECT_EQ(pane->SidePanels()->Outline()->Note()->text().toStdString(), server.outline.cut);
    QTreeWidgetItem *one = tree.topLevelItem(0), *two = tree.topLevelItem(1);
    EXPECT_EQ(one->text(0), QStringLiteral("Eins"));
    EXPECT_FALSE(one->isExpanded()) << "closed in the file";
    EXPECT_TRUE(two->isExpanded()) << "open in the file";
    ASSERT_EQ(two->childCount(), 1);
    ASSERT_EQ(two->child(0)->childCount(), 1);
    EXPECT_EQ(pane->SidePanels()->Outline()->Marked(), one);

    // A click on a leaf two levels down: its page, its place at the top of the view.
    QTreeWidgetItem *deep = two->child(0)->child(0);
    tree.expandItem(two->child(0));
    tree.scrollToItem(deep);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(deep).center());
    ASSERT_TRUE(waitUntil([&] { return pane->Document().CurrentPage() == 4; }));
    waitForPage();
    EXPECT_EQ(pane->SidePanels()->Outline()->Marked(), deep) << "the last entry of the page";
    // Enter on "Zwei" goes to its place, 150 points down.
    tree.setCurrentItem(two);
    QTest::keyClick(&tree, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pane->Document().CurrentPage() == 3; }));
    waitForPage();
    ASSERT_GT(pane->PageView()->Viewer()->verticalScrollBar()->maximum(), 150 * pane->PageView()->Viewer()->Scale()) << "the page scrolls";
    EXPECT_NEAR(pane->PageView()->Viewer()->ViewportRect(QRectF(0, 150, 1, 1)).top(), 0, 2.0);
    // An entry without a page does nothing.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(tree.topLevelItem(2)).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->Document().CurrentPage(), 3);

    // Closed and opened again: the outline is kept, not asked for again.
    QTest::mouseClick(pane->PageBar()->FOUTLINE(), Qt::LeftButton);
    EXPECT_FALSE(pane->SidePanels()->OutlineOpen());
    EXPECT_TRUE(pane->TakeKey(Qt::Key_F4, Qt::NoModifier));
    EXPECT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(server.outlineAsks, 1);
    // Another file while it is open: its own outline (here none), asked for at once.
    server.outline = {};
    write("one.pdf", makePdf(1));
    focus("one.pdf");
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return server.outlineAsks == 2 && pane->SidePanels()->Outline()->Note()->text() ==
                                                                    QString::fromUtf8(explorer::TPreviewOutline::kNone); }));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

// The page strip: F12 and its button open and close it; the pictures of the pages in view (and
// the screen after) are asked for, each once, through the thumbnail road and shown on their
// entries; the page shown is marked and a click on an entry shows that page.
TEST_F(PreviewPaneTest, PageStripShowsThePagesInViewAndGoesToTheOneClicked)
{
    write("many.pdf", makePdf(120));
    pane->resize(600, 400);
    pane->show();
    focus("many.pdf");
    waitForPage();
    ASSERT_TRUE(pane->PageBar()->FSTRIP()->isEnabled());
    ASSERT_TRUE(pane->TakeKey(Qt::Key_F12, Qt::NoModifier));
    ASSERT_TRUE(pane->SidePanels()->PageStripOpen());
    EXPECT_TRUE(pane->PageBar()->FSTRIP()->isChecked());
    explorer::TPreviewPageStrip &strip = *pane->SidePanels()->PageStrip();
    EXPECT_EQ(strip.Pages(), 120);
    ASSERT_TRUE(waitUntil([&] { return !strip.Asked().empty() && strip.HasPicture(strip.Asked().back()); }));
    // The first screen and the next, nothing of the rest of the document.
    const std::vector<int> first = strip.Asked();
    EXPECT_EQ(first.front(), 1);
    EXPECT_LT(first.size(), 40u);
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], static_cast<int>(i) + 1);
    {
        // Several lanes carry them, so the server may see them in another order.
        std::lock_guard guard(server.mutex);
        std::vector<int> atServer = server.thumbnailPages;
        std::sort(atServer.begin(), atServer.end());
        EXPECT_EQ(atServer, first) << "asked of the server as the strip asked";
    }
    EXPECT_EQ(strip.Marked(), 1);

    // A page far down shown by the page box: marked and scrolled to, its neighbours asked for.
    pane->ShowPage(100);
    waitForPage();
    EXPECT_EQ(strip.Marked(), 100);
    ASSERT_TRUE(waitUntil([&] { return strip.HasPicture(100); }));
    std::vector<int> asked = strip.Asked();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end()) << "a page asked for twice";
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](int p) { return p > 40 && p < 90; }), 0)
        << "pages scrolled past are not asked for";

    // A click on the entry of page 99 shows it.
    QListWidget &list = *strip.List();
    QListWidgetItem *entry = list.item(98);
    list.scrollToItem(entry);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(entry).center());
    ASSERT_TRUE(waitUntil([&] { return pane->Document().CurrentPage() == 99; }));
    waitForPage();
    EXPECT_EQ(strip.Marked(), 99);

    // Closed: its waiting pictures dropped; another file while it is open gets its own pages.
    QTest::mouseClick(pane->PageBar()->FSTRIP(), Qt::LeftButton);
    EXPECT_FALSE(pane->SidePanels()->PageStripOpen());
    pane->SidePanels()->TogglePageStrip();
    write("two.pdf", makePdf(2));
    focus("two.pdf");
    waitForPage();
    EXPECT_EQ(strip.Pages(), 2);
    ASSERT_TRUE(waitUntil([&] { return strip.HasPicture(1) && strip.HasPicture(2); }));
    EXPECT_EQ(strip.Marked(), 1);
}

// Continuous pages: F11 turns them on; once the first page came, only the pages in view and one
// either side are asked for, at the zoom's resolution, each once while it stays in range; the
// pictures of pages scrolled out of range are freed, and the page number follows the scroll.
TEST_F(PreviewPaneTest, ContinuousPagesAskOnlyForWhatIsInView)
{
    write("long.pdf", makePdf(60));
    pane->resize(600, 500);
    pane->show();
    focus("long.pdf");
    waitForPage();
    EXPECT_FALSE(pane->Continuous()->On()) << "the single page is the default";
    ASSERT_TRUE(pane->TakeKey(Qt::Key_F11, Qt::NoModifier));
    ASSERT_TRUE(pane->Continuous()->Shown());
    EXPECT_TRUE(pane->PageBar()->FCONTINUOUS()->isChecked());
    explorer::TContinuousPages &view = *pane->Continuous()->Pages();
    EXPECT_EQ(view.Pages(), 60);
    const auto settled = [&] {
        return waitUntil([&] {
            const auto [first, last] = view.Wanted();
            return view.Waiting() == 0 && static_cast<int>(view.Held().size()) == last - first + 1;
        });
    };
    std::size_t seen = 0;  // the server's page requests checked so far
    // Every page asked since the last check is in the range wanted now, at the zoom's resolution.
    const auto checkAsked = [&](const char *when) {
        std::lock_guard guard(server.mutex);
        const auto [first, last] = view.Wanted();
        for (; seen < server.pages.size(); ++seen) {
            EXPECT_GE(server.pages[seen], first) << when;
            EXPECT_LE(server.pages[seen], last) << when;
            EXPECT_EQ(server.dpis[seen], view.Dpi()) << when;
        }
    };
    {
        std::lock_guard guard(server.mutex);
        seen = 1;  // the single first page, at 72 DPI, that opened the document
    }
    ASSERT_TRUE(settled());
    checkAsked("at the start");
    EXPECT_EQ(view.Wanted().first, 1);
    EXPECT_LT(view.Wanted().second, 6) << "a screen and one page";

    // Twenty pages scrolled through, a wheel step's worth at a time.
    QScrollBar &bar = *view.verticalScrollBar();
    const int target = bar.value() + 19 * (bar.maximum() + view.viewport()->height()) / 60;
    while (bar.value() < target) {
        bar.setValue(std::min(target, bar.value() + bar.singleStep() * 3));
        ASSERT_TRUE(settled()) << bar.value();
        checkAsked("while scrolling");
    }
    EXPECT_EQ(pane->Document().CurrentPage(), view.CurrentPage());
    EXPECT_GE(pane->Document().CurrentPage(), 19);
    EXPECT_LE(pane->Document().CurrentPage(), 21);
    EXPECT_EQ(pane->PageBar()->HLPageCount()->GetHtmlText(), QStringLiteral("Seite <b>") + QString::number(pane->Document().CurrentPage()));
    const std::vector<int> held = view.Held();
    EXPECT_LE(held.size(), 5u);
    EXPECT_GT(held.front(), 10) << "the first pages' pictures are freed";
    {
        std::lock_guard guard(server.mutex);
        EXPECT_LE(server.pages.size(), 30u) << "no page asked for twice while in range";
    }

    // A zoom asks for the pages in view anew at its resolution.
    const int before = view.Dpi();
    view.SetZoom(view.Scale() * 1.5);
    EXPECT_GT(view.Dpi(), before);
    ASSERT_TRUE(settled());
    checkAsked("after the zoom");
    // A page chosen elsewhere (the page box, the outline, a hit) is scrolled to.
    pane->ShowPage(50);
    ASSERT_TRUE(settled());
    checkAsked("at page 50");
    EXPECT_EQ(pane->Document().CurrentPage(), 50);

    // Off: the single page the view stood at.
    pane->Continuous()->Toggle();
    EXPECT_FALSE(pane->Continuous()->Shown());
    waitForPage();
    EXPECT_EQ(pane->Document().CurrentPage(), 50);
    EXPECT_TRUE(pane->PageView()->PageShown());
}

// The continuous pages' choice is kept under the host's key.
TEST_F(PreviewPaneTest, ContinuousPagesAreKeptInTheSettings)
{
    const std::string settings = foundation::GetUserModeFolder();
    foundation::SetUserModeFolder((dir / "settings").string() + "/");
    const platform::ScopeExit restore([&] { foundation::SetUserModeFolder(settings); });
    explorer::TPreviewPaneOptions options = paneOptions();
    options.ContinuousPagesKey = explorer::kContinuousPagesSettingsKey;
    {
        TPreviewPane first([this] { return row; }, options);
        EXPECT_FALSE(first.Continuous()->On());
        first.Continuous()->Toggle();
    }
    EXPECT_NE(testsupport::readFile(dir / "settings" / "UserMode.INI").find("Orvik.ContinuousPages=1"), std::string::npos);
    TPreviewPane second([this] { return row; }, options);
    EXPECT_TRUE(second.Continuous()->On());
}

// A file read anew while the continuous pages are on comes back at the page it stood at: the view,
// set up hidden for the new reading, does not take its own first page for the page shown.
TEST_F(PreviewPaneTest, ContinuousPagesReadAnewStayAtTheirPage)
{
    namespace fs = std::filesystem;
    write("long.pdf", makePdf(12));
    pane->show();
    focus("long.pdf");
    waitForPage();
    pane->Continuous()->Toggle();
    ASSERT_TRUE(pane->Continuous()->Shown());
    pane->ShowPage(5);
    ASSERT_EQ(pane->Document().CurrentPage(), 5);
    fs::last_write_time(dir / "long.pdf", fs::last_write_time(dir / "long.pdf") + std::chrono::seconds(2));
    pane->ReloadIfChanged();
    ASSERT_TRUE(waitUntil([&] { return pane->Continuous()->Shown(); }));
    EXPECT_EQ(pane->Document().CurrentPage(), 5);
    EXPECT_EQ(pane->Continuous()->Pages()->CurrentPage(), 5);
}

// A fact's mark among the continuous pages: placed on its page as that page is shown (turned by its
// rotation), once the page's size is known from its words; brought into view when asked, else left
// where it is; gone with the pointer.
TEST_F(PreviewPaneTest, AFactIsMarkedOnItsPageAmongTheContinuousPages)
{
    write("long.pdf", makePdf(12));
    server.words[3].geometry = {200, 300, 90};
    pane->show();
    focus("long.pdf");
    waitForPage();
    pane->Continuous()->Toggle();
    ASSERT_TRUE(pane->Continuous()->Shown());
    explorer::TContinuousPages &view = *pane->Continuous()->Pages();
    QScrollBar &bar = *view.verticalScrollBar();
    // Every slot is the first page's picture (300 x 400 at 72 DPI) at the view's scale.
    const double width = 300 * view.Scale(), height = 400 * view.Scale();
    const int pitch = static_cast<int>(std::lround(height)) + explorer::TContinuousPages::kGap;
    const auto slotTop = [&](int page) { return explorer::TContinuousPages::kGap + (page - 1) * pitch - bar.value(); };
    struct Case {
        const char *name;
        int page;
        // The mark as parts of the page as shown: left, top, width, height.
        double left, top, across, down;
    };
    // The words' pages are 200 x 300 points; the fact 20..120 across, 100..130 up from the bottom.
    const Case cases[] = {
        {"upright", 9, 20 / 200.0, 170 / 300.0, 100 / 200.0, 30 / 300.0},
        {"turned a quarter", 3, 100 / 300.0, 20 / 200.0, 30 / 300.0, 100 / 200.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->MarkFact(explorer::TFactMark{c.page, 20, 100, 120, 130});
        ASSERT_TRUE(waitUntil([&] { return view.MarkRect().has_value(); }));
        const QRect mark = *view.MarkRect();
        EXPECT_TRUE(view.viewport()->rect().contains(mark)) << "scrolled into view";
        EXPECT_NEAR(mark.top() - slotTop(c.page), c.top * height, 2);
        EXPECT_NEAR(mark.width(), c.across * width, 2);
        EXPECT_NEAR(mark.height(), c.down * height, 2);
        const int left = std::max(explorer::TContinuousPages::kGap, (view.viewport()->width() - static_cast<int>(std::lround(width))) / 2);
        EXPECT_NEAR(mark.left() - left, c.left * width, 2);
    }
    // Pointed at without being brought: drawn on its page, the view stays.
    view.ScrollToPage(1);
    const int at = bar.value();
    pane->MarkFact(explorer::TFactMark{9, 20, 100, 120, 130}, false);
    ASSERT_TRUE(view.MarkRect().has_value()) << "page 9's words are known by now";
    EXPECT_EQ(bar.value(), at);
    EXPECT_FALSE(view.viewport()->rect().intersects(*view.MarkRect()));
    pane->MarkFact(std::nullopt);
    EXPECT_FALSE(view.MarkRect());
}

// "Alle": every hit of the document in the pages' order with its page and the words around it,
// counted; a click shows that hit as the current one.
TEST_F(PreviewPaneTest, AlleListsEveryHitInPageOrderAndShowsTheOneClicked)
{
    showStreets();
    pane->ShowPage(2);  // the find reads from the page shown on: page 1 comes last
    waitForPage();
    pane->FindBar()->Open();
    pane->FindBar()->Box()->setText(QStringLiteral("strasse"));
    QTest::keyClick(pane->FindBar()->Box(), Qt::Key_Return, Qt::AltModifier);
    explorer::TFindHitList &list = *pane->SidePanels()->HitList();
    EXPECT_FALSE(list.isHidden());
    ASSERT_TRUE(waitUntil([&] { return !list.Reading(); }));
    EXPECT_EQ(pane->Document().CurrentPage(), 2) << "listing goes to no hit";
    EXPECT_EQ(list.CountLabel()->text(), QStringLiteral("3 Treffer"));
    ASSERT_EQ(list.List()->count(), 3);
    EXPECT_EQ(list.List()->item(0)->text(), QStringLiteral("S. 1: Rechnung Nr. 4711 Straße"));
    EXPECT_EQ(list.List()->item(1)->text(), QStringLiteral("S. 3: STRASSE und strasse"));
    EXPECT_EQ(list.List()->item(2)->text(), QStringLiteral("S. 3: STRASSE und strasse"));
    EXPECT_TRUE(list.CancelButton()->isHidden());
    QListWidget &rows = *list.List();
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.visualItemRect(rows.item(2)).center());
    ASSERT_TRUE(waitUntil([&] { return pane->Document().CurrentPage() == 3; }));
    EXPECT_EQ(pane->FindBar()->Count(), QStringLiteral("3 von 3"));
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return pane->PageView()->Viewer()->Overlays().size() == 2; }));
    // Another find empties the list and fills it anew; closing the bar closes the list.
    pane->FindBar()->Box()->setText(QStringLiteral("hier"));
    QTest::mouseClick(pane->FindBar()->AllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !list.Reading(); }));
    ASSERT_EQ(list.List()->count(), 1);
    EXPECT_EQ(list.List()->item(0)->text(), QStringLiteral("S. 2: Nichts hier"));
    EXPECT_TRUE(pane->TakeKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(list.isHidden());
}

// The list on its own: pages in any order land in the pages' order, a snippet is cut to the
// words around the hit, "Abbrechen" stops the reading and says so.
TEST(FindHitList, OrdersPagesCutsSnippetsAndStops)
{
    explorer::TFindHitList list(nullptr);
    foundation::PageWords long_ = wordsOf({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 0}, {"Treffer", 0},
                                           {"g", 0}, {"h", 0}, {"i", 0}, {"j", 0}, {"k", 0}, {"l", 0}});
    EXPECT_EQ(explorer::TFindHitList::Snippet(long_, {6, 6}), QStringLiteral("… b c d e f Treffer g h i j k …"));
    EXPECT_EQ(explorer::TFindHitList::Snippet(long_, {0, 1}), QStringLiteral("a b c d e f Treffer …"));
    list.Start(5);
    EXPECT_FALSE(list.CancelButton()->isHidden());
    const auto page = [&](int number, int hits) {
        foundation::PageWords words = long_;
        words.page = number;
        list.PageSearched(words, std::vector<explorer::TTextHit>(static_cast<std::size_t>(hits), explorer::TTextHit{6, 6}));
    };
    page(4, 2);
    page(2, 1);
    page(4, 2);  // told twice: once in the list
    page(3, 0);
    EXPECT_EQ(list.CountLabel()->text(), QStringLiteral("3 Treffer (3 von 5 Seiten gelesen …)"));
    std::vector<std::pair<int, int>> order;
    for (const auto &hit : list.Hits()) order.emplace_back(hit.page, hit.index);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{2, 0}, {4, 0}, {4, 1}}));
    ASSERT_EQ(list.List()->count(), 3);
    EXPECT_TRUE(list.List()->item(0)->text().startsWith(QStringLiteral("S. 2: ")));
    int cancelled = 0;
    QObject::connect(&list, &explorer::TFindHitList::cancelled, [&] { ++cancelled; });
    list.CancelButton()->click();
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(list.Reading());
    EXPECT_EQ(list.CountLabel()->text(), QStringLiteral("3 Treffer (abgebrochen nach 3 von 5 Seiten)"));
    page(1, 1);  // a page still on its way when the list stopped
    EXPECT_EQ(list.Hits().size(), 3u);
    // A document of one page says so in the singular.
    list.Start(1);
    EXPECT_EQ(list.CountLabel()->text(), QStringLiteral("0 Treffer (0 von 1 Seite gelesen …)"));
    list.CancelButton()->click();
    EXPECT_EQ(list.CountLabel()->text(), QStringLiteral("Keine Treffer (abgebrochen nach 0 von 1 Seite)"));
}

// Thousands of hits arriving page by page: the list places each new row without measuring the
// rows it already holds again (measured, every arrival relaid the whole list: quadratic in the hits).
TEST(FindHitList, ThousandsOfHitsAreNotMeasuredAgainAsMoreArrive)
{
    // Counts what the list asks its rows' delegate for their sizes, and otherwise lets it be.
    class CountingDelegate : public QStyledItemDelegate {
    public:
        CountingDelegate(QAbstractItemDelegate &inner, QObject *parent) : QStyledItemDelegate(parent), inner_(inner) {}
        QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
        {
            ++asked;
            return inner_.sizeHint(option, index);
        }
        void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
        {
            inner_.paint(painter, option, index);
        }
        mutable long asked = 0;

    private:
        QAbstractItemDelegate &inner_;
    };
    explorer::TFindHitList list(nullptr);
    list.resize(280, 600);
    list.show();
    QListWidget &rows = *list.List();
    auto *counting = new CountingDelegate(*rows.itemDelegate(), &rows);
    rows.setItemDelegate(counting);
    constexpr int kPages = 400, kHitsPerPage = 8;
    foundation::PageWords words = wordsOf({{"ein", 0}, {"langer", 0}, {"Satz", 0}, {"mit", 0}, {"dem", 0},
                                           {"Treffer", 0}, {"und", 0}, {"noch", 0}, {"mehr", 0}, {"Worten", 0}});
    list.Start(kPages);
    for (int page = 1; page <= kPages; ++page) {
        words.page = page;
        list.PageSearched(words, std::vector<explorer::TTextHit>(kHitsPerPage, explorer::TTextHit{5, 5}));
        QCoreApplication::processEvents();  // the list lays its rows out between arrivals, as in the pane
    }
    ASSERT_EQ(rows.count(), kPages * kHitsPerPage);
    EXPECT_FALSE(list.Reading());
    EXPECT_LE(counting->asked, 4L * kPages) << "rows measured again as hits arrived";
    // Every row stands at its own place, one below the other, across the list's width.
    const QRect first = rows.visualItemRect(rows.item(0)), second = rows.visualItemRect(rows.item(1));
    EXPECT_GT(first.height(), rows.fontMetrics().lineSpacing());
    EXPECT_EQ(second.top(), first.bottom() + 1);
    EXPECT_GE(first.width(), rows.viewport()->width());
}

// The attachments are listed under the page; an e-invoice among them gives its line; "Speichern"
// writes the attachment's bytes under the name asked for.
TEST_F(PreviewPaneTest, AttachmentsLineShowsTheInvoiceAndSaves)
{
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<rsm:CrossIndustryInvoice "
        "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
        "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
        "<rsm:ExchangedDocument><ram:ID>RE-4711</ram:ID></rsm:ExchangedDocument>"
        "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty>"
        "<ram:Name>Muster GmbH</ram:Name></ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>"
        "<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
        "<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:DuePayableAmount>119.00</ram:DuePayableAmount>"
        "</ram:SpecifiedTradeSettlementHeaderMonetarySummation></ram:ApplicableHeaderTradeSettlement>"
        "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>\n";
    server.attachments = {{"factur-x.xml", static_cast<std::int64_t>(xml.size()), "text/xml", ""}};
    server.attachmentBytes = {xml};
    write("invoice.pdf", makePdf(1));
    explorer::TPreviewPaneOptions options;
    options.Transport = server.transport();
    options.CacheFolder = dir / "cache2";
    const std::string target = (dir / "saved.xml").string();
    QString proposed;
    options.AskSaveName = [&](const QString &offered) {
        proposed = offered;
        return QString::fromStdString(target);
    };
    pane = std::make_unique<TPreviewPane>([this] { return row; }, options);
    pane->Timer().stop();
    pane->show();
    focus("invoice.pdf");
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return !pane->AttachmentsLine()->InvoiceLine()->isHidden(); }));
    EXPECT_FALSE(pane->AttachmentsLine()->isHidden());
    EXPECT_EQ(pane->AttachmentsLine()->findChild<QLabel *>(QStringLiteral("AttachmentNames"))->text(),
              QStringLiteral("Anhänge: factur-x.xml"));
    EXPECT_TRUE(pane->AttachmentsLine()->InvoiceLine()->text().contains(QStringLiteral("RE-4711"))) << pane->AttachmentsLine()->InvoiceLine()->text().toStdString();
    EXPECT_TRUE(pane->AttachmentsLine()->InvoiceLine()->text().contains(QStringLiteral("EUR")));
    pane->AttachmentsLine()->SaveButton()->click();
    // Offered beside the PDF, whatever the program's own folder.
    EXPECT_EQ(proposed, QString::fromStdString((dir / "factur-x.xml").string()));
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(target); }));
    EXPECT_EQ(testsupport::readFile(target), xml);
}

// Links in a text file are shown as links and open through the shell on a click.
TEST_F(PreviewPaneTest, LinksInATextPreviewOpenOnAClick)
{
    explorertest::RecordingShell shell;
    const QString text = "Mehr unter www.example.org/info oder https://example.org/a.pdf, Datei file:///tmp/b.txt";
    write("links.txt", platform::toStdString(text));
    pane->resize(700, 400);
    pane->show();
    focus("links.txt");
    ui::TRichEditWithLinks *edit = pane->TextViewer();
    ASSERT_FALSE(edit->isHidden());
    QApplication::processEvents();
    for (const char *link : {"www.example.org/info", "https://example.org/a.pdf", "file:///tmp/b.txt"}) {
        QTextCursor cursor(edit->document());
        cursor.setPosition(static_cast<int>(text.indexOf(QLatin1String(link))) + 3);
        const QPoint at = edit->cursorRect(cursor).center();
        int cpMin = 0, cpMax = 0;
        QString found;
        ASSERT_TRUE(edit->LinkAt(at, cpMin, cpMax, found)) << link;
        EXPECT_EQ(found, QLatin1String(link));
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    EXPECT_EQ(shell.calls, (QStringList{"open|http://www.example.org/info|choose", "open|https://example.org/a.pdf|choose",
                                        "open|file:///tmp/b.txt|choose"}));
}

TEST_F(PreviewPaneTest, FilesOfEveryKind)
{
    write("x.TXT", "Grüße\r\n");
    write("fake.pdf", "this is no PDF at all");
    std::filesystem::create_directory(dir / "sub");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(platform::toQString((dir / "p.png").string()), "PNG"));

    focus("x.TXT");
    EXPECT_FALSE(pane->TextViewer()->isHidden());
    EXPECT_TRUE(pane->PageView()->Viewer()->isHidden());
    EXPECT_EQ(pane->TextViewer()->toPlainText().trimmed(), QStringLiteral("Grüße"));

    focus("fake.pdf");
    EXPECT_EQ(label(), explorer::NotPdfPreviewMessage());
    EXPECT_TRUE(pane->PageView()->Viewer()->isHidden());
    EXPECT_TRUE(pane->TextViewer()->isHidden());
    EXPECT_EQ(pane->Document().PageCount(), 0);

    focus("gone.pdf");
    EXPECT_EQ(label(), "Datei fehlt!");

    focus("sub/");
    EXPECT_EQ(label(), "Ordner sub/");
    EXPECT_TRUE(pane->PageView()->Viewer()->isHidden());

    focus("p.png");
    EXPECT_FALSE(pane->PageView()->Viewer()->isHidden());
    EXPECT_EQ(pane->PageView()->Viewer()->Picture().size(), QSize(40, 30));
    EXPECT_FALSE(pane->PageView()->PageShown());
    EXPECT_TRUE(pane->PageBar()->FFLIP()->isEnabled());

    row.listEmpty = true;
    row.fileName.clear();
    pane->TimerViewTimer();
    EXPECT_EQ(label(), "Keine Dateien hier!");
    pane->SetEmptyText("Leer!");
    EXPECT_EQ(label(), "Leer!");
    EXPECT_TRUE(pane->PageView()->Viewer()->isHidden());
    EXPECT_FALSE(pane->PageBar()->F100()->isEnabled());
}

TEST_F(PreviewPaneTest, OpenLinkAndDoubleClickOpenTheFile)
{
    explorertest::RecordingShell shell;
    int opened = 0;
    pane->OnOpen = [&] { ++opened; };
    pane->show();
    write("fake.pdf", "no PDF");
    focus("fake.pdf");
    QApplication::processEvents();
    ui::TSBHTM *label = pane->EmptyLabel();
    QPoint link(-1, -1);
    for (int y = 0; y < label->height() && link.x() < 0; y += 2)
        for (int x = 0; x < label->width() && link.x() < 0; x += 4)
            if (label->HitTest(QPoint(x, y)) == "x") link = QPoint(x, y);
    ASSERT_GE(link.x(), 0) << "the label shows the open link";
    QTest::mouseClick(label, Qt::LeftButton, {}, link);
    EXPECT_EQ(shell.opened, QStringList{row.Path()});

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(platform::toQString((dir / "p.png").string()), "PNG"));
    focus("p.png");
    QTest::mouseDClick(pane->PageView()->Viewer()->viewport(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST_F(PreviewPaneTest, StatusLabelShowsLoadingThenTheName)
{
    QStringList texts;
    pane->OnStatusText = [&](const QString &html) { texts << html; };
    write("a<b.txt", "x");
    focus("a<b.txt");
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.front(), "<b>PDF laden … </b>a&lt;b.txt");
    EXPECT_EQ(texts.back(), "a&lt;b.txt");
    texts.clear();
    pane->TimerViewTimer();  // the same row again: no second preview
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(PreviewPaneTest, ResultsForOtherFilesAndPagesAreDropped)
{
    write("a.pdf", makePdf(3));
    write("b.pdf", makePdf(3));
    focus("a.pdf");
    waitForPage();
    const QImage shown = pane->PageView()->Viewer()->Picture();
    server.hold = true;
    pane->ShowPage(2);
    // A page of b.pdf, and page 1 of a.pdf while page 2 is asked for: neither is shown.
    postResult(row.folder + "b.pdf", pane->Preview().PageImageName((dir / "b.pdf").string(), 1), false, "");
    postResult(row.folder + "a.pdf", pane->Preview().PageImageName((dir / "a.pdf").string(), 1), false, "");
    postResult(row.folder + "b.pdf", "", true, explorer::kRenderNotAnswering);
    EXPECT_EQ(pane->PageView()->Viewer()->Picture(), shown);
    EXPECT_FALSE(pane->PageView()->Spinner()->isHidden());
    server.hold = false;
    waitForPage();
}

TEST_F(PreviewPaneTest, RenderErrorIsDrawnInRedOnAWhitePage)
{
    write("a.pdf", makePdf(2));
    focus("a.pdf");
    waitForPage();
    postResult(row.folder + "a.pdf", "", true, explorer::kRenderNotAnswering);
    EXPECT_FALSE(pane->PageView()->PageShown());
    const QImage page = pane->PageView()->Viewer()->Picture();
    ASSERT_EQ(page.size(), QSize(300, 400));
    EXPECT_EQ(page.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(page.width() - 1, page.height() - 1), qRgb(255, 255, 255));
    int red = 0, elsewhere = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                const bool inText = x >= page.width() / 10 && y >= page.height() / 10 && y < page.height() / 10 + 80;
                (inText ? red : elsewhere) += 1;
            }
        }
    EXPECT_GT(red, 50);
    EXPECT_EQ(elsewhere, 0);
}

// A reason without blanks (a long path) is broken into lines too, not cut off at the page's edge.
TEST_F(PreviewPaneTest, ALongRenderErrorWrapsWithinThePage)
{
    write("a.pdf", makePdf(2));
    focus("a.pdf");
    waitForPage();
    postResult(row.folder + "a.pdf", "", true, "/" + std::string(60, 'W') + "/kennwort.pdf");
    const QImage page = pane->PageView()->Viewer()->Picture();
    ASSERT_EQ(page.size(), QSize(300, 400));
    int lowerLines = 0;
    for (int y = page.height() / 10 + 40; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (const QColor c = page.pixelColor(x, y); c.red() > 200 && c.green() < 80 && c.blue() < 80) ++lowerLines;
    EXPECT_GT(lowerLines, 200) << "the text stays on one line, cut off at the right";
}

TEST_F(PreviewPaneTest, UnreadablePageImageNeverLeavesTheOldPage)
{
    write("a.pdf", makePdf(2));
    focus("a.pdf");
    waitForPage();
    const QImage first = pane->PageView()->Viewer()->Picture();
    pane->ShowPage(2);
    const std::string image = pane->Preview().PageImageName((dir / "a.pdf").string(), 2);
    waitForPage();
    testsupport::writeFile(image, "damaged");
    postResult(row.folder + "a.pdf", image, false, "");
    EXPECT_FALSE(pane->PageView()->PageShown());
    EXPECT_NE(pane->PageView()->Viewer()->Picture(), first);
    EXPECT_EQ(pane->PageView()->Viewer()->Picture().pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(PreviewPaneTest, NoServerGivesTheNotAnsweringText)
{
    server.answers = false;
    write("a.pdf", makePdf(1));
    focus("a.pdf");
    waitForPage();
    EXPECT_FALSE(pane->PageView()->PageShown());
    EXPECT_FALSE(pane->PageView()->Viewer()->isHidden());
}

// A bare XML e-invoice shows as the readable invoice under its check's light, whatever its name;
// a PDF that carries one keeps its page and offers "Seite" / "Rechnungsdaten".
TEST_F(PreviewPaneTest, InvoiceDataInPlaceOfBareXmlAndBehindTheSwitchOfAPdf)
{
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<rsm:CrossIndustryInvoice "
        "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
        "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
        "<rsm:ExchangedDocument><ram:ID>RE-4711</ram:ID></rsm:ExchangedDocument>"
        "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty>"
        "<ram:Name>Muster &lt;b&gt;GmbH&lt;/b&gt;</ram:Name></ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>"
        "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>\n";
    const auto invoiceShown = [&] { return waitUntil([&] { return pane->InvoiceSwitch()->View()->isVisible(); }); };
    pane->show();
    write("beleg.txt", xml);
    focus("beleg.txt");
    ASSERT_TRUE(invoiceShown());
    EXPECT_FALSE(pane->TextViewer()->isVisible());
    EXPECT_TRUE(pane->InvoiceSwitch()->isHidden()) << "no page to switch to";
    const QString text = pane->InvoiceSwitch()->View()->Browser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("RE-4711"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Muster <b>GmbH</b>"))) << text.toStdString();
    EXPECT_EQ(pane->InvoiceSwitch()->View()->Light()->property("verdict").toString(), QStringLiteral("ungültig"));
    EXPECT_TRUE(pane->InvoiceSwitch()->View()->Light()->text().contains(QStringLiteral("BR-")));

    // Another file: nothing of the invoice stays.
    write("notiz.txt", "nur Text");
    focus("notiz.txt");
    EXPECT_TRUE(pane->InvoiceSwitch()->View()->isHidden());
    EXPECT_TRUE(pane->TextViewer()->isVisible());

    server.attachments = {{"factur-x.xml", static_cast<std::int64_t>(xml.size()), "text/xml", ""}};
    server.attachmentBytes = {xml};
    write("invoice.pdf", makePdf(1));
    focus("invoice.pdf");
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return pane->InvoiceSwitch()->isVisible(); }));
    EXPECT_TRUE(pane->InvoiceSwitch()->PageButton()->isChecked());
    EXPECT_TRUE(pane->PageView()->Viewer()->isVisible());
    EXPECT_TRUE(pane->InvoiceSwitch()->View()->isHidden());
    pane->InvoiceSwitch()->DataButton()->click();
    EXPECT_TRUE(pane->InvoiceSwitch()->View()->isVisible());
    EXPECT_TRUE(pane->PageView()->Viewer()->isHidden());
    EXPECT_TRUE(pane->InvoiceSwitch()->View()->Browser()->toPlainText().contains(QStringLiteral("RE-4711")));
    // F9's road: the other of the two.
    pane->InvoiceSwitch()->Toggle();
    EXPECT_TRUE(pane->InvoiceSwitch()->PageButton()->isChecked());
    EXPECT_TRUE(pane->PageView()->Viewer()->isVisible());
    EXPECT_TRUE(pane->InvoiceSwitch()->View()->isHidden());
}

// An XML file goes to the e-invoice reading at once: the pane stays blank until the invoice shows,
// with no "no preview" before it; one that holds no invoice gets the message a file that is no PDF
// gets, by its name.
TEST_F(PreviewPaneTest, AnXmlFileIsReadAsAnInvoiceWithoutANoPreviewFirst)
{
    const std::string invoice =
        "<?xml version=\"1.0\"?>\n<rsm:CrossIndustryInvoice "
        "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
        "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
        "<rsm:ExchangedDocument><ram:ID>RE-4711</ram:ID></rsm:ExchangedDocument></rsm:CrossIndustryInvoice>\n";
    pane->show();
    write("rechnung.xml", invoice);
    focus("rechnung.xml");
    EXPECT_EQ(label(), QString()) << "no message before the invoice is read";
    ASSERT_TRUE(waitUntil([&] { return pane->InvoiceSwitch()->View()->isVisible(); }));
    EXPECT_EQ(label(), QString());
    EXPECT_EQ(pane->Document().PageCount(), 0);

    const struct {
        const char *file;
        QString text;
    } noInvoice[] = {
        {"daten.xml", explorer::NoPreviewMessage()},
        {"daten.pdf", explorer::NotPdfPreviewMessage()},
    };
    for (const auto &c : noInvoice) {
        write(c.file, "<?xml version=\"1.0\"?>\n<Daten><Wert>1</Wert></Daten>\n");
        focus(QString::fromUtf8(c.file));
        EXPECT_TRUE(pane->InvoiceSwitch()->View()->isHidden()) << c.file;
        EXPECT_TRUE(waitUntil([&] { return label() == c.text; })) << c.file << ": " << label().toStdString();
    }
    // A PDF whose first bytes look like XML is still the PDF engine's.
    write("vorspann.pdf", "<x/>\n" + makePdf(1));
    focus("vorspann.pdf");
    EXPECT_EQ(pane->Document().PageCount(), 1);
}

#ifdef ORVIK_PELMORA
// The real render server in a runtime folder of its own, and a pane that asks it, as the program
// has them. Show previews a file once the server serves.
class PaneWithPelmora {
public:
    PaneWithPelmora()
    {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        pelmora.setProcessChannelMode(QProcess::ForwardedChannels);
        pelmora.start(ORVIK_PELMORA, {});
        EXPECT_TRUE(pelmora.waitForStarted());
    }
    ~PaneWithPelmora()
    {
        pane.reset();
        pelmora.terminate();
        EXPECT_TRUE(pelmora.waitForFinished(30000));
    }
    TPreviewPane &Show(const std::filesystem::path &file)
    {
        row = {false, platform::toQString(file.parent_path().string()) + "/", platform::toQString(file.filename().string())};
        explorer::TPreviewPaneOptions options;
        options.CacheFolder = dir / "cache";
        pane = std::make_unique<TPreviewPane>([this] { return row; }, options);
        pane->Timer().stop();
        // The server starts in its own time.
        const auto serving = [] {
            foundation::RenderRequest poll;
            poll.TempFileName = "/none.jpg";
            platform::ipc::PipeClient client(foundation::RenderServerSocket(platform::RuntimeFolder()));
            return client.Execute(foundation::TMessageData{"", poll.Write()}.ToFrame(), 100, 5000) ==
                   platform::ipc::PipeClient::Outcome::Answered;
        };
        for (int i = 0; i < 1200 && !serving(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pane->TimerViewTimer();
        pane->Timer().stop();
        return *pane;
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};

private:
    QProcess pelmora;
    foundation::JobQueue queue;
    TPreviewRow row;
    std::unique_ptr<TPreviewPane> pane;
};

// The whole road: the pane asks the real render server for the page and shows the JPEG it wrote.
TEST(PreviewPaneWithPelmora, ShowsTheRenderedPage)
{
    PaneWithPelmora with;
    testsupport::writeFile(with.dir / "one.pdf", makePdf(1));
    TPreviewPane &pane = with.Show(with.dir / "one.pdf");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pane.PageView()->Spinner()->isHidden() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(pane.PageView()->PageShown());
    EXPECT_EQ(pane.PageView()->Viewer()->Picture().size(), QSize(200, 300));
    EXPECT_EQ(QColor(pane.PageView()->Viewer()->Picture().pixel(100, 150)).lightness(), 255);
}

// "Alle" on a public manual through the real render server: on every page as many hits as
// pdftotext's text of that page holds the word, in the pages' order, each snippet with the word.
TEST(PreviewPaneWithPelmora, AlleFindsOnEveryPageWhatPdftotextReads)
{
    const std::filesystem::path manual = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
    if (!testsupport::requireTools({"pdftotext"})) return;
    ASSERT_TRUE(std::filesystem::exists(manual)) << "shared-mime-info is among the packages the programs need";
    std::map<int, int> expected;  // page: hits
    for (int page = 1; page <= 17; ++page) {
        const QString text = QString::fromStdString(testsupport::captureCommand(
            "pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + manual.string() + "' -"));
        if (const int n = static_cast<int>(text.count(QStringLiteral("magic"), Qt::CaseInsensitive))) expected[page] = n;
    }
    ASSERT_GE(expected.size(), 5u);
    PaneWithPelmora with;
    TPreviewPane &pane = with.Show(manual);
    ASSERT_EQ(pane.Document().PageCount(), 17);
    pane.FindBar()->Open();
    pane.FindBar()->Box()->setText(QStringLiteral("magic"));
    ASSERT_TRUE(pane.FindBar()->ListAll());
    explorer::TFindHitList &list = *pane.SidePanels()->HitList();
    ASSERT_TRUE(waitUntil([&] { return !list.Reading(); })) << list.CountLabel()->text().toStdString();
    std::map<int, int> found;
    int lastPage = 0;
    for (const auto &hit : list.Hits()) {
        ++found[hit.page];
        EXPECT_GE(hit.page, lastPage) << "in the pages' order";
        lastPage = hit.page;
        EXPECT_TRUE(hit.snippet.contains(QStringLiteral("magic"), Qt::CaseInsensitive)) << hit.snippet.toStdString();
    }
    EXPECT_EQ(found, expected);
}
#endif

}  // namespace

// A blank white page in the strip still shows as a page: its picture gets a frame.
TEST(PreviewPageStrip, AWhitePageStandsOutOfTheStripsGround)
{
    explorer::TPreviewPageStrip strip(nullptr);
    strip.SetPages(1);
    QImage white(96, 128, QImage::Format_RGB32);
    white.fill(Qt::white);
    strip.SetPicture(1, white);
    ASSERT_TRUE(strip.HasPicture(1));
    const QImage shown = strip.List()->item(0)->icon().pixmap(QSize(96, 128)).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_NE(shown.pixelColor(0, shown.height() / 2), QColor(Qt::white)) << "no frame on the left";
    EXPECT_NE(shown.pixelColor(shown.width() / 2, shown.height() - 1), QColor(Qt::white)) << "no frame below";
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::white)) << "the page itself kept";
}
