// Glyph outlines decoded per second by our Type 1, CFF and TrueType decoders, beside FreeType
// loading the same outlines from the same font files (unscaled, unhinted).

#include "command_line.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "pdf/canvas/generic_shape.h"
#include "pdf/fonts/cff_decoder.h"
#include "pdf/fonts/truetype_outline.h"
#include "pdf/fonts/truetype_parser.h"
#include "pdf/fonts/type1_decoder.h"

namespace {

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs pass() (which decodes `glyphs` outlines) for at least half a second; glyphs per second.
double rate(std::size_t glyphs, const std::function<void()> &pass) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::size_t passes = 0;
    double seconds = 0;
    do {
        pass();
        ++passes;
        seconds = std::chrono::duration<double>(clock::now() - start).count();
    } while (seconds < 0.5);
    return static_cast<double>(glyphs * passes) / seconds;
}

int sink(const FT_Vector *, void *user) {
    ++*static_cast<std::size_t *>(user);
    return 0;
}
int sink2(const FT_Vector *, const FT_Vector *, void *user) { return sink(nullptr, user); }
int sink3(const FT_Vector *, const FT_Vector *, const FT_Vector *, void *user) { return sink(nullptr, user); }

double freeTypeRate(const std::string &file, std::size_t &glyphs) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0)
        return 0;
    glyphs = static_cast<std::size_t>(face->num_glyphs);
    static const FT_Outline_Funcs funcs = {sink, sink, sink2, sink3, 0, 0};
    std::size_t segments = 0;
    const double r = rate(glyphs, [&] {
        for (FT_Long g = 0; g < face->num_glyphs; ++g)
            if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &segments);
    });
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return r;
}

void report(const char *decoder, const std::string &file, std::size_t glyphs, double ours) {
    std::size_t ftGlyphs = 0;
    const double reference = freeTypeRate(file, ftGlyphs);
    std::printf("%-9s %-28s %6zu glyphs  ours %10.0f glyphs/s  FreeType %10.0f glyphs/s  ratio %.2f\n", decoder,
                std::filesystem::path(file).filename().c_str(), glyphs, ours, reference, reference > 0 ? ours / reference : 0);
}

// Type 1 and CFF: translate the charstring and build the outline, for every glyph, uncached.
double type1Rate(pdf::TPDFCharStringFont &decoder) {
    const auto &names = decoder.CharStringNames();
    return rate(names.size(), [&] {
        for (const auto &name : names) {
            decoder.TranslateGlyph(name);
            pdf::TPDFGenericShape shape;
            pdf::ReplayGlyphCommands(decoder.Commands(), shape);
        }
    });
}

}  // namespace

constexpr const char *kUsage =
    "usage: font_bench\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {}, 0);
    const std::string t1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    const std::string otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (std::filesystem::exists(t1)) {
        pdf::TPDFType1Decoder decoder;
        decoder.LoadFontFile(readFile(t1), 0, 0, 0);
        decoder.LoadType1Program();
        decoder.LoadPrivatePart();
        report("Type 1", t1, decoder.CharStringNames().size(), type1Rate(decoder));
    }
    if (std::filesystem::exists(otf)) {
        pdf::TPDFCFFDecoder decoder;
        decoder.LoadCFF(readFile(otf));
        report("CFF", otf, decoder.CharStringNames().size(), type1Rate(decoder));
    }
    if (std::filesystem::exists(ttf)) {
        const std::string data = readFile(ttf);
        pdf::TPDFTrueTypeParser parser;
        parser.LoadFromText(data);
        const double ours = rate(static_cast<std::size_t>(parser.GetGlyphCount()), [&] {
            for (int g = 0; g < parser.GetGlyphCount(); ++g) {
                pdf::TPDFGenericShape shape;
                pdf::AppendTrueTypeGlyph(parser, g, pdf::TPDFMatrix{}, shape);
            }
        });
        report("TrueType", ttf, static_cast<std::size_t>(parser.GetGlyphCount()), ours);
        // The parser decodes every glyph when it loads; its cost per glyph, for comparison.
        const double load = rate(static_cast<std::size_t>(parser.GetGlyphCount()), [&] {
            pdf::TPDFTrueTypeParser fresh;
            fresh.LoadFromText(data);
        });
        std::printf("%-9s %-28s load and decode all glyphs: %10.0f glyphs/s\n", "TrueType", "DejaVuSans.ttf", load);
    }
    return 0;
}
