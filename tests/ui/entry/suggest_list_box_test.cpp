/*
 * Tests the suggestion list box that attaches to a line edit, together with the list file helpers
 * it uses. The helpers name the list file, load it in several line-end and byte encodings, save it
 * as UTF-8 within kSuggestListMaxBytes, and split, fold and clean entries. The box tests run
 * through FakeEditList, which fixes the list folder, id and seed file and answers the edit dialog
 * with set lines. That lets the tests cover matching, popup keys, learning, a list shared by two
 * boxes, menu commands, editing, seeding and failing file access. SuggestEnv supplies the list and
 * seed files, which the tests write and read back as raw bytes.
 */
#include "ui/entry/suggest_list_box.h"

#include "platform/file_fault.h"
#include "suggest_test_env.h"
#include "ui/entry/suggest_list_file.h"
#include "ui/menus/text_popup_menu.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Types text key by key; characters outside ASCII go as key events carrying their text.
void TypeKeys(QWidget *widget, const QString &text) {
    // ASCII characters go through keyClick. Any other character is sent as a press and release
    // carrying only its text, so the edit still receives it.
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A list kind that edits by handing back fixed lines.
class FakeEditList final : public ui::TAbstractEditList {
public:
    FakeEditList(QString folder, QStringList edited, bool confirm)
        : folder_(std::move(folder)), edited_(std::move(edited)), confirm_(confirm) {}
    bool EditList(ui::TSuggestListBox *, QStringList &lines, bool &autoLearn, bool, bool) override {
        shown = lines;
        if (!confirm_)
            return false;
        lines = edited_;
        autoLearn = false;
        return true;
    }
    bool GetAutoLearn() override { return true; }
    int GetListId() override { return -30; }
    QString GetListFolder() override { return folder_; }
    QString GetSeedFile() override { return ui::FindProgramDataFile(QStringLiteral("words.txt")); }
    QStringList shown;

private:
    QString folder_;
    QStringList edited_;
    bool confirm_;
};

// Each test gets one line edit in a shown dialog. MakeBox attaches a fresh box to it with a
// FakeEditList that uses the client root's Brenholt.HIS folder.
class SuggestListBoxTest : public testing::Test {
protected:
    void SetUp() override {
        form.resize(400, 300);
        edit = new QLineEdit(&form);
        edit->setGeometry(10, 10, 300, 24);
        form.show();
    }

    std::unique_ptr<ui::TSuggestListBox> MakeBox(int minChars, QStringList edited = {}, bool confirm = true) {
        auto box = std::make_unique<ui::TSuggestListBox>();
        auto kind = std::make_unique<FakeEditList>(
            platform::toQString(foundation::GetClientRootFolder() + "Brenholt.HIS/"), std::move(edited), confirm);
        // fake points into the list kind that the returned box now owns. It is valid only while
        // that box lives and is overwritten by the next MakeBox.
        fake = kind.get();
        box->SetEditList(std::move(kind));
        box->MinChars = minChars;
        box->AttachEdit(edit);
        return box;
    }

    QStringList Shown(ui::TSuggestListBox &box) {
        QStringList shown;
        if (box.PopupVisible())
            for (int i = 0; i < box.Popup()->count(); ++i)
                shown << box.Popup()->item(i)->text();
        return shown;
    }

    void Type(const QString &text) {
        // Clearing first makes every case start from an empty text.
        edit->clear();
        TypeKeys(edit, text);
    }

    SuggestEnv env;
    QDialog form;
    QLineEdit *edit = nullptr;
    FakeEditList *fake = nullptr;
};

TEST(SuggestListFile, NamesReadingAndWriting) {
    SuggestEnv env;
    const QString folder = platform::toQString(env.dir.path().string());
    // With a prefix "P" and id -30 the name is "P.SFH-30.TXT"; without a prefix, id 7 gives
    // "SFH7.TXT". Both live in a SuggestFind subfolder, which the call creates.
    EXPECT_EQ(ui::SuggestListFileName(folder, QStringLiteral("P"), -30), folder + QStringLiteral("/SuggestFind/P.SFH-30.TXT"));
    EXPECT_EQ(ui::SuggestListFileName(folder, QString(), 7), folder + QStringLiteral("/SuggestFind/SFH7.TXT"));
    EXPECT_TRUE(std::filesystem::is_directory(env.dir / "SuggestFind"));

    // CR LF, CR and LF end lines; lines are kept as they are; NUL ends the text; Windows-1252
    // bytes and UTF-8 both read.
    testsupport::writeFile(env.dir / "a.txt", std::string("eins\r\n zwei \rdrei\n\nK\xE4se\r\nM\xC3\xBChle\nx\0y", 36));
    EXPECT_EQ(ui::LoadListFile(folder + QStringLiteral("/a.txt")),
              (QStringList{"eins", " zwei ", "drei", "", QStringLiteral("Käse"), QStringLiteral("Mühle"), "x"}));
    // A missing file loads as an empty list.
    EXPECT_TRUE(ui::LoadListFile(folder + QStringLiteral("/missing.txt")).isEmpty());

    const QString out = folder + QStringLiteral("/out.txt");
    // Every line, the last included, is written as UTF-8 followed by CR LF.
    ASSERT_TRUE(ui::SaveListFile(out, {QStringLiteral("Käse"), QStringLiteral("€ 5")}));
    EXPECT_EQ(testsupport::readFile(env.dir / "out.txt"), "K\xC3\xA4se\r\n\xE2\x82\xAC 5\r\n");
    // One line of kSuggestListMaxBytes characters plus its line end exceeds the limit. The save
    // fails and removes the out.txt written just before.
    EXPECT_FALSE(ui::SaveListFile(out, {QString(ui::kSuggestListMaxBytes, QLatin1Char('a'))}));
    EXPECT_FALSE(std::filesystem::exists(env.dir / "out.txt"));
}

TEST(SuggestListFile, WordsFoldsAndCollecting) {
    struct Case {
        const char *text;
        int caret, length;
    };
    // Counts back from the caret to a separator. "x-Haus" stops at the hyphen, giving 4, and
    // "a.b/cd" stops at the slash, giving 2. "ende " gives 0 because the caret is after a space, a
    // tab also separates, and "Hallo" with the caret at 2 counts only the two characters before
    // it.
    for (const Case &c : {Case{"Hallo", 5, 5}, Case{"x-Haus", 6, 4}, Case{"a.b/cd", 6, 2}, Case{"über", 4, 4},
                          Case{"zwei Wörter", 11, 6}, Case{"ende ", 5, 0}, Case{"a\tb", 3, 1}, Case{"Hallo", 2, 2}})
        EXPECT_EQ(ui::WordLengthBeforeCaret(QString::fromUtf8(c.text), c.caret), c.length) << c.text;
    // FoldForMatch lowercases umlauts and accented capitals as well, and leaves ß as it is.
    // DuplicateKey uppercases, also leaving ß.
    EXPECT_EQ(ui::FoldForMatch(QStringLiteral("ÄÖÜ ÉABC ß")), QStringLiteral("äöü éabc ß"));
    EXPECT_EQ(ui::DuplicateKey(QStringLiteral("straße")), QStringLiteral("STRAßE"));

    QStringList pending;
    // With true, each line is trimmed, its quotes are removed, and it is kept whole. "abc" is
    // dropped while "abcd" is kept.
    ui::CollectEntries({QStringLiteral("  \"Zitat\"  "), QStringLiteral("abc"), QStringLiteral("abcd")}, pending, true, 4);
    EXPECT_EQ(pending, (QStringList{"Zitat", "abcd"}));
    pending.clear();
    // With false, the line is split at spaces and <br>. "ein" is dropped, while "zwei" and the
    // unquoted "drei" are kept.
    ui::CollectEntries({QStringLiteral("ein zwei<br> \"drei\"")}, pending, false, 3);
    EXPECT_EQ(pending, (QStringList{"zwei", "drei"}));
    // Line breaks and runs of spaces become single spaces, and the ends are trimmed.
    EXPECT_EQ(ui::NormalizeSearchText(QStringLiteral("  a\r\nb   c \n")), QStringLiteral("a b c"));
}

TEST_F(SuggestListBoxTest, MatchingTable) {
    env.WriteList("Haus\r\nhaust\xC3\xBCr\r\n\xC3\x84pfel\r\n\xC3\xA4pfelchen\r\nApfel\r\n\xC3\x89" "clair\r\n"
                  "\xC3\xA9" "clat\r\nHausboot\r\nx<br>y\r\n");
    struct Case {
        int minChars;
        const char *typed;
        QStringList shown;
    };
    // Only the word before the caret is matched, so "Neu-hau" searches for "hau". MinChars 3
    // rejects "ha". Matching ignores case but not umlauts, so "ap" finds "Apfel" and not the
    // umlaut entries, and "x<" matches the raw "x<br>y".
    const Case cases[] = {
        {3, "ha", {}},
        {3, "hau", {"Haus", QStringLiteral("haustür"), "Hausboot"}},
        {1, "h", {"Haus", QStringLiteral("haustür"), "Hausboot"}},
        {1, "HAUST", {QStringLiteral("haustür")}},
        {1, "äp", {QStringLiteral("Äpfel"), QStringLiteral("äpfelchen")}},
        {1, "Äpfelc", {QStringLiteral("äpfelchen")}},
        {1, "ap", {"Apfel"}},
        {1, "éc", {QStringLiteral("Éclair"), QStringLiteral("éclat")}},
        {1, "ÉCLAT", {QStringLiteral("éclat")}},
        {3, "Neu-hau", {"Haus", QStringLiteral("haustür"), "Hausboot"}},
        {3, "Neu.hau", {"Haus", QStringLiteral("haustür"), "Hausboot"}},
        {3, "a/hausb", {"Hausboot"}},
        {1, "q", {}},
        {1, "x<", {"x<br>y"}},
    };
    for (const Case &c : cases) {
        auto box = MakeBox(c.minChars);
        Type(QString::fromUtf8(c.typed));
        EXPECT_EQ(Shown(*box), c.shown) << c.typed;
        if (!c.shown.isEmpty()) {
            // Up to three matches give a popup three rows tall plus 2 pixels, placed no higher
            // than the edit.
            EXPECT_EQ(box->Popup()->height(), box->RowHeight() * 3 + 2);
            EXPECT_GE(box->Popup()->y(), edit->y());
        }
    }
}

TEST_F(SuggestListBoxTest, KeysMoveAcceptAndSwallowTheFirstEnter) {
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("Eintrag%1").arg(i, 2, 10, QLatin1Char('0'));
    env.WriteList(platform::toStdString(lines.join(QStringLiteral("\r\n"))));
    auto box = MakeBox(1);
    int returns = 0;
    QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
    Type(QStringLiteral("Vorne ein"));
    ASSERT_EQ(Shown(*box).size(), 30);
    // Thirty matches cap the popup at 20 rows.
    EXPECT_EQ(box->Popup()->height(), box->RowHeight() * 20 + 2);
    QListWidget *popup = box->Popup();
    EXPECT_EQ(popup->currentRow(), -1);
    // Up from no selection goes to row 0, and Up from row 0 wraps to 29. Down from 29 wraps back
    // to 0.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(popup->currentRow(), 0);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(popup->currentRow(), 29);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(popup->currentRow(), 0);
    // PageDown moves 20 rows and stops at the last (0, 20, 29). PageUp moves back 20 and stops at
    // the first (29, 9, 0).
    QTest::keyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(popup->currentRow(), 20);
    QTest::keyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(popup->currentRow(), 29);
    QTest::keyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(popup->currentRow(), 9);
    QTest::keyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(popup->currentRow(), 0);
    QTest::keyClick(edit, Qt::Key_Down);
    // Return replaces only the word "ein" before the caret with the entry and a space. This first
    // Return is swallowed: returnPressed fires only on the next one.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("Vorne Eintrag01 "));
    EXPECT_FALSE(box->PopupVisible());
    EXPECT_EQ(returns, 0);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(returns, 1);

    // Escape and Backspace close the popup and go on to the edit.
    Type(QStringLiteral("ein"));
    ASSERT_TRUE(box->PopupVisible());
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(box->PopupVisible());
    Type(QStringLiteral("eint"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("ein"));
    // The change after Backspace fills the popup again.
    EXPECT_TRUE(box->PopupVisible());

    // A click on a row takes it over.
    Type(QStringLiteral("eintrag2"));
    ASSERT_TRUE(box->PopupVisible());
    QListWidget *list = box->Popup();
    // "eintrag2" matches Eintrag20 to Eintrag29, so row 1 is Eintrag21. Clicking it replaces the
    // whole text, which was a single word.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(edit->text(), QStringLiteral("Eintrag21 "));
}

TEST_F(SuggestListBoxTest, AnEntryWithABreakIsShownWithTheNotSignAndInsertedAsOneLine) {
    env.WriteList("Zeile<br>zwei\r\n");
    auto box = MakeBox(1);
    Type(QStringLiteral("zei"));
    ASSERT_TRUE(box->PopupVisible());
    // Return with no row selected still inserts the only entry, with its <br> replaced by a space
    // and a space added after it.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("Zeile zwei "));
}

TEST_F(SuggestListBoxTest, LearningTheSelection) {
    env.WriteList("Haus\r\n");
    auto box = MakeBox(1);
    const auto learn = [&](const QString &text) {
        edit->setText(text);
        edit->selectAll();
        box->AddSelectionClick();
    };
    // " abc " adds nothing, and "HAUS" adds nothing because it is a case-only duplicate of "Haus".
    learn(QStringLiteral(" abc "));
    EXPECT_EQ(env.ReadList(), "Haus\r\n");
    learn(QStringLiteral("HAUS"));
    EXPECT_EQ(env.ReadList(), "Haus\r\n");
    // AddTextToList takes each line separately, removes quotes and drops "abc".
    box->AddTextToList(QStringLiteral("Erste Zeile\r\nZweite \"Zeile\"\nabc"));
    EXPECT_EQ(env.ReadList(), "Haus\r\nErste Zeile\r\nZweite Zeile\r\n");
    EXPECT_EQ(box->Entries().size(), 3);

    // Another box of the same list sees what this one learned.
    QLineEdit other(&form);
    ui::TSuggestListBox second;
    // The second box uses the same folder with a FakeEditList that never confirms.
    second.SetEditList(std::make_unique<FakeEditList>(box->EditList()->GetListFolder(), QStringList{}, false));
    second.AttachEdit(&other);
    second.LoadList();
    box->AddTextToList(QStringLiteral("Dritte Zeile"));
    // The second box sees the first box's new entry without calling LoadList again.
    EXPECT_EQ(second.Entries().size(), 4);
    // And the second box, learning in turn, keeps the first one's entries.
    second.AddTextToList(QStringLiteral("Vierte Zeile"));
    EXPECT_EQ(env.ReadList(), "Haus\r\nErste Zeile\r\nZweite Zeile\r\nDritte Zeile\r\nVierte Zeile\r\n");
}

TEST_F(SuggestListBoxTest, ContextMenuCommands) {
    ui::TTextoxPopupMenu menu;
    menu.AttachTo(edit);
    // The actions already in the menu are counted so the box's additions can be found after them.
    const int standard = static_cast<int>(menu.actions().size());
    ui::TSuggestListBox box;
    box.SetEditList(std::make_unique<FakeEditList>(QStringLiteral("/nonexistent"), QStringList{}, false));
    box.AttachEdit(edit, &menu);
    const QList<QAction *> items = menu.actions();
    // Attaching the box appends three actions. The last two are the manual edit command and the
    // learn-selection command.
    ASSERT_EQ(items.size(), standard + 3);
    EXPECT_EQ(items[standard + 1]->text(), QStringLiteral("Vorschläge manuell bearbeiten"));
    QAction *learn = items[standard + 2];
    EXPECT_EQ(learn->text(), QStringLiteral("Markierung als Vorschlag übernehmen"));
    menu.SetPopupComponent(edit);
    edit->setText(QStringLiteral("   x"));
    // A selection of only spaces leaves the learn command disabled. Selecting the whole "   x"
    // enables it.
    edit->setSelection(0, 3);
    menu.OnPopup();
    EXPECT_FALSE(learn->isEnabled());
    edit->selectAll();
    menu.OnPopup();
    EXPECT_TRUE(learn->isEnabled());
}

TEST_F(SuggestListBoxTest, EditingReplacesTheListWithinTheRules) {
    env.WriteList("Alt\r\nAltes Haus\r\n");
    // The set answer mixes padding, a case-only duplicate, a short entry, a quoted entry and an
    // empty line.
    auto box = MakeBox(3, {QStringLiteral("  Neu eins "), QStringLiteral("neu EINS"), QStringLiteral("abc"),
                           QStringLiteral("abcd"), QStringLiteral("\"Zitat\""), QString()});
    box->EditSuggestions();
    EXPECT_EQ(fake->shown, (QStringList{"Alt", "Altes Haus"}));
    // The saved list is trimmed, without duplicates, quotes, "abc" or the empty line. AutoLearn is
    // off because the fake cleared it.
    EXPECT_EQ(env.ReadList(), "Neu eins\r\nabcd\r\nZitat\r\n");
    EXPECT_FALSE(box->AutoLearn());

    auto cancelled = MakeBox(3, {QStringLiteral("weg")}, false);
    // When the dialog is not confirmed, the file is kept and AutoLearn keeps the kind's value,
    // true.
    cancelled->EditSuggestions();
    EXPECT_EQ(env.ReadList(), "Neu eins\r\nabcd\r\nZitat\r\n");
    EXPECT_TRUE(cancelled->AutoLearn());
}

TEST_F(SuggestListBoxTest, SeedFileBecomesTheFirstList) {
    // With no list file present, the seed file's lines fill the popup and are also written out as
    // the new list file.
    env.WriteSeed("Saatgut\r\nSamen\r\n");
    ASSERT_FALSE(std::filesystem::exists(platform::toPath(env.ListFile())));
    auto box = MakeBox(1);
    Type(QStringLiteral("sa"));
    EXPECT_EQ(Shown(*box), (QStringList{"Saatgut", "Samen"}));
    EXPECT_EQ(env.ReadList(), "Saatgut\r\nSamen\r\n");
}

TEST_F(SuggestListBoxTest, OversizedListEndsAsNoFileAndAnUnreadableOneIsNeverOverwritten) {
    env.WriteList("Haus\r\n");
    auto box = MakeBox(1);
    // An entry too large to save removes the list file and leaves the box with no entries.
    box->AddTextToList(QString(ui::kSuggestListMaxBytes, QLatin1Char('a')));
    EXPECT_FALSE(std::filesystem::exists(platform::toPath(env.ListFile())));
    EXPECT_TRUE(box->Entries().isEmpty());

    env.WriteList("Haus\r\nMaus\r\n");
    auto locked = MakeBox(1);
    {
        // While the injected Open fault is in scope, typing shows no popup, and adding an entry
        // does not overwrite the file.
        platform::ScopedFileFault fault(platform::FailTimes(platform::toPath(env.ListFile()), -1, {platform::FileOp::Open}));
        Type(QStringLiteral("ha"));
        EXPECT_FALSE(locked->PopupVisible());
        locked->AddTextToList(QStringLiteral("Neuer Eintrag"));
    }
    EXPECT_EQ(env.ReadList(), "Haus\r\nMaus\r\n");
    // Once the fault is gone, the add reads the existing lines and appends to them.
    locked->AddTextToList(QStringLiteral("Neuer Eintrag"));
    EXPECT_EQ(env.ReadList(), "Haus\r\nMaus\r\nNeuer Eintrag\r\n");
}

}  // namespace
