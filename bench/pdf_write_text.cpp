// The PDF writer on text: a UTF-8 text file written as pages of text in an installed font
// (one-byte text, or UTF-16 text with --unicode), beside pdftocairo -pdf writing the same pages
// again from our file (Poppler reading and Cairo writing: the anchor for a whole PDF writer).
//
// usage: pdf_write_text --text FILE.txt --font FAMILY [--unicode] [--pages N] [--out FILE.pdf]
//   Our file goes to --out (the next free "FILE[n]" name when FILE exists) and Cairo's beside it
//   as FILE_cairo.pdf; without --out both are fresh files in /tmp, so that runs side by side never
//   write over each other. Both names used are printed.

#include "command_line.h"
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_cpu.h"
#include "platform/cp1252.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::u16string Utf16(const std::string &utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// A new empty file in /tmp that no other run can take; empty when none can be made.
std::string FreshFile(const char *stem)
{
    std::string name = std::string("/tmp/") + stem + "_XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return {};
    close(fd);
    return name;
}

}  // namespace

constexpr const char *kUsage =
    "usage: pdf_write_text --text FILE.txt --font FAMILY [--unicode] [--pages N] [--out FILE.pdf]\n";

int main(int argc, char **argv)
{
    bench::CheckCommandLine(argc, argv, kUsage, {{"--text", true}, {"--font", true}, {"--pages", true}, {"--out", true}, {"--unicode"}}, 0);
    std::string textFile, family = "Liberation Sans", out, again;
    bool unicode = false;
    int pages = 100;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--text" && i + 1 < argc) textFile = argv[++i];
        else if (arg == "--font" && i + 1 < argc) family = argv[++i];
        else if (arg == "--pages" && i + 1 < argc) pages = std::atoi(argv[++i]);
        else if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (arg == "--unicode") unicode = true;
    }
    if (textFile.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (out.empty()) {
        // The writer never writes over a file (it takes the next "[n]" name): the reserved name is
        // let go for it to take.
        out = FreshFile("pdf_write_text");
        if (!out.empty()) std::remove(out.c_str());
        again = FreshFile("pdf_write_text_cairo");
    } else {
        const bool pdfName = out.size() > 4 && out.compare(out.size() - 4, 4, ".pdf") == 0;
        again = (pdfName ? out.substr(0, out.size() - 4) : out) + "_cairo.pdf";
    }
    if (out.empty() || again.empty()) {
        std::perror("pdf_write_text: no output file in /tmp");
        return 1;
    }
    std::ifstream in(textFile, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < whole.size();) {
        std::size_t end = whole.find('\n', at);
        if (end == std::string::npos) end = whole.size();
        lines.push_back(whole.substr(at, end - at));
        at = end + 1;
    }
    if (lines.empty()) lines.push_back("");
    const auto start = Clock::now();
    pdfwriter::TPDFWriterDocument doc;
    doc.SetFileName(out);
    doc.Compression = pdfwriter::ctFlate;
    doc.AutoCreateURL = false;
    doc.BeginDoc();
    std::size_t next = 0;
    for (int p = 0; p < pages; ++p) {
        if (p > 0) doc.NewPage();
        pdfwriter::TPDFPage &page = *doc.CurrentPage();
        page.SetActiveFont(family, 0, 10);
        for (int row = 0; row < 60; ++row, ++next) {
            const std::string &line = lines[next % lines.size()];
            if (unicode) {
                const std::u16string wide = Utf16(line);
                page.DevWideTextOut(wide.data(), static_cast<int>(wide.size()), 40, 40 + 12 * row, 0);
            } else {
                page.DevTextOut(platform::cp1252::fromUtf8(line), 40, 40 + 12 * row, 0);
            }
        }
    }
    doc.EndDoc();
    const double ours = Milliseconds(Clock::now() - start);
    out = doc.UsedFileName();
    const auto cairoStart = Clock::now();
    const int rc = std::system(("pdftocairo -pdf " + bench::shellQuote(out) + " " + bench::shellQuote(again)).c_str());
    const double cairo = Milliseconds(Clock::now() - cairoStart);
    std::printf("%d pages of %s text in %s: %.1f ms; pdftocairo -pdf of the same pages: %.1f ms%s -> ratio %.3f\n",
                pages, unicode ? "UTF-16" : "one-byte", family.c_str(), ours, cairo, rc ? " (failed)" : "", ours / cairo);
    std::printf("ours: %s\npdftocairo: %s\n", out.c_str(), again.c_str());
    return 0;
}
