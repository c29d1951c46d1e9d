// Signed PDFs in Orvik's preview on a real X server, with the real render server: files signed in
// the test with OpenSSL, the signer's root in the trust folder the settings name. The line above
// the page and the panel's rows say what Pelmora checked; "Signierte Fassung anzeigen" shows the
// revision the signature covers from a private copy that goes when the preview moves on.

#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_search.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/preview/preview_signature_view.h"
#include "explorer/preview/preview_signatures.h"
#include "explorer/preview/signed_version_window.h"
#include "foundation/folders.h"
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "foundation/user_mode.h"
#include "platform/folders.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/qt/qstr.h"
#include "signature/signing_material.h"
#include "support/test_support.h"
#include "support/window_test_folders.h"
#include "ui/circular_progress.h"

#include <QDir>
#include <QGuiApplication>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace signtest;

// Builds the argument list the window is started with: "orvik" followed by eleven values, where
// the sixth is "Signaturen", the tenth "0" and the eleventh the folder of documents, and every
// other place holds "p" and its number, so twelve entries in all.
QStringList hostArgs(const QString &root) {
    QStringList args{"orvik"};
    for (int i = 1; i <= 11; ++i)
        args << (i == 6 ? QStringLiteral("Signaturen") : i == 10 ? QStringLiteral("0") : i == 11 ? root : "p" + QString::number(i));
    return args;
}

// Polls done every 20 ms while QTest::qWait keeps the event loop running, until it holds or the
// time is up; done is asked once more at the end, so a condition that turns true just at the
// deadline still counts.
bool waitFor(const std::function<bool()> &done, int seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < end)
        QTest::qWait(20);
    return done();
}

// The detail rows under a signature's row: name -> value.
std::map<QString, QString> details(QTreeWidgetItem *signature) {
    // Keyed by the child's first column; a second child with the same name would overwrite the
    // first. Only direct children are read, so the chain's certificates below "Zertifikatskette"
    // are not in the map.
    std::map<QString, QString> rows;
    for (int i = 0; i < signature->childCount(); ++i)
        rows[signature->child(i)->text(0)] = signature->child(i)->text(1);
    return rows;
}

// Each test gets five freshly signed PDFs in its own folders, a trust folder with the suite's
// root, a running Pelmora and a shown 1400 × 900 window; TearDown closes the window before it
// stops Pelmora.
class SignaturesOnX : public testing::Test {
protected:
    // One Pki for the whole suite, so every test signs with the same keys and certificates; it is
    // dropped only after the last test.
    static void SetUpTestSuite() { pki_ = std::make_unique<Pki>(); }
    static void TearDownTestSuite() { pki_.reset(); }

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
        // Only the suite's root goes into the trust folder; the stranger's root stays outside it,
        // which is why fremd.pdf comes out untrusted.
        trust = MakeTrustFolder(*pki_->root.cert);
        const std::string base = BasePdf(dir.path());
        // Signed by the stranger without an intermediate, with the stranger's root carried in the
        // file itself; the trust dialog later says the root "stammt aus der Datei selbst".
        SignSpec stranger;
        stranger.signer = &pki_->strangerSigner;
        stranger.withIntermediate = false;
        stranger.carried = &pki_->strangerRoot;
        std::string broken = Sign(base, *pki_, {});
        // "/Reason (" is nine characters, so the index lands on the "E" of "Einverstanden" and
        // lowers it to "e": one signed byte changes, the length stays, and the digest no longer
        // matches.
        broken[broken.find("/Reason (Einverstanden)") + 9] = 'e';
        // Kept as a map so later tests can compare what they read back against the exact bytes
        // written.
        files = {{"gueltig.pdf", Sign(base, *pki_, {})},
                 {"seite-dazu.pdf", AddPage(Sign(base, *pki_, {}))},
                 {"veraendert.pdf", broken},
                 {"fremd.pdf", Sign(base, *pki_, stranger)},
                 {"unsigniert.pdf", base}};
        for (const auto &[name, bytes] : files)
            testsupport::writeFile(dir / "docs" / name, bytes);
        // The setting names the trust folder before Pelmora and the window are started.
        foundation::WriteUserModeString(explorer::kSignatureTrustFolderKey, trust.string());

        // Pelmora's output goes to the test's own output; the wait that follows uses a fresh
        // client on each attempt and counts only an Answered outcome, so a socket that does not
        // exist yet simply means another try 20 ms later.
        pelmora.setProcessChannelMode(QProcess::ForwardedChannels);
        pelmora.start(QStringLiteral(ORVIK_PELMORA), {});
        ASSERT_TRUE(pelmora.waitForStarted());
        ASSERT_TRUE(waitFor([] {
            foundation::RenderRequest poll;
            poll.TempFileName = "/none.jpg";
            platform::ipc::PipeClient client(foundation::RenderServerSocket(platform::RuntimeFolder()));
            return client.Execute(foundation::TMessageData{"", poll.Write()}.ToFrame(), 100, 5000) ==
                   platform::ipc::PipeClient::Outcome::Answered;
        }));
        // Cache and index live in the test's folders, and hyphenation runs in the foreground.
        explorer::TDocExplorerSeams seams;
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(dir / "index.sqlite");
        window = std::make_unique<explorer::TDocExplorer>(hostArgs(platform::toQString(dir / "docs")), std::move(seams));
        // The width that ThePanelShowsWholeRows depends on for its two-thirds limit.
        window->resize(1400, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        pane = window->Pane();
    }
    void TearDown() override {
        // The window goes first, then Pelmora gets SIGTERM and up to 20 s to exit; a process that
        // already ended is left alone.
        window.reset();
        if (pelmora.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(pelmora.processId()), SIGTERM);
            pelmora.waitForFinished(20000);
        }
    }
    // Shows the file and waits for its page and its signatures' answer.
    void show(const std::string &name) {
        ASSERT_TRUE(window->Search().OpenHit(platform::toQString(dir / "docs" / name), 0));
        ASSERT_TRUE(waitFor([&] { return pane->PageView()->PageShown() && pane->PageView()->Spinner()->isHidden(); })) << name;
        ASSERT_TRUE(waitFor([&] { return !pane->Document().SignaturesAsked(); })) << name;
    }
    void screenshot(const QString &name) {
        // The folder is created if it is not there yet; the grab is of the whole main window.
        const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        window->grab().save(folder + "/" + name);
    }

    static std::unique_ptr<Pki> pki_;
    testsupport::WindowTestFolders dir;
    std::filesystem::path trust;
    std::map<std::string, std::string> files;
    QProcess pelmora;
    std::unique_ptr<explorer::TDocExplorer> window;
    explorer::TPreviewPane *pane = nullptr;
};

// Out-of-class definition of the static shared by every test in the suite.
std::unique_ptr<Pki> SignaturesOnX::pki_;

TEST_F(SignaturesOnX, TheLineAndThePanelSayWhatTheCheckFound) {
    const QString erika = QStringLiteral("Erika Mustermann <erika@example.org>");
    // A chain of -1 skips the check of the chain's certificates; an empty changes value means the
    // row is expected to begin with "andere Änderungen" instead of matching exactly.
    struct Case {
        const char *file;
        QString line;
        QString digest, changes;
        int chain;  // certificates listed under the chain's row
        QString verdict;  // how the "Ergebnis" row begins: the verdict as a clerk says it
    };
    const std::vector<Case> cases = {
        {"gueltig.pdf", "Signiert von " + erika + " – gültig", "stimmt", "keine", 3,
         QStringLiteral("Gültig – signiert von Erika Mustermann am ")},
        {"seite-dazu.pdf", "Signiert von " + erika + " – ungültig: Änderungen nach dem Signieren nicht erlaubt", "stimmt",
         QString(), 3, QStringLiteral("Ungültig – nach dem Signieren geändert: Seitenzahl geändert")},
        {"veraendert.pdf", "Signiert von " + erika + " – ungültig: Prüfsumme stimmt nicht (signierte Bytes verändert)",
         "stimmt nicht (signierte Bytes verändert)", "keine", -1, QStringLiteral("Ungültig – die signierten Daten wurden verändert")},
        {"fremd.pdf", QStringLiteral("Signiert von Fritz Fremd – Zertifikat nicht vertrauenswürdig"), "stimmt", "keine", -1,
         QStringLiteral("Nicht vertrauenswürdig – Aussteller unbekannt")},
    };
    // The panel button is a toggle whose state carries over from the previous file, so it is
    // clicked only while unchecked; clicking it every time would close the panel on the second
    // file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        show(c.file);
        ASSERT_TRUE(pane->Signatures()->Line()->isVisible());
        EXPECT_EQ(pane->Signatures()->Line()->Text()->text(), c.line);
        if (!pane->Signatures()->Line()->PanelButton()->isChecked())
            pane->Signatures()->Line()->PanelButton()->click();
        ASSERT_TRUE(pane->Signatures()->Panel()->isVisible());
        EXPECT_GT(pane->Signatures()->Panel()->width(), 100);
        QTreeWidget &tree = *pane->Signatures()->Panel()->Tree();
        ASSERT_EQ(tree.topLevelItemCount(), 1);
        QTreeWidgetItem *row = tree.topLevelItem(0);
        EXPECT_EQ(row->text(0), QStringLiteral("Signatur 1"));
        // The signer's name in the row's second column must be the one the line names between
        // "Signiert von " and " – ".
        EXPECT_TRUE(c.line.contains(QStringLiteral("Signiert von ") + row->text(1) + QStringLiteral(" – ")))
            << row->text(1).toStdString();
        const auto rows = details(row);
        // Only the start is compared, since the valid verdict goes on with the time of signing
        // after "am ".
        EXPECT_TRUE(rows.at("Ergebnis").startsWith(c.verdict)) << rows.at("Ergebnis").toStdString();
        // The time in words, where it comes from beside it, no brackets inside brackets.
        EXPECT_TRUE(rows.at("Zeit").contains(QStringLiteral(" Uhr – "))) << rows.at("Zeit").toStdString();
        EXPECT_EQ(rows.at("Feld"), "Signatur1");
        // The changed byte of the broken file is the reason's first letter.
        EXPECT_EQ(rows.at("Grund").compare(QStringLiteral("Einverstanden"), Qt::CaseInsensitive), 0);
        EXPECT_EQ(rows.at("Ort"), "Berlin");
        EXPECT_EQ(rows.at("Prüfsumme"), c.digest);
        // Checks that a row with this name exists, whatever its value.
        EXPECT_EQ(rows.count("Sperrstatus nicht geprüft"), 1u);
        if (!c.changes.isEmpty())
            EXPECT_EQ(rows.at("Änderungen danach"), c.changes);
        else
            EXPECT_TRUE(rows.at("Änderungen danach").startsWith(QStringLiteral("andere Änderungen")))
                << rows.at("Änderungen danach").toStdString();
        // The chain's certificates under its row, the signer first.
        for (int i = 0; i < row->childCount(); ++i)
            if (row->child(i)->text(0) == QStringLiteral("Zertifikatskette") && c.chain >= 0) {
                QStringList chain;
                for (int k = 0; k < row->child(i)->childCount(); ++k)
                    chain << row->child(i)->child(k)->text(1);
                ASSERT_EQ(row->child(i)->childCount(), c.chain) << chain.join(" / ").toStdString();
                EXPECT_TRUE(row->child(i)->child(0)->text(1).contains(QStringLiteral("Erika Mustermann")));
            }
        // One screenshot per file, named after it.
        screenshot(QStringLiteral("signatures-%1.png").arg(QString::fromLatin1(c.file)));
    }
    // A file without signatures has no line, and the panel lists nothing.
    show("unsigniert.pdf");
    // For the unsigned file the line is hidden and the tree empty, and the panel is not shown even
    // though the button may still be checked from the cases above.
    EXPECT_FALSE(pane->Signatures()->Line()->isVisible());
    EXPECT_EQ(pane->Signatures()->Panel()->Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(pane->Signatures()->Panel()->isVisible());
}

// On a 1400 × 900 window the panel takes the room its rows need: every value whole, none elided.
TEST_F(SignaturesOnX, ThePanelShowsWholeRows) {
    show("gueltig.pdf");
    pane->Signatures()->Line()->PanelButton()->click();
    ASSERT_TRUE(pane->Signatures()->Panel()->isVisible());
    QTest::qWait(100);
    QTreeWidget &tree = *pane->Signatures()->Panel()->Tree();
    // A value counts as cut when its text needs more than the column less 8 px: with a 300 px
    // column, a 293 px text fails.
    const int column = tree.columnWidth(1);
    int cut = 0;
    // The lambda takes itself as self because a lambda cannot name itself, which lets it walk the
    // tree to any depth.
    const auto check = [&](auto &self, QTreeWidgetItem *item) -> void {
        if (QFontMetrics(item->font(1)).horizontalAdvance(item->text(1)) > column - 8) {
            ++cut;
            ADD_FAILURE() << "cut: " << item->text(1).toStdString() << " (" << column << " px)";
        }
        for (int i = 0; i < item->childCount(); ++i)
            self(self, item->child(i));
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        check(check, tree.topLevelItem(i));
    EXPECT_EQ(cut, 0);
    // With a 1200 px pane the panel may be at most 800 px wide.
    EXPECT_LE(pane->Signatures()->Panel()->width(), pane->width() * 2 / 3) << "the page keeps its room";
    screenshot(QStringLiteral("signature-panel-1400x900.png"));
}

// "Zertifikat vertrauen…" on a signature whose chain ends at a root nobody trusts: after a yes the
// root is in the user's trust folder and the line turns green; "Vertrauen entziehen" takes it out.
TEST_F(SignaturesOnX, TrustingTheTopCertificateTurnsTheFileGreen) {
    show("fremd.pdf");
    ASSERT_EQ(pane->Signatures()->Line()->Text()->text(), QStringLiteral("Signiert von Fritz Fremd – Zertifikat nicht vertrauenswürdig"));
    // Kept to show the style really changed once the root is trusted.
    const QString amber = pane->Signatures()->Line()->styleSheet();
    QMenu *menu = pane->Signatures()->Panel()->MenuFor(0);
    ASSERT_EQ(menu->actions().size(), 1);
    ASSERT_EQ(menu->actions().at(0)->text(), QString::fromUtf8(explorer::TPreviewSignaturePanel::kTrust));
    QString question;
    // The timer is set before trigger because the confirmation box runs its own modal loop; the
    // timer fires inside that loop, reads the question and answers Yes.
    QTimer::singleShot(200, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        question = box->informativeText();
        box->button(QMessageBox::Yes)->click();
    });
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(question.contains(QStringLiteral("Fremde Wurzel"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("SHA-256: "))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("stammt aus der Datei selbst"))) << question.toStdString();
    ASSERT_TRUE(waitFor([&] { return pane->Signatures()->Line()->Text()->text() == QStringLiteral("Signiert von Fritz Fremd – gültig"); }))
        << pane->Signatures()->Line()->Text()->text().toStdString();
    EXPECT_NE(pane->Signatures()->Line()->styleSheet(), amber);
    EXPECT_TRUE(pane->Signatures()->Line()->styleSheet().contains(QStringLiteral("#dff0d8"))) << "green";
    screenshot(QStringLiteral("signature-trusted.png"));

    // Fetched anew, since after trusting the signature's menu offers "Vertrauen entziehen"
    // instead.
    menu = pane->Signatures()->Panel()->MenuFor(0);
    ASSERT_EQ(menu->actions().at(0)->text(), QString::fromUtf8(explorer::TPreviewSignaturePanel::kDistrust));
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(waitFor([&] {
        return pane->Signatures()->Line()->Text()->text() == QStringLiteral("Signiert von Fritz Fremd – Zertifikat nicht vertrauenswürdig");
    }));
}

TEST_F(SignaturesOnX, TheSignedVersionIsAPrivateCopyOfTheSignedRevision) {
    // The file has two pages; moving to page 2 first makes the jump back to page 1 after the click
    // observable.
    show("seite-dazu.pdf");
    ASSERT_EQ(pane->Document().PageCount(), 2);
    pane->ShowPage(2);
    ASSERT_TRUE(waitFor([&] { return pane->Document().CurrentPage() == 2 && pane->PageView()->Spinner()->isHidden(); }));
    pane->Signatures()->Line()->PanelButton()->click();
    QTreeWidget &tree = *pane->Signatures()->Panel()->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    // A click on the signature shows its field's page.
    const QRect at = tree.visualItemRect(tree.topLevelItem(0));
    // A click in the middle of the signature's row, in viewport coordinates as visualItemRect
    // gives them.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_TRUE(waitFor([&] { return pane->Document().CurrentPage() == 1; }));

    QPushButton &showSigned = *pane->Signatures()->Panel()->ShowSignedButton();
    EXPECT_EQ(showSigned.text(), QStringLiteral("Signierte Fassung anzeigen"));
    ASSERT_TRUE(showSigned.isEnabled());
    showSigned.click();
    ASSERT_TRUE(pane->Signatures()->SignedVersion());
    explorer::TSignedVersionWindow &signedWindow = *pane->Signatures()->SignedVersion();
    // The copy sits in the system temp folder and must be readable and writable by its owner
    // alone: the mode's permission bits are masked and compared with 0600.
    const fs::path copy = platform::toStdString(signedWindow.CopyPath());
    EXPECT_EQ(copy.parent_path(), platform::SystemTempFolder());
    struct stat st{};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The copy is the file up to the signed range's end: without the page added after signing.
    const std::string bytes = testsupport::readFile(copy);
    const std::string &whole = files.at("seite-dazu.pdf");
    EXPECT_LT(bytes.size(), whole.size());
    EXPECT_EQ(whole.substr(0, bytes.size()), bytes);
    EXPECT_TRUE(signedWindow.windowTitle().contains(QStringLiteral("Revision 3 von 4")))
        << signedWindow.windowTitle().toStdString();
    // The signed-version window holds its own preview pane, which checks the copy's signature on
    // its own.
    auto *signedPreview = qobject_cast<explorer::TPreviewPane *>(signedWindow.Preview());
    ASSERT_NE(signedPreview, nullptr);
    explorer::TPreviewPane &signedPane = *signedPreview;
    ASSERT_TRUE(waitFor([&] { return signedPane.PageView()->PageShown() && signedPane.PageView()->Spinner()->isHidden(); }));
    // One page only, as the file was before the page was added.
    EXPECT_EQ(signedPane.Document().PageCount(), 1);
    // Alone, the signed revision holds its signature with nothing after it.
    ASSERT_TRUE(waitFor([&] { return signedPane.Signatures()->Line()->isVisible(); }));
    EXPECT_EQ(signedPane.Signatures()->Line()->Text()->text().toStdString(),
              "Signiert von Erika Mustermann <erika@example.org> – gültig");
    signedWindow.grab().save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/signed-version.png");

    // The preview moves on: the window closes and the copy goes.
    show("gueltig.pdf");
    EXPECT_TRUE(waitFor([&] { return pane->Signatures()->SignedVersion() == nullptr; }));
    EXPECT_FALSE(fs::exists(copy));
}

}  // namespace
