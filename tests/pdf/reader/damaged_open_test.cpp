// Damaged files that MuPDF opens must open here with the same page count; files that are no PDF
// must still say so. Each fixture is made at test time by damaging a generated file (qpdf rewrites
// it where the damage needs a linearized file); `mutool info` judges each fixture.

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <regex>

namespace {

using testsupport::TempDir;
using testsupport::captureCommand;

// MuPDF's page count of a file, -1 when it does not open it.
int mupdfPages(const std::filesystem::path &file) {
    static const std::regex pages(R"((^|\n)Pages: (\d+))");
    const std::string info = captureCommand("mutool info '" + file.string() + "' 2>/dev/null");
    std::smatch m;
    return std::regex_search(info, m, pages) ? std::stoi(m[2]) : -1;
}

std::string threePages() {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    for (int p = 0; p < 3; ++p)
        b.object(3 + p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(6 + p) +
                            " 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
    for (int p = 0; p < 3; ++p)
        b.stream(6 + p, "", "BT /F1 12 Tf 20 100 Td (Page " + std::to_string(p + 1) + ") Tj ET 0 0 m 100 100 l S\n");
    b.object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.finish(b.classicXref("/Size 10 /Root 1 0 R"));
    return b.bytes();
}

// Applies edit to the parts of a file outside stream data.
std::string outsideStreams(const std::string &file, const std::function<std::string(std::string)> &edit) {
    static const std::regex data(R"(stream\r?\n)");
    std::string out;
    std::size_t pos = 0;
    for (std::sregex_iterator it(file.begin(), file.end(), data), end; it != end; ++it) {
        const std::size_t start = static_cast<std::size_t>(it->position() + it->length());
        if (start < pos)
            continue;
        const std::size_t stop = file.find("endstream", start);
        if (stop == std::string::npos)
            break;
        out += edit(file.substr(pos, start - pos)) + file.substr(start, stop - start);
        pos = stop;
    }
    return out + edit(file.substr(pos));
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The number after the last "startxref" halved: it names no section.
std::string wrongStartxref(const std::string &file) {
    const std::size_t at = file.rfind("startxref") + 10;
    const std::size_t end = file.find_first_not_of("0123456789", at);
    return file.substr(0, at) + std::to_string(std::stol(file.substr(at, end - at)) / 2) + file.substr(end);
}

// Every in-use entry of the file's first table off by three bytes (same length: nothing moves).
std::string wrongFirstEntries(std::string file) {
    const std::size_t from = file.find("xref\n"), to = file.find("trailer", from);
    static const std::regex entry(R"((\d{10}) (\d{5}) n)");
    std::string table = file.substr(from, to - from), out;
    std::size_t pos = 0;
    for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it) {
        std::string moved = std::to_string(std::stol((*it)[1]) + 3);
        moved.insert(0, 10 - std::min<std::size_t>(10, moved.size()), '0');
        out += table.substr(pos, static_cast<std::size_t>(it->position()) - pos) + moved;
        pos = static_cast<std::size_t>(it->position()) + 10;
    }
    return file.replace(from, to - from, out + table.substr(pos));
}

// Every entry line of the last classic table rewritten by edit (offset, generation, kind).
std::string entries(const std::string &file, const std::function<std::string(long, long, char)> &edit) {
    const std::size_t from = file.rfind("xref\n0 "), to = file.find("trailer", from);
    static const std::regex entry(R"((\d{10}) (\d{5}) ([nf]) \n)");
    std::string table = file.substr(from, to - from), out;
    std::size_t pos = 0;
    for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it) {
        out += table.substr(pos, static_cast<std::size_t>(it->position()) - pos) +
               edit(std::stol((*it)[1]), std::stol((*it)[2]), (*it)[3].str()[0]);
        pos = static_cast<std::size_t>(it->position() + it->length());
    }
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
    for (int i = 0; i < 3; ++i) {
        header += std::to_string(4 + i) + " " + std::to_string(body.size()) + " ";
        body += inner[i] + " ";
    }
    b.stream(2, "/Type /ObjStm /N 3 /First " + std::to_string(header.size()), header + body);
    b.stream(7, "", "BT /F1 24 Tf 20 100 Td (Hybrid) Tj ET");
    std::string data;
    for (char i = 0; i < 3; ++i)
        data += std::string{'\x02', '\x00', '\x02', i};
    const std::size_t stm = b.size();
    b.object(3, "<< /Type /XRef /Size 8 /Index [4 3] /W [1 2 1] /Length 12 >>\nstream\n" + data + "\nendstream");
    const std::size_t xref = b.size();
    b.raw("xref\n0 4\n0000000000 65535 f \n");
    for (int n : {1, 2, 3}) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", b.offsetOf(n));
        b.raw(line);
    }
    b.raw("7 1\n");
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", b.offsetOf(7));
    b.raw(line);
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
    const auto be2 = [](std::size_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
    std::string data{'\x00', '\x00', '\x00', '\xFF'};
    data += '\x01' + be2(b.offsetOf(1)) + '\x00';
    data += std::string{'\x02', '\x00', '\x04', '\x00'} + std::string{'\x02', '\x00', '\x04', '\x01'};
    data += '\x01' + be2(b.offsetOf(4)) + '\x00';
    data += '\x01' + be2(b.size()) + '\x00';
    const std::size_t at = b.size();
    b.object(5, "<< /Type /XRef /Size 6 /W [1 2 1] /Root 1 0 R /Length 24 >>\nstream\n" + data + "\nendstream");
    b.raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
    return b.bytes();
}

struct Damage {
    const char *name;
    const char *fileName;
    std::function<std::string(const std::string &plain, const std::string &linearized)> make;
    int pages;  // -1: does not open
    bool mupdfAgrees;  // MuPDF opens it with that page count (else it does worse)
};

std::string body(const std::string &plain) { return plain.substr(plain.find('\n')); }

const Damage kDamages[] = {
    // Linearized files whose first-page section is damaged.
    {"linearized CR line ends", "a.pdf",
     [](auto &, auto &lin) { return outsideStreams(lin, [](std::string s) { return replaceAll(replaceAll(s, "\r\n", "\r "), "\n", "\r"); }); },
     3, true},
    {"linearized wrong startxref", "a.pdf", [](auto &, auto &lin) { return wrongStartxref(lin); }, 3, true},
    {"linearized wrong first-page offsets", "a.pdf", [](auto &, auto &lin) { return wrongFirstEntries(lin); }, 3, true},
    {"linearized endobj glued to the next object", "a.pdf",
     [](auto &, auto &lin) {
         return outsideStreams(lin, [](std::string s) { return std::regex_replace(s, std::regex("\nendobj\n(\\d)"), "\n\nendobj$1"); });
     },
     3, true},
    {"linearized, startxref naming the main table", "a.pdf",
     [](auto &, auto &lin) {
         const std::size_t at = lin.rfind("startxref") + 10, end = lin.find_first_not_of("0123456789", at);
         return lin.substr(0, at) + std::to_string(lin.rfind("xref\n0 ")) + lin.substr(end);
     },
     3, false},
    {"linearized, endobj glued and startxref wrong", "a.pdf",
     [](auto &, auto &lin) {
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
         return entries(plain, [](long o, long g, char k) { char l[32]; std::snprintf(l, sizeof l, "%010ld %05ld %c\n", o, g, k); return std::string(l); });
     },
     3, true},
    {"entries of 21 bytes", "a.pdf",
     [](auto &plain, auto &) {
         return entries(plain, [](long o, long g, char k) { char l[32]; std::snprintf(l, sizeof l, "%010ld %05ld %c \r\n", o, g, k); return std::string(l); });
     },
     3, true},
    {"entries without leading zeros", "a.pdf",
     [](auto &plain, auto &) {
         return entries(plain, [](long o, long g, char k) { return std::to_string(o) + " " + std::to_string(g) + " " + k + "\n"; });
     },
     3, true},
    {"table that does not parse", "a.pdf",
     [](auto &plain, auto &) {
         const std::size_t from = plain.rfind("xref\n0 "), to = plain.find("trailer", from);
         return plain.substr(0, from) + "xref\n0 10\nthis is no table\n" + plain.substr(to);
     },
     3, true},
    {"object stream that is none", "a.pdf", [](auto &, auto &) { return notAnObjectStream(); }, 1, false},
};

class DamagedOpen : public ::testing::TestWithParam<Damage> {};

void PrintTo(const Damage &d, std::ostream *os) { *os << d.name; }

}  // namespace

TEST_P(DamagedOpen, OpensWithMuPDFsPageCount) {
    if (!testsupport::requireTools({"qpdf", "mutool"}))
        return;
    const Damage &d = GetParam();
    TempDir dir;
    const std::string plain = threePages();
    testsupport::writeFile(dir / "plain.pdf", plain);
    ASSERT_EQ(testsupport::runCommand("qpdf --linearize '" + (dir / "plain.pdf").string() + "' '" +
                                      (dir / "lin.pdf").string() + "'"),
              0);
    const auto file = dir / d.fileName;
    testsupport::writeFile(file, d.make(plain, testsupport::readFile(dir / "lin.pdf")));
    if (d.mupdfAgrees) {
        EXPECT_EQ(mupdfPages(file), d.pages) << "the fixture is not what MuPDF sees";
    }
    pdf::TSmartPDFLink link(file, "", true);
    ASSERT_EQ(link.OK(), d.pages >= 0);
    if (link.OK()) {
        ASSERT_EQ(link.Document()->GetPageCount(), d.pages);
        for (int page = 1; page <= d.pages; ++page)
            EXPECT_NE(link.Document()->GetPageRef(page), nullptr) << "page " << page;
    } else {
        EXPECT_EQ(static_cast<int>(link.Failure()), static_cast<int>(pdf::TOpenFailure::NotPDF));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedOpen, ::testing::ValuesIn(kDamages), [](const auto &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});
