/*
 * Exercises TPDFDocument in two ways: as a new document that is filled in, and as a store of
 * objects registered from a text buffer, single object texts, an object stream or a side file.
 * NewDocument lays down five objects (page-tree root, page, catalog, info, content stream) and a
 * trailer. Later objects, such as fonts, are numbered on from there and raise the trailer's /Size.
 * serialise writes every registered object with a classic cross-reference table so qpdf can check
 * it, and loadFile reads a qpdf-written file back into the buffer. A registered object whose text
 * is missing or names another object comes back as null.
 */
#include "pdf/document/page_tree.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/standard_font.h"
#include "pdf/objects/structure.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pdf;

namespace {

// Null becomes "(nil)", so a missing object shows up in the assertion message instead of crashing
// the comparison.
std::string textOf(const TPDFObject *obj) { return obj ? obj->GetAsText() : std::string("(nil)"); }

// Dereferences FindIndObj directly, so the object number must already be registered with
// generation 0.
std::string objectText(TPDFDocument &doc, int objNum) { return textOf(doc.FindIndObj(objNum, 0)->GetObject()); }

// The whole document as a PDF file: every registered object, a classic table and the trailer.
std::string serialise(TPDFDocument &doc) {
    std::string out = "%PDF-" + doc.Version() + "\n%\xE2\xE3\xCF\xD3\n";
    // One offset per object number from 1 upward; the table lists them as a single consecutive
    // section, so numbers are taken to be dense with generation 0.
    std::vector<std::size_t> offsets;
    for (int n = 1; n <= doc.IndirectCount(); ++n) {
        offsets.push_back(out.size());
        out += std::to_string(n) + " 0 obj\n" + objectText(doc, n) + "\nendobj\n";
    }
    // Remembered for startxref, which must give the byte offset of the "xref" keyword.
    const std::size_t xref = out.size();
    // The section starts at object 0 with one more entry than there are objects; entry 0 is the
    // free-list head with generation 65535.
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // Each entry comes to exactly 20 bytes: 10 offset digits, a space, 5 generation digits, a
        // space, "n", a space and the LF.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n" + doc.Trailer().GetAsText() + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace

TEST(WritableDocument, BlankDocumentObjectsAndNumbers) {
    TPDFDocument doc;
    ASSERT_TRUE(doc.NewDocument());
    EXPECT_EQ(doc.Version(), "1.4");
    EXPECT_EQ(doc.IndirectCount(), 5);
    // A new document numbers the page-tree root 1, the page 2, the catalog 3, the info dictionary
    // 4 and the content stream 5.
    EXPECT_EQ(objectText(doc, 1), "<<\n/Type /Pages\n/Count 1\n/Kids [ 2 0 R ]\n>>\n");
    EXPECT_EQ(objectText(doc, 2),
              "<<\n/Type /Page\n/Parent 1 0 R\n/MediaBox [ 0 0 612 792 ]\n/CropBox [ 0 0 612 792 ]\n"
              "/Resources <<\n/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\n>>\n/Contents [ 5 0 R ]\n>>\n");
    EXPECT_EQ(objectText(doc, 3), "<<\n/Type /Catalog\n/Pages 1 0 R\n>>\n");
    EXPECT_EQ(objectText(doc, 4), "<<\n>>\n");
    EXPECT_EQ(objectText(doc, 5), "<<\n/Length 0\n/LC /zTRW\n>>\nstream\n\nendstream");

    TPDFDictionary &trailer = doc.Trailer();
    // Size is the highest object number plus one: 5 objects give 6.
    EXPECT_EQ(trailer.GetInteger("Size", 0), 6);
    EXPECT_EQ(textOf(trailer.GetValue("Root")), "3 0 R");
    EXPECT_EQ(textOf(trailer.GetValue("Info")), "4 0 R");
    auto *id = pdf_cast<TPDFArray>(trailer.GetValue("ID"));
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(id->GetCount(), 2);
    // Both ID entries are one and the same string object, not two equal copies.
    EXPECT_EQ(id->GetItem(0), id->GetItem(1));  // the same string object twice
    auto *idString = pdf_cast<TPDFString>(id->GetItem(0));
    ASSERT_NE(idString, nullptr);
    EXPECT_EQ(idString->GetValue().size(), 16u);
    EXPECT_EQ(idString->GetMode(), TPDFString::Hexadecimal);

    EXPECT_EQ(doc.GetPagesObject(), doc.FindIndObj(1, 0)->Object);
    EXPECT_EQ(doc.PageTree().CurrentPage(), 1);
    EXPECT_EQ(doc.PageTree().Painter().GetContent(), "\n");
    EXPECT_EQ(doc.GetEncryptionLevel(), 0);

    // The next object follows on.
    TPDFIndRef *ref = doc.MakeIndRef(doc.Structure().NewDictionary());
    EXPECT_EQ(ref->ObjNum(), 6);
    EXPECT_EQ(trailer.GetInteger("Size", 0), 7);
}

TEST(WritableDocument, ReselectingThePageReusesItsStream) {
    TPDFDocument doc;
    doc.NewDocument();
    TPDFPageTree &tree = doc.PageTree();
    // Writing "BT ET" with a '\n' terminator lands as "BT ET\n" in object 5, the page's only
    // content stream.
    tree.Painter().Write("BT ET", '\n');
    EXPECT_EQ(pdf_cast<TPDFStream>(doc.FindIndObj(5, 0)->Object)->GetRawData(), "BT ET\n");
    // Selecting the page that is already current adds no object (the count stays 5) and keeps a
    // single content stream.
    tree.SelectPage(1);
    EXPECT_EQ(doc.IndirectCount(), 5);
    ASSERT_EQ(tree.ContentStreams().size(), 1u);
    EXPECT_EQ(tree.Painter().GetContent(), "BT ET\n \n");  // SetContent adds the blank, GetContent the LF
    // A page number past the page count leaves the current page at 1.
    tree.SelectPage(7);  // out of range: the current page again
    EXPECT_EQ(tree.CurrentPage(), 1);
}

TEST(WritableDocument, InfoEntries) {
    TPDFDocument doc;
    doc.NewDocument();
    doc.SetInfoEntry("Title", "Plan");
    // The UTF-8 "ü" is stored as the single byte 0xFC, as the next check shows.
    doc.SetInfoEntry("Author", "Jürgen");
    // Characters outside the single-byte set switch the whole string to UTF-16BE with the FE FF
    // mark: U+20AC and U+2192 give FE FF 20 AC 21 92.
    doc.SetInfoEntry("Subject", "\xE2\x82\xAC\xE2\x86\x92");  // a euro sign and an arrow: not all Windows-1252
    TPDFDictionary *info = doc.GetInfoDict();
    EXPECT_EQ(textOf(info->GetValue("Title")), "(Plan)");
    EXPECT_EQ(pdf_cast<TPDFString>(info->GetValue("Author"))->GetValue(), "J\xFCrgen");
    EXPECT_EQ(pdf_cast<TPDFString>(info->GetValue("Subject"))->GetValue(), std::string("\xFE\xFF\x20\xAC\x21\x92", 6));
    doc.SetInfoEntry("Title", "Neu");
    EXPECT_EQ(textOf(info->GetValue("Title")), "(Neu)");
    // An empty value removes the key, so GetValue returns null afterwards.
    doc.SetInfoEntry("Title", "");
    EXPECT_EQ(info->GetValue("Title"), nullptr);

    // A stream value is emptied and replaced by a string.
    TPDFStream *stream = doc.Structure().NewStream("old");
    info->SetValue("Keywords", stream);
    doc.SetInfoEntry("Keywords", "k");
    EXPECT_EQ(stream->GetRawData(), "");
    EXPECT_EQ(textOf(info->GetValue("Keywords")), "(k)");
}

TEST(WritableDocument, EncryptedDocumentKeepsItsInfo) {
    TPDFDocument doc;
    doc.NewDocument();
    TPDFStructure &s = doc.Structure();
    auto *encrypt = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Filter /Standard /V 9 /R 9 >>"));
    doc.Trailer().SetValue("Encrypt", encrypt);
    // This unrecognised /V 9 /R 9 gives level 2, against level 1 for the qpdf-encrypted files
    // below; at this level SetInfoEntry leaves the Info dictionary as it is.
    EXPECT_EQ(doc.GetEncryptionLevel(), 2);
    doc.SetInfoEntry("Title", "x");
    EXPECT_EQ(doc.GetInfoDict()->GetValue("Title"), nullptr);
}

TEST(WritableDocument, StandardFontResourceNames) {
    TPDFDocument doc;
    doc.NewDocument();
    TPDFFont *font = doc.AddStandardFont(4);
    ASSERT_NE(font, nullptr);
    const std::string &name = font->ResourceName();
    // 17 characters: the 9-character prefix checked next, followed by 8 lowercase hex digits.
    ASSERT_EQ(name.size(), 17u);
    EXPECT_EQ(name.substr(0, 9), "TarnwellF");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 9), std::string::npos) << name;
    EXPECT_EQ(font->BaseFont(), "Helvetica");
    ASSERT_NE(font->FontRef(), nullptr);
    // Object 6, because the new document already holds objects 1 to 5.
    EXPECT_EQ(font->FontRef()->ObjNum(), 6);
    EXPECT_EQ(objectText(doc, 6), "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n>>\n");
    EXPECT_TRUE(doc.HasFont(font));
    EXPECT_EQ(doc.GetFont(0), font);

    TPDFFont *second = doc.AddStandardFont(4);
    // Adding the same standard font again yields a new font whose resource name differs.
    EXPECT_NE(second->ResourceName(), font->ResourceName());
    // 14 and -1 are refused with null and register nothing, so the count stays at the two fonts
    // added.
    EXPECT_EQ(doc.AddStandardFont(14), nullptr);
    EXPECT_EQ(doc.AddStandardFont(-1), nullptr);
    EXPECT_EQ(doc.GetFontCount(), 2);

    TPDFFont *symbol = doc.AddStandardFont(12);
    // Unlike Helvetica, the Symbol dictionary carries no /Encoding, and its character range runs
    // from 32 to 254.
    EXPECT_EQ(objectText(doc, symbol->FontRef()->ObjNum()), "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Symbol\n>>\n");
    EXPECT_EQ(symbol->FirstChar(), 32);
    EXPECT_EQ(symbol->LastChar(), 254);
}

TEST(WritableDocument, FontResourcesOfThePage) {
    TPDFDocument doc;
    doc.NewDocument();
    TPDFFont *font = doc.AddStandardFont(0);
    TPDFPageTree &tree = doc.PageTree();
    tree.AddFontResource(*font);
    // AddFontResource puts the font under its resource name, as a reference, into the current
    // page's /Font resource dictionary.
    TPDFDictionary *fonts = pdf_cast<TPDFDictionary>(tree.GetResources()->GetValue("Font"));
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(textOf(fonts->GetValue(font->ResourceName())), "6 0 R");
    const std::string before = fonts->GetAsText();
    tree.AddFontResource(*font);  // the same object already: unchanged
    EXPECT_EQ(fonts->GetAsText(), before);
    // A name that points elsewhere is set to the font.
    fonts->SetValue(font->ResourceName(), doc.Structure().NewIndRef(99, 0));
    tree.AddFontResource(*font);
    EXPECT_EQ(textOf(fonts->GetValue(font->ResourceName())), "6 0 R");
    // Re-adding the font only ever touches its own key, so the dictionary still has one entry.
    EXPECT_EQ(fonts->GetCount(), 1);
}

TEST(WritableDocument, BlankDocumentPassesQpdfCheck) {
    // requireTools returns false when qpdf is absent, and the test then ends without failing.
    if (!testsupport::requireTools({"qpdf"}))
        return;
    TPDFDocument doc;
    doc.NewDocument();
    TPDFFont *font = doc.AddStandardFont(4);
    doc.PageTree().AddFontResource(*font);
    TPDFPainter &painter = doc.PageTree().Painter();
    painter.SetFont(font, 12);
    // FontText supplies the font-selection operator for the font and size set just before, so the
    // page draws "Hello" in 12-point Helvetica.
    painter.Write("BT " + painter.FontText() + " 72 720 Td (Hello) Tj ET", '\n');
    doc.SetInfoEntry("Title", "Blank");
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "blank.pdf", serialise(doc));
    // qpdf's output goes to check.txt and is printed only when the check fails.
    EXPECT_EQ(testsupport::runCommand("qpdf --check " + (dir / "blank.pdf").string() + " > " +
                                      (dir / "check.txt").string() + " 2>&1"),
              0)
        << testsupport::readFile(dir / "check.txt");
}

// ---- the loading machinery ----

TEST(WritableDocument, ObjectsFromTheTextBuffer) {
    TPDFDocument doc;
    const std::string text = "1 0 obj\n<< /A 1 >>\nendobj\n2 0 obj\n<< /Length 3 0 R >>\nstream\nabcdef\nendstream\nendobj\n"
                             "3 0 obj 4 endobj\n";
    doc.SetTextBuffer(text);
    // Buffer offsets passed to AddBufferObject count from 1, hence the +1 on the 0-based find
    // result.
    const auto at = [&](const char *marker) { return static_cast<std::int32_t>(text.find(marker) + 1); };
    doc.AddBufferObject(1, 0, at("1 0 obj"), static_cast<std::int32_t>(text.find("2 0 obj") - text.find("1 0 obj")));
    doc.AddBufferObject(2, 0, at("2 0 obj"), static_cast<std::int32_t>(text.find("3 0 obj") - text.find("2 0 obj")));
    // 16 is exactly the length of "3 0 obj 4 endobj".
    doc.AddBufferObject(3, 0, at("3 0 obj"), 16);
    // Offsets and lengths beyond the buffer read what is there.
    doc.AddBufferObject(4, 0, 1000, 50);
    // Object 5 is given object 3's text, whose header names 3, so it is refused as null despite
    // its huge length.
    doc.AddBufferObject(5, 0, at("3 0 obj"), 1 << 30);

    EXPECT_EQ(objectText(doc, 1), "<<\n/A 1\n>>\n");
    auto *stream = pdf_cast<TPDFStream>(doc.FindIndObj(2, 0)->GetObject());
    ASSERT_NE(stream, nullptr);
    // The /Length 3 0 R resolves to object 3, which is 4, so only "abcd" of "abcdef" is taken and
    // the dictionary's Length is rewritten to the direct 4.
    EXPECT_EQ(stream->GetRawData(), "abcd");
    EXPECT_EQ(stream->Dictionary().GetInteger("Length", 0), 4);
    EXPECT_EQ(stream->IndirectObjNum(), 2);
    EXPECT_EQ(textOf(doc.FindIndObj(4, 0)->GetObject()), "null");
    EXPECT_EQ(textOf(doc.FindIndObj(5, 0)->GetObject()), "null");  // its text names object 3
    // A reference resolves through the document.
    EXPECT_EQ(textOf(doc.Structure().NewIndRef(1, 0)->Resolve()), "<<\n/A 1\n>>\n");
    // Object 9 was never registered, so the reference resolves to null.
    EXPECT_EQ(doc.Structure().NewIndRef(9, 0)->Resolve(), nullptr);
}

TEST(WritableDocument, ObjectTextHeaders) {
    struct Case {
        const char *text;
        const char *expected;
    };
    // The header must repeat the requested number and generation and end in the keyword "obj";
    // leading blanks and a CR LF between the generation and "obj" are accepted.
    const Case cases[] = {
        {"7 0 obj<</A 1>>endobj", "<<\n/A 1\n>>\n"},
        {"7 0 obj[1 2]endobj", "[ 1 2 ]"},
        {"7 0 obj/Name endobj", "/Name"},
        {"  7 0\r\nobj 12 endobj", "12"},
        {"8 0 obj 12 endobj", "null"},      // another object number
        {"7 1 obj 12 endobj", "null"},      // another generation
        {"7 0 objx 12 endobj", "null"},     // not the keyword
        {"7 0 12 endobj", "null"},
        {"", "null"},
        {"7 0 obj", "null"},               // nothing to parse
    };
    for (const Case &c : cases) {
        TPDFDocument doc;
        doc.AddDirectObject(7, 0, c.text);
        EXPECT_EQ(objectText(doc, 7), c.expected) << c.text;
    }
}

TEST(WritableDocument, StreamLengthThatRefersToItself) {
    TPDFDocument doc;
    doc.AddDirectObject(1, 0, "1 0 obj << /Length 1 0 R >>\nstream\nxy\nendstream endobj");
    // The Length cannot be read, so the dictionary stays a dictionary; no endless recursion.
    EXPECT_EQ(objectText(doc, 1), "<<\n/Length 1 0 R\n>>\n");
}

TEST(WritableDocument, ObjectsFromAnObjectStream) {
    TPDFDocument doc;
    // Number and offset pairs: object 10 at offset 0 and object 11 at offset 5, both counted from
    // /First, which is the header's 10 bytes.
    const std::string header = "10 0 11 5 ";
    const std::string data = header + "(ten)<</B 2>>";
    doc.AddDirectObject(5, 0,
                        "5 0 obj << /Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " /Length " +
                            std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream endobj");
    doc.AddCompressedObject(10, 5, 0);
    doc.AddCompressedObject(11, 5, 1);
    // The stream has /N 2, so index 2 does not exist.
    doc.AddCompressedObject(12, 5, 2);  // beyond N
    doc.AddCompressedObject(13, 6, 0);  // no such stream
    // Index 0 holds object 10, so asking for object 14 there is refused.
    doc.AddCompressedObject(14, 5, 0);  // the pair names object 10
    EXPECT_EQ(objectText(doc, 10), "(ten)");
    EXPECT_EQ(objectText(doc, 11), "<<\n/B 2\n>>\n");
    EXPECT_EQ(objectText(doc, 12), "null");
    EXPECT_EQ(objectText(doc, 13), "null");
    EXPECT_EQ(objectText(doc, 14), "null");
    // Objects taken from an object stream are marked Decrypted, since their containing stream
    // carries the data.
    EXPECT_TRUE(doc.FindIndObj(10, 0)->Decrypted);
}

TEST(WritableDocument, SideFile) {
    testsupport::TempDir dir;
    const auto file = dir / "side.bin";
    std::string bytes;
    // Each record is two 32-bit little-endian integers, the object number and the text length,
    // followed by the text; shifting by 8 * i emits the lowest byte first.
    const auto record = [&bytes](std::int32_t number, const std::string &text) {
        for (std::int32_t v : {number, static_cast<std::int32_t>(text.size())})
            for (int i = 0; i < 4; ++i)
                bytes += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
        bytes += text;
    };
    record(3, "3 0 obj (three) endobj");
    record(4, "4 0 obj (four) endobj");
    record(5, "5 0 obj (five) endobj");
    // A damaged record: its length passes the end of the file.
    bytes += std::string("\x06\x00\x00\x00\xFF\xFF\xFF\x7F", 8) + "6 0 obj";
    testsupport::writeFile(file, bytes);
    {
        TPDFDocument doc;
        doc.SetSideFile(file);
        // Asking for 5 before 3 forces the reader to look again from the start of the file, rather
        // than only onward from the last record it read.
        for (int n : {5, 3, 4, 6})
            doc.AddSideFileObject(n, 0);
        EXPECT_EQ(objectText(doc, 5), "(five)");
        EXPECT_EQ(objectText(doc, 3), "(three)");  // found again from the start
        EXPECT_EQ(objectText(doc, 4), "(four)");
        EXPECT_EQ(objectText(doc, 6), "null");
    }
    // The side file is removed by the time the document goes out of scope.
    EXPECT_FALSE(std::filesystem::exists(file));  // the document deletes its side file

    TPDFDocument missing;
    missing.SetSideFile(dir / "none.bin");
    missing.AddSideFileObject(1, 0);
    EXPECT_EQ(objectText(missing, 1), "null");
}

namespace {

// Loads every "N G obj" of a file without object streams into the document's text buffer, and
// the last trailer into its trailer.
void loadFile(TPDFDocument &doc, const std::string &bytes) {
    doc.SetTextBuffer(bytes);
    std::vector<std::pair<std::size_t, std::pair<int, int>>> starts;
    // Visits the start of each line; the break below is needed because, once no LF follows, find
    // returns npos and npos + 1 wraps to 0, which would restart the scan.
    for (std::size_t pos = 0; pos < bytes.size(); pos = bytes.find('\n', pos) + 1) {
        int n = 0, g = 0, used = 0;
        // sscanf returns 2 even when "obj" does not follow; used is only set once " obj" has
        // matched as well, so used > 0 is what confirms the keyword.
        if (std::sscanf(bytes.c_str() + pos, "%d %d obj%n", &n, &g, &used) == 2 && used > 0)
            starts.push_back({pos, {n, g}});
        if (bytes.find('\n', pos) == std::string::npos)
            break;
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // An object's text runs to the next object's start, and the last one runs to the final
        // "xref".
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1].first : bytes.rfind("xref");
        // The start is passed with +1, because buffer offsets count from 1.
        doc.AddBufferObject(starts[i].second.first, starts[i].second.second, static_cast<std::int32_t>(starts[i].first + 1),
                            static_cast<std::int32_t>(end - starts[i].first));
    }
    // Parses what follows the last "trailer" keyword (7 characters), so in a file with updates the
    // newest trailer is the one used.
    auto *trailer = pdf_cast<TPDFDictionary>(doc.Structure().ParseObject(std::string_view(bytes).substr(bytes.rfind("trailer") + 7)));
    ASSERT_NE(trailer, nullptr);
    doc.Trailer().Assign(*trailer);
}

}  // namespace

TEST(WritableDocument, PageChangeDecryptsThePageOnce) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    testsupport::TempDir dir;
    {
        TPDFDocument blank;
        blank.NewDocument();
        blank.PageTree().Painter().Write("BT (Hello) Tj ET", '\n');
        testsupport::writeFile(dir / "plain.pdf", serialise(blank));
    }
    // "n" encrypts with RC4 and "y" with AES, both 128-bit with an empty user password and "owner"
    // as the owner password.
    for (const char *aes : {"n", "y"}) {
        const auto out = dir / (std::string("enc-") + aes + ".pdf");
        // Object streams are disabled so loadFile can find every object by its header, and stream
        // data is left uncompressed so "Hello" can be searched for in the raw bytes.
        ASSERT_EQ(testsupport::runCommand("qpdf --allow-weak-crypto --object-streams=disable --stream-data=uncompress "
                                          "--encrypt '' owner 128 --use-aes=" + std::string(aes) + " -- " +
                                          (dir / "plain.pdf").string() + " " + out.string()),
                  0);
        TPDFDocument doc;
        loadFile(doc, testsupport::readFile(out));
        ASSERT_EQ(doc.GetEncryptionLevel(), 1) << aes;
        EXPECT_FALSE(doc.CheckUserPassword("wrong"));
        ASSERT_TRUE(doc.CheckUserPassword(""));
        auto *kids = pdf_cast<TPDFArray>(doc.GetPagesObject()->GetValue("Kids", true));
        ASSERT_NE(kids, nullptr);
        auto *pageRef = pdf_cast<TPDFIndRef>(kids->GetItem(0));
        ASSERT_NE(pageRef, nullptr);
        auto *page = pdf_cast<TPDFDictionary>(pageRef->Resolve());
        TPDFObject *contents = page->GetValue("Contents", true);
        // The content may be an array of references, as a new document writes it, or a single
        // stream; only the first stream is checked.
        if (auto *array = pdf_cast<TPDFArray>(contents))
            contents = pdf_cast<TPDFIndRef>(array->GetItem(0))->Resolve();
        auto *stream = pdf_cast<TPDFStream>(contents);
        ASSERT_NE(stream, nullptr);
        // Loading leaves the stream bytes encrypted, so the plain text is not there yet.
        EXPECT_EQ(stream->GetRawData().find("Hello"), std::string::npos) << aes;
        // PageChanged decrypts the content of the named page in place.
        doc.PageChanged(pageRef->ObjNum(), pageRef->Generation());
        EXPECT_NE(stream->GetRawData().find("BT (Hello) Tj ET"), std::string::npos) << aes;
        const std::string once = stream->GetRawData();
        // A second call must leave the bytes as they are: decrypting the data twice would garble
        // the text.
        doc.PageChanged(pageRef->ObjNum(), pageRef->Generation());
        EXPECT_EQ(stream->GetRawData(), once);
    }
}
