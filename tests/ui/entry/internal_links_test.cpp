/*
 * Exercises the internal-link helpers against a temporary tree. Covered are the setup file holding
 * the server and intern roots, turning paths into links with a "[SERVER]" placeholder, and
 * resolving links back to files under this machine's roots. Extracting links from text and pasting
 * and copying links between a text edit and the clipboard are covered too. Tests that load roots
 * write the setup file first through WriteRoots and read it with a freshly loaded
 * TInternalRootClass, while the conversion table sets its roots directly.
 */
#include "ui/entry/internal_links.h"

#include "platform/clock.h"
#include "platform/file_fault.h"
#include "suggest_test_env.h"
#include "ui/shell_services.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

QString Q(const fs::path &path) { return platform::toQString(path); }

class InternalLinks : public testing::Test {
protected:
    // The "server" and "other" trees hold the same client folder with x.pdf, so a link written
    // against one server root still finds the file under the other.
    void SetUp() override {
        for (const char *dir : {"server/Kunden/Meier GmbH/sub", "other/Kunden/Meier GmbH", "intern/Akten", "ws"})
            fs::create_directories(env.dir / dir);
        for (const char *file : {"server/Kunden/Meier GmbH/x.pdf", "server/Kunden/Meier GmbH/sub/y.txt",
                                 "other/Kunden/Meier GmbH/x.pdf", "intern/Akten/z.doc", "ws/frei.txt"})
            testsupport::writeFile(env.dir / file, "x");
    }
    // The setup file holds the server root on its first line and the intern root on its second,
    // each ended by CRLF.
    void WriteRoots(const fs::path &server, const fs::path &intern) {
        testsupport::writeFile(fs::path(platform::toPath(ui::GetSetupFileName())),
                               server.string() + "\r\n" + intern.string() + "\r\n");
    }
    // A fresh object on each call, so it reflects the setup file as it is now.
    ui::TInternalRootClass Roots() {
        ui::TInternalRootClass roots;
        roots.LoadRoots();
        return roots;
    }
    SuggestEnv env;
};

TEST_F(InternalLinks, SetupFileLivesInTheSettingsFolderAndAlwaysHoldsTwoLines) {
    EXPECT_EQ(ui::GetSetupFileName(), Q(env.dir / "settings" / "_InternalRootsSetupFile.TXT"));
    // Loading without a setup file leaves the server root empty and writes the file with two empty
    // lines.
    ui::TInternalRootClass roots = Roots();
    EXPECT_TRUE(roots.Roots[0].isEmpty());
    EXPECT_EQ(testsupport::readFile(env.dir / "settings" / "_InternalRootsSetupFile.TXT"), "\r\n\r\n");
    // Paths stay as they are while no root is set.
    EXPECT_EQ(ui::MakeLink(roots, QStringLiteral("/a b/c"), ui::lfAsLink), QStringLiteral("file:///a*b/c"));

    // Loaded roots gain a trailing slash, and the file is written back with them.
    WriteRoots(env.dir / "server", env.dir / "intern");
    roots = Roots();
    EXPECT_EQ(roots.Roots[0], Q(env.dir / "server") + "/");
    EXPECT_EQ(testsupport::readFile(env.dir / "settings" / "_InternalRootsSetupFile.TXT"),
              (env.dir / "server").string() + "/\r\n" + (env.dir / "intern").string() + "/\r\n");

    // A setup file that cannot be read now keeps its roots.
    platform::ManualClock clock;
    platform::ScopedClock useClock(clock);
    {
        // While opening the setup file fails, loading gives empty roots. The load after the fault
        // ends reads the old roots again, so the failed load left the file as it was.
        platform::ScopedFileFault fault(platform::FailTimes(platform::toPath(ui::GetSetupFileName()), -1,
                                                            {platform::FileOp::Open}));
        EXPECT_TRUE(Roots().Roots[0].isEmpty());
    }
    EXPECT_EQ(Roots().Roots[0], Q(env.dir / "server") + "/");

    // Without a settings folder the file is in the client root.
    foundation::SetUserModeFolder("");
    // Without that folder, the name is built from the client root folder.
    EXPECT_EQ(ui::GetSetupFileName(), platform::toQString(foundation::GetClientRootFolder()) +
                                          "Larkspan.Network.Alias.Docs/_InternalRootsSetupFile.TXT");
}

TEST_F(InternalLinks, LinkConversionTable) {
    ui::TInternalRootClass roots;
    roots.Roots = {QStringLiteral("/srv/docs/"), QStringLiteral("/intern/")};
    struct Case {
        const char *path;
        int flags;
        const char *link;
    };
    const Case cases[] = {
        {"/srv/docs/Kunden/Meier GmbH/x.pdf", 0, "[SERVER]Kunden/Meier GmbH/x.pdf"},
        {"/srv/docs/Kunden/Meier GmbH/x.pdf", ui::lfAsLink | ui::lfAddLineBreak,
         "file://[SERVER]Kunden/Meier*GmbH/x.pdf\r\n"},
        {"/SRV/Docs/a.pdf", ui::lfAsLink, "file://[SERVER]a.pdf"},
        {"/intern/a.pdf", ui::lfAsLink, "file:///intern/a.pdf"},
        {"[INTERN]/srv/docs/a", 0, "[INTERN]/srv/docs/a"},
        {"/home/a b.txt", ui::lfAddLineBreak, "/home/a b.txt\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::MakeLink(roots, QString::fromUtf8(c.path), c.flags), QString::fromUtf8(c.link)) << c.path;
    EXPECT_EQ(ui::LinksText(roots, {QStringLiteral("/srv/docs/a"), QStringLiteral("/b")}, ui::lfAsLink | ui::lfAddLineBreak),
              QStringLiteral("file://[SERVER]a\r\nfile:///b\r\n"));
    // HasPlaceholder finds "[INTERN]" anywhere in the text but does not accept the lowercase
    // "[server]".
    EXPECT_TRUE(ui::HasPlaceholder(QStringLiteral("x[INTERN]")));
    EXPECT_FALSE(ui::HasPlaceholder(QStringLiteral("[server]")));
}

TEST_F(InternalLinks, ResolvingAgainstBothRoots) {
    // This workstation names another server root than the one that wrote the links.
    WriteRoots(env.dir / "other", env.dir / "intern");
    const ui::TInternalRootClass roots = Roots();
    const QString other = Q(env.dir / "other" / "Kunden" / "Meier GmbH" / "x.pdf");
    struct Case {
        QString text;
        QString file;
    };
    const Case cases[] = {
        {QStringLiteral("file://[SERVER]Kunden/Meier*GmbH/x.pdf"), other},
        {QStringLiteral("FILE://[SERVER]Kunden\\Meier*GmbH\\x.pdf"), other},
        {QStringLiteral("[INTERN]Akten/z.doc"), Q(env.dir / "intern" / "Akten" / "z.doc")},
        {QStringLiteral("\\\\Akten/z.doc"), Q(env.dir / "intern" / "Akten" / "z.doc")},
        {Q(env.dir / "ws" / "frei.txt"), Q(env.dir / "ws" / "frei.txt")},
        {QStringLiteral("file://") + Q(env.dir / "ws" / "frei.txt"), Q(env.dir / "ws" / "frei.txt")},
        {QUrl::fromLocalFile(other).toString(), other},
        {QStringLiteral("file://[SERVER]fehlt.pdf"), QString()},
        {QStringLiteral("frei.txt"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::ResolveLink(roots, c.text).toStdString(), c.file.toStdString()) << c.text.toStdString();
}

// Opens nothing, and calls text a URL when it starts with "http:" or contains '@'.
class FakeShell final : public ui::ShellServices {
public:
    bool ShellOpen(const QString &, const QString &, bool) override { return false; }
    bool ShowInExplorer(const QString &) override { return false; }
    bool IsURL(const QString &text) override { return text.startsWith(QStringLiteral("http:")) || text.contains('@'); }
};

// A file exists below a folder named "http:", yet the web address resolves to nothing once the
// shell calls it a URL. The shell is uninstalled afterwards so that later tests don't see it.
TEST_F(InternalLinks, WebAddressesAreNoFiles) {
    FakeShell shell;
    ui::InstallShellServices(&shell);
    fs::create_directories(env.dir / "ws" / "http:");
    testsupport::writeFile(env.dir / "ws" / "http:" / "a", "x");
    EXPECT_TRUE(ui::ResolveLink(Roots(), QStringLiteral("http://a.de")).isEmpty());
    ui::InstallShellServices(nullptr);
}

TEST_F(InternalLinks, ExtractingLinksFromText) {
    WriteRoots(env.dir / "server", env.dir / "intern");
    const QString text = QStringLiteral("Siehe file://[SERVER]Kunden/Meier*GmbH/x.pdf\r\nund file://[INTERN]Akten/z.doc "
                                        "sowie file://[SERVER]fehlt.pdf und file://");
    EXPECT_EQ(ui::GetInternalFiles(text),
              (QStringList{"[SERVER]Kunden/Meier GmbH/x.pdf", "[INTERN]Akten/z.doc"}));
    EXPECT_EQ(ui::GetInternalFiles(text, QStringLiteral("PDF;TXT")), QStringList{"[SERVER]Kunden/Meier GmbH/x.pdf"});
    EXPECT_TRUE(ui::GetInternalFiles(QString()).isEmpty());
}

TEST_F(InternalLinks, PastingFilesInsertsLinks) {
    WriteRoots(env.dir / "server", env.dir / "intern");
    QTextEdit edit;
    // A folder below the server root and a single file, one of them twice.
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(Q(env.dir / "server" / "Kunden")),
                   QUrl::fromLocalFile(Q(env.dir / "server" / "Kunden" / "Meier GmbH" / "x.pdf")),
                   QUrl::fromLocalFile(Q(env.dir / "ws" / "frei.txt"))});
    // The clipboard takes ownership of the mime data, so it is never deleted here.
    QApplication::clipboard()->setMimeData(data);
    ui::PasteAsLinks(&edit);
    // The folder expands into every file below it, sub/y.txt included, and x.pdf appears once
    // although it is named twice. frei.txt lies outside the roots and keeps its local path. Each
    // link ends its own line.
    EXPECT_EQ(edit.toPlainText().toStdString(), "file://[SERVER]Kunden/Meier*GmbH/sub/y.txt\n"
                                                "file://[SERVER]Kunden/Meier*GmbH/x.pdf\n"
                                                "file://" + (env.dir / "ws" / "frei.txt").string() + "\n");

    // Text lines that are links paste as links; a first line that is none pastes the text.
    edit.clear();
    QApplication::clipboard()->setText(Q(env.dir / "intern" / "Akten" / "z.doc") + "\r\n");
    ui::PasteAsLinks(&edit);
    // An intern file pastes with its local path, since only the server root is replaced.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("file://") + Q(env.dir / "intern" / "Akten" / "z.doc") + "\n");
    edit.clear();
    data = new QMimeData;
    data->setText(QStringLiteral("Hallo\n") + Q(env.dir / "ws" / "frei.txt"));
    data->setUrls({QUrl::fromLocalFile(Q(env.dir / "ws" / "frei.txt"))});
    QApplication::clipboard()->setMimeData(data);
    ui::PasteAsLinks(&edit);
    // The first text line "Hallo" is no link, so the text pastes as it is and the URLs are
    // ignored.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Hallo\n") + Q(env.dir / "ws" / "frei.txt"));
}

TEST_F(InternalLinks, CopyingLinksPutsTheFilesOnTheClipboard) {
    WriteRoots(env.dir / "server", env.dir / "intern");
    const QString x = Q(env.dir / "server" / "Kunden" / "Meier GmbH" / "x.pdf");
    const QString z = Q(env.dir / "intern" / "Akten" / "z.doc");
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("A file://[SERVER]Kunden/Meier*GmbH/x.pdf B file://[INTERN]Akten/z.doc"));
    edit.selectAll();
    ui::CopyAsLinks(&edit);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Both links resolve to local files, which go onto the clipboard as text lines, as URLs and in
    // a file-manager copy format.
    EXPECT_EQ(data->text(), x + "\n" + z);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(x), QUrl::fromLocalFile(z)}));
    EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));

    // No links: the text itself.
    edit.setPlainText(QStringLiteral("nur Text"));
    edit.selectAll();
    ui::CopyAsLinks(&edit);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("nur Text"));

    // One link: offered for saving a copy; cancelled, the file goes to the clipboard.
    edit.setPlainText(QStringLiteral("file://[INTERN]Akten/z.doc"));
    edit.selectAll();
    QString proposed;
    // The hook receives the proposed file name as its second argument; returning an empty string
    // counts as cancelled.
    ui::SetSaveCopyDialog([&](const QString &, const QString &name) {
        proposed = name;
        return QString();
    });
    ui::CopyAsLinks(&edit);
    EXPECT_EQ(proposed, QStringLiteral("z.doc"));
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(z)});

    // Confirmed: the copy is saved and its folder remembered.
    QApplication::clipboard()->clear();
    const QString target = Q(env.dir / "ws" / "kopie.doc");
    ui::SetSaveCopyDialog([&](const QString &, const QString &) { return target; });
    ui::CopyAsLinks(&edit);
    // The hook is cleared so that later tests don't call it.
    ui::SetSaveCopyDialog({});
    EXPECT_TRUE(fs::exists(env.dir / "ws" / "kopie.doc"));
    const QMimeData *after = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(after == nullptr || !after->hasUrls());
    // Once the copy is saved, no URLs remain on the clipboard, and the target's folder is stored
    // with a trailing slash under XCopy_InitialDir.
    EXPECT_EQ(foundation::ReadUserModeString("XCopy_InitialDir", ""), (env.dir / "ws").string() + "/");
}

}  // namespace
