// Files rewritten by qpdf (object streams, linearized, encrypted) must open with the right password,
// refuse a wrong one, and give the same page count and decoded stream bytes as qpdf reports.

#include "pdf/document/smart_pdf_info.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "support/pdf_builder.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using testsupport::TempDir;
using testsupport::captureCommand;

// Builds a three-page source file for qpdf to rewrite. Catalog 1 carries a /Lang string and Info 9
// carries a /Title string, so both are strings an encrypting rewrite must encrypt and the reader
// must decrypt back to the exact text checked at the end of the test.
std::string sourcePdf() {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /Lang (en-GB secret) >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    // Page p is object 3 + p and its content stream is 6 + p, so p = 2 gives page 5 drawn by
    // stream 8.
    for (int p = 0; p < 3; ++p)
        b.object(3 + p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(6 + p) + " 0 R >>");
    for (int p = 0; p < 3; ++p)
        b.stream(6 + p, "", "BT /F1 12 Tf 20 100 Td (Page " + std::to_string(p + 1) + " text) Tj ET\n0 0 m 100 100 l S\n");
    b.object(9, "<< /Title (A secret title) /Producer (orvik tests) >>");
    // /Size 10 covers object numbers 0 through 9.
    b.finish(b.classicXref("/Size 10 /Root 1 0 R /Info 9 0 R"));
    return b.bytes();
}

// One qpdf rewrite of the source file. user and owner are the passwords handed to the reader, and
// an empty owner is read below as "not encrypted". opens says whether both passwords are expected
// to open the file.
struct Variant {
    const char *name;
    const char *qpdfArgs;
    const char *user;
    const char *owner;
    bool opens;
};

const Variant kVariants[] = {
    {"plain", "--object-streams=disable", "", "", true},
    {"objstm", "--object-streams=generate", "", "", true},
    {"linearized", "--linearize", "", "", true},
    {"rc4-40 empty user", "--allow-weak-crypto --encrypt '' own 40 --", "", "own", true},
    {"rc4-40", "--allow-weak-crypto --encrypt usr own 40 --", "usr", "own", true},
    {"rc4-128", "--allow-weak-crypto --encrypt usr own 128 --use-aes=n --", "usr", "own", true},
    {"rc4-128 objstm", "--allow-weak-crypto --object-streams=generate --encrypt usr own 128 --use-aes=n --", "usr", "own", true},
    {"rc4-128 crypt filter cleartext metadata", "--allow-weak-crypto --encrypt usr own 128 --use-aes=n --cleartext-metadata --", "usr", "own", true},
    {"rc4-128 crypt filter", "--allow-weak-crypto --encrypt usr own 128 --use-aes=n --force-V4 --", "usr", "own", true},
    {"aes-128", "--encrypt usr own 128 --use-aes=y --", "usr", "own", true},
    {"aes-128 empty user objstm", "--object-streams=generate --encrypt '' own 128 --use-aes=y --", "", "own", true},
    {"aes-128 cleartext metadata", "--encrypt usr own 128 --use-aes=y --cleartext-metadata --", "usr", "own", true},
    {"aes-256 r6", "--encrypt usr own 256 --", "usr", "own", true},
    {"aes-256 r6 empty user objstm", "--object-streams=generate --encrypt '' own 256 --", "", "own", true},
    {"aes-256 r5", "--allow-weak-crypto --encrypt usr own 256 --force-R5 --", "usr", "own", true},
    {"aes-256 r6 non-ascii user", "--encrypt 'Grüße' 'Ünïcödé' 256 --", "Grüße", "Ünïcödé", true},
    {"aes-256 r6 cleartext metadata", "--encrypt usr own 256 --cleartext-metadata --", "usr", "own", true},
};

// gtest calls this to print a parameter, so failure messages show the variant's name.
void PrintTo(const Variant &v, std::ostream *os) { *os << v.name; }

class QpdfInterop : public ::testing::TestWithParam<Variant> {};

}  // namespace

// Skips quietly when qpdf is not installed. Otherwise it writes the source file, lets qpdf rewrite
// it with the variant's arguments, and compares what the reader sees with what qpdf reports for
// the same output.
TEST_P(QpdfInterop, OpensCountsAndDecryptsLikeQpdf) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    const Variant &v = GetParam();
    TempDir dir;
    const auto src = dir / "src.pdf";
    const auto out = dir / "out.pdf";
    testsupport::writeFile(src, sourcePdf());
    // Paths are wrapped in single quotes for the shell. The argument strings bring their own
    // quoting, such as '' for an empty user password.
    ASSERT_EQ(testsupport::runCommand("qpdf " + std::string(v.qpdfArgs) + " '" + src.string() + "' '" + out.string() + "'"), 0);

    // The third constructor argument is passed as true for every link this test opens.
    pdf::TSmartPDFLink withUser(out, v.user, true);
    pdf::TSmartPDFLink withOwner(out, v.owner, true);
    ASSERT_EQ(withUser.OK(), v.opens) << v.name;
    EXPECT_EQ(withOwner.OK(), v.opens) << v.name;
    pdf::TSmartPDFLink wrong(out, "not the password", true);
    // For "plain" the owner is "", so even the wrong password must open the file. For "rc4-40" the
    // owner is "own", so the wrong password must be refused.
    const bool encrypted = *v.owner != 0;  // files without encryption open with any password
    EXPECT_EQ(wrong.OK(), v.opens && !encrypted) << v.name;
    if (!v.opens)
        return;

    // Gives, for example, --password='usr' , or --password='' for an empty user password. The
    // trailing space separates it from the next qpdf option.
    const std::string password = std::string("--password='") + v.user + "' ";
    const std::string npages = captureCommand("qpdf " + password + "--show-npages '" + out.string() + "'");
    // std::stoi reads the leading number of qpdf's output and ignores the newline after it.
    EXPECT_EQ(withUser.Document()->GetPageCount(), std::stoi(npages)) << v.name;

    // Every content stream and the Info title decrypt to what qpdf shows.
    int compared = 0;
    // Object 0 is the head of the free list, so the walk starts at 1 and covers every slot the
    // table holds.
    const auto &table = withUser.Reader()->XrefTable();
    for (std::int32_t n = 1; n < static_cast<std::int32_t>(table.size()); ++n) {
        pdf::TPDFObject *obj = withUser.Document()->GetObject(n);
        auto *stream = pdf::pdf_cast<pdf::TPDFStream>(obj);
        // Only streams without a /Type are compared, which are the three content streams of
        // sourcePdf.
        if (stream && stream->Dictionary().GetTypeName().empty()) {
            const std::string expected =
                captureCommand("qpdf " + password + "--show-object=" + std::to_string(n) + " --filtered-stream-data '" + out.string() + "'");
            EXPECT_EQ(stream->GetDecodedData(), expected) << v.name << " object " << n;
            ++compared;
        }
        // Any dictionary with a /Title is checked, so the Info dictionary is found whatever number
        // qpdf gave it.
        if (auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(obj)) {
            if (auto *title = pdf::pdf_cast<pdf::TPDFString>(dict->GetValue("Title"))) {
                EXPECT_EQ(title->GetValue(), "A secret title") << v.name;
            }
        }
        // The cached resolve path gives the same decrypted bytes, and the same object on a hit.
        const std::int32_t generation = table[static_cast<std::size_t>(n)].kind == 'c' ? 0 : table[static_cast<std::size_t>(n)].generation;
        pdf::TPDFObject *resolved = withUser.Document()->Resolve(n, generation);
        // A second Resolve of the same number and generation must be a cache hit and return the
        // same pointer.
        EXPECT_EQ(resolved, withUser.Document()->Resolve(n, generation));
        if (auto *s = pdf::pdf_cast<pdf::TPDFStream>(resolved); s && stream) {
            EXPECT_EQ(s->GetDecodedData(), stream->GetDecodedData()) << v.name << " object " << n;
        }
    }
    // At least the three content streams must have been compared, so a rewrite that hid them from
    // the loop would fail here.
    EXPECT_GE(compared, 3) << v.name;
    // The catalog is read after the key is known: its strings come decrypted.
    ASSERT_NE(withUser.Document()->Catalog(), nullptr);
    auto *lang = pdf::pdf_cast<pdf::TPDFString>(withUser.Document()->Catalog()->GetValue("Lang"));
    ASSERT_NE(lang, nullptr) << v.name;
    EXPECT_EQ(lang->GetValue(), "en-GB secret") << v.name;
    auto *info = withUser.Document()->InfoDict();
    ASSERT_NE(info, nullptr) << v.name;
    EXPECT_EQ(pdf::pdf_cast<pdf::TPDFString>(info->GetValue("Title"))->GetValue(), "A secret title") << v.name;
}

// gtest names allow only letters, digits and underscores, so every other byte becomes '_'. For
// example "rc4-40 empty user" becomes "rc4_40_empty_user". The unsigned char cast keeps isalnum
// defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Variants, QpdfInterop, ::testing::ValuesIn(kVariants), [](const auto &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

namespace {

// Reads the whole file in binary mode, so the offsets found in the string match the file's byte
// offsets.
std::string readAll(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a one-page file whose trailer names object 4 as /Encrypt, with the given dictionary, and
// an /ID pair for the security handler to read.
std::string withEncrypt(const std::string &encryptDict) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    b.object(4, encryptDict);
    b.finish(b.classicXref("/Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]"));
    return b.bytes();
}

}  // namespace

// Why a file does not open is told by kind: the preview names the reason from it.
TEST(OpenFailure, KindsAndEncryptionNames) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    TempDir dir;
    const auto src = dir / "src.pdf";
    testsupport::writeFile(src, sourcePdf());
    const auto r6 = dir / "r6.pdf";
    // An R6 file whose user password is not ASCII.
    ASSERT_EQ(testsupport::runCommand("qpdf --encrypt 'Grüße' own 256 -- '" + src.string() + "' '" + r6.string() + "'"), 0);
    // The same file with one bit of /Perms changed: other readers open it all the same.
    std::string tampered = readAll(r6);
    // "/Perms <" is 8 bytes long, so perms + 8 is the first hex digit of the value. Flipping it
    // between '0' and '1' keeps the file's length, so no offset moves.
    const std::size_t perms = tampered.find("/Perms <");
    ASSERT_NE(perms, std::string::npos);
    char &digit = tampered[perms + 8];
    digit = digit == '0' ? '1' : '0';
    testsupport::writeFile(dir / "tampered.pdf", tampered);
    testsupport::writeFile(dir / "text.pdf", "just some text, no PDF at all\n");
    // Nothing to rebuild a table from: no object header anywhere.
    testsupport::writeFile(dir / "damaged.pdf", "%PDF-1.4\ngarbage without any object, cross-reference table or trailer");
    // Three encryption dictionaries the reader must refuse by name: a filter other than Standard,
    // a crypt filter whose method is /None, and V 5 paired with R 4.
    testsupport::writeFile(dir / "pubsec.pdf", withEncrypt("<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Recipients [<00>] >>"));
    testsupport::writeFile(dir / "none.pdf", withEncrypt("<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /None >> >> /StrF /StdCF /StmF /StdCF /O <00> /U <00> /P -4 >>"));
    testsupport::writeFile(dir / "v5r4.pdf", withEncrypt("<< /Filter /Standard /V 5 /R 4 /CF << /StdCF << /CFM /AESV3 >> >> /StrF /StdCF /StmF /StdCF >>"));

    // encryptionName is the name the reader must report for an unsupported handler, and is empty
    // for every other case.
    struct Case {
        const char *file, *password;
        pdf::TOpenFailure failure;
        const char *encryptionName;
    };
    using F = pdf::TOpenFailure;
    // The decomposed spelling of the user password must open the file just like the composed one.
    // The owner password opens it as well. The tampered file opens too, and only PermsValid tells
    // it apart. missing.pdf is never written.
    const Case cases[] = {
        {"r6.pdf", "", F::PasswordNeeded, ""},
        {"r6.pdf", "Grusse", F::PasswordWrong, ""},
        {"r6.pdf", "Grüße", F::None, ""},
        {"r6.pdf", "Gru\xCC\x88\xC3\x9F" "e", F::None, ""},  // the same letters, decomposed
        {"r6.pdf", "own", F::None, ""},
        {"tampered.pdf", "Grüße", F::None, ""},
        {"missing.pdf", "", F::Missing, ""},
        {"text.pdf", "", F::NotPDF, ""},
        {"damaged.pdf", "", F::Damaged, ""},
        {"pubsec.pdf", "", F::EncryptionUnsupported, "Adobe.PubSec"},
        {"none.pdf", "x", F::EncryptionUnsupported, "Standard V 4 R 4 /None"},
        {"v5r4.pdf", "", F::EncryptionUnsupported, "Standard V 5 R 4"},
    };
    for (const Case &c : cases) {
        pdf::TSmartPDFLink link(dir / c.file, c.password, true);
        EXPECT_EQ(link.OK(), c.failure == F::None) << c.file << " " << c.password;
        // The failure kinds are compared as ints, so a mismatch prints two numbers.
        EXPECT_EQ(static_cast<int>(link.Failure()), static_cast<int>(c.failure)) << c.file << " " << c.password;
        EXPECT_EQ(link.EncryptionName(), c.encryptionName) << c.file;
        // Only the r6 and tampered files open, and both come from sourcePdf, hence three pages.
        if (link.OK()) {
            EXPECT_EQ(link.Document()->GetPageCount(), 3) << c.file;
            EXPECT_EQ(link.Info()->Crypt().PermsValid(), std::string(c.file) != "tampered.pdf") << c.file;
        }
    }
}

// An RC4 crypt filter without its own Length uses the Encrypt dictionary's (128 bits here): the
// file opens with both passwords and its pages decrypt to what qpdf shows.
TEST(QpdfInteropCryptFilter, WithoutLengthTakesTheEncryptLength) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    TempDir dir;
    testsupport::writeFile(dir / "src.pdf", sourcePdf());
    const auto made = dir / "made.pdf";
    ASSERT_EQ(testsupport::runCommand("qpdf --allow-weak-crypto --encrypt usr own 128 --use-aes=n --cleartext-metadata -- '" +
                                      (dir / "src.pdf").string() + "' '" + made.string() + "'"),
              0);
    std::string bytes = readAll(made);
    // "/CFM /V2 " is 9 bytes long, so at + 9 starts "/Length 16". Those 10 bytes are overwritten
    // with blanks.
    const std::size_t at = bytes.find("/CFM /V2 /Length 16");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 9, 10, std::string(10, ' '));  // same size: no offset moves
    const auto file = dir / "nolength.pdf";
    testsupport::writeFile(file, bytes);
    // Both the user and the owner password must open the file and decrypt with the key length
    // taken from the Encrypt dictionary.
    for (const char *password : {"usr", "own"}) {
        pdf::TSmartPDFLink link(file, password, true);
        ASSERT_TRUE(link.OK()) << password;
        ASSERT_EQ(link.Document()->GetPageCount(), 3);
        // Page index 2 is the third page. Its /Contents is an indirect reference, and the stream
        // it names is fetched by number.
        auto *page = pdf::pdf_cast<pdf::TPDFDictionary>(link.Document()->GetObject(link.Document()->GetPageRef(2)->ObjNum()));
        ASSERT_NE(page, nullptr);
        auto *contents = pdf::pdf_cast<pdf::TPDFIndRef>(page->GetValue("Contents"));
        ASSERT_NE(contents, nullptr);
        auto *stream = pdf::pdf_cast<pdf::TPDFStream>(link.Document()->GetObject(contents->ObjNum()));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->GetDecodedData(), captureCommand("qpdf --password=usr --show-object=" + std::to_string(contents->ObjNum()) +
                                                    " --filtered-stream-data '" + file.string() + "'"));
    }
}
