// The filing panel beside the preview: a suggestion for a document of an inbox that the index
// knows and for no other, the folder the user chose instead learned for the next document, and
// the name template's rules (fields it does not know refused, unsafe facts made safe).
#include "explorer/files/import_files.h"
#include "explorer/filing/filing_panel.h"
#include "explorer/filing/filing_template_dialog.h"
#include "explorer/filing/inbox_folders.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "search/index/sqlite_search_index.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using explorer::TFilingPanel;

// Answers come from a worker thread; a busy machine may take its time, a lost answer fails.
constexpr int kAnswerWaitMs = 120000;

facts::TFact fact(const char *value) { return facts::TFact{value, "", 1, std::nullopt, "", 0.9}; }

facts::TDocumentFacts factsOf(const char *date, const char *sender, const char *kind, const char *number) {
    facts::TDocumentFacts f;
    const auto set = [](std::optional<facts::TFact> &into, const char *value) {
        if (value)
            into = fact(value);
    };
    set(f.date, date), set(f.sender, sender), set(f.kind, kind), set(f.number, number);
    return f;
}

class FilingPanel : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv common{"LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str()};
    fs::path docs = dir / "docs";
    fs::path db = dir / "data" / "index.sqlite";
    QStringList filed;  // "path -> folder name" as the host was asked
    std::function<void()> untrainLast;  // what the host was handed with the last filing

    void SetUp() override {
        fs::create_directories(dir / "common");
        fs::create_directories(db.parent_path());
        ::chmod(db.parent_path().c_str(), 0700);
        foundation::SetUserModeFolder(foundation::GetClientRootFolder());
        foundation::WriteUserModeString(explorer::kInboxFoldersKey, "");
        foundation::WriteUserModeString(explorer::kFilingTemplateKey, "");
        for (const char *folder : {"Strom", "Telekom", "Versicherung", "Eingang", "Leer"})
            fs::create_directories(docs / folder);
        search::TSQLiteSearchIndex index(db, search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        const auto put = [&](const char *name, const char *text, const facts::TDocumentFacts &f) {
            testsupport::writeFile(docs / name, text);
            const std::string path = fs::canonical(docs / name).string();
            index.PutFile({path, {1, 1}}, name, {{0, text}});
            index.PutFacts(path, f);
        };
        put("Strom/abschlag.txt", "Stadtwerke Nord Strom Abschlag Kilowattstunden Zaehlerstand",
            factsOf("2026-01-10", "Stadtwerke Nord", "Rechnung", "S-1"));
        put("Strom/jahresabrechnung.txt", "Stadtwerke Nord Strom Jahresabrechnung Kilowattstunden Zaehlerstand",
            factsOf("2026-02-10", "Stadtwerke Nord", "Rechnung", "S-2"));
        put("Telekom/rechnung.txt", "Telekom Telefon Internet Anschluss Flatrate", factsOf("2026-03-01", "Telekom", "Rechnung", "T-1"));
        put("Versicherung/police.txt", "Allianz Police Haftpflicht Versicherungsschein Beitrag",
            factsOf("2026-04-01", "Allianz", "Versicherungsschein", "V-1"));
        put("Eingang/strom.txt", "Stadtwerke Nord Strom Abschlag Kilowattstunden Zaehlerstand Dezember",
            factsOf("2026-12-14", "Stadtwerke Nord", "Rechnung", "R/4711"));
        put("Eingang/neu1.txt", "Neue Energie Strom Abschlag Vertrag Lieferbeginn", factsOf("2026-11-01", "Neue Energie GmbH", "Vertrag", nullptr));
        put("Eingang/neu2.txt", "Neue Energie Strom Abschlag Vertrag Preisanpassung", factsOf("2026-11-20", "Neue Energie GmbH", "Vertrag", nullptr));
        index.Commit();
        testsupport::writeFile(docs / "Eingang" / "fremd.txt", "not in the index");
    }

    std::unique_ptr<TFilingPanel> panel() {
        TFilingPanel::Host host;
        host.roots = [this] { return std::vector<std::string>{fs::canonical(docs).string()}; };
        host.file = [this](const QString &path, const QString &folder, const QString &name, std::function<void()> untrain) {
            filed << path + QStringLiteral(" -> ") + folder + name;
            untrainLast = std::move(untrain);
            return platform::toQString(explorer::MoveFileAs(platform::toStdString(path), platform::toStdString(folder),
                                                            platform::toStdString(name)));
        };
        return std::make_unique<TFilingPanel>(db, std::move(host));
    }
    QString real(const char *name) const { return platform::toQString(fs::canonical(docs / name).string()); }
    // Shows path and waits for the answer, when one is asked for.
    static void showFor(TFilingPanel &p, const QString &path, bool answered) {
        QSignalSpy answer(&p, &TFilingPanel::proposalAnswered);
        p.ShowFor(path);
        if (answered)
            ASSERT_TRUE(answer.count() > 0 || answer.wait(kAnswerWaitMs)) << path.toStdString();
    }
};

TEST_F(FilingPanel, SuggestsOnlyForAnInboxDocumentTheIndexKnows) {
    const std::unique_ptr<TFilingPanel> p = panel();
    // Not an inbox yet: nothing is asked, nothing shown.
    showFor(*p, real("Eingang/strom.txt"), false);
    EXPECT_TRUE(p->isHidden());
    EXPECT_FALSE(p->Proposal());

    explorer::SetInboxFolder(platform::toQString(docs / "Eingang/"), true);
    EXPECT_TRUE(explorer::IsInboxFolder(real("Eingang")));
    p->Refresh();
    const struct {
        const char *file;
        bool inInbox;
        const char *folder;  // nullptr: no panel
    } cases[] = {
        {"Eingang/strom.txt", true, "Strom"},
        {"Strom/abschlag.txt", false, nullptr},  // filed already
        {"Eingang/fremd.txt", true, nullptr},    // the index does not know it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        showFor(*p, real(c.file), c.inInbox);
        EXPECT_EQ(p->isHidden(), c.folder == nullptr);
        ASSERT_EQ(p->Proposal().has_value(), c.folder != nullptr);
        if (!c.folder)
            continue;
        EXPECT_EQ(p->Proposal()->folder, real(c.folder));
        EXPECT_EQ(p->FolderChoice()->currentData().toString(), real(c.folder));
        EXPECT_EQ(p->NameField()->text(), QStringLiteral("2026-12-14 Stadtwerke Nord Rechnung R4711.txt"));
        // The best first, two next, then every other folder below the documents but the inbox.
        EXPECT_EQ(p->Proposal()->next.size(), 2);
        QStringList offered;
        for (int i = 0; i < p->FolderChoice()->count(); ++i)
            if (const QString folder = p->FolderChoice()->itemData(i).toString(); !folder.isEmpty())
                offered << folder;
        EXPECT_FALSE(offered.contains(real("Eingang")));
        EXPECT_TRUE(offered.contains(real("Leer")));
        EXPECT_EQ(offered.size(), QSet<QString>(offered.begin(), offered.end()).size());
        EXPECT_EQ(p->FolderChoice()->itemText(0), QStringLiteral("docs/Strom"));
    }
    // Nothing moved by showing.
    EXPECT_TRUE(filed.isEmpty());
    EXPECT_TRUE(fs::exists(docs / "Eingang" / "strom.txt"));

    explorer::SetInboxFolder(real("Eingang"), false);
    p->ShowFor(QString());
    showFor(*p, real("Eingang/strom.txt"), false);
    EXPECT_TRUE(p->isHidden());
}

TEST_F(FilingPanel, AFolderChosenInsteadIsLearnedForTheNextDocument) {
    explorer::SetInboxFolder(real("Eingang"), true);
    const std::unique_ptr<TFilingPanel> p = panel();
    p->show();
    showFor(*p, real("Eingang/neu1.txt"), true);
    ASSERT_TRUE(p->Proposal());
    ASSERT_NE(p->Proposal()->folder, real("Versicherung"));
    // The twin is not suggested Versicherung either, before the user says so.
    showFor(*p, real("Eingang/neu2.txt"), true);
    ASSERT_TRUE(p->Proposal());
    ASSERT_NE(p->Proposal()->folder, real("Versicherung"));

    showFor(*p, real("Eingang/neu1.txt"), true);
    p->FolderChoice()->setCurrentIndex(p->FolderChoice()->findData(real("Versicherung")));
    p->NameField()->setText(QStringLiteral("Vertrag: Neue/Energie"));
    // Enter in the panel's name field files it, under the typed name made safe.
    QTest::keyClick(p->NameField(), Qt::Key_Return);
    ASSERT_EQ(filed.size(), 1);
    EXPECT_TRUE(fs::exists(docs / "Versicherung" / "Vertrag NeueEnergie.txt"));
    EXPECT_FALSE(fs::exists(docs / "Eingang" / "neu1.txt"));

    showFor(*p, real("Eingang/neu2.txt"), true);
    ASSERT_TRUE(p->Proposal());
    EXPECT_EQ(p->Proposal()->folder, real("Versicherung"));
    // Learned into the model file too, the user's own.
    struct stat st {};
    ASSERT_EQ(::stat((db.parent_path() / "filing.model").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Ctrl+Z after a filing: the file back in the inbox, the model forgets it where it went and learns
// it in the inbox again, and its file is the one it was before the filing.
TEST_F(FilingPanel, AFilingTakenBackLeavesTheModelAsItWas) {
    explorer::SetInboxFolder(real("Eingang"), true);
    const std::unique_ptr<TFilingPanel> p = panel();
    p->show();
    showFor(*p, real("Eingang/neu1.txt"), true);
    ASSERT_TRUE(p->Proposal());
    const fs::path modelFile = db.parent_path() / "filing.model";
    const std::string before = testsupport::readFile(modelFile);
    ASSERT_FALSE(before.empty());

    const QString from = real("Eingang/neu1.txt");
    p->FolderChoice()->setCurrentIndex(p->FolderChoice()->findData(real("Versicherung")));
    p->File();
    ASSERT_EQ(filed.size(), 1);
    ASSERT_TRUE(untrainLast);
    showFor(*p, real("Eingang/neu2.txt"), true);
    ASSERT_TRUE(p->Proposal());
    ASSERT_EQ(p->Proposal()->folder, real("Versicherung")) << "the filing was not learned";
    ASSERT_NE(testsupport::readFile(modelFile), before);

    // Taken back as the window's undo does: the file moved back, then the model told.
    for (const auto &entry : fs::directory_iterator(docs / "Versicherung"))
        if (entry.path().filename() != "police.txt")
            fs::rename(entry.path(), platform::toStdString(from));
    ASSERT_TRUE(fs::exists(platform::toStdString(from)));
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call == 1 ? "taken back" : "a second call changes nothing");
        untrainLast();
        showFor(*p, from, true);
        showFor(*p, real("Eingang/neu2.txt"), true);
        ASSERT_TRUE(p->Proposal());
        EXPECT_NE(p->Proposal()->folder, real("Versicherung")) << "the filing taken back is still learned";
        EXPECT_EQ(testsupport::readFile(modelFile), before) << "the model file is not as it was";
    }
}

TEST_F(FilingPanel, TheTemplateRefusesUnknownFieldsAndMakesNamesSafe) {
    const facts::TDocumentFacts f = factsOf("2026-12-14", "../Evil\x01 Corp: \"X\"", "Rechnung", nullptr);
    const struct {
        const char *nameTemplate;
        const char *name;
        const char *error;  // a part of the message
    } cases[] = {
        {"{Belegdatum:yyyy-MM-dd} {Absender} {Art} {Nummer}", "2026-12-14 ..Evil Corp X Rechnung.pdf", nullptr},
        {"{Nummer} {Art}", "Rechnung.pdf", nullptr},
        {"{Belegdatum:dd.MM.yyyy}_{Art}", "14.12.2026_Rechnung.pdf", nullptr},
        {"{Datum} {Art}", "", "„{Datum}“ gibt es nicht"},
        {"{Art", "", "nicht geschlossen"},
        {"{Nummer}", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nameTemplate);
        const explorer::TTemplatePreview p = explorer::PreviewFilingTemplate(QString::fromUtf8(c.nameTemplate), f, QStringLiteral(".pdf"));
        EXPECT_EQ(p.name, QString::fromUtf8(c.name));
        if (c.error)
            EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.error))) << p.error.toStdString();
        else
            EXPECT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    }

    // The dialog shows the current document's name and stays open on a refused template.
    explorer::TFilingTemplateDialog dialog(explorer::FilingTemplate(), f, QStringLiteral(".pdf"));
    EXPECT_TRUE(dialog.PreviewLabel()->text().contains(QStringLiteral("2026-12-14 ..Evil Corp X Rechnung.pdf")));
    dialog.show();
    dialog.TemplateField()->setText(QStringLiteral("{Absender} {Kunde}"));
    EXPECT_TRUE(dialog.PreviewLabel()->text().contains(QStringLiteral("{Kunde}")));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.TemplateField()->setText(QStringLiteral("{Art} {Absender}"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    explorer::SetFilingTemplate(dialog.Template());
    EXPECT_EQ(explorer::FilingTemplate(), QStringLiteral("{Art} {Absender}"));
}

}  // namespace
