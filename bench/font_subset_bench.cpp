// The writer's font programs: the Unicode subset of DejaVu Sans for 200 characters (font data
// read, character table built, 200 characters used, subset written) and the one-byte subset of
// Liberation Sans for the printable Windows-1252 codes, beside fontTools' pyftsubset for the same
// characters (the whole process: that is what a writer calling it would pay).

#include "command_line.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fonts/font_data.h"
#include "pdf/writer/ansi_font_subset.h"
#include "pdf/writer/ttf_data.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// 200 characters of Latin, Latin-1, Greek and Cyrillic text.
std::vector<std::uint16_t> Characters() {
    std::vector<std::uint16_t> codes;
    for (std::uint16_t c = 0x21; c < 0x7F; ++c)
        codes.push_back(c);
    for (std::uint16_t c = 0xC0; c < 0xFF && codes.size() < 130; ++c)
        codes.push_back(c);
    for (std::uint16_t c = 0x391; c < 0x3CA && codes.size() < 160; ++c)
        codes.push_back(c);
    for (std::uint16_t c = 0x410; codes.size() < 200; ++c)
        codes.push_back(c);
    return codes;
}

template <typename F>
double Best(int runs, F f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        best = std::min(best, Milliseconds(Clock::now() - start));
    }
    return best;
}

}  // namespace

constexpr const char *kUsage =
    "usage: font_subset_bench\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {}, 0);
    const auto dejavu = platform::TFontData::Installed("DejaVu Sans", false, false);
    const auto liberation = platform::TFontData::Installed("Liberation Sans", false, false);
    if (!dejavu || !liberation) {
        std::fprintf(stderr, "DejaVu Sans and Liberation Sans must be installed\n");
        return 1;
    }
    const std::vector<std::uint16_t> codes = Characters();
    std::size_t unicodeSize = 0, ansiSize = 0;
    const double unicode = Best(20, [&] {
        pdfwriter::TTTFData data(dejavu, true);
        for (const auto c : codes)
            data.UseChar(c);
        unicodeSize = data.SaveSubsetToStream().size();
    });
    // The same with the installed face looked up through fontconfig and its file read.
    const double withLookup = Best(20, [&] {
        pdfwriter::TTTFData data("DejaVu Sans", true, 0);
        for (const auto c : codes)
            data.UseChar(c);
        unicodeSize = data.SaveSubsetToStream().size();
    });
    std::vector<std::uint16_t> ansi;
    for (unsigned c = 33; c < 256; ++c)
        if (c != 160 && pdfwriter::UnicodeToAnsi(pdfwriter::AnsiToUnicode(static_cast<std::uint8_t>(c))) == c)
            ansi.push_back(pdfwriter::AnsiToUnicode(static_cast<std::uint8_t>(c)));
    std::sort(ansi.begin(), ansi.end());
    const double oneByte = Best(20, [&] { ansiSize = pdfwriter::TAnsiFontSubset(liberation).MakeSubset(ansi).size(); });

    std::string unicodes;
    for (const auto c : codes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%04X", unicodes.empty() ? "" : ",", c);
        unicodes += hex;
    }
    const std::string command = "/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
                                "--unicodes=" + unicodes + " --output-file=/tmp/font_subset_bench.ttf 2>/dev/null";
    const double pyftsubset = Best(3, [&] {
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "pyftsubset failed\n");
    });
    std::printf("Unicode subset, DejaVu Sans, 200 characters: %.2f ms (%zu bytes)\n", unicode, unicodeSize);
    std::printf("  with font lookup and file read:           %.2f ms\n", withLookup);
    std::printf("pyftsubset, same characters (process):      %.1f ms -> ratio %.4f\n", pyftsubset, unicode / pyftsubset);
    std::printf("One-byte subset, Liberation Sans, %zu codes: %.2f ms (%zu bytes)\n", ansi.size(), oneByte, ansiSize);
    return 0;
}
