// The preview pane with its real password dialog on a real X server: asked from the message's link
// (never by the focus alone), the dialog's controls, its note after a wrong password, the page
// after the right one, and the reasons a file cannot open.

#include "explorer/preview/image_view.h"
#include "explorer/preview/password_dialog.h"
#include "explorer/preview/preview_messages.h"
#include "explorer/preview/preview_pane.h"
#include "foundation/queue_thread.h"
#include "foundation/render_protocol.h"
#include "pdf/document/tarnwell0716.h"
#include "platform/qt/qstr.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"
#include "ui/circular_progress.h"
#include "ui/html_label.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace {

using explorer::TPreviewPane;
using explorer::TPreviewRow;

// The render server played in the test: it opens the file with the request's password through
// the library, as the real one does, and fails by kind when that does not open it.
explorer::TRenderTransport openingServer() {
    // The two ints and the stop token go unused. A start request opens and renders, then answers
    // with empty storage. Any other request is a poll that gets the reply stored under its temp
    // file name, or empty storage if none is stored yet.
    return [](const foundation::TStreamStorage &values, int, int, std::stop_token) -> std::optional<foundation::TStreamStorage> {
        // Being static, the replies and their mutex are shared by every transport this function
        // returns, for the whole test process.
        static std::map<std::string, foundation::TStreamStorage> replies;
        static std::mutex mutex;
        std::lock_guard guard(mutex);
        const auto request = foundation::RenderRequest::Read(values);
        if (!request.StartRender) {
            const auto it = replies.find(request.TempFileName);
            return it == replies.end() ? foundation::TStreamStorage() : it->second;
        }
        pdf::TTarnwell0716 facade;
        // With no password or a wrong one the open fails. Every failure to open is stored as a
        // PasswordWrong error reply.
        if (facade.OpenFileHandle(request.PDFFileName, request.Password)) {
            // The blue 200×280 page matches the test file's MediaBox. Because JPG is lossy, the
            // check at the end tests colour ranges rather than exact values.
            QImage page(200, 280, QImage::Format_RGB32);
            page.fill(Qt::blue);
            page.save(platform::toQString(request.TempFileName), "JPG");
            replies[request.TempFileName] = foundation::RenderPollReply(request.TempFileName);
        } else {
            replies[request.TempFileName] = foundation::RenderPollErrorReply("x", foundation::RenderFailure::PasswordWrong);
        }
        return foundation::TStreamStorage();
    };
}

// One entry per dialog the timer answered: whether the note label was visible and the window
// title.
struct DialogSeen {
    bool noteShown = false;
    QString title;
};

// Answers the password dialogs as they come on the screen, in turn (nothing: Abbrechen).
void answerDialogs(std::vector<DialogSeen> &seen, std::vector<std::optional<QString>> answers) {
    // The timer has no parent. It deletes itself with deleteLater once the last answer is given.
    auto *timer = new QTimer;
    // `seen` is captured by reference, so it must outlive the timer; `answers` is copied.
    QObject::connect(timer, &QTimer::timeout, [timer, &seen, answers] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        auto *note = dialog->findChild<QLabel *>(QStringLiteral("NoteLabel"));
        seen.push_back({note && note->isVisible(), dialog->windowTitle()});
        // The dialog just recorded takes the answer at the same position: the first dialog gets
        // answers[0].
        const std::optional<QString> &text = answers[seen.size() - 1];
        // Stopping after the last answer keeps a later dialog from indexing past the end of
        // answers.
        if (seen.size() == answers.size()) {
            timer->stop();
            timer->deleteLater();
        }
        if (text) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("PasswordEdit")), *text);
            dialog->findChild<QPushButton *>(QStringLiteral("FB_OK"))->click();
        } else {
            dialog->findChild<QPushButton *>(QStringLiteral("FB_BREAK1"))->click();
        }
    });
    timer->start(50);
}

}  // namespace

TEST(PasswordDialogOnX, AsksWithANoteAfterAWrongPasswordAndEachFileSaysWhyItCannotOpen) {
    // Offscreen or other platforms have no real modal windows to find.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    if (!testsupport::requireTools({"qpdf"}))
        return;
    testsupport::TempDir dir;
    // A one-page PDF whose MediaBox is the same 200×280 the fake server renders.
    testsupport::writeFile(dir / "plain.pdf", testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 280] >>"}));
    // qpdf encrypts the file with user password "geheim" and owner password "chef", using 256-bit
    // R5. Of the answers "falsch" then "geheim", only the second opens it.
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() +
                                      "' && qpdf --allow-weak-crypto --encrypt geheim chef 256 --force-R5 -- plain.pdf r5.pdf"),
              0);
    // The next three files each hit a different failure: no PDF header at all, a header with
    // nothing behind it, and an Adobe.PubSec encryption dictionary.
    testsupport::writeFile(dir / "text.pdf", "plain text with a PDF name");
    testsupport::writeFile(dir / "broken.pdf", "%PDF-1.4 nothing else");
    testpdf::PdfBuilder b("%PDF-1.4\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.object(3, "<< /Filter /Adobe.PubSec /V 4 /R 4 >>");
    b.finish(b.classicXref("/Size 4 /Root 1 0 R /Encrypt 3 0 R"));
    testsupport::writeFile(dir / "certificate.pdf", b.bytes());

    foundation::JobQueue queue;
    // The pane reads the row through the lambda each time, so later changes to row.fileName are
    // seen.
    TPreviewRow row{false, platform::toQString(dir.path().string()) + "/", {}};
    explorer::TPreviewPaneOptions options;
    options.Transport = openingServer();
    options.CacheFolder = dir / "cache";
    TPreviewPane pane([&] { return row; }, options);
    pane.resize(600, 500);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // The test drives each update itself through TimerViewTimer, so the pane's own timer must not
    // tick in between.
    pane.Timer().stop();
    // A tick may restart the timer, so it is stopped again after each call.
    const auto focus = [&](const char *file) {
        row.fileName = QString::fromUtf8(file);
        pane.TimerViewTimer();
        pane.Timer().stop();
    };

    std::vector<DialogSeen> seen;
    answerDialogs(seen, {QStringLiteral("falsch"), QStringLiteral("geheim")});
    focus("r5.pdf");
    // A modal dialog opened here would have run its loop and been answered by the timer, so an
    // empty list proves none opened.
    EXPECT_TRUE(seen.empty()) << "asked while the focus only moved onto the file";
    // The message's "Kennwort eingeben" link asks.
    ui::TSBHTM *message = pane.EmptyLabel();
    // Scans the label on a 4×2 pixel grid for the first point whose hit test names the "pw" link.
    QPoint link(-1, -1);
    for (int y = 0; y < message->height() && link.x() < 0; y += 2)
        for (int x = 0; x < message->width() && link.x() < 0; x += 4)
            if (message->HitTest(QPoint(x, y)) == QLatin1String("pw"))
                link = QPoint(x, y);
    ASSERT_GE(link.x(), 0) << "the message shows the password link";
    // The click runs both dialogs in nested modal loops, so both have been answered by the time it
    // returns.
    QTest::mouseClick(message, Qt::LeftButton, {}, link);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, QString::fromUtf8(explorer::kPasswordDialogTitle));
    EXPECT_FALSE(seen[0].noteShown);
    EXPECT_TRUE(seen[1].noteShown) << "the note after a wrong password";
    // Rendering goes through the transport and a poll, so the test waits up to 60 s for the
    // spinner to hide.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pane.PageView()->Spinner()->isHidden() && std::chrono::steady_clock::now() < end)
        QTest::qWait(20);
    ASSERT_TRUE(pane.PageView()->PageShown());
    const QColor middle = pane.PageView()->Viewer()->grab().toImage().pixelColor(pane.PageView()->Viewer()->width() / 2, pane.PageView()->Viewer()->height() / 2);
    EXPECT_GT(middle.blue(), 200);
    EXPECT_LT(middle.red(), 60) << "the page rendered with the password is on the screen";

    const struct {
        const char *file;
        QString text;
    } reasons[] = {
        {"text.pdf", explorer::NotPdfPreviewMessage()},
        {"broken.pdf", explorer::DamagedPreviewMessage()},
        {"certificate.pdf", explorer::UnsupportedEncryptionPreviewMessage(QStringLiteral("Adobe.PubSec"))},
    };
    // Each file is focused without a click, and its reason must appear in the message label.
    for (const auto &r : reasons) {
        focus(r.file);
        EXPECT_EQ(pane.EmptyLabel()->GetHtmlText(), r.text) << r.file;
        EXPECT_TRUE(pane.EmptyLabel()->isVisible()) << r.file;
    }
    QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    // The last file focused was certificate.pdf, so the screenshot shows the
    // unsupported-encryption message.
    pane.grab().save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + QStringLiteral("/preview_unsupported_encryption.png"));
    // Coming back to r5.pdf must not open the dialog again; the count stays at the two answers
    // given.
    focus("r5.pdf");
    EXPECT_EQ(seen.size(), 2u) << "asked once per file";
}
