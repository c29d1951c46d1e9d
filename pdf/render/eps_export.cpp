/*
 * Builds an EPS document as text: a header and a prolog of short operator names, then path, state,
 * colour, image, shading and glyph commands, one line each, with lineStarts_ keeping where each
 * line begins. The interpreter writes through its Emit methods in user space, while as a canvas it
 * takes glyph outlines and pictures drawn through canvas calls. While capturing_ is set, a glyph's
 * outline goes into glyphText_ and is turned into a named procedure written once per distinct
 * outline. EmitColor records custom colours, which Finish writes into the header comments; Finish
 * therefore runs after all drawing and before saving, and Emit throws once the text would pass
 * byteLimit_.
 */
#include "pdf/render/eps_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "pdf/filters/ascii85.h"
#include "pdf/filters/flate.h"
#include "pdf/filters/predictor.h"
#include "pdf/images/dither.h"
#include "pdf/render/separation_color.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace pdf {

namespace {

// BeginDocument sets lastColor_ to this command; a colour command equal to lastColor_ is not
// written again.
constexpr std::string_view kFirstColor = "0 1 0 setrgbcolor";
// Finish looks for this line to place the custom colour comments just before it.
constexpr std::string_view kEndComments = "%%EndComments";
// A colour command containing this text is recorded for the %%DocumentCustomColors and
// %%CMYKCustomColor comments.
constexpr std::string_view kCustomColorMark = "findcmykcustomcolor";

// A line inside a glyph procedure is packed up to about this length (DSC keeps lines below 255).
constexpr std::size_t kProcedureLine = 200;

// The names follow the PDF operators, so a line such as "10 20 m" reads the same as in the PDF.
constexpr std::array<std::string_view, 18> kProlog = {
    "/c { curveto } def", "/cm { concat } def",   "/cp { currentpoint } def", "/f { fill } def",
    "/f* { eofill } def", "/h { closepath } def", "/j { setlinejoin } def",   "/J { setlinecap } def",
    "/l { lineto } def",  "/m { moveto } def",    "/n { newpath } def",       "/q { gsave } def",
    "/Q { grestore } def", "/s { stroke } def",   "/w { setlinewidth } def",  "/W { clip } def",
    "/W* { eoclip } def",
    // a b c d e f /name P: runs the outline procedure under that matrix; the path stays, the
    // matrix goes back.
    "/P { /Gp exch load def 6 array astore /Gm matrix currentmatrix def concat Gp Gm setmatrix } bind def",
};

// The trailing space separates this number from whatever is appended next on the same line.
std::string intText(long long n) { return IntToText(n) + ' '; }

// The end of the PostScript string that opens at text[open] ("("): just behind its closing ")",
// escaped characters and balanced parentheses inside it skipped; the end of text when it never closes.
std::size_t endOfPostScriptString(std::string_view text, std::size_t open) {
    // depth counts nested parentheses: for "(a(b)c) x" opened at 0 the result is 7, just past the
    // outer ")".
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        // A backslash skips the character after it, so "\)" does not close the string.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// The 1-bit rows of a mask from the picture's alpha (white where it is opaque), dithered at the
// size given; rows of whole bytes, the first pixel in the high bit.
std::string maskRows(const TPDFBitmap &picture, int width, int height) {
    // The picture has four bytes per pixel; its alpha byte is copied into the first three bytes so
    // the dither sees it as grey.
    TPDFBitmap alpha(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t *from = picture.Row(y);
        std::uint8_t *to = alpha.Row(y);
        for (int x = 0; x < picture.Width(); ++x, from += 4, to += 4)
            to[0] = to[1] = to[2] = from[3];
    }
    const std::vector<std::uint8_t> bits = DitherToMonochrome(alpha.Scaled(width, height));
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes, the last 6 bits zero.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::string rows(rowBytes * static_cast<std::size_t>(height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bits[static_cast<std::size_t>(y) * width + x])
                rows[y * rowBytes + x / 8] = static_cast<char>(rows[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
    return rows;
}

// The rows behind PNG filter bytes, each row's filter (None, Sub, Up, Average, Paeth) the one whose
// bytes, taken as signed, sum smallest: Flate packs the differences of a smooth picture far
// tighter than its samples. bpp: bytes per pixel, at least 1.
std::string pngPredictedRows(std::string_view rows, std::size_t rowBytes, std::size_t bpp) {
    if (rowBytes == 0)
        return {};
    // A trailing partial row is dropped.
    const std::size_t count = rows.size() / rowBytes;
    std::string out;
    out.reserve(count * (rowBytes + 1));
    const std::string zeros(rowBytes, '\0');
    std::array<std::string, 5> filtered;
    for (std::string &f : filtered)
        f.resize(rowBytes);
    for (std::size_t y = 0; y < count; ++y) {
        const auto *row = reinterpret_cast<const std::uint8_t *>(rows.data() + y * rowBytes);
        // The first row is predicted from a row of zeros, as in PNG.
        const auto *up = reinterpret_cast<const std::uint8_t *>(y ? rows.data() + (y - 1) * rowBytes : zeros.data());
        std::array<std::uint64_t, 5> cost{};
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Pixels in the first bpp bytes of a row have no left neighbour and use 0.
            const std::uint8_t left = i >= bpp ? row[i - bpp] : 0, upperLeft = i >= bpp ? up[i - bpp] : 0;
            const std::array<std::uint8_t, 5> value = {
                row[i], static_cast<std::uint8_t>(row[i] - left), static_cast<std::uint8_t>(row[i] - up[i]),
                static_cast<std::uint8_t>(row[i] - ((left + up[i]) >> 1)),
                static_cast<std::uint8_t>(row[i] - PaethSelect(left, up[i], upperLeft))};
            for (std::size_t f = 0; f < 5; ++f) {
                filtered[f][i] = static_cast<char>(value[f]);
                // Each byte counts as a signed difference: 250 costs 6 and 3 costs 3.
                cost[f] += value[f] < 128 ? value[f] : 256 - value[f];
            }
        }
        // Ties go to the lowest filter number; that number, 0 to 4, is written as the row's first
        // byte, which Predictor 15 reads back when decoding.
        const std::size_t best = static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
        out += static_cast<char>(best);
        out += filtered[best];
    }
    return out;
}

std::string rgbRows(const TPDFBitmap &picture) {
    std::string rows;
    rows.reserve(static_cast<std::size_t>(picture.Width()) * picture.Height() * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t *p = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x, p += 4)
            rows += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
    }
    return rows;
}

}  // namespace

// 3.14159265 gives "3.1415 " (the digits are cut, not rounded), 0.00012345 gives "0.0001 ", and
// 2.5 gives "2.5 ".
std::string EPSNumber(double x) {
    // The general decimal text (15 significant digits) cut after four places, built from the
    // digits in place: this is most of what a page of paths costs.
    if (!(std::fabs(x) < 1e10))
        return TrimNumberText(FormatPDFNumber(0, 4, x)) + ' ';
    // Anything below 1e-5 shows no digit within four places.
    if (x == 0 || std::fabs(x) < 1e-5)
        return "0 ";
    char sci[32];
    // Precision 14 gives 15 significant digits in the form d.ddddddddddddddde±XX.
    const char *end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, 14).ptr;
    const bool negative = sci[0] == '-';
    const char *mantissa = sci + (negative ? 1 : 0);
    char digits[15];
    digits[0] = mantissa[0];
    std::copy(mantissa + 2, mantissa + 16, digits + 1);
    // Past the first digit, the point, 14 more digits and the "e".
    const char *e = mantissa + 17;
    int exponent = 0;
    std::from_chars(e + (*e == '+' ? 1 : 0), end, exponent);
    const auto digitAt = [&](int i) { return i >= 0 && i < 15 ? digits[i] : '0'; };
    char out[32];
    char *p = out;
    if (negative)
        *p++ = '-';
    const char *number = p;
    if (exponent < 0)
        *p++ = '0';
    // An exponent of 2 with digits 12345 writes the integer part "123"; a negative exponent writes
    // only "0".
    for (int i = 0; i <= exponent; ++i)
        *p++ = digitAt(i);
    char *point = p;
    *p++ = '.';
    for (int i = 1; i <= 4; ++i)
        *p++ = digitAt(exponent + i);
    // "7.0000" is trimmed to "7" and "2.5000" to "2.5".
    while (p[-1] == '0')
        --p;
    if (p[-1] == '.')
        --p;
    // -0.00002 would come out as "-0"; a value that is zero at four places is written as "0 "
    // without a sign.
    if (p == point && std::all_of(number, static_cast<const char *>(p), [](char c) { return c == '0'; }))
        return "0 ";
    *p++ = ' ';
    return std::string(out, p);
}

TPDFEPSExport::TPDFEPSExport() : TPDFNullCanvas(false) {}

void TPDFEPSExport::BeginDocument(double left, double bottom, double right, double top) {
    Clear();
    lastColor_ = kFirstColor;
    // Bounding box values are rounded to whole numbers, clamped to ±1e15, and 0 when not finite.
    const auto whole = [](double v) { return intText(std::isfinite(v) ? std::llrint(std::clamp(v, -1e15, 1e15)) : 0); };
    Emit("%!PS-Adobe-3.0 EPSF-3.0");
    Emit("%%BoundingBox: " + whole(left) + whole(bottom) + whole(right) + whole(top));
    Emit("%%Creator: (DovrelTarnwell)");
    // Shadings are written as shfill, which LanguageLevel 3 brought.
    Emit("%%LanguageLevel: 3");
    Emit("%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)");
    Emit(kEndComments);
    Emit("%%DovrelTarnwell-Start");
    // The prolog lines go between the two marker comments.
    for (const std::string_view line : kProlog)
        Emit(line);
    Emit("%%DovrelTarnwell-End");
}

void TPDFEPSExport::Clear() {
    text_.clear();
    glyphProcedures_.clear();
    glyphText_.clear();
    capturing_ = false;
    lineStarts_.clear();
    limitReached_ = false;
}

// Writes past capturing and the byte limit; Finish uses it for %%EOF.
void TPDFEPSExport::Append(std::string_view line) {
    lineStarts_.push_back(text_.size());
    text_ += line;
    text_ += "\r\n";
}

void TPDFEPSExport::Emit(std::string_view line) {
    // One trailing space is dropped, since intText and EPSNumber leave one after every number.
    if (line.ends_with(' '))
        line.remove_suffix(1);
    if (capturing_) {
        if (!glyphText_.empty()) {
            // Commands in a glyph procedure are joined by spaces until a line would reach
            // kProcedureLine: a line of 190 characters followed by a 15-character command starts a
            // new line.
            const bool full = glyphText_.size() - glyphLineStart_ + line.size() >= kProcedureLine;
            glyphText_ += full ? '\n' : ' ';
            if (full)
                glyphLineStart_ = glyphText_.size();
        }
        glyphText_ += line;
        return;
    }
    // The 2 counts the CRLF. limitReached_ stays set until Clear, so every later Emit throws too.
    if (text_.size() + line.size() + 2 > byteLimit_)
        limitReached_ = true;
    if (limitReached_)
        throw platform::Exception("The EPS text would pass its limit of " + std::to_string(byteLimit_) + " bytes");
    Append(line);
}

std::vector<std::string> TPDFEPSExport::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(lineStarts_.size());
    for (std::size_t i = 0; i < lineStarts_.size(); ++i) {
        const std::size_t end = i + 1 < lineStarts_.size() ? lineStarts_[i + 1] : text_.size();
        // The 2 drops each line's CRLF.
        lines.push_back(text_.substr(lineStarts_[i], end - lineStarts_[i] - 2));
    }
    return lines;
}

void TPDFEPSExport::Finish() {
    std::size_t at = 0;
    // Finds the %%EndComments line; if it is missing, no custom colour comments are written.
    while (at < lineStarts_.size() && std::string_view(text_).substr(lineStarts_[at], kEndComments.size() + 2) !=
                                          std::string(kEndComments) + "\r\n")
        ++at;
    if (at < lineStarts_.size() && !customColors_.empty()) {
        // The name is read as the string it is written as, so an escaped ")" does not end it.
        std::vector<std::string> comments;
        // The first list gives each colour's name as the parenthesised string; the second repeats
        // each command up to the end of that string. Each list opens with its comment and
        // continues with "%%+" lines.
        for (std::size_t i = 0; i < customColors_.size(); ++i) {
            const std::string &command = customColors_[i];
            const std::size_t open = command.find('(');
            const std::size_t close = endOfPostScriptString(command, open);
            comments.push_back((i == 0 ? "%%DocumentCustomColors: " : "%%+ ") + command.substr(open, close - open));
        }
        for (std::size_t i = 0; i < customColors_.size(); ++i) {
            const std::string &command = customColors_[i];
            const std::size_t close = endOfPostScriptString(command, command.find('('));
            comments.push_back((i == 0 ? "%%CMYKCustomColor: " : "%%+ ") + command.substr(0, close));
        }
        // The comments go in as lines of their own before %%EndComments; the lines behind move.
        const std::size_t where = lineStarts_[at];
        std::string inserted;
        std::vector<std::size_t> starts;
        for (const std::string &comment : comments) {
            starts.push_back(where + inserted.size());
            inserted += comment;
            inserted += "\r\n";
        }
        text_.insert(where, inserted);
        // The lines from %%EndComments onward move by the inserted length and the new starts go
        // before them, so lineStarts_ stays in order and Lines() still cuts the text correctly.
        for (std::size_t i = at; i < lineStarts_.size(); ++i)
            lineStarts_[i] += inserted.size();
        lineStarts_.insert(lineStarts_.begin() + static_cast<std::ptrdiff_t>(at), starts.begin(), starts.end());
    }
    // Appended past the byte limit, so a document that reached its limit can still be closed.
    Append("%%EOF");
}

void TPDFEPSExport::SaveToString(std::string &out) const { out += text_; }

void TPDFEPSExport::SaveToStream(platform::TStream &stream) const {
    stream.Write(text_.data(), static_cast<std::int64_t>(text_.size()));
}

void TPDFEPSExport::EmitNewPath() { Emit("n"); }

void TPDFEPSExport::EmitMoveTo(double x, double y) { Emit(EPSNumber(x) + EPSNumber(y) + "m"); }

void TPDFEPSExport::EmitLineTo(double x, double y) { Emit(EPSNumber(x) + EPSNumber(y) + "l"); }

void TPDFEPSExport::EmitCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    Emit(EPSNumber(x1) + EPSNumber(y1) + EPSNumber(x2) + EPSNumber(y2) + EPSNumber(x3) + EPSNumber(y3) + "c");
}

void TPDFEPSExport::EmitCurveFromCurrent(double x2, double y2, double x3, double y3) {
    Emit("cp " + EPSNumber(x2) + EPSNumber(y2) + EPSNumber(x3) + EPSNumber(y3) + "c");
}

void TPDFEPSExport::EmitCurveToEnd(double x1, double y1, double x3, double y3) {
    EmitCurveTo(x1, y1, x3, y3, x3, y3);
}

void TPDFEPSExport::EmitClosePath() { Emit("h"); }

void TPDFEPSExport::EmitFill(bool evenOdd) { Emit(evenOdd ? "f*" : "f"); }

void TPDFEPSExport::EmitStroke() { Emit("s"); }

void TPDFEPSExport::EmitClip(bool evenOdd) { Emit(evenOdd ? "W*" : "W"); }

void TPDFEPSExport::EmitConcat(const TPDFMatrix &m) {
    Emit("[ " + EPSNumber(m.a) + EPSNumber(m.b) + EPSNumber(m.c) + EPSNumber(m.d) + EPSNumber(m.e) + EPSNumber(m.f) +
         "] cm");
}

void TPDFEPSExport::EmitSave() {
    Emit("q");
    // lastColor_ is saved with q and restored with Q, following PostScript's own gsave and
    // grestore, so that after Q a colour set inside the pair is written again rather than skipped.
    colorStack_.push_back(lastColor_);
}

void TPDFEPSExport::EmitRestore() {
    Emit("Q");
    if (!colorStack_.empty()) {
        lastColor_ = std::move(colorStack_.back());
        colorStack_.pop_back();
    }
}

void TPDFEPSExport::EmitLineCap(int cap) { Emit(intText(cap) + "J"); }

void TPDFEPSExport::EmitLineJoin(int join) { Emit(intText(join) + "j"); }

void TPDFEPSExport::EmitLineWidth(double width) { Emit(EPSNumber(width) + "w"); }

void TPDFEPSExport::EmitColor(std::string_view psColor) {
    // A state no colour operator set yet has no command: PostScript's own black stands.
    if (psColor.empty())
        return;
    // Colorant names are case-sensitive in PostScript: "Gold" and "GOLD" are two plates.
    if (psColor.find(kCustomColorMark) != std::string_view::npos &&
        std::find(customColors_.begin(), customColors_.end(), psColor) == customColors_.end())
        customColors_.emplace_back(psColor);
    // A colour equal to the one in force is not written again.
    if (psColor == lastColor_)
        return;
    Emit(psColor);
    lastColor_ = psColor;
}

void TPDFEPSExport::WriteImageData(const std::string &rows, std::string_view streamName, int columns, int colors,
                                   int bits) {
    // 10 columns of 3 colours at 8 bits take 30 bytes, with 3 bytes per pixel; a 10-column 1-bit
    // mask takes 2 bytes, with bpp 1.
    const std::size_t rowBytes = (static_cast<std::size_t>(columns) * colors * bits + 7) / 8;
    const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(colors) * bits / 8);
    // The reader undoes ASCII85 and then Flate with the PNG predictor; ReusableStreamDecode keeps
    // the decoded data so that resetfile can replay it for each later drawing of the same image.
    Emit("currentfile /ASCII85Decode filter << /Predictor 15 /Colors " + intText(colors) + "/BitsPerComponent " +
         intText(bits) + "/Columns " + intText(columns) + ">> /FlateDecode filter");
    Emit("/ReusableStreamDecode filter");
    Emit(ASCII85EncodeText(FlateEncode(pngPredictedRows(rows, rowBytes, bpp))));
    Emit("/" + std::string(streamName) + " exch def");
}

void TPDFEPSExport::WriteImageDictionary(std::string_view dictionary, int width, int height, int bits,
                                         std::string_view source, std::string_view decode) {
    const std::string dict(dictionary);
    Emit("/" + dict + " 8 dict def");
    Emit(dict + " begin");
    Emit("/ImageType 1 def");
    Emit("/Width " + intText(width) + "def");
    Emit("/Height " + intText(height) + "def");
    Emit("/BitsPerComponent " + intText(bits) + "def");
    Emit("/DataSource " + std::string(source) + " def");
    Emit("/MultipleDataSources false def");
    // [w 0 0 -h 0 h] maps the image's first row to the top of the unit square.
    Emit("/ImageMatrix [ " + intText(width) + "0 0 " + intText(-height) + "0 " + intText(height) + "] def");
    Emit("/Decode [ " + std::string(decode) + " ] def");
    Emit("end");
}

void TPDFEPSExport::EmitShading(const std::vector<std::string> &dictionary) {
    for (std::size_t i = 0; i < dictionary.size(); ++i)
        Emit(i + 1 < dictionary.size() ? dictionary[i] : dictionary[i] + " >> shfill");
}

void TPDFEPSExport::EmitImage(const TPDFBitmap &picture, const std::string &name) {
    const bool masked = picture.HasAlpha();
    // The picture's colour space is set in a state of its own, which ends with it: an inline image
    // must not leave the colour of the next fill behind, and a later use after a grestore must
    // find DeviceRGB again.
    Emit("q");
    // The data and dictionaries for a name are written only once; later uses reset the stored
    // streams and draw again.
    const bool first = std::find(imageNames_.begin(), imageNames_.end(), name) == imageNames_.end();
    if (!first)
        Emit("/DeviceRGB setcolorspace");
    if (first) {
        imageNames_.push_back(name);
        // The mask at twice the size keeps the edges of dithered soft masks finer than the image;
        // a mask that large would be too big is dithered at the image's own size.
        const int scale = TPDFBitmap::SizeAllowed(std::int64_t{2} * picture.Width(), std::int64_t{2} * picture.Height()) ? 2 : 1;
        const int maskWidth = picture.Width() * scale, maskHeight = picture.Height() * scale;
        if (masked)
            WriteImageData(maskRows(picture, maskWidth, maskHeight), "maskstreamfor" + name, maskWidth, 1, 1);
        WriteImageData(rgbRows(picture), "datastreamfor" + name, picture.Width(), 3, 8);
        Emit("/DeviceRGB setcolorspace");
        WriteImageDictionary("ImageDataDictionaryfor" + name, picture.Width(), picture.Height(), 8,
                             "datastreamfor" + name, "0 1 0 1 0 1");
        if (masked) {
            WriteImageDictionary("ImageMaskDictionaryfor" + name, maskWidth, maskHeight, 1, "maskstreamfor" + name,
                                 "1 0");
            Emit("/MaskedImageDictionaryfor" + name + " 7 dict def");
            Emit("MaskedImageDictionaryfor" + name + " begin");
            Emit("/ImageType 3 def");
            Emit("/InterleaveType 3 def");
            Emit("/MaskDict ImageMaskDictionaryfor" + name + " def");
            Emit("/DataDict ImageDataDictionaryfor" + name + " def");
            Emit("end");
        }
    }
    if (masked) {
        Emit("maskstreamfor" + name + " resetfile");
        Emit("datastreamfor" + name + " resetfile");
        Emit("MaskedImageDictionaryfor" + name + " image");
    } else {
        Emit("datastreamfor" + name + " resetfile");
        Emit("ImageDataDictionaryfor" + name + " image");
    }
    Emit("Q");
}

bool TPDFEPSExport::EmitGlyph(const std::function<void(TPDFGenericCanvas *)> &draw, const TPDFMatrix &m) {
    // Each glyph starts a fresh capture.
    glyphText_.clear();
    glyphLineStart_ = 0;
    capturing_ = true;
    try {
        draw(this);
    } catch (...) {
        capturing_ = false;
        throw;
    }
    capturing_ = false;
    // A glyph that draws nothing writes nothing and still counts as drawn.
    if (glyphText_.empty())
        return true;
    // An identical outline reuses its number; numbers follow first use, so the procedures are
    // named g0, g1, g2 and so on.
    const auto [at, added] = glyphProcedures_.try_emplace(glyphText_, glyphProcedures_.size());
    const std::string name = "g" + IntToText(static_cast<long long>(at->second));
    if (added) {
        Emit("/" + name + " {");
        // The captured text is written line by line at its '\n' breaks, each line kept below
        // kProcedureLine.
        for (std::size_t from = 0; from < glyphText_.size();) {
            const std::size_t end = std::min(glyphText_.find('\n', from), glyphText_.size());
            Emit(std::string_view(glyphText_).substr(from, end - from));
            from = end + 1;
        }
        Emit("} bind def");
    }
    // The placement scales thousandths of an em down to the font size: its linear part needs
    // more places than the coordinates do.
    const auto fine = [](double v) { return TrimNumberText(FormatPDFNumber(0, 7, v)) + ' '; };
    // Runs the prolog's P, for example "0.012 0 0 0.012 100 200 /g0 P", which draws the outline
    // under that matrix and then restores the matrix.
    Emit(fine(m.a) + fine(m.b) + fine(m.c) + fine(m.d) + EPSNumber(m.e) + EPSNumber(m.f) + "/" + name + " P");
    return true;
}

void TPDFEPSExport::BeginPath() {
    // A glyph procedure adds to the path of its text; the text's own "n" starts it.
    if (!capturing_)
        EmitNewPath();
}

void TPDFEPSExport::MoveTo(double x, double y) {
    EmitMoveTo(x, y);
    currentX_ = x;
    currentY_ = y;
}

void TPDFEPSExport::LineTo(double x, double y) {
    EmitLineTo(x, y);
    currentX_ = x;
    currentY_ = y;
}

void TPDFEPSExport::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    EmitCurveTo(x1, y1, x2, y2, x3, y3);
    currentX_ = x3;
    currentY_ = y3;
}

void TPDFEPSExport::QuadCurveTo(double x1, double y1, double x2, double y2) {
    // The quadratic from the current point becomes a cubic with controls two thirds of the way
    // towards its control point: from (0, 0) through (3, 3) to (6, 0) the controls are (2, 2) and
    // (4, 2).
    const long double x0 = currentX_, y0 = currentY_, cx = x1, cy = y1, x = x2, y = y2;
    const long double third = 1.0L / 3;
    EmitCurveTo(static_cast<double>(x0 + (cx - x0) * 2 * third), static_cast<double>(y0 + (cy - y0) * 2 * third),
                static_cast<double>(cx + (x - cx) * third), static_cast<double>(cy + (y - cy) * third), x2, y2);
    currentX_ = x2;
    currentY_ = y2;
}

void TPDFEPSExport::ClosePath() { EmitClosePath(); }

void TPDFEPSExport::StrokePath() { EmitStroke(); }

void TPDFEPSExport::FillPath() { EmitFill(false); }

void TPDFEPSExport::FillStrokePath() {
    // In PostScript a fill ends the path; filling inside q and Q brings the path back for the
    // stroke.
    Emit("q");
    EmitFill(false);
    Emit("Q");
    EmitStroke();
}

void TPDFEPSExport::DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2, double x3,
                              double y3) {
    const std::string_view pixels(reinterpret_cast<const char *>(bitmap.Bits()),
                                  static_cast<std::size_t>(bitmap.Stride()) * bitmap.Height());
    // The name is built from the size, a hash of the pixel bytes and "a" for alpha, so the same
    // pixels drawn again reuse the stored image.
    const std::string name = "Drawn" + IntToText(bitmap.Width()) + "x" + IntToText(bitmap.Height()) + "." +
                             IntToHexText(std::hash<std::string_view>{}(pixels), 16) + (bitmap.HasAlpha() ? "a" : "");
    EmitSave();
    // The unit square maps so that (x1, y1) is the top-left corner, (x2, y2) the top-right and
    // (x3, y3) the bottom-left corner of the picture.
    EmitConcat({x2 - x1, y2 - y1, x1 - x3, y1 - y3, x3, y3});
    EmitImage(bitmap, name);
    EmitRestore();
}

}  // namespace pdf
