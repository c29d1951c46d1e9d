/*
 * Tests the writer's standard security handler: the permission and owner values, the string
 * cipher, and whole files written once in plain form and then under six protection settings. Each
 * protected file is checked with qpdf for its revision, permission value and passwords. It is then
 * decrypted and compared with the plain file in qpdf's normal form. Finally it is opened with the
 * engine's own reader to see which passwords it accepts.
 */
#include "pdf/writer/writer_encryption.h"

#include <gtest/gtest.h>

#include "pdf/document/smart_pdf_info.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "writer_test_support.h"

namespace {

using namespace pdfwriter;

TEST(WriterEncryptionTest, PermissionValues)
{
    // With no options the value is -64, the low six bits clear and all others set; printing adds
    // 4, giving -60.
    EXPECT_EQ(CalcPermissions({}, kl40), -64);
    EXPECT_EQ(CalcPermissions({coPrint}, kl40), -60);
    // Under 40-bit keys the bits above the sixth are already set, so the further options change
    // nothing.
    EXPECT_EQ(CalcPermissions({coPrint, coPrintHi, coAssemble}, kl40), -60);
    const TPDFCtiptoOptions all = {coPrint,     coModifyStructure, coCopyInformation, coModifyAnnotation,
                                   coPrintHi,   coFillAnnotation,  coExtractInfo,     coAssemble};
    // Under 128-bit keys -3904 leaves eight bits to the options; all eight add 4 + 8 + 16 + 32 +
    // 256 + 512 + 1024 + 2048 = 3900, giving -4.
    EXPECT_EQ(CalcPermissions(all, kl128), -4);
    EXPECT_EQ(CalcPermissions({}, kl128), -3904);
}

TEST(WriterEncryptionTest, OwnerValueRules)
{
    // Only the first 32 bytes of a password count.
    const std::string forty(40, 'x');
    EXPECT_EQ(CalcOwnerPassword(forty, "u", kl128), CalcOwnerPassword(forty.substr(0, 32), "u", kl128));
    // An empty owner password takes the user password.
    EXPECT_EQ(CalcOwnerPassword("", "secret", kl40), CalcOwnerPassword("secret", "secret", kl40));
    // Another owner password does change the value, so the empty case really took the user
    // password.
    EXPECT_NE(CalcOwnerPassword("", "secret", kl40), CalcOwnerPassword("other", "secret", kl40));

    TPDFEncryption e;
    // With encryption disabled the text is returned as given.
    EXPECT_EQ(EncryptString(e, "abc", 3), "abc");
    e.Enabled = true;
    // A five-byte file key, the 40-bit size.
    e.FileKey = std::string(5, '\x11');
    // The object number enters the key, so the same text differs in objects 3 and 4, while
    // encrypting twice under one number gives the text back.
    EXPECT_NE(EncryptString(e, "same text", 3), EncryptString(e, "same text", 4));
    EXPECT_EQ(EncryptString(e, EncryptString(e, "same text", 3), 3), "same text");
    // Hex text stays hex: eight digits in, eight digits out.
    EXPECT_EQ(EncryptHexString(e, "FEFF0041", 7).size(), 8u);
}

struct Protection {
    TPDFKeyLength keyLength;
    std::string user, owner;
    TPDFCtiptoOptions options;
};

// Writes one document to name under temp, protected as p says or plain when p is null; the fixed
// clock and creation date keep the files alike apart from protection and identifier, so decrypted
// files can be compared with the plain one.
std::string writeFile(const testsupport::TempDir &temp, const std::string &name, const Protection *p)
{
    const std::string file = (temp / name).string();
    TPDFWriterDocument doc;
    doc.SetFileName(file);
    doc.Compression = ctFlate;
    doc.NowFunction = writertest::FixedNow;
    doc.DocumentInfo().CreationDate = writertest::FixedNow();
    // Parentheses, a backslash and a line break, all of which a literal string must escape.
    doc.DocumentInfo().Title = "Title (with) \\ and \r\n line";
    if (p) {
        doc.SetProtectionEnabled(true);
        doc.SetProtectionKeyLength(p->keyLength);
        doc.SetUserPassword(p->user);
        doc.SetOwnerPassword(p->owner);
        doc.SetProtectionOptions(p->options);
    }
    doc.BeginDoc();
    // A name in a name tree: encrypted, then escaped like every literal string.
    doc.NamedDests.push_back({"chapter (one)", 0, 100, 0});
    TPDFPage &page = *doc.CurrentPage();
    page.SetRGBFillColor(0.2, 0.4, 0.6);
    page.DevRectangle(10, 10, 200, 100);
    page.Fill();
    platform::Dib dib;
    dib.NewImage(4, 4, platform::dfTrueColor);
    dib.SetPixel(1, 1, 0x123456);
    page.DevShowImage(doc.AddImage(dib, icFlate), 300, 300, 40, 40, 0);
    doc.EndDoc();
    return file;
}

TEST(WriterEncryptionTest, EncryptedFilesOpenInQpdfAndOurReader)
{
    // Returns early when qpdf is not installed.
    if (!testsupport::requireTools({"qpdf"})) return;
    const testsupport::TempDir temp;
    const std::string plain = writeFile(temp, "plain.pdf", nullptr);
    ASSERT_TRUE(writertest::QpdfCheck(plain));
    // The files in qpdf's normal form, without what differs by nature: identifiers, qpdf's
    // comments and the offsets they shift.
    const std::string plainContent =
        writertest::Capture("qpdf --qdf --object-streams=disable --static-id '" + plain + "' - | grep -a -v '/ID \\[\\|^%\\|Encrypt\\|^[0-9]\\{10\\} '");

    // Both key lengths, each with no passwords, with both passwords, and with only a user
    // password.
    const Protection cases[] = {
        {kl40, "", "", {}},
        {kl40, "secret", "boss", {coPrint}},
        {kl40, "secret", "", {coPrint, coCopyInformation}},
        {kl128, "", "", {}},
        {kl128, "user", "owner", {coPrint, coPrintHi, coAssemble}},
        {kl128, "only-user", "", {coModifyAnnotation, coFillAnnotation}},
    };
    int n = 0;
    for (const Protection &p : cases) {
        const std::string file = writeFile(temp, "enc" + std::to_string(n++) + ".pdf", &p);
        const std::string what = file + " user '" + p.user + "' owner '" + p.owner + "'";
        // The password each file is opened with: the user password, empty when there is none.
        const std::string pw = p.user.empty() ? "" : p.user;
        EXPECT_TRUE(writertest::QpdfCheck(file, pw)) << what;
        const std::string show =
            writertest::Capture("qpdf --show-encryption --password='" + pw + "' '" + file + "' 2>&1");
        // qpdf must report revision 3 for 128-bit keys and 2 for 40-bit ones, and the permission
        // value CalcPermissions gives.
        EXPECT_NE(show.find("R = " + std::string(p.keyLength == kl128 ? "3" : "2")), std::string::npos) << show;
        EXPECT_NE(show.find("P = " + std::to_string(CalcPermissions(p.options, p.keyLength))), std::string::npos) << show;
        EXPECT_NE(show.find("User password = " + p.user), std::string::npos) << show;
        // A user password keeps the file shut without a password, also when no owner password
        // was given (the owner password is then the user password).
        if (!p.user.empty()) {
            const std::string none = writertest::Capture("qpdf --show-encryption '" + file + "' 2>&1");
            EXPECT_NE(none.find("ncorrect password"), std::string::npos) << none;
        }
        if (p.owner.empty()) {
            const std::string asOwner = writertest::Capture("qpdf --show-encryption --password='" + p.user + "' '" + file + "' 2>&1");
            EXPECT_NE(asOwner.find("Supplied password is owner password"), std::string::npos) << asOwner;
        }
        const std::string decrypted = (temp / "dec.pdf").string();
        ASSERT_EQ(testsupport::runCommand("qpdf --decrypt --password='" + pw + "' '" + file + "' '" + decrypted + "'"), 0);
        const std::string content = writertest::Capture("qpdf --qdf --object-streams=disable --static-id '" + decrypted +
                                                        "' - | grep -a -v '/ID \\[\\|^%\\|Encrypt\\|^[0-9]\\{10\\} '");
        // Decrypting and normalising must give back the plain file's content exactly.
        EXPECT_EQ(content, plainContent) << what;

        // The engine's reader: the file's password opens it, the empty one only when there is no
        // user password, and a wrong one never.
        platform::TMemoryStream stream(testsupport::readFile(file));
        pdf::TSmartPDFReader reader(stream);
        pdf::TSmartPDFInfo info(reader, "");
        EXPECT_TRUE(info.CheckPassword(pw)) << what;
        EXPECT_EQ(info.CheckPassword(""), p.user.empty()) << what;
        EXPECT_FALSE(info.CheckPassword("wrong")) << what;
    }
}

}  // namespace
