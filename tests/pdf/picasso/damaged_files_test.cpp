// Damaged files open and draw as MuPDF opens and draws them: each case damages a generated file the
// way real files are damaged (cut short, offsets moved, table or trailer gone, keywords missing,
// wrong lengths) and is judged against `mutool info` and `mutool draw`.

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"
#include "support/page_fidelity.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// Every generated file has this many pages. Each damage expects both readers to report this count.
constexpr int kPages = 3;
// Our drawings and MuPDF's are both made at this DPI, so SSIM compares images of equal size.
constexpr int kDpi = 36;

// Page k draws a black box at its own place and a line of text.
std::string pageContent(int k) {
    // The box's x is 60 + 100k, giving 160, 260 and 360. The text's y is 300 + 40k, giving 340,
    // 380 and 420. So each page draws differently, and page order errors lower the SSIM.
    return "0 g " + std::to_string(60 + 100 * k) + " 500 120 90 re f BT /F1 24 Tf 72 " + std::to_string(300 + 40 * k) +
           " Td (Page " + std::to_string(k) + ") Tj ET";
}

// Objects 1 catalog, 2 pages, 3 font, then page and content per page.
std::vector<std::string> bodies() {
    // Slot 1 (object 2) stays empty until the kids list is known.
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int k = 1; k <= kPages; ++k) {
        // Page k is object 2 + 2k and its content is the next object. Pages 1–3 are objects 4, 6
        // and 8, and contents are 5, 7 and 9: nine objects in all.
        const int page = 2 + 2 * k, content = page + 1;
        kids += std::to_string(page) + " 0 R ";
        objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                       "/Contents " + std::to_string(content) + " 0 R >>");
        const std::string data = pageContent(k);
        // Length is exact here. wrongLengths later breaks it on purpose.
        objs.push_back("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
    return objs;
}

std::string classicFile() {
    testpdf::PdfBuilder b;
    const auto objs = bodies();
    for (std::size_t i = 0; i < objs.size(); ++i)
        b.object(static_cast<int>(i + 1), objs[i]);
    // /Size is one more than the object count, covering the free object 0.
    b.finish(b.classicXref("/Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R"));
    return b.bytes();
}

// Every object but the content streams inside one object stream, found through a cross-reference
// stream.
std::string objectStreamFile() {
    // The second header line is a comment of bytes above 127.
    testpdf::PdfBuilder b("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    const auto objs = bodies();
    // The object stream is object 10 and the cross-reference stream is object 11, after bodies()'s
    // nine objects.
    const int objStm = static_cast<int>(objs.size()) + 1, xref = objStm + 1;
    std::string header, data;
    std::vector<int> packed;
    for (std::size_t i = 0; i < objs.size(); ++i) {
        const int num = static_cast<int>(i + 1);
        // Stream objects cannot sit inside an object stream, so each object whose text has
        // "stream" is written at top level. In these bodies that is only the content streams.
        if (objs[i].find("stream") != std::string::npos) {
            b.object(num, objs[i]);
            continue;
        }
        // The header holds pairs of object number and offset, each offset counted from the first
        // packed object. /First is the header's length, so offsets land after it.
        header += std::to_string(num) + " " + std::to_string(data.size()) + " ";
        data += objs[i] + "\n";
        packed.push_back(num);
    }
    b.stream(objStm, "/Type /ObjStm /N " + std::to_string(packed.size()) + " /First " + std::to_string(header.size()),
             header + data);
    // Big-endian with a fixed width. For example, be(300, 2) gives the bytes 0x01 0x2C.
    const auto be = [](std::size_t v, int width) {
        std::string out;
        for (int i = width - 1; i >= 0; --i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    // Entry 0 has type 0 (free). Every entry uses the /W [1 4 2] widths.
    std::string entries = be(0, 1) + be(0, 4) + be(0, 2);
    // Taken before the cross-reference stream is written, so it is that object's own offset. It is
    // also the value passed to finish.
    const std::size_t xrefAt = b.size();
    for (int num = 1; num <= xref; ++num) {
        const auto it = std::find(packed.begin(), packed.end(), num);
        if (it != packed.end())
            entries += be(2, 1) + be(static_cast<std::size_t>(objStm), 4) + be(static_cast<std::size_t>(it - packed.begin()), 2);
        else
            entries += be(1, 1) + be(num == xref ? xrefAt : b.offsetOf(num), 4) + be(0, 2);
    }
    // Written raw because its offset must equal `xrefAt` and its data is binary, with Length
    // counting those bytes.
    b.raw(std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref + 1) +
          " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(entries.size()) + " >>\nstream\n" + entries +
          "\nendstream\nendobj\n");
    b.finish(xrefAt);
    return b.bytes();
}

std::string replaceAll(std::string s, const std::string &from, const std::string &to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The number after the last "startxref", replaced by text of the same width.
std::string withStartxref(std::string s, const std::function<std::string(std::size_t)> &make) {
    // 10 is the length of "startxref\n". The file is assumed to contain that keyword.
    const std::size_t at = s.rfind("startxref\n") + 10;
    const std::size_t end = s.find('\n', at);
    std::string value = make(std::stoul(s.substr(at, end - at)));
    // The new text is padded with spaces or cut to the old width, so no other offset moves. For
    // example, 1234 becomes 617, written as "617 ".
    value.resize(end - at, ' ');
    return s.replace(at, end - at, value);
}

// Every direct stream Length made wrong without moving any offset: shorter, or longer (same width).
std::string wrongLengths(std::string s, bool longer) {
    // Each "/Length " followed by digits is changed in place.
    for (std::size_t at = s.find("/Length "); at != std::string::npos; at = s.find("/Length ", at + 1)) {
        const std::size_t from = at + 8;
        std::size_t to = from;
        while (to < s.size() && std::isdigit(static_cast<unsigned char>(s[to])))
            ++to;
        // Skips a "/Length " that is not followed by a digit.
        if (to == from)
            continue;
        const std::string digits = s.substr(from, to - from);
        // Longer uses all 9s, so 57 becomes 99. Shorter uses half, so 57 becomes 28 and 100
        // becomes "50 " with the width kept.
        std::string value = longer ? std::string(digits.size(), '9') : std::to_string(std::stoul(digits) / 2);
        value.resize(digits.size(), ' ');
        s.replace(from, digits.size(), value);
    }
    return s;
}

struct Damage {
    const char *name;
    // Chooses objectStreamFile over classicFile as the file to damage.
    bool objectStreams;
    std::function<std::string(const std::string &)> apply;
    bool repaired;  // whether the reader must rebuild the table (else another road suffices)
};

const Damage kDamages[] = {
    {"intact", false, [](const std::string &s) { return s; }, false},
    {"truncated before the table", false, [](const std::string &s) { return s.substr(0, s.rfind("\nxref\n") + 1); }, true},
    {"truncated in the last object", false,
     [](const std::string &s) { return s.substr(0, s.rfind("endstream") - 5); }, true},
    {"offsets shifted", false, [](const std::string &s) { return std::string(s).insert(s.find('\n') + 1, "% moved by these forty bytes of comment\n"); }, true},
    {"table deleted", false,
     [](const std::string &s) { return s.substr(0, s.rfind("\nxref\n") + 1) + s.substr(s.rfind("startxref")); }, true},
    {"garbage prepended", false, [](const std::string &s) { return std::string(300, 'G') + "\n" + s; }, false},
    {"endobj removed", false, [](const std::string &s) { return replaceAll(s, "endobj\n", ""); }, true},
    {"Length too short", false, [](const std::string &s) { return wrongLengths(s, false); }, false},
    {"Length too long", false, [](const std::string &s) { return wrongLengths(s, true); }, false},
    {"endstream removed", false, [](const std::string &s) { return replaceAll(s, "endstream\n", ""); }, true},
    {"startxref wrong", false, [](const std::string &s) { return withStartxref(s, [](std::size_t v) { return std::to_string(v / 2); }); }, true},
    {"startxref missing", false, [](const std::string &s) { return s.substr(0, s.rfind("startxref")); }, true},
    {"object streams intact", true, [](const std::string &s) { return s; }, false},
    {"object streams, xref stream broken", true,
     [](const std::string &s) {
         // The last "stream\n" in the file begins the cross-reference stream's data, which is
         // written last. Twelve bytes overwrite the 7-byte entry 0 and part of entry 1.
         std::string out = s;
         const std::size_t data = out.rfind("stream\n") + 7;
         for (std::size_t i = data; i < data + 12; ++i)
             out[i] = 'x';
         return out;
     },
     true},
    {"object streams, xref stream deleted", true,
     [](const std::string &s) { return s.substr(0, s.rfind(" 0 obj\n<< /Type /XRef") - 2) + s.substr(s.rfind("startxref")); }, true},
};

// `mutool info`'s page count, -1 when it cannot open the file.
int mupdfPageCount(const std::filesystem::path &file, const std::filesystem::path &work) {
    // The exit status is ignored. Only the "Pages: " line of the saved output is read.
    const auto out = work / "info.txt";
    testsupport::runCommand("mutool info " + file.string() + " >" + out.string() + " 2>/dev/null");
    const std::string text = testsupport::readFile(out);
    const std::size_t at = text.find("Pages: ");
    // atoi reads the digits after the seven characters of "Pages: ".
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 7);
}

testsupport::GrayImage renderPage(pdf::TSmartPDFLink &link, int number) {
    const pdf::TPDFIndRef *page = link.Document()->GetPageRef(number);
    // A missing page yields an empty image, which judge's ASSERT reports.
    if (!page)
        return {};
    platform::TMemoryStream stream;
    std::string error;
    link.Document()->RenderPageToStream(*page, 0, kDpi, 75, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), stream,
                                        error);
    // The encoded image is copied out of the memory stream from the start, then decoded by Qt,
    // which detects the format from the data.
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.Seek(0, platform::TSeekOrigin::soBeginning);
    stream.Read(bytes.data(), stream.Size());
    // Format_RGB32 stores each pixel as B, G, R, X bytes on little-endian machines, the layout
    // GrayFromBgrx expects.
    const QImage image = QImage::fromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()))
                             .convertToFormat(QImage::Format_RGB32);
    return testsupport::GrayFromBgrx(image.constBits(), image.width(), image.height(), static_cast<int>(image.bytesPerLine()));
}

// Opens the file, compares its page count with MuPDF's and draws every page beside MuPDF's.
void judge(const std::string &name, const std::string &bytes, bool expectRepaired, const std::string &password = "") {
    testsupport::TempDir dir;
    const auto file = dir / "damaged.pdf";
    testsupport::writeFile(file, bytes);
    pdf::TSmartPDFLink link(file, password, true);
    ASSERT_TRUE(link.OK()) << name;
    // A case whose damage some other route can work around must not report a rebuild. Cases that
    // need the table rebuilt must report one.
    EXPECT_EQ(link.Reader()->WasRepaired(), expectRepaired) << name;
    const int ours = link.Document()->GetPageCount();
    EXPECT_EQ(ours, kPages) << name;
    // Without mutool, only opening, the repair flag and our own page count are checked.
    if (!testsupport::haveTool("mutool"))
        return;
    // A -1 from MuPDF fails this comparison too.
    EXPECT_EQ(ours, mupdfPageCount(file, dir.path())) << name;
    for (int k = 1; k <= ours; ++k) {
        const auto mine = renderPage(link, k);
        const auto mupdf = testsupport::RenderWithMupdf(file, k, kDpi, dir.path());
        ASSERT_FALSE(mine.empty()) << name << " page " << k;
        if (mupdf.empty())
            continue;  // MuPDF fails on this page: nothing to be judged by
        // Fails only when we draw nothing and MuPDF draws something.
        EXPECT_FALSE(testsupport::IsBlank(mine) && !testsupport::IsBlank(mupdf)) << name << " page " << k;
        EXPECT_GE(testsupport::Ssim(mine, mupdf), 0.9) << name << " page " << k;
    }
}

}  // namespace

TEST(DamagedFiles, OpenWithMuPDFsPageCountAndDrawAsItDraws) {
    // Each damage is applied to a newly built file, never to the result of another damage.
    for (const Damage &d : kDamages)
        judge(d.name, d.apply(d.objectStreams ? objectStreamFile() : classicFile()), d.repaired);
}

// An encrypted file whose table is of no use still decrypts: the Encrypt entry comes from the trailer
// the scan finds, and objects inside object streams join the table once the key is known.
TEST(DamagedFiles, EncryptedFilesStillDecrypt) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "plain.pdf", classicFile());
    struct Case {
        const char *name;
        const char *options;
    };
    // Both cases use an empty user password and "owner" as the owner password, at 128 bits. One
    // uses RC4 with no object streams; the other uses AES with object streams generated.
    for (const Case c : {Case{"RC4 128", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n -- --object-streams=disable"},
                         Case{"AES 128 with object streams", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=y -- --object-streams=generate"}}) {
        const auto encrypted = dir / "encrypted.pdf";
        ASSERT_EQ(testsupport::runCommand("qpdf " + std::string(c.options) + " " + (dir / "plain.pdf").string() + " " +
                                          encrypted.string()),
                  0);
        std::string bytes = testsupport::readFile(encrypted);
        // Every offset moved: the table (or stream) is no use, its trailer keys still are.
        bytes.insert(bytes.find('\n') + 1, "% moved by these forty bytes of comment\n");
        // judge opens with the empty user password, and both cases must be rebuilt.
        judge(c.name, bytes, true);
    }
}
