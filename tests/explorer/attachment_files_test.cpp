/*
 * Tests the attachment helpers: the name proposed for saving, the save that asks before replacing,
 * the classification of risky attachments with its question, and the private copy made for
 * opening. The save tests share a fixture that writes the attachment's bytes to a temporary file
 * and records each replace question with the answer chosen. Every test writes its own files under
 * a temporary folder, so no test depends on another's files.
 */
#include "explorer/files/attachment_files.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using explorer::TAttachmentRisk;
using explorer::TSaveOutcome;

TEST(AttachmentFiles, TheProposedNameLosesSlashesControlCharactersAndLeadingDots) {
    // Path separators, control characters, bidirectional marks and leading dots go. A name left
    // empty becomes "Anhang". A long name is cut at the end of its base name while a short
    // extension is kept.
    const struct {
        QString name, expected;
    } cases[] = {
        {"factur-x.xml", "factur-x.xml"},
        {"../../etc/passwd", "etcpasswd"},
        {"/tmp/x.pdf", "tmpx.pdf"},
        {QStringLiteral("a") + QChar(0) + "b\n\t.txt", "ab.txt"},
        {QStringLiteral("Rechnung") + QChar(0x85) + QChar(0x7F) + ".pdf", "Rechnung.pdf"},
        {".bashrc", "bashrc"},
        {" . .profile ", "profile"},  // dots behind leading blanks go too
        {"...", "Anhang"},
        {"", "Anhang"},
        {"Übersicht März.pdf", "Übersicht März.pdf"},
        // Bidirectional controls would show "Rechnung\u202Efdp.exe" as "Rechnungexe.pdf".
        {QStringLiteral("Rechnung\u202Efdp.exe"), "Rechnungfdp.exe"},
        {QStringLiteral("\u202A\u202B\u202C\u202Da\u2066\u2067\u2068\u2069.pdf"), "a.pdf"},
        // Long names, cut in one pass: the base name's end goes, a short extension stays.
        {QString(60000, u'.') + "x", "x"},
        {QString(60000, u' ') + QString(30000, u'.') + "x.pdf", "x.pdf"},
        {QString(60000, u'a') + ".pdf", QString(251, u'a') + ".pdf"},
        {QString(60000, u'ä') + ".xml", QString(125, u'ä') + ".xml"},
        {QString(30000, u'a') + "." + QString(30000, u'b'), QString(255, u'a')},
        {QString(59990, QChar(0x202E)) + "kurz.txt", "kurz.txt"},
        // A character outside the first plane is never split.
        {QString(200, u'a') + QString::fromUcs4(U"😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀") + ".pdf",
         QString(200, u'a') + QString::fromUcs4(U"😀😀😀😀😀😀😀😀😀😀😀😀") + ".pdf"},
    };
    // The expectations follow a limit of 255 UTF-8 bytes. 251 "a" plus ".pdf" is 255 bytes; 125
    // two-byte "ä" plus ".xml" is 254, where a 126th would make 256. 200 "a" plus twelve four-byte
    // emoji plus ".pdf" is 252, where a thirteenth would pass 255.
    for (const auto &c : cases)
        EXPECT_EQ(explorer::AttachmentSaveName(c.name), c.expected) << c.name.left(80).toStdString();
    // 300 umlauts are 600 bytes: the result must come back within 255 bytes and still end in its
    // extension.
    const QString longName = explorer::AttachmentSaveName(QString(300, u'ä') + ".xml");
    EXPECT_LE(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.endsWith(".xml"));
}

// Each test gets a fresh temporary folder holding the attachment's bytes in reply.bin, and a
// target beside it that does not exist yet.
class AttachmentSave : public testing::Test {
protected:
    void SetUp() override { testsupport::writeFile(bytes, "<xml>Rechnung</xml>"); }
    testsupport::TempDir dir;
    // The members are built in declaration order, so `dir` exists before these paths are made from
    // it.
    std::string bytes = (dir / "reply.bin").string();
    std::string target = (dir / "factur-x.xml").string();
    std::vector<QString> asked;
    // Returns a replace question that records the path it was asked about and answers `yes`.
    explorer::TReplaceQuestion answer(bool yes) {
        return [this, yes](const QString &file) {
            asked.push_back(file);
            return yes;
        };
    }
};

TEST_F(AttachmentSave, ANewFileIsWrittenWithoutAQuestion) {
    // The answer is "no", so if a question had been asked the save would not be Saved; `asked`
    // staying empty confirms none came.
    EXPECT_EQ(explorer::SaveAttachment(bytes, target, answer(false)), TSaveOutcome::Saved);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(testsupport::readFile(target), "<xml>Rechnung</xml>");
}

TEST_F(AttachmentSave, AnExistingFileIsReplacedOnlyAfterAYes) {
    testsupport::writeFile(target, "old");
    // Declined leaves the old bytes in place; the second save, answered yes, replaces them.
    EXPECT_EQ(explorer::SaveAttachment(bytes, target, answer(false)), TSaveOutcome::Declined);
    EXPECT_EQ(testsupport::readFile(target), "old");
    EXPECT_EQ(explorer::SaveAttachment(bytes, target, answer(true)), TSaveOutcome::Saved);
    EXPECT_EQ(testsupport::readFile(target), "<xml>Rechnung</xml>");
    // Both saves asked about the same path, once each.
    EXPECT_EQ(asked, (std::vector<QString>{QString::fromStdString(target), QString::fromStdString(target)}));
}

TEST_F(AttachmentSave, ALinkOrAFolderAtTheTargetIsNeverReplacedNorFollowed) {
    const std::string outside = (dir / "outside").string();
    testsupport::writeFile(outside, "keep");
    // The target is a link to a file outside. The save must fail with a reason, write nothing
    // through the link and leave the link itself in place.
    std::filesystem::create_symlink(outside, target);
    std::string error;
    EXPECT_EQ(explorer::SaveAttachment(bytes, target, answer(true), &error), TSaveOutcome::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(testsupport::readFile(outside), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(target));
    std::filesystem::create_directory(dir / "folder");
    // A folder as target and a target whose parent folder is missing both fail as well.
    EXPECT_EQ(explorer::SaveAttachment(bytes, (dir / "folder").string(), answer(true)), TSaveOutcome::Failed);
    EXPECT_EQ(explorer::SaveAttachment(bytes, (dir / "missing" / "x.xml").string(), answer(true)),
              TSaveOutcome::Failed);
    // None of the three failures reached the replace question.
    EXPECT_TRUE(asked.empty());
}

TEST(AttachmentFiles, ProgramsScriptsAndDesktopEntriesAreToldByNameOrFirstBytes) {
    testsupport::TempDir dir;
    const struct {
        QString name;
        std::string bytes;
        TAttachmentRisk risk;
    } cases[] = {
        {"factur-x.xml", "<?xml version=\"1.0\"?>", TAttachmentRisk::None},
        {"Rechnung.pdf", "%PDF-1.7", TAttachmentRisk::None},
        {"setup.EXE", "hello", TAttachmentRisk::Executable},
        {"tool.AppImage", "x", TAttachmentRisk::Executable},
        {"invoice.xml", "\x7F" "ELF\x02\x01", TAttachmentRisk::Executable},
        {"readme", "MZ\x90", TAttachmentRisk::Executable},
        {"run.sh", "echo", TAttachmentRisk::Script},
        {"macro.vbs", "x", TAttachmentRisk::Script},
        {"notes.txt", "#!/bin/sh\nrm -rf ~", TAttachmentRisk::Script},
        {"start.desktop", "", TAttachmentRisk::DesktopEntry},
        {"bild.png", "\xEF\xBB\xBF[Desktop Entry]\nExec=sh", TAttachmentRisk::DesktopEntry},
        // Blank lines and comments before the group, as a launcher reads past them.
        {"bild.png", "\n\n  \r\n\t\n[Desktop Entry]\nExec=sh", TAttachmentRisk::DesktopEntry},
        {"bild.png", "\xEF\xBB\xBF# Config File\n\n# " + std::string(100000, 'x') + "\n[Desktop Entry]\nExec=sh",
         TAttachmentRisk::DesktopEntry},
        {"bild.png", "\n\n[Desktop Action x]\nExec=sh", TAttachmentRisk::None},
        {"bild.png", "\n\n# nur ein Kommentar\n", TAttachmentRisk::None},
        {"notiz.txt", "Text\n[Desktop Entry]\nExec=sh", TAttachmentRisk::None},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case writes its own numbered file, so one case's bytes never reach the next.
        const std::string file = (dir / std::to_string(n++)).string();
        testsupport::writeFile(file, c.bytes);
        EXPECT_EQ(explorer::ClassifyAttachment(c.name, file), c.risk) << c.name.toStdString();
        // A question is offered exactly for the risky cases, and none for None.
        EXPECT_EQ(explorer::AttachmentRiskQuestion(c.risk, c.name).isEmpty(), c.risk == TAttachmentRisk::None);
    }
    // The name is HTML-escaped inside the question, so it cannot add markup.
    EXPECT_TRUE(explorer::AttachmentRiskQuestion(TAttachmentRisk::Script, "<b>x.sh").contains("&lt;b&gt;x.sh"));
}

TEST(AttachmentFiles, AnOpenedCopyIsPrivateAndNeverExecutable) {
    testsupport::TempDir dir;
    const std::string bytes = (dir / "reply.bin").string();
    testsupport::writeFile(bytes, "#!/bin/sh\necho hi\n");
    ::chmod(bytes.c_str(), 0755);
    std::string error;
    // "../.evil.sh" loses its path and its leading dot: the copy is evil.sh, in a subfolder of the
    // given folder.
    const std::string copy = explorer::OpenableCopy(bytes, "../.evil.sh", dir / "open", &error);
    ASSERT_FALSE(copy.empty()) << error;
    EXPECT_EQ(std::filesystem::path(copy).filename(), "evil.sh");
    EXPECT_EQ(std::filesystem::path(copy).parent_path().parent_path(), dir / "open");
    EXPECT_EQ(testsupport::readFile(copy), "#!/bin/sh\necho hi\n");
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    // The file gets mode 0600 and its folder 0700: only the owner can read them, and nothing is
    // executable.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(std::filesystem::path(copy).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // A second copy of the same name gets a folder of its own.
    const std::string again = explorer::OpenableCopy(bytes, "../.evil.sh", dir / "open");
    // A second copy under the same name lands in another folder and has the same bytes.
    EXPECT_NE(again, copy);
    EXPECT_EQ(testsupport::readFile(copy), testsupport::readFile(again));
}

}  // namespace
