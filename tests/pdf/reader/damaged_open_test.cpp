// Damaged files that MuPDF opens must open here with the same page count; files that are no PDF
// must still say so. Each fixture is made at test time by damaging a generated file (qpdf rewrites
// it where the damage needs a linearized file); `mutool info` judges each fixture.

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <regex>

namespace {

using testsupport::TempDir;
using testsupport::captureCommand;

// MuPDF's page count of a file, -1 when it does not open it.
int mupdfPages(const std::filesystem::path &file) {
    // Anchored at the start of the output or just after a newline, so a "Pages:" in the middle of
    // another line is not taken; group 2 holds the digits, and no match yields -1.
    static const std::regex pages(R"((^|\n)Pages: (\d+))");
    // The path is put in single quotes for the shell, and stderr is dropped, so only what mutool
    // prints on stdout is searched.
    const std::string info = captureCommand("mutool info '" + file.string() + "' 2>/dev/null");
    std::smatch m;
    return std::regex_search(info, m, pages) ? std::stoi(m[2]) : -1;
}

// Objects 1 to 9: three pages, each with the text "Page n".
void threePageObjects(testpdf::PdfBuilder &b) {
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    // Page p is object 3 + p, its content is object 6 + p, and all three pages share the font
    // object 9. For example, p = 0 gives page object 3 with contents 6 and the text "Page 1".
    for (int p = 0; p < 3; ++p)
        b.object(3 + p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(6 + p) +
                            " 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
    // Each content stream shows its page's text and also strokes a line, so every page has both
    // text and graphics.
    for (int p = 0; p < 3; ++p)
        b.stream(6 + p, "", "BT /F1 12 Tf 20 100 Td (Page " + std::to_string(p + 1) + ") Tj ET 0 0 m 100 100 l S\n");
    b.object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
}

std::string threePages() {
    testpdf::PdfBuilder b;
    threePageObjects(b);
    // The trailer's /Size 10 counts objects 0 to 9.
    b.finish(b.classicXref("/Size 10 /Root 1 0 R"));
    return b.bytes();
}

// A cross-reference stream entry: type, second and third field.
struct StreamEntry {
    // These are laid out for /W [1 4 2]: type is written as one byte, f2 as four big-endian bytes
    // and f3 as two.
    std::uint32_t type, f2, f3;
};

// The three pages with a cross-reference stream (object 10) whose entries change() may replace;
// it gets each object's number and the builder (for the offsets).
std::string threePagesXrefStream(const std::function<std::optional<StreamEntry>(int, const testpdf::PdfBuilder &)> &change) {
    // The 1.5 header goes with the cross-reference stream that replaces the classic table.
    testpdf::PdfBuilder b("%PDF-1.5\n");
    threePageObjects(b);
    // Object 10 is written raw below, so its offset is taken here, before the write. The same
    // value fills entry 10 and is passed to finish.
    const std::size_t at = b.size();
    std::string data;
    // There are eleven entries, for objects 0 to 10, matching /Size 11.
    for (int n = 0; n <= 10; ++n) {
        // Entry 0 is the free-list head with generation 65535. Every other default is type 1 with
        // the object's offset.
        StreamEntry e = n == 0 ? StreamEntry{0, 0, 65535} : StreamEntry{1, static_cast<std::uint32_t>(n == 10 ? at : b.offsetOf(n)), 0};
        // A returned entry replaces the default one; nullopt keeps the default.
        if (const auto changed = change(n, b))
            e = *changed;
        // Each entry is 1 + 4 + 2 = 7 bytes, so eleven entries make /Length 77. For example, f2 =
        // 300 is written as 00 00 01 2C.
        data += static_cast<char>(e.type);
        for (int shift = 24; shift >= 0; shift -= 8)
            data += static_cast<char>((e.f2 >> shift) & 0xFF);
        // The high byte of f3 comes first, so 65535 is written as FF FF.
        data += static_cast<char>(e.f3 >> 8);
        data += static_cast<char>(e.f3 & 0xFF);
    }
    b.raw("10 0 obj\n<< /Type /XRef /Size 11 /Root 1 0 R /W [1 4 2] /Length " + std::to_string(data.size()) +
          " >>\nstream\n" + data + "\nendstream\nendobj\n");
    // finish is given the stream's offset, the same at that entry 10 holds.
    b.finish(at);
    return b.bytes();
}

// Entry n of the file's first classic table replaced by (offset, generation, kind).
std::string withEntry(std::string file, int n, std::size_t offset, int generation, char kind) {
    // The +5 skips "xref\n", and the next newline ends the "0 N" subsection line, so first is
    // where entry 0 begins. Entries are 20 bytes each, so entry n starts at first + 20n; n = 3
    // gives first + 60.
    const std::size_t first = file.find('\n', file.find("xref\n0 ") + 5) + 1;
    return file.replace(first + 20 * static_cast<std::size_t>(n), 20, testpdf::PdfBuilder::entry(offset, generation, kind));
}

// The offset of object n in a file made by PdfBuilder.
std::size_t offsetOf(const std::string &file, int n) {
    // The leading newline keeps object 2 from matching inside "12 0 obj". The +1 steps past that
    // newline onto the object number.
    const std::string header = "\n" + std::to_string(n) + " 0 obj\n";
    return file.find(header) + 1;
}

// The file linearized by qpdf with its objects in object streams and cross-reference streams.
std::string linearizedWithObjectStreams(const std::string &plain) {
    // The input and output files live in a temporary directory. qpdf's exit status is not checked
    // here; the result is whatever it wrote.
    TempDir dir;
    testsupport::writeFile(dir / "in.pdf", plain);
    testsupport::runCommand("qpdf --linearize --object-streams=generate '" + (dir / "in.pdf").string() + "' '" +
                            (dir / "out.pdf").string() + "'");
    return testsupport::readFile(dir / "out.pdf");
}

// The hint stream's /S (the offset of its shared-object table) made null; the dictionary keeps its
// length, so that nothing after it moves.
std::string hintStreamWithNullS(std::string file) {
    // Only a dictionary holding exactly /Filter /FlateDecode, /S and /Length, in that order,
    // matches. A file without one is returned unchanged.
    static const std::regex hint(R"(<< (/Filter /FlateDecode) /S \d+ (/Length \d+) >>)");
    std::smatch m;
    if (!std::regex_search(file, m, hint))
        return file;
    // Dropping the blanks just inside << and >> saves two bytes, so a /S of two or more digits
    // leaves room for null. For example, "/S 1234" and "/S null" are both 7 bytes, so the
    // replacement is two bytes short.
    std::string replacement = "<<" + m[1].str() + " /S null " + m[2].str() + ">>";
    // The padding spaces bring the replacement back to the matched length, so every offset after
    // it stays valid.
    replacement.resize(static_cast<std::size_t>(m.length()), ' ');
    return file.replace(static_cast<std::size_t>(m.position()), static_cast<std::size_t>(m.length()), replacement);
}

// Where the k-th (from 0) occurrence of what starts in the file; npos when there are fewer.
std::size_t nth(const std::string &file, const std::string &what, int k) {
    std::size_t at = file.find(what);
    // Each search starts one byte after the last hit; running out of hits stops early with npos.
    for (int i = 0; i < k && at != std::string::npos; ++i)
        at = file.find(what, at + 1);
    return at;
}

// The Length of the stream dictionary around position at made too long (all nines) or too short
// (1), keeping its width.
std::string wrongLength(std::string file, std::size_t at, bool longer) {
    // npos passes through unchanged, so a caller's failed find leaves the file as it was.
    if (at == std::string::npos)
        return file;
    // Going back to the nearest "<<" and then forward to the first /Length finds the Length of the
    // dictionary that at lies in. When at already points at a /Length, that same key is found.
    at = file.find("/Length ", file.rfind("<<", at));
    if (at == std::string::npos)
        return file;
    // Skips the eight bytes of "/Length " to reach the digits.
    at += 8;
    const std::size_t end = file.find_first_not_of("0123456789", at);
    // The new value keeps the old width: 1234 becomes 9999 when longer, or "1" followed by three
    // spaces when shorter.
    const std::string value = longer ? std::string(end - at, '9') : "1" + std::string(end - at - 1, ' ');
    return file.replace(at, end - at, value);
}

// One page whose catalog, pages and page are objects high, high + 1 and high + 2 in an object
// stream (object 1), as producers that renumber objects write them; the content is object 2.
std::string highNumbers(std::uint32_t high) {
    testpdf::PdfBuilder b("%PDF-1.5\n");
    const std::string objects[] = {
        "<< /Type /Catalog /Pages " + std::to_string(high + 1) + " 0 R >>",
        "<< /Type /Pages /Kids [" + std::to_string(high + 2) + " 0 R] /Count 1 >>",
        "<< /Type /Page /Parent " + std::to_string(high + 1) + " 0 R /MediaBox [0 0 200 200] /Contents 2 0 R "
        "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"};
    // The object stream's header pairs each object number with its offset inside body, for example
    // "65561 0 " first when high is 65561. /First then points just past the header.
    std::string header, body;
    for (std::uint32_t i = 0; i < 3; ++i) {
        header += std::to_string(high + i) + " " + std::to_string(body.size()) + " ";
        body += objects[i] + " ";
    }
    b.stream(1, "/Type /ObjStm /N 3 /First " + std::to_string(header.size()), header + body);
    b.stream(2, "", "BT /F1 12 Tf 20 100 Td (High numbers) Tj ET");
    // The cross-reference stream, object 3, is written raw next; its offset is taken before the
    // write.
    const std::size_t at = b.size();
    // Each entry is 6 bytes for /W [1 4 1]. f3 has one byte, which is why entry 0's generation is
    // 255 here.
    const auto entry = [](std::uint32_t type, std::size_t f2, std::uint32_t f3) {
        return std::string{static_cast<char>(type), static_cast<char>(f2 >> 24), static_cast<char>((f2 >> 16) & 0xFF),
                           static_cast<char>((f2 >> 8) & 0xFF), static_cast<char>(f2 & 0xFF), static_cast<char>(f3)};
    };
    // The entries are the free head, object 1 (the object stream), object 2 (the content) and
    // object 3 (this stream itself). Then come three type 2 entries: object stream 1, indexes 0 to
    // 2. That is 7 × 6 = 42 bytes.
    std::string data = entry(0, 0, 255) + entry(1, b.offsetOf(1), 0) + entry(1, b.offsetOf(2), 0) + entry(1, at, 0);
    for (std::uint32_t i = 0; i < 3; ++i)
        data += entry(2, 1, i);
    // /Index [0 4 high 3] declares two subsections, objects 0 to 3 and high to high + 2, and /Size
    // is one past the highest. For high = 65561 this gives /Index [0 4 65561 3] and /Size 65564.
    b.raw("3 0 obj\n<< /Type /XRef /Size " + std::to_string(high + 3) + " /Index [0 4 " + std::to_string(high) +
          " 3] /Root " + std::to_string(high) + " 0 R /W [1 4 1] /Length " + std::to_string(data.size()) +
          " >>\nstream\n" + data + "\nendstream\nendobj\n");
    b.finish(at);
    return b.bytes();
}

// Applies edit to the parts of a file outside stream data.
std::string outsideStreams(const std::string &file, const std::function<std::string(std::string)> &edit) {
    // A match ends where a stream's data would begin; the data runs to the next "endstream".
    static const std::regex data(R"(stream\r?\n)");
    std::string out;
    std::size_t pos = 0;
    for (std::sregex_iterator it(file.begin(), file.end(), data), end; it != end; ++it) {
        const std::size_t start = static_cast<std::size_t>(it->position() + it->length());
        // A match whose end lies before pos falls inside text already copied and is skipped.
        if (start < pos)
            continue;
        const std::size_t stop = file.find("endstream", start);
        if (stop == std::string::npos)
            break;
        // The text from pos up to the data goes through edit, and the data is copied byte for
        // byte. pos then moves to the endstream keyword.
        out += edit(file.substr(pos, start - pos)) + file.substr(start, stop - start);
        pos = stop;
    }
    return out + edit(file.substr(pos));
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
    // Searching resumes after the inserted text, so a replacement that contains from is not
    // matched again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The number after the last "startxref" halved: it names no section.
std::string wrongStartxref(const std::string &file) {
    // The +10 skips "startxref" and its line end. For example, 1234 becomes 617.
    const std::size_t at = file.rfind("startxref") + 10;
    const std::size_t end = file.find_first_not_of("0123456789", at);
    return file.substr(0, at) + std::to_string(std::stol(file.substr(at, end - at)) / 2) + file.substr(end);
}

// Every in-use entry of the file's first table off by three bytes (same length: nothing moves).
std::string wrongFirstEntries(std::string file) {
    // The first "xref\n" in file order is taken, and the edit stops at the next trailer.
    const std::size_t from = file.find("xref\n"), to = file.find("trailer", from);
    // Only in-use entries ("n") match; free entries keep their offsets.
    static const std::regex entry(R"((\d{10}) (\d{5}) n)");
    std::string table = file.substr(from, to - from), out;
    std::size_t pos = 0;
    for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it) {
        // For example, an offset of 0000000015 becomes "18", then gets padded back to 0000000018.
        std::string moved = std::to_string(std::stol((*it)[1]) + 3);
        // Zeros are added until there are ten digits; the min keeps the insert count at zero if
        // the number already has ten or more.
        moved.insert(0, 10 - std::min<std::size_t>(10, moved.size()), '0');
        out += table.substr(pos, static_cast<std::size_t>(it->position()) - pos) + moved;
        // Only the ten offset digits are replaced; the generation and kind are copied with the
        // next stretch of text.
        pos = static_cast<std::size_t>(it->position()) + 10;
    }
    return file.replace(from, to - from, out + table.substr(pos));
}

// Every entry line of the last classic table rewritten by edit (offset, generation, kind).
std::string entries(const std::string &file, const std::function<std::string(long, long, char)> &edit) {
    // The last table starting with subsection 0 is taken, up to its trailer.
    const std::size_t from = file.rfind("xref\n0 "), to = file.find("trailer", from);
    // The regex wants each entry to end in a space and a newline, so only 20-byte entries of that
    // form are rewritten. Subsection headers stay as they are.
    static const std::regex entry(R"((\d{10}) (\d{5}) ([nf]) \n)");
    std::string table = file.substr(from, to - from), out;
    std::size_t pos = 0;
    for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it) {
        out += table.substr(pos, static_cast<std::size_t>(it->position()) - pos) +
               edit(std::stol((*it)[1]), std::stol((*it)[2]), (*it)[3].str()[0]);
        pos = static_cast<std::size_t>(it->position() + it->length());
    }
    // The table's length may change, so everything after it shifts. The trailer and startxref are
    // kept as they are.
    return file.substr(0, from) + out + table.substr(pos) + file.substr(to);
}

// A hybrid file: the classic table lists the plain objects, the cross-reference stream named by
// XRefStm those inside the object stream (pages, page, font). moveStm points XRefStm elsewhere.
std::string hybrid(int moveStm) {
    testpdf::PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 4 0 R >>");
    const std::string inner[] = {"<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 200] /Contents 7 0 R /Resources << "
                                 "/Font << /F1 6 0 R >> >> >>",
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string header, body;
    // Objects 4, 5 and 6 (pages, page and font) go into the object stream, with offsets counted
    // inside body.
    for (int i = 0; i < 3; ++i) {
        header += std::to_string(4 + i) + " " + std::to_string(body.size()) + " ";
        body += inner[i] + " ";
    }
    b.stream(2, "/Type /ObjStm /N 3 /First " + std::to_string(header.size()), header + body);
    b.stream(7, "", "BT /F1 24 Tf 20 100 Td (Hybrid) Tj ET");
    std::string data;
    // Each entry is type 2 in object stream 2 at index i, 4 bytes for /W [1 2 1]. Three entries
    // make the /Length 12 written below.
    for (char i = 0; i < 3; ++i)
        data += std::string{'\x02', '\x00', '\x02', i};
    // stm is object 3's offset, taken before it is written. The trailer's /XRefStm is built from
    // it.
    const std::size_t stm = b.size();
    // /Index [4 3] covers only objects 4 to 6; the /Root is in the classic trailer, not here.
    b.object(3, "<< /Type /XRef /Size 8 /Index [4 3] /W [1 2 1] /Length 12 >>\nstream\n" + data + "\nendstream");
    const std::size_t xref = b.size();
    // The classic table lists objects 0 to 3 and, in a second subsection, object 7. Objects 4 to 6
    // appear only in the stream that /XRefStm names.
    b.raw("xref\n0 4\n0000000000 65535 f \n");
    for (int n : {1, 2, 3}) {
        char line[21];
        // The buffer holds one 20-byte entry and its terminating NUL.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", b.offsetOf(n));
        b.raw(line);
    }
    b.raw("7 1\n");
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", b.offsetOf(7));
    b.raw(line);
    // A moveStm of 5 makes /XRefStm name a position five bytes past object 3's start instead of
    // the start itself.
    b.raw("trailer\n<< /Size 8 /Root 1 0 R /XRefStm " + std::to_string(stm + static_cast<std::size_t>(moveStm)) +
          " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return b.bytes();
}

// A file whose cross-reference stream says that the pages and the page lie in object 4, a content
// stream; both are in the file as plain objects.
std::string notAnObjectStream() {
    testpdf::PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
    b.stream(4, "", "0 0 m 100 100 l S");
    // Offsets are written in two big-endian bytes, as /W [1 2 1] sets.
    const auto be2 = [](std::size_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
    // Entry 0 is free with generation 255. Six entries of 4 bytes make the /Length 24.
    std::string data{'\x00', '\x00', '\x00', '\xFF'};
    data += '\x01' + be2(b.offsetOf(1)) + '\x00';
    // Objects 2 and 3 are listed as indexes 0 and 1 of object 4, which holds only drawing
    // operators.
    data += std::string{'\x02', '\x00', '\x04', '\x00'} + std::string{'\x02', '\x00', '\x04', '\x01'};
    data += '\x01' + be2(b.offsetOf(4)) + '\x00';
    // Entry 5 uses the current size, which is where object 5 is about to be written.
    data += '\x01' + be2(b.size()) + '\x00';
    const std::size_t at = b.size();
    b.object(5, "<< /Type /XRef /Size 6 /W [1 2 1] /Root 1 0 R /Length 24 >>\nstream\n" + data + "\nendstream");
    // startxref is written by hand and names object 5.
    b.raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
    return b.bytes();
}

struct Damage {
    const char *name;
    const char *fileName;
    // It gets the plain three-page file and its qpdf-linearized copy, and returns the damaged
    // fixture built from either.
    std::function<std::string(const std::string &plain, const std::string &linearized)> make;
    int pages;  // -1: does not open
    bool mupdfAgrees;  // MuPDF opens it with that page count (else it does worse)
    bool popplerAgrees = false;  // pdftotext gives each page's text as the funnel does
};

// Keeps everything from the first newline on, so callers can put any header line in front.
std::string body(const std::string &plain) { return plain.substr(plain.find('\n')); }

// The CR case keeps every length: "\r\n" becomes "\r " and a lone "\n" becomes "\r", so no offset
// moves.
const Damage kDamages[] = {
    // Linearized files whose first-page section is damaged.
    {"linearized CR line ends", "a.pdf",
     [](auto &, auto &lin) { return outsideStreams(lin, [](std::string s) { return replaceAll(replaceAll(s, "\r\n", "\r "), "\n", "\r"); }); },
     3, true},
    {"linearized wrong startxref", "a.pdf", [](auto &, auto &lin) { return wrongStartxref(lin); }, 3, true},
    {"linearized wrong first-page offsets", "a.pdf", [](auto &, auto &lin) { return wrongFirstEntries(lin); }, 3, true},
    {"linearized endobj glued to the next object", "a.pdf",
     [](auto &, auto &lin) {
         // "\nendobj\n3" becomes "\n\nendobj3": same length, with the next object's number right
         // after endobj.
         return outsideStreams(lin, [](std::string s) { return std::regex_replace(s, std::regex("\nendobj\n(\\d)"), "\n\nendobj$1"); });
     },
     3, true},
    {"linearized, startxref naming the main table", "a.pdf",
     [](auto &, auto &lin) {
         // The last startxref is set to the offset of the last table that starts with subsection
         // 0. The number's width can change, which moves the bytes after it.
         const std::size_t at = lin.rfind("startxref") + 10, end = lin.find_first_not_of("0123456789", at);
         return lin.substr(0, at) + std::to_string(lin.rfind("xref\n0 ")) + lin.substr(end);
     },
     3, false},
    {"linearized, endobj glued and startxref wrong", "a.pdf",
     [](auto &, auto &lin) {
         // Glued endobj first, then startxref halved on that result.
         return wrongStartxref(outsideStreams(lin, [](std::string s) { return std::regex_replace(s, std::regex("\nendobj\n(\\d)"), "\n\nendobj$1"); }));
     },
     3, false},
    // Hybrid files.
    {"hybrid", "a.pdf", [](auto &, auto &) { return hybrid(0); }, 1, true},
    {"hybrid with XRefStm off", "a.pdf", [](auto &, auto &) { return hybrid(5); }, 1, true},
    // Headers: accepted for a file named *.pdf or one that ends in a usable startxref and trailer.
    {"header without dash", "a.pdf", [](auto &plain, auto &) { return "%PDF1.4" + body(plain); }, 3, true},
    {"header without version", "a.pdf", [](auto &plain, auto &) { return "%PDF-" + body(plain); }, 3, true},
    {"header with a replaced character", "a.pdf", [](auto &plain, auto &) { return "%PDX-1.4" + body(plain); }, 3, true},
    {"no header", "a.pdf", [](auto &plain, auto &) { return "%" + body(plain); }, 3, true},
    {"no header, not named pdf", "a.bin", [](auto &plain, auto &) { return "%" + body(plain); }, 3, true},
    {"no header and no startxref, not named pdf", "a.bin",
     [](auto &plain, auto &) { const std::string b = body(plain); return "%" + b.substr(0, b.rfind("startxref")); }, -1, false},
    {"text named pdf", "a.pdf", [](auto &, auto &) { return std::string("just some text\n1 0 obj is no object\n"); }, -1, false},
    {"text", "a.txt", [](auto &, auto &) { return std::string("just some text\n"); }, -1, true},
    // Cross-reference damage.
    {"entries of 19 bytes", "a.pdf",
     [](auto &plain, auto &) {
         // Dropping the space before the newline makes each entry 19 bytes.
         return entries(plain, [](long o, long g, char k) { char l[32]; std::snprintf(l, sizeof l, "%010ld %05ld %c\n", o, g, k); return std::string(l); });
     },
     3, true},
    {"entries of 21 bytes", "a.pdf",
     [](auto &plain, auto &) {
         // A space plus CR LF makes each entry 21 bytes.
         return entries(plain, [](long o, long g, char k) { char l[32]; std::snprintf(l, sizeof l, "%010ld %05ld %c \r\n", o, g, k); return std::string(l); });
     },
     3, true},
    {"entries without leading zeros", "a.pdf",
     [](auto &plain, auto &) {
         // Without padding, the entries have no fixed width.
         return entries(plain, [](long o, long g, char k) { return std::to_string(o) + " " + std::to_string(g) + " " + k + "\n"; });
     },
     3, true},
    {"table that does not parse", "a.pdf",
     [](auto &plain, auto &) {
         const std::size_t from = plain.rfind("xref\n0 "), to = plain.find("trailer", from);
         // The subsection header still claims 10 entries, but the line after it is plain text. The
         // trailer and startxref are kept as they are.
         return plain.substr(0, from) + "xref\n0 10\nthis is no table\n" + plain.substr(to);
     },
     3, true},
    {"object stream that is none", "a.pdf", [](auto &, auto &) { return notAnObjectStream(); }, 1, false},
    // Linearized files whose hint stream's /S is null, alone and with one stream's Length wrong
    // (qpdf's files hold the hint stream first, then the pages' contents).
    {"linearized, null /S in the hint stream", "a.pdf", [](auto &, auto &lin) { return hintStreamWithNullS(lin); }, 3, true, true},
    {"linearized, null /S and the hint stream's Length too long", "a.pdf",
     [](auto &, auto &lin) {
         const std::string file = hintStreamWithNullS(lin);
         // "/S null" lies inside the hint dictionary, so its /Length is the one made too long.
         return wrongLength(file, file.find("/S null"), true);
     },
     3, true, true},
    {"linearized, null /S and a content Length too short", "a.pdf",
     [](auto &, auto &lin) {
         const std::string file = hintStreamWithNullS(lin);
         // The third "/Length " in file order, as nth counts from 0, is made "1" plus spaces.
         return wrongLength(file, nth(file, "/Length ", 2), false);
     },
     3, true, true},
    {"linearized with object streams, null /S and the first-page cross-reference stream's Length too long", "a.pdf",
     [](auto &plain, auto &) {
         const std::string file = hintStreamWithNullS(linearizedWithObjectStreams(plain));
         // The first cross-reference stream in file order gets its Length made too long.
         return wrongLength(file, file.find("/Type /XRef"), true);
     },
     3, true, true},
    {"linearized with object streams, null /S and the object stream's Length too long", "a.pdf",
     [](auto &plain, auto &) {
         const std::string file = hintStreamWithNullS(linearizedWithObjectStreams(plain));
         // The first object stream in file order gets its Length made too long.
         return wrongLength(file, file.find("/Type /ObjStm"), true);
     },
     3, true, true},
    // Cross-reference entries that are wrong: each class alone and all together.
    {"entry pointing into the middle of another object", "a.pdf",
     [](auto &plain, auto &) { return withEntry(plain, 3, offsetOf(plain, 2) + 12, 0, 'n'); }, 3, true, true},
    {"entry pointing into a content stream's data", "a.pdf",
     [](auto &plain, auto &) { return withEntry(plain, 9, offsetOf(plain, 6) + 40, 0, 'n'); }, 3, true, true},
    {"entry pointing past the end", "a.pdf", [](auto &plain, auto &) { return withEntry(plain, 4, 999999, 0, 'n'); }, 3, true, true},
    {"entries with wrong generations", "a.pdf",
     [](auto &plain, auto &) {
         std::string file = plain;
         // Each object keeps its true offset but gets generation 7.
         for (int n = 1; n <= 9; ++n)
             file = withEntry(file, n, offsetOf(plain, n), 7, 'n');
         return file;
     },
     3, true, true},
    {"entries wrong in every way", "a.pdf",
     [](auto &plain, auto &) {
         // Object 2's entry names object 8's offset, 3's lies past the end, 4's points 12 bytes
         // into object 2, and 6's has the right offset but generation 3.
         std::string file = withEntry(plain, 2, offsetOf(plain, 8), 0, 'n');
         file = withEntry(file, 3, 999999, 0, 'n');
         file = withEntry(file, 4, offsetOf(plain, 2) + 12, 0, 'n');
         return withEntry(file, 6, offsetOf(plain, 6), 3, 'n');
     },
     3, true, true},
    {"stream entries pointing into other objects", "a.pdf",
     [](auto &, auto &) {
         return threePagesXrefStream([](int n, const testpdf::PdfBuilder &b) -> std::optional<StreamEntry> {
             // For a one-digit number such as 2 or 7, the offset plus 5 lands on the "bj" of the
             // object's own "obj" keyword.
             if (n == 2 || n == 7)
                 return StreamEntry{1, static_cast<std::uint32_t>(b.offsetOf(n) + 5), 0};
             if (n == 3)
                 return StreamEntry{1, 99999, 0};
             return std::nullopt;
         });
     },
     3, true},
    {"stream entries with wrong generations", "a.pdf",
     [](auto &, auto &) {
         return threePagesXrefStream([](int n, const testpdf::PdfBuilder &b) -> std::optional<StreamEntry> {
             if (n >= 1 && n <= 9)
                 return StreamEntry{1, static_cast<std::uint32_t>(b.offsetOf(n)), 9};
             return std::nullopt;
         });
     },
     3, true},
    {"compressed entries naming a content stream, a page and a missing object", "a.pdf",
     [](auto &, auto &) {
         return threePagesXrefStream([](int n, const testpdf::PdfBuilder &) -> std::optional<StreamEntry> {
             // Object 2 is said to be index 0 of object 6, a content stream.
             if (n == 2)
                 return StreamEntry{2, 6, 0};
             // Object 4 is said to be index 0 of object 5, a page.
             if (n == 4)
                 return StreamEntry{2, 5, 0};
             // Object 9 is said to be in object 77, which the stream's /Size 11 does not cover.
             if (n == 9)
                 return StreamEntry{2, 77, 1};
             return std::nullopt;
         });
     },
     3, true, false},
    // Objects numbered far beyond the file's size, in an object stream.
    {"catalog 65561 in an object stream", "a.pdf", [](auto &, auto &) { return highNumbers(65561); }, 1, true, true},
    {"catalog near the format's limit in an object stream", "a.pdf", [](auto &, auto &) { return highNumbers(8388000); }, 1, true,
     true},
    {"catalog 65561 in an object stream, startxref lost", "a.pdf",
     [](auto &, auto &) {
         const std::string file = highNumbers(65561);
         // Cutting at the last startxref drops it and everything after it, including the end
         // marker.
         return file.substr(0, file.rfind("startxref"));
     },
     1, false},
};

std::string withoutBlanks(std::string text) {
    // Casting to unsigned char keeps std::isspace defined for bytes above 127.
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    return text;
}

// The page's text as the funnel reads it.
std::string funnelText(pdf::TSmartPDFDocument &document, const pdf::TPDFIndRef &page) {
    // A fresh renderer and target are made for each page, so runs from other pages never mix in.
    pdf::TPDFRenderer renderer;
    pdf::TPDFFunnelTarget target;
    std::string error;
    // The error text is not checked; the page's text alone is compared.
    document.RenderPage(renderer, target, page, error);
    std::string text;
    for (const pdf::TPDFFunnelRun &run : target.TextFunnel().Runs())
        text += run.text;
    return text;
}

class DamagedOpen : public ::testing::TestWithParam<Damage> {};

// gtest prints the case's name instead of the struct's bytes.
void PrintTo(const Damage &d, std::ostream *os) { *os << d.name; }

}  // namespace

TEST_P(DamagedOpen, OpensWithMuPDFsPageCount) {
    // The test returns without failing when qpdf or mutool is missing.
    if (!testsupport::requireTools({"qpdf", "mutool"}))
        return;
    const Damage &d = GetParam();
    TempDir dir;
    // Each case rebuilds the plain file and its linearized copy, so no case sees another's
    // fixture.
    const std::string plain = threePages();
    testsupport::writeFile(dir / "plain.pdf", plain);
    ASSERT_EQ(testsupport::runCommand("qpdf --linearize '" + (dir / "plain.pdf").string() + "' '" +
                                      (dir / "lin.pdf").string() + "'"),
              0);
    // The file name matters: some rows accept a missing header only for a name ending in .pdf.
    const auto file = dir / d.fileName;
    testsupport::writeFile(file, d.make(plain, testsupport::readFile(dir / "lin.pdf")));
    // Rows where MuPDF does worse skip this check; their page count is this reader's own.
    if (d.mupdfAgrees) {
        EXPECT_EQ(mupdfPages(file), d.pages) << "the fixture is not what MuPDF sees";
    }
    pdf::TSmartPDFLink link(file, "", true);
    // The file must open exactly when the row gives a page count of 0 or more.
    ASSERT_EQ(link.OK(), d.pages >= 0);
    if (link.OK()) {
        ASSERT_EQ(link.Document()->GetPageCount(), d.pages);
        // Pages are numbered from 1.
        for (int page = 1; page <= d.pages; ++page) {
            pdf::TPDFIndRef *ref = link.Document()->GetPageRef(page);
            ASSERT_NE(ref, nullptr) << "page " << page;
            // The text comparison runs only for rows marked for it, and only when pdftotext is
            // installed.
            if (!d.popplerAgrees || !testsupport::requireTools({"pdftotext"}))
                continue;
            const std::string theirs = captureCommand("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                                      " '" + file.string() + "' -");
            // Whitespace is removed from both sides, because the two extractors space text
            // differently.
            EXPECT_EQ(withoutBlanks(funnelText(*link.Document(), *ref)), withoutBlanks(theirs)) << "page " << page;
            // This keeps an empty page on both sides from passing the comparison.
            EXPECT_FALSE(withoutBlanks(theirs).empty()) << "page " << page;
        }
    } else {
        // A file that fails to open must fail as no PDF, not with another failure kind.
        EXPECT_EQ(static_cast<int>(link.Failure()), static_cast<int>(pdf::TOpenFailure::NotPDF));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedOpen, ::testing::ValuesIn(kDamages), [](const auto &info) {
    std::string name = info.param.name;
    // Every character that is not a letter or digit becomes '_', as gtest parameter names require.
    // For example, "hybrid with XRefStm off" becomes hybrid_with_XRefStm_off.
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});
