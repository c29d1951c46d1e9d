#include "pdf/filters/flate.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "support/counting_stream.h"
#include "support/pdf_builder.h"

#include "platform/stream.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using pdf::TSmartPDFReader;
using testpdf::PdfBuilder;

namespace {

// A reader over bytes in memory, kept together with its stream.
struct Opened {
    explicit Opened(const std::string &bytes) : stream(bytes), reader(stream) {}
    platform::TMemoryStream stream;
    TSmartPDFReader reader;
};

std::string minimalPdf(const std::string &afterEof = "\n") {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R >>");
    const auto xref = b.classicXref("/Size 4 /Root 1 0 R");
    b.finish(xref, afterEof);
    return b.bytes();
}

std::string textOf(pdf::TPDFObject *obj) { return obj ? obj->GetAsText() : std::string("<nil>"); }

// A cross-reference stream object (uncompressed data) at the end of b; returns its offset.
std::size_t xrefStream(PdfBuilder &b, int number, const std::string &entries, const std::string &data) {
    const std::size_t at = b.size();
    b.raw(std::to_string(number) + " 0 obj\n<< /Type /XRef " + entries + " /Length " + std::to_string(data.size()) +
          " >>\nstream\n" + data + "\nendstream\nendobj\n");
    return at;
}

std::string be(std::uint32_t v, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

// A file without a usable header is still read when its end holds a readable chain (or, see
// TSmartPDFLink, when it is named *.pdf); without either it is no PDF.
TEST(SmartPDFReader, HeaderCheck) {
    struct Case {
        std::string header;
        int status;
        std::string version;
        int statusWithoutChain;
    };
    const Case cases[] = {
        {"%PDF-1.4\n", TSmartPDFReader::stRead, "1.4", TSmartPDFReader::stNoXref},
        {"%!PS-Adobe-3.0 PDF-1.3\n", TSmartPDFReader::stRead, "1.3", TSmartPDFReader::stNoXref},
        {"junk before %PDF-1.7\n", TSmartPDFReader::stRead, "1.7", TSmartPDFReader::stNoXref},
        {"%PDF-x\n", TSmartPDFReader::stRead, "", TSmartPDFReader::stNotPDF},
        {"hello\n", TSmartPDFReader::stRead, "", TSmartPDFReader::stNotPDF},
    };
    for (const auto &c : cases) {
        PdfBuilder b(c.header);
        b.object(1, "<< /Type /Catalog >>");
        b.finish(b.classicXref("/Size 2 /Root 1 0 R"));
        Opened o(b.bytes());
        EXPECT_EQ(o.reader.GetStatus(), c.status) << c.header;
        EXPECT_EQ(o.reader.GetVersion(), c.version) << c.header;
        // No startxref: nothing but the header says PDF (the catalog is no longer a "1 0 obj").
        std::string cut = b.bytes().substr(0, b.bytes().find("xref"));
        cut.replace(cut.find(" obj"), 4, " xbj");
        Opened noChain(cut);
        EXPECT_EQ(noChain.reader.GetStatus(), c.statusWithoutChain) << c.header;
    }
}

TEST(SmartPDFReader, FindsStartXrefOnlyNearTheEnd) {
    // Beyond reach of the end, or with an offset of 0, the chain fails and the file opens only
    // through the table rebuilt from its objects.
    struct Case {
        std::string tail;
        bool repaired;
    };
    const Case cases[] = {
        {"\n", false},
        {"\r\n", false},
        {std::string(1000, ' '), false},
        {std::string(1100, ' '), true},
    };
    for (const auto &c : cases) {
        Opened o(minimalPdf(c.tail));
        EXPECT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead) << c.tail.size();
        EXPECT_EQ(o.reader.WasRepaired(), c.repaired) << c.tail.size();
    }
    Opened zero(minimalPdf().replace(minimalPdf().rfind("startxref\n") + 10, 3, "0\n\n"));
    EXPECT_EQ(zero.reader.GetStatus(), TSmartPDFReader::stRead);
    EXPECT_TRUE(zero.reader.WasRepaired());
    // Nothing to rebuild from: no usable cross-reference data.
    Opened empty("%PDF-1.4\nno objects at all\nstartxref\n0\n%%EOF\n");
    EXPECT_EQ(empty.reader.GetStatus(), TSmartPDFReader::stNoXref);
}

TEST(SmartPDFReader, ReadsObjectsAndTrailer) {
    Opened o(minimalPdf());
    ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead);
    EXPECT_FALSE(o.reader.IsEncrypted());
    auto *root = o.reader.GetTrailerDict("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetTypeName(), "Catalog");
    auto *ref = o.reader.GetTrailerRef("Root");
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->ObjNum(), 1);
    EXPECT_EQ(o.reader.GetObject(0), nullptr);
    EXPECT_EQ(o.reader.GetObject(4), nullptr);
    EXPECT_EQ(o.reader.GetObject(3), o.reader.GetObject(3));  // cached
}

TEST(SmartPDFReader, IncrementalUpdateNewerSectionWins) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Version 1 >>");
    b.object(2, "(old only)");
    const auto first = b.classicXref("/Size 3 /Root 1 0 R");
    b.object(1, "<< /Type /Catalog /Version 2 >>");
    const auto second = b.classicXref("/Size 3 /Root 1 0 R /Prev " + std::to_string(first), true);
    b.finish(second);
    Opened o(b.bytes());
    ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead);
    EXPECT_NE(textOf(o.reader.GetObject(1)).find("/Version 2"), std::string::npos);
    EXPECT_EQ(textOf(o.reader.GetObject(2)), "(old only)");
}

TEST(SmartPDFReader, ReadsCrossReferenceStreamsWithAnyFieldWidths) {
    struct Case {
        int w0, w1, w2;
    };
    for (const Case c : {Case{1, 2, 1}, Case{0, 3, 0}, Case{1, 4, 2}}) {
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        b.object(2, "(two)");
        std::string data;
        const auto entry = [&](int type, std::uint32_t f2, std::uint32_t f3) {
            if (c.w0)
                data += be(static_cast<std::uint32_t>(type), c.w0);
            data += be(f2, c.w1);
            if (c.w2)
                data += be(f3, c.w2);
        };
        entry(0, 0, 65535);
        entry(1, static_cast<std::uint32_t>(b.offsetOf(1)), 0);
        entry(1, static_cast<std::uint32_t>(b.offsetOf(2)), 0);
        const std::string w = "/W [" + std::to_string(c.w0) + " " + std::to_string(c.w1) + " " + std::to_string(c.w2) + "]";
        const auto at = xrefStream(b, 3, "/Size 4 /Root 1 0 R /Index [0 3] " + w, data);
        b.finish(at);
        Opened o(b.bytes());
        ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead) << w;
        EXPECT_EQ(textOf(o.reader.GetObject(2)), "(two)") << w;
        EXPECT_EQ(o.reader.GetTrailerDict("Root")->GetTypeName(), "Catalog") << w;
    }
}

TEST(SmartPDFReader, ObjectStreamsAndUnknownEntryTypes) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 3 0 R >>");
    const std::string header = "3 0 4 10 ";


    const std::string inner = "<</A 1>>  (four)";  // object 3 at 0, object 4 at 10
    b.stream(2, "/Type /ObjStm /N 2 /First " + std::to_string(header.size()), header + inner);
    std::string data;
    data += be(0, 1) + be(0, 2) + be(255, 1);                            // 0 free
    data += be(1, 1) + be(static_cast<std::uint32_t>(b.offsetOf(1)), 2) + be(0, 1);  // 1
    data += be(1, 1) + be(static_cast<std::uint32_t>(b.offsetOf(2)), 2) + be(0, 1);  // 2 the object stream
    data += be(2, 1) + be(2, 2) + be(0, 1);                              // 3 in stream 2, index 0
    data += be(2, 1) + be(2, 2) + be(1, 1);                              // 4 in stream 2, index 1
    data += be(3, 1) + be(9, 2) + be(9, 1);                              // 5 type 3: ignored
    const auto at = xrefStream(b, 6, "/Size 7 /Root 1 0 R /W [1 2 1]", data);
    b.finish(at);
    Opened o(b.bytes());
    ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead);
    EXPECT_TRUE(o.reader.IsCompressedObject(4));
    EXPECT_FALSE(o.reader.IsCompressedObject(1));
    EXPECT_FALSE(o.reader.IsCompressedObject(99));
    EXPECT_EQ(textOf(o.reader.GetObject(4)), "(four)");
    EXPECT_NE(textOf(o.reader.GetObject(3)).find("/A 1"), std::string::npos);
    EXPECT_EQ(o.reader.GetObject(5), nullptr);
}

// Producers that renumber objects write small files whose objects carry numbers far beyond the
// file's size in bytes; they are read through the chain, and through the rebuilt table when the
// chain is lost, up to the format's limit.
TEST(SmartPDFReader, ObjectStreamsHoldObjectsOfAnyNumber) {
    for (const std::uint32_t high : {65561u, 1000000u, 8388600u}) {
        for (const bool chainLost : {false, true}) {
            const std::string name = std::to_string(high) + (chainLost ? " without startxref" : "");
            PdfBuilder b("%PDF-1.5\n");
            const std::string body = "<< /Type /Catalog /Pages " + std::to_string(high + 1) + " 0 R >> ";
            const std::string header = std::to_string(high) + " 0 " + std::to_string(high + 1) + " " + std::to_string(body.size()) + " ";
            b.stream(1, "/Type /ObjStm /N 2 /First " + std::to_string(header.size()), header + body + "(pages)");
            std::string data = be(1, 1) + be(static_cast<std::uint32_t>(b.offsetOf(1)), 4) + be(0, 1);
            data += be(2, 1) + be(1, 4) + be(0, 1) + be(2, 1) + be(1, 4) + be(1, 1);
            const auto at = xrefStream(b, 2, "/Size " + std::to_string(high + 2) + " /Index [1 1 " + std::to_string(high) +
                                                 " 2] /Root " + std::to_string(high) + " 0 R /W [1 4 1]",
                                       data);
            b.finish(at);
            std::string bytes = b.bytes();
            if (chainLost)
                bytes.erase(bytes.rfind("startxref"));
            Opened o(bytes);
            ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead) << name;
            EXPECT_EQ(o.reader.WasRepaired(), chainLost) << name;
            const pdf::TPDFDictionary *root = o.reader.GetTrailerDict("Root");
            ASSERT_NE(root, nullptr) << name;
            EXPECT_EQ(root->GetTypeName(), "Catalog") << name;
            EXPECT_EQ(textOf(o.reader.GetObject(static_cast<std::int32_t>(high + 1))), "(pages)") << name;
            EXPECT_TRUE(o.reader.IsCompressedObject(static_cast<std::int32_t>(high))) << name;
            // Only the numbers the file names take memory beyond the array part.
            EXPECT_LE(o.reader.XrefTable().Slots(), 65537u + 4) << name;
        }
    }
}

TEST(SmartPDFReader, StreamLengthThroughReferenceIntoObjectStream) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>");
    const std::string header = "4 0 ";
    b.stream(2, "/Type /ObjStm /N 1 /First 4", header + "5");
    b.object(3, "<< /Length 4 0 R >>\nstream\nhello\nendstream");
    std::string data;
    data += be(0, 1) + be(0, 2) + be(0, 1);
    for (int n : {1, 2, 3})
        data += be(1, 1) + be(static_cast<std::uint32_t>(b.offsetOf(n)), 2) + be(0, 1);
    data += be(2, 1) + be(2, 2) + be(0, 1);
    b.finish(xrefStream(b, 5, "/Size 6 /Root 1 0 R /W [1 2 1] /Index [0 5]", data));
    Opened o(b.bytes());
    auto *stream = pdf::pdf_cast<pdf::TPDFStream>(o.reader.GetObject(3));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetRawData(), "hello");
}

TEST(SmartPDFReader, CacheKeepsTheHundredMostRecentlyLoaded) {
    PdfBuilder b;
    for (int n = 1; n <= 101; ++n)
        b.object(n, "(" + std::to_string(n) + ")");
    b.finish(b.classicXref("/Size 102 /Root 1 0 R"));
    Opened o(b.bytes());
    pdf::TPDFObject *first = o.reader.GetObject(1);
    ASSERT_NE(first, nullptr);
    for (int n = 2; n <= 100; ++n)
        o.reader.GetObject(n);
    EXPECT_EQ(o.reader.GetObject(1), first);  // a hit does not move it
    o.reader.GetObject(101);
    pdf::TPDFObject *again = o.reader.GetObject(1);
    EXPECT_NE(again, first);  // parsed again after eviction
    EXPECT_EQ(textOf(again), "(1)");
}

TEST(SmartPDFReader, HybridFileFollowsXRefStm) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>");
    b.stream(2, "/Type /ObjStm /N 1 /First 4", "3 0 (hidden)");
    std::string data = be(2, 1) + be(2, 2) + be(0, 1);
    const auto stm = xrefStream(b, 4, "/Size 5 /Index [3 1] /W [1 2 1]", data);
    const auto xref = b.classicXref("/Size 5 /Root 1 0 R /XRefStm " + std::to_string(stm));
    b.finish(xref);
    Opened o(b.bytes());
    ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead);
    EXPECT_EQ(textOf(o.reader.GetObject(3)), "(hidden)");
}

TEST(SmartPDFReader, HostileFilesEndWithoutHangOrCrash) {
    struct Case {
        const char *name;
        std::string bytes;
        int status;
    };
    std::vector<Case> cases;
    {  // Prev points at its own section.
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        const auto at = b.size();
        b.classicXref("/Size 2 /Root 1 0 R /Prev " + std::to_string(at));
        b.finish(at);
        cases.push_back({"prev loop", b.bytes(), TSmartPDFReader::stRead});
    }
    {  // A subsection count far beyond the file.
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        const auto at = b.size();
        b.raw("xref\n0 2000000000\n0000000000 65535 f \ntrailer\n<< /Size 2 /Root 1 0 R >>\n");
        b.finish(at);
        cases.push_back({"huge count", b.bytes(), TSmartPDFReader::stRead});
    }
    {  // A first object number beyond every limit.
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        const auto at = b.size();
        b.raw("xref\n2147483000 1\n0000000009 00000 n \ntrailer\n<< /Size 2 /Root 1 0 R >>\n");
        b.finish(at);
        cases.push_back({"huge first", b.bytes(), TSmartPDFReader::stRead});
    }
    {  // An xref stream whose Index claims many entries and whose Length runs past the end.
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        const auto at = b.size();
        b.raw("2 0 obj\n<< /Type /XRef /Size 9 /Root 1 0 R /W [1 4 4] /Index [0 99999999] /Length 999999 >>\nstream\nab");
        b.finish(at);
        cases.push_back({"xref stream overrun", b.bytes(), TSmartPDFReader::stRead});
    }
    {  // startxref beyond the end of the file.
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        b.finish(99999999);
        cases.push_back({"offset past end", b.bytes(), TSmartPDFReader::stRead});  // rebuilt
    }
    {  // A tiny file naming an object near the PDF limit: the table stays small.
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        const auto at = b.size();
        b.raw("xref\n8000000 1\n0000000009 00000 n \ntrailer\n<< /Size 2 /Root 1 0 R >>\n");
        b.finish(at);
        cases.push_back({"sparse number", b.bytes(), TSmartPDFReader::stRead});
    }
    {  // A compressed cross-reference stream naming every number up to the format's limit, all free.
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        const std::string data = pdf::FlateEncode(std::string(TSmartPDFReader::kMaxObjectNumber + 1, '\0'));
        const auto at = b.size();
        b.raw("2 0 obj\n<< /Type /XRef /Size 8388608 /Root 1 0 R /W [1 0 0] /Filter /FlateDecode /Length " +
              std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n");
        b.finish(at);
        cases.push_back({"millions of entries", b.bytes(), TSmartPDFReader::stRead});  // rebuilt
    }
    for (const auto &c : cases) {
        Opened o(c.bytes);
        EXPECT_EQ(o.reader.GetStatus(), c.status) << c.name;
        EXPECT_LE(o.reader.XrefTable().Slots(), 65537u + TSmartPDFReader::XrefTableType::kMaxSparse) << c.name;
        for (int n = 0; n < 12; ++n)
            o.reader.GetObject(n);
    }
}

TEST(SmartPDFReader, SelfReferencesGiveNil) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>");
    b.object(2, "<< /Length 2 0 R >>\nstream\nabc\nendstream");  // Length refers to itself
    // Object 3 claims to lie in object stream 3 (itself), object 4 in the compressed object 3.
    std::string data = be(0, 1) + be(0, 2) + be(0, 1);
    data += be(1, 1) + be(static_cast<std::uint32_t>(b.offsetOf(1)), 2) + be(0, 1);
    data += be(1, 1) + be(static_cast<std::uint32_t>(b.offsetOf(2)), 2) + be(0, 1);
    data += be(2, 1) + be(3, 2) + be(0, 1);
    data += be(2, 1) + be(3, 2) + be(0, 1);
    b.finish(xrefStream(b, 5, "/Size 6 /Root 1 0 R /W [1 2 1] /Index [0 5]", data));
    Opened o(b.bytes());
    ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead);
    // The Length cannot be read: the data end at "endstream".
    auto *two = pdf::pdf_cast<pdf::TPDFStream>(o.reader.GetObject(2));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetRawData(), "abc");
    EXPECT_EQ(o.reader.GetObject(3), nullptr);
    EXPECT_EQ(o.reader.GetObject(4), nullptr);
}

TEST(SmartPDFReader, ResolvesThroughItsOneCacheByNumberAndGeneration) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>");
    b.object(2, "(two)");
    b.object(3, "4 0 R");  // a loop of references
    b.object(4, "3 0 R");
    b.object(5, "6 0 R");  // a chain that ends
    b.object(6, "2 0 R");
    b.finish(b.classicXref("/Size 7 /Root 1 0 R"));
    Opened o(b.bytes());
    ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead);
    std::vector<std::pair<int, int>> loads;
    o.reader.SetLoadHook([&](std::int32_t n, std::int32_t g, pdf::TPDFObject *) { loads.emplace_back(n, g); });
    pdf::TPDFObject *plain = o.reader.Resolve(2, 0);
    EXPECT_EQ(textOf(plain), "(two)");
    EXPECT_EQ(o.reader.GetObject(2), plain);  // the stored generation finds the same entry
    // The generation asked for reaches the hook (the key of an encrypted object) and keys the cache.
    pdf::TPDFObject *other = o.reader.Resolve(2, 7);
    EXPECT_NE(other, plain);
    EXPECT_EQ(o.reader.Resolve(2, 7), other);
    EXPECT_EQ(loads, (std::vector<std::pair<int, int>>{{2, 0}, {2, 7}}));
    EXPECT_EQ(o.reader.Resolve(3, 0), nullptr);
    EXPECT_EQ(o.reader.Resolve(5, 0), plain);
}

// A Length that does not end at "endstream", or one that cannot be read, gives way to the keyword;
// a right Length is kept even when the data hold the keyword themselves.
TEST(SmartPDFReader, StreamLengthGivesWayToEndstream) {
    struct Case {
        const char *name;
        std::string body;
        std::string data;
    };
    const Case cases[] = {
        {"right", "<< /Length 5 >>\nstream\nhello\nendstream", "hello"},
        {"right, keyword inside", "<< /Length 19 >>\nstream\nabc endstream xyz 1\nendstream", "abc endstream xyz 1"},
        {"too short", "<< /Length 2 >>\nstream\nhello\nendstream", "hello"},
        {"too long", "<< /Length 9 >>\nstream\nhello\nendstream", "hello"},
        {"past the object", "<< /Length 900 >>\nstream\nhello\r\nendstream", "hello"},
        {"missing", "<< >>\nstream\nhello\nendstream", "hello"},
        {"to a missing object", "<< /Length 77 0 R >>\nstream\nhello\nendstream", "hello"},
        {"no endstream", "<< /Length 9 >>\nstream\nhello\n", "hello"},
    };
    for (const Case &c : cases) {
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        b.object(2, c.body);
        b.object(3, "(next)");
        b.finish(b.classicXref("/Size 4 /Root 1 0 R"));
        Opened o(b.bytes());
        auto *stream = pdf::pdf_cast<pdf::TPDFStream>(o.reader.GetObject(2));
        ASSERT_NE(stream, nullptr) << c.name;
        EXPECT_EQ(stream->GetRawData(), c.data) << c.name;
        EXPECT_FALSE(o.reader.WasRepaired()) << c.name;
    }
}

// The rebuilt table: the last definition of a number wins; objects of object streams join unless a
// plain object of that number comes later; "N G obj" inside stream data is no object; the trailer
// found last gives Root, and without any trailer the catalog found does.
TEST(SmartPDFReader, RebuiltTableFollowsTheFile) {
    const auto build = [](bool withTrailer) {
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog /Version 1 >>");
        b.object(2, "(old two)");
        b.stream(3, "/Type /ObjStm /N 3 /First 12", "4 0 5 7 2 14(four) (five) (new two)");
        b.object(5, "(plain five)");  // after the object stream: wins over its 5
        b.stream(6, "", "7 0 obj (inside data) endobj");
        b.object(1, "<< /Type /Catalog /Version 2 >>");
        if (withTrailer)
            b.raw("trailer\n<< /Size 8 /Root 1 0 R /Info 5 0 R >>\n");
        b.raw("startxref\n999\n%%EOF\n");  // no table there
        return b.bytes();
    };
    for (const bool withTrailer : {true, false}) {
        Opened o(build(withTrailer));
        ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead) << withTrailer;
        EXPECT_TRUE(o.reader.WasRepaired());
        EXPECT_NE(textOf(o.reader.GetTrailerDict("Root")).find("/Version 2"), std::string::npos) << withTrailer;
        EXPECT_EQ(textOf(o.reader.GetObject(4)), "(four)");
        EXPECT_EQ(textOf(o.reader.GetObject(5)), "(plain five)");
        EXPECT_EQ(textOf(o.reader.GetObject(2)), "(new two)");
        EXPECT_EQ(o.reader.GetObject(7), nullptr);
        EXPECT_EQ(o.reader.GetTrailerRef("Info") != nullptr, withTrailer);
    }
}

// Bytes before the header move every offset: the chain is read moved by them, without a scan. A
// missing endobj ends at the next header.
TEST(SmartPDFReader, BytesBeforeTheHeaderAndMissingEndobj) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>");
    b.object(2, "(two)");
    b.finish(b.classicXref("/Size 3 /Root 1 0 R"));
    Opened shifted(std::string(517, '#') + "\n" + b.bytes());
    ASSERT_EQ(shifted.reader.GetStatus(), TSmartPDFReader::stRead);
    EXPECT_FALSE(shifted.reader.WasRepaired());
    EXPECT_EQ(shifted.reader.HeaderShift(), 518);
    EXPECT_EQ(textOf(shifted.reader.GetObject(2)), "(two)");

    std::string bytes = b.bytes();
    bytes.erase(bytes.find("endobj"), 6);  // the catalog's: offsets move by 6
    Opened noEndobj(bytes);
    ASSERT_EQ(noEndobj.reader.GetStatus(), TSmartPDFReader::stRead);
    EXPECT_EQ(noEndobj.reader.GetTrailerDict("Root")->GetTypeName(), "Catalog");
    EXPECT_EQ(textOf(noEndobj.reader.GetObject(2)), "(two)");
    EXPECT_TRUE(noEndobj.reader.WasRepaired());
}

// A TeX manual spreads its objects over hundreds of object streams and reads them in an order the
// file does not keep (a page's fonts, its resources, the outline): each stream is decoded once as
// long as all of them fit the decoded streams' bound; past it, streams are decoded again, so
// memory stays bounded.
TEST(SmartPDFReader, ObjectStreamsDecodedOnceWithinTheBound) {
    struct Case {
        const char *name;
        int streams;
        std::size_t padding;  // bytes of each stream's one long string
        bool allKept;
    };
    const Case cases[] = {
        {"several hundred small streams", 400, 0, true},
        {"streams past the decoded bytes' bound", 34, std::size_t{1} << 20, false},
    };
    constexpr int kPerStream = 4;
    for (const Case &c : cases) {
        PdfBuilder b("%PDF-1.5\n");
        b.object(1, "<< /Type /Catalog >>");
        // Stream s holds objects 1000 + s * kPerStream + k.
        const auto numberOf = [](int s, int k) { return 1000 + s * kPerStream + k; };
        std::string entries = be(1, 1) + be(static_cast<std::uint32_t>(b.offsetOf(1)), 4) + be(0, 2);
        for (int s = 0; s < c.streams; ++s) {
            std::string header, body;
            for (int k = 0; k < kPerStream; ++k) {
                header += std::to_string(numberOf(s, k)) + " " + std::to_string(body.size()) + " ";
                body += k == 0 ? "(" + std::string(c.padding, 'x') + ") " : "(" + std::to_string(numberOf(s, k)) + ") ";
            }
            b.stream(2 + s, "/Type /ObjStm /Filter /FlateDecode /N " + std::to_string(kPerStream) + " /First " +
                                std::to_string(header.size()),
                     pdf::FlateEncode(header + body));
            entries += be(1, 1) + be(static_cast<std::uint32_t>(b.offsetOf(2 + s)), 4) + be(0, 2);
        }
        for (int s = 0; s < c.streams; ++s)
            for (int k = 0; k < kPerStream; ++k)
                entries += be(2, 1) + be(static_cast<std::uint32_t>(2 + s), 4) + be(static_cast<std::uint32_t>(k), 2);
        const int xrefNum = numberOf(c.streams, 0);
        const std::string index = "/Index [1 " + std::to_string(1 + c.streams) + " 1000 " +
                                  std::to_string(c.streams * kPerStream) + "]";
        b.finish(xrefStream(b, xrefNum, "/Size " + std::to_string(xrefNum + 1) + " " + index + " /Root 1 0 R /W [1 4 2]",
                            entries));
        Opened o(b.bytes());
        ASSERT_EQ(o.reader.GetStatus(), TSmartPDFReader::stRead) << c.name;
        // Across the streams, three times: each object read lands in another stream than the one
        // before, and more objects than the object cache keeps are read between two reads of one
        // stream.
        for (int k = 1; k < kPerStream; ++k)
            for (int s = 0; s < c.streams; ++s)
                ASSERT_EQ(textOf(o.reader.GetObject(numberOf(s, k))), "(" + std::to_string(numberOf(s, k)) + ")") << c.name;
        if (c.allKept)
            EXPECT_EQ(o.reader.ObjectStreamsDecoded(), static_cast<std::uint64_t>(c.streams)) << c.name;
        else
            EXPECT_GE(o.reader.ObjectStreamsDecoded(), static_cast<std::uint64_t>(3 * c.streams)) << c.name;
    }
}

// A large stream read through the cache leaves its data in the file until they are asked for, and
// is then the stream the whole object's text gives; where that text decides more than "Length is
// right" (a wrong or unreadable Length, no keyword after the data, "stream" inside the dictionary),
// the object is read whole as before.
TEST(SmartPDFReader, LargeStreamsLeaveTheirDataInTheFile) {
    std::string data(100000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string size = std::to_string(data.size());
    struct Case {
        const char *name;
        std::string body;
        bool left;
    };
    const Case cases[] = {
        {"plain", "<< /Length " + size + " >>\nstream\n" + data + "\nendstream", true},
        {"CR LF", "<< /Length " + size + " >>\nstream\r\n" + data + "\r\nendstream", true},
        {"CR", "<< /Length " + size + " >>stream\r" + data + "endstream", true},
        {"Length by reference", "<< /Length 3 0 R >>\nstream\n" + data + "\nendstream", true},
        {"blanks before endstream", "<< /Length " + size + " >>\nstream\n" + data + " \r\n \n\tendstream", true},
        {"keyword inside the data", "<< /Length " + size + " >>\nstream\n" + data.substr(0, 50) + "endstream" +
                                         data.substr(59) + "\nendstream", true},
        {"Length too short", "<< /Length 99990 >>\nstream\n" + data + "\nendstream", false},
        {"Length too long", "<< /Length 100010 >>\nstream\n" + data + "\nendstream", false},
        {"Length missing", "<< >>\nstream\n" + data + "\nendstream", false},
        {"no endstream", "<< /Length " + size + " >>\nstream\n" + data + "\n", false},
        {"no line end after stream", "<< /Length " + size + " >>\nstream " + data + "\nendstream", false},
        {"stream inside the dictionary", "<< /Note (stream\n) /Length " + size + " >>\nstream\n" + data + "\nendstream", false},
        {"small", "<< /Length 5 >>\nstream\nhello\nendstream", false},
    };
    for (const Case &c : cases) {
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog >>");
        b.object(2, c.body);
        b.object(3, size);
        b.finish(b.classicXref("/Size 4 /Root 1 0 R"));
        const std::string bytes = b.bytes();
        std::string wholeText, wholeData;
        {
            Opened whole(bytes);
            pdf::TPDFStructure structure;
            pdf::TPDFObject *obj = whole.reader.GetObject(2, &structure);
            wholeText = textOf(obj);
            if (auto *stream = pdf::pdf_cast<pdf::TPDFStream>(obj))
                wholeData = stream->GetRawData();
        }
        // Data left in the file are read when asked for; data read with the object are not read again.
        testsupport::CountingStream file(bytes);
        TSmartPDFReader reader(file);
        pdf::TPDFObject *obj = reader.GetObject(2);
        const std::int64_t fetched = file.read;
        EXPECT_EQ(textOf(obj), wholeText) << c.name;
        if (auto *stream = pdf::pdf_cast<pdf::TPDFStream>(obj))
            EXPECT_EQ(stream->GetRawData(), wholeData) << c.name;
        EXPECT_EQ(file.read > fetched, c.left) << c.name;
        EXPECT_FALSE(reader.WasRepaired()) << c.name;
    }
}

// Data left in the file are read once, whichever thread asks first, and not at all once the
// reader has let go of the file (the stream then holds none, rather than reading a closed file).
TEST(SmartPDFReader, DataLeftInTheFileAfterTheReader) {
    const std::string data(70000, 'x');
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>");
    b.object(2, "<< /Length 70000 >>\nstream\n" + data + "\nendstream");
    b.object(3, "<< /Length 70000 >>\nstream\n" + data + "\nendstream");
    b.finish(b.classicXref("/Size 4 /Root 1 0 R"));
    pdf::TPDFObjectHold read, unread;
    {
        Opened o(b.bytes());
        read = o.reader.Fetch(2, 0);
        unread = o.reader.Fetch(3, 0);
        auto *stream = pdf::pdf_cast<pdf::TPDFStream>(read.get());
        ASSERT_NE(stream, nullptr);
        std::vector<std::jthread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([stream] { EXPECT_EQ(stream->GetRawData().size(), 70000u); });
    }
    EXPECT_EQ(pdf::pdf_cast<pdf::TPDFStream>(read.get())->GetRawData(), data);
    ASSERT_NE(pdf::pdf_cast<pdf::TPDFStream>(unread.get()), nullptr);
    EXPECT_EQ(pdf::pdf_cast<pdf::TPDFStream>(unread.get())->GetRawData(), "");
}
