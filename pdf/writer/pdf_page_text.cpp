// The text operations of the page: lazy font selection, the text matrix, spacing and scaling,
// one-byte, UTF-16, spaced and glyph text, widths, decoration bars and link detection.
#include <algorithm>
#include <cmath>

#include "pdf/writer/pdf_annotations.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/page_document.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/text_links.h"
#include "pdf/writer/writer_fonts.h"

namespace pdfwriter {

namespace {

constexpr double kDegToRad = 0.017453292519943295769;
constexpr char16_t kBlank = u' ', kNoBreakSpace = u'\u00A0';

// Every number written to the content goes through this formatting, so comparing written text
// matches what appears in the file.
std::string f(double v) { return FormatPDFFloat(v); }

// Values that write the same text are the same value: a run's spacing of 1e-8 is no change.
bool SameWritten(double a, double b) { return a == b || f(a) == f(b); }

// Adds values[from] through values[from + count − 1] in double; the caller guarantees that many
// entries.
double Sum(const float *values, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += values[i];
    return sum;
}

}  // namespace

// ---- text state ----

void TPDFPage::BeginText()
{
    // Opens one text object for the text operators that follow. inText_ stays set until
    // CloseTextObject ends it, so repeated calls write a single BT.
    if (inText_) return;
    AppendOperator("BT");
    inText_ = true;
}

// Percent, with 100 meaning no scaling. SpacedWidth and ShowRuns scale by the cached value, so it
// is changed only together with the written Tz.
void TPDFPage::SetHorizontalScaling(double scale)
{
    if (SameWritten(scale, horizontalScaling_)) return;
    BeginText();
    horizontalScaling_ = scale;
    AppendOperator(f(scale) + " Tz");
}

void TPDFPage::SetCharacterSpacing(double spacing)
{
    // Cleared even when nothing is written. From here on the spacing is a text-space value of its
    // own, and ApplyDevSpacing no longer rewrites it when the size changes.
    charSpacingDev_ = false;
    if (SameWritten(spacing, characterSpacing_)) return;
    BeginText();
    characterSpacing_ = spacing;
    AppendOperator(f(spacing) + " Tc");
}

void TPDFPage::SetWordSpacing(double spacing)
{
    wordSpacingDev_ = false;
    if (SameWritten(spacing, wordSpacing_)) return;
    BeginText();
    wordSpacing_ = spacing;
    AppendOperator(f(spacing) + " Tw");
}

void TPDFPage::DevSetCharacterSpacing(double spacing)
{
    // Canvas units to points: 2 units with factor_ 2 is 1 point, which ApplyDevSpacing writes at
    // size 10 as 0.1 in Tc.
    devCharSpacing_ = spacing / factor_;
    charSpacingDev_ = true;
    ApplyDevSpacing();
}

void TPDFPage::DevSetWordSpacing(double spacing)
{
    devWordSpacing_ = spacing / factor_;
    wordSpacingDev_ = true;
    ApplyDevSpacing();
}

// The text matrix scales text space by the font size, so spacing in points is written divided by
// it, and written again when the size changes.
void TPDFPage::ApplyDevSpacing()
{
    // A zero size divides by 1 instead, so the written value stays finite.
    const double size = fontSize_ != 0 ? fontSize_ : 1;
    if (charSpacingDev_ && !SameWritten(devCharSpacing_ / size, characterSpacing_)) {
        SetCharacterSpacing(devCharSpacing_ / size);
        // SetCharacterSpacing cleared the flag; it is set again so the value keeps following the
        // size.
        charSpacingDev_ = true;
    }
    if (wordSpacingDev_ && !SameWritten(devWordSpacing_ / size, wordSpacing_)) {
        SetWordSpacing(devWordSpacing_ / size);
        wordSpacingDev_ = true;
    }
}

void TPDFPage::SetActiveFont(const std::string &name, int style, double size, int charset)
{
    // Only records the request. The Tf is written by SelectCurrentFont when text is next shown,
    // and a change of charset alone does not count as a font change.
    if (name != fontName_ || style != fontStyle_ || size != fontSize_) {
        fontName_ = name;
        fontStyle_ = style;
        fontSize_ = size;
        fontChanged_ = true;
        fontIsUnicode_ = false;
    }
    charset_ = charset == 1 ? 0 : charset;  // the system's default charset is Windows-1252's
}

void TPDFPage::SelectCurrentFont(bool unicode)
{
    // A Tf is needed when the font changed or when the other kind, one-byte or Unicode, is asked
    // for, because the list is asked for a font by kind.
    if (!fontChanged_ && fontIsUnicode_ == unicode) return;
    BeginText();
    usesText_ = true;
    TPDFWriterFont &font = document_.Fonts().GetFontByInfo(fontName_, static_cast<std::uint8_t>(fontStyle_), unicode);
    if (std::find(usedFonts_.begin(), usedFonts_.end(), &font) == usedFonts_.end()) usedFonts_.push_back(&font);
    // The size in Tf is 1, because the size is carried by the text matrix SetTextOrigin writes.
    // This is why spacing is divided by the size.
    AppendOperator("/" + font.ResourceName + " 1 Tf");
    font.Used = true;
    currentFont_ = &font;
    fontChanged_ = false;
    fontIsUnicode_ = unicode;
    // The graphics-state depth at which this font was set.
    fontDepth_ = stateDepth_;
}

void TPDFPage::SetTextOrigin(double x, double y, double angle)
{
    BeginText();
    const double s = fontSize_, a = angle * kDegToRad;
    // The angle's rotation scaled by the size, then the origin. Angle 0 at size 10 and (72, 700)
    // gives the values 10, 0, 0, 10, 72, 700.
    AppendOperator(f(std::cos(a) * s) + " " + f(std::sin(a) * s) + " " + f(-std::sin(a) * s) + " " + f(std::cos(a) * s) +
                   " " + f(x) + " " + f(y) + " Tm");
    // Kept for DrawTextDecoration, which draws its bars from this origin and angle.
    textX_ = x;
    textY_ = y;
    textAngle_ = angle;
    // The size may have changed, so spacing given in canvas units is written again, divided by the
    // new size.
    ApplyDevSpacing();
}

TPDFWriterFont &TPDFPage::MeasureFont(bool unicode)
{
    // Measuring neither selects a font nor writes anything. When the current font is not of the
    // kind, the list is asked directly.
    if (currentFont_ && !fontChanged_ && fontIsUnicode_ == unicode) return *currentFont_;
    return document_.Fonts().GetFontByInfo(fontName_, static_cast<std::uint8_t>(fontStyle_), unicode);
}

double TPDFPage::GetBaselineOffset()
{
    if (baselineAlign_) return 0;
    // The ascent is in thousandths of the size: 718 at size 10 is 7.18 points.
    const int ascent = fontChanged_ || !currentFont_ ? MeasureFont(false).GetAscent() : currentFont_->GetAscent();
    return ascent * fontSize_ / 1000;
}

std::u16string TPDFPage::ToUnicode(const std::string &text)
{
    std::u16string units = CodePageToUtf16(text, CharsetToCodePage(charset_));
    // An empty conversion raises an exception rather than showing nothing.
    if (units.empty()) throw TPDFException("Cannot convert text to unicode");
    return units;
}

// ---- widths ----

TPDFPage::TMeasure TPDFPage::Measure(const char16_t *text, int count)
{
    // Characters with a Windows-1252 code are measured by that code in the one-byte font, and
    // others by the Unicode font's TrueType widths, matching how ShowWideText shows them. A blank
    // counts as a word gap unless it is last. Every character counts as a character gap except a
    // zero-width last one, so "a b" gives 1 and 3.
    TMeasure m;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i];
        const int width = IsWinAnsiChar(c) ? MeasureFont(false).GetCodeWidth(UnicodeToWinAnsi(c))
                                           : MeasureFont(true).TrueTypeData->GetCharWidth(c);
        m.width += width;
        if (c == kBlank && i + 1 < count) ++m.wordGaps;
        if (i + 1 < count || width != 0) ++m.charGaps;
    }
    return m;
}

// Spacing counts as it is shown: the written text-space value times the size, scaled with the
// glyphs. Negative spacing is not subtracted.
double TPDFPage::SpacedWidth(const TMeasure &m)
{
    // Example: widths summing to 2000 at size 10 give 20 points. One word gap at word spacing 0.2
    // adds 2, and scaling 50 halves the 22 to 11.
    double width = m.width * fontSize_ / 1000;
    double spacing = 0;
    if (wordSpacing_ > 0) spacing += m.wordGaps * wordSpacing_ * fontSize_;
    if (characterSpacing_ > 0) spacing += m.charGaps * characterSpacing_ * fontSize_;
    width += spacing;
    if (horizontalScaling_ != 100) width *= horizontalScaling_ / 100;
    return width;
}

double TPDFPage::TextWidth(const std::string &text)
{
    // The width is zero for empty text or for a scaling that is not positive. Text of another
    // charset is converted and measured as UTF-16.
    if (text.empty() || horizontalScaling_ <= 0) return 0;
    if (charset_ != 0) {
        const std::u16string units = ToUnicode(text);
        return WideTextWidth(units.data(), static_cast<int>(units.size()));
    }
    // One-byte text is measured by its codes in the one-byte font, whatever Unicode says of them.
    TPDFWriterFont &font = MeasureFont(false);
    TMeasure m;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(text[i]);
        // Control codes are measured as spaces, as ShowText shows them.
        const int width = font.GetCodeWidth(code < 32 ? 32 : code);
        m.width += width;
        if (code == 32 && i + 1 < text.size()) ++m.wordGaps;
        if (i + 1 < text.size() || width != 0) ++m.charGaps;
    }
    return SpacedWidth(m);
}

double TPDFPage::WideTextWidth(const char16_t *text, int count)
{
    if (count <= 0 || horizontalScaling_ <= 0) return 0;
    std::u16string copy(text, static_cast<std::size_t>(count));
    // No-break spaces are measured as the blanks ShowWideText shows, which also makes them word
    // gaps.
    std::replace(copy.begin(), copy.end(), kNoBreakSpace, kBlank);
    return SpacedWidth(Measure(copy.data(), count));
}

// ---- showing ----

void TPDFPage::WriteRun(bool unicode, const std::string &run)
{
    // Unicode runs arrive already in hex. One-byte runs are escaped as a literal string and their
    // codes marked as used in the current font, so a font must have been selected first.
    if (run.empty()) return;
    if (unicode) {
        AppendOperator("<" + run + "> Tj");
    } else {
        currentFont_->MarkUsedChars(run);
        AppendOperator("(" + EscapePDFString(run) + ") Tj");
    }
}

void TPDFPage::ShowText(const std::string &text)
{
    usesText_ = true;
    // Works on a copy: bytes below 32 become spaces, and so do no-break spaces (0xA0) for a font
    // that is not standard.
    std::string copy = text;
    for (char &c : copy)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    // With a charset other than Windows-1252, the bytes are converted and shown through the UTF-16
    // path, which picks the font kind per character.
    if (charset_ != 0) {
        const std::u16string units = ToUnicode(copy);
        ShowWideText(units.data(), static_cast<int>(units.size()));
        return;
    }
    SelectCurrentFont(false);
    if (!currentFont_->Standard) std::replace(copy.begin(), copy.end(), '\xA0', ' ');
    WriteRun(false, copy);
    // Style bits 4 and 8 (together 12) are underline and strike-out; the bars take the measured
    // width of the text.
    if (fontStyle_ & 12) DrawTextDecoration(TextWidth(copy));
}

void TPDFPage::ShowWideText(const char16_t *text, int count)
{
    if (count <= 0) return;
    // The caller's buffer stays as it is.
    std::u16string copy(text, static_cast<std::size_t>(count));
    std::replace(copy.begin(), copy.end(), kNoBreakSpace, kBlank);
    usesText_ = true;
    // Text is cut into runs by whether each character has a Windows-1252 code; each change writes
    // the run so far and switches the font kind. Example: "ab", a CJK character, then "c" gives
    // three Tj, with a Tf at each of the two switches.
    bool runUnicode = !IsWinAnsiChar(copy[0]);
    SelectCurrentFont(runUnicode);
    std::string run;
    for (const char16_t c : copy) {
        const bool unicode = !IsWinAnsiChar(c);
        if (unicode != runUnicode) {
            WriteRun(runUnicode, run);
            run.clear();
            runUnicode = unicode;
            SelectCurrentFont(unicode);
        }
        if (unicode)
            run += WordToHex(currentFont_->TrueTypeData->UseChar(c));
        else
            run += static_cast<char>(UnicodeToWinAnsi(c));
    }
    WriteRun(runUnicode, run);
    if (fontStyle_ & 12) DrawTextDecoration(SpacedWidth(Measure(copy.data(), count)));
}

void TPDFPage::ShowTextSpaced(const std::string &text, const float *advances)
{
    if (text.empty()) return;
    usesText_ = true;
    // Scaling and spacing are reset so that the advances alone place the glyphs.
    SetHorizontalScaling(100);
    DevSetWordSpacing(0);
    DevSetCharacterSpacing(0);
    if (charset_ != 0) {
        const std::u16string units = ToUnicode(text);
        ShowWideTextSpaced(units.data(), static_cast<int>(units.size()), advances);
        return;
    }
    SelectCurrentFont(false);
    std::string copy = text;
    for (char &c : copy)
        if (static_cast<unsigned char>(c) < 32 || (c == '\xA0' && !currentFont_->Standard)) c = ' ';
    currentFont_->MarkUsedChars(copy);
    // Each byte gets its own Tj followed by a Td of its advance. Td moves in text space, which the
    // matrix scales by the size. The advances must hold one entry per byte.
    for (std::size_t i = 0; i < copy.size(); ++i)
        AppendOperator("(" + EscapePDFString(copy.substr(i, 1)) + ") Tj " + f(advances[i]) + " 0 Td");
    // Advances are in text space, so their sum times the size is the width in points.
    if (fontStyle_ & 12) DrawTextDecoration(Sum(advances, 0, copy.size()) * fontSize_);
}

// Runs of one font kind, each character at its given advance: a character whose natural width
// differs from its advance is followed by the difference in the text array, so that every glyph
// stands where its advances put it (no spacing spread over a run, whose glyphs drift from their
// places by as much as a tenth of the size).
void TPDFPage::ShowRuns(const char16_t *text, int count, const float *advances, bool glyphs)
{
    // The numbers in the text array are scaled by Tz like the glyphs, so the advances are divided
    // by the scale first. Character spacing is cleared so that it adds nothing.
    const double scale = horizontalScaling_ != 100 ? horizontalScaling_ / 100 : 1;
    SetCharacterSpacing(0);
    int i = 0;
    while (i < count) {
        const bool unicode = glyphs || !IsWinAnsiChar(text[i]);
        SelectCurrentFont(unicode);
        std::string array, run;
        bool moved = false;
        const auto close = [&] {
            if (run.empty()) return;
            array += unicode ? "<" + run + ">" : "(" + EscapePDFString(run) + ")";
            run.clear();
        };
        // A run continues while characters keep the same font kind; glyph ids always form one run.
        for (; i < count && (glyphs || !IsWinAnsiChar(text[i]) == unicode); ++i) {
            const char16_t c = text[i];
            int width;
            if (glyphs) {
                currentFont_->TrueTypeData->UseGlyph(c);
                width = currentFont_->TrueTypeData->GlyphWidth(c);
                run += WordToHex(c);
            } else if (unicode) {
                width = currentFont_->TrueTypeData->GetCharWidth(c);
                run += WordToHex(currentFont_->TrueTypeData->UseChar(c));
            } else {
                const std::uint8_t code = c < 32 ? 32 : UnicodeToWinAnsi(c);
                width = currentFont_->GetCodeWidth(code);
                currentFont_->MarkUsedChar(code);
                run += static_cast<char>(code);
            }
            // The array's numbers are thousandths of the unscaled size, taken from the advance;
            // after the last character nothing follows that it could move.
            const double shift = scale > 0 && i + 1 < count ? width - advances[i] / scale * 1000 : 0;
            // Shifts that format to zero are dropped, and a run with no shifts is written as a
            // plain Tj.
            if (f(shift) != "0" && f(shift) != "-0") {
                close();
                array += " " + f(shift) + " ";
                moved = true;
            }
        }
        close();
        if (moved)
            AppendOperator("[" + array + "] TJ");
        else
            AppendOperator(array + " Tj");
    }
    if (fontStyle_ & 12) DrawTextDecoration(Sum(advances, 0, static_cast<std::size_t>(count)) * fontSize_);
}

void TPDFPage::ShowWideTextSpaced(const char16_t *text, int count, const float *advances)
{
    if (count <= 0) return;
    usesText_ = true;
    // Horizontal scaling is left as it is, because ShowRuns divides the advances by it.
    DevSetWordSpacing(0);
    std::u16string copy(text, static_cast<std::size_t>(count));
    std::replace(copy.begin(), copy.end(), kNoBreakSpace, kBlank);
    ShowRuns(copy.data(), count, advances, false);
}

void TPDFPage::ShowGlyphs(const std::uint16_t *glyphs, int count, const float *advances)
{
    if (count <= 0) return;
    usesText_ = true;
    SelectCurrentFont(true);
    // A standard font has no glyph ids, so nothing is shown, although a Tf may already have been
    // written.
    if (currentFont_->Standard) return;
    std::u16string units(glyphs, glyphs + count);
    if (advances) {
        DevSetWordSpacing(0);
        ShowRuns(units.data(), count, advances, true);
        return;
    }
    TTTFData &data = *currentFont_->TrueTypeData;
    std::string hex;
    TMeasure m;
    // Without advances, the glyphs go out as one hex string. For the decoration width, every glyph
    // counts as a character gap, and a glyph that maps back to a blank also counts as a word gap.
    for (int i = 0; i < count; ++i) {
        data.UseGlyph(glyphs[i]);
        hex += WordToHex(glyphs[i]);
        m.width += data.GlyphWidth(glyphs[i]);
        const auto *entry = data.FindGlyph(glyphs[i]);
        if (entry && entry->code == kBlank) ++m.wordGaps;
        ++m.charGaps;
    }
    AppendOperator("<" + hex + "> Tj");
    if (fontStyle_ & 12) DrawTextDecoration(SpacedWidth(m));
}

void TPDFPage::TextOut(const std::string &text, double x, double y, double angle)
{
    // Each call writes a new text matrix, so text shown earlier does not move the origin.
    SetTextOrigin(x, y, angle);
    ShowText(text);
}

void TPDFPage::WideTextOut(const char16_t *text, int count, double x, double y, double angle)
{
    SetTextOrigin(x, y, angle);
    ShowWideText(text, count);
}

void TPDFPage::TextOutSpaced(const std::string &text, const float *advances, double x, double y, double angle)
{
    SetTextOrigin(x, y, angle);
    ShowTextSpaced(text, advances);
}

void TPDFPage::WideTextOutSpaced(const char16_t *text, int count, double x, double y, double angle, const float *advances)
{
    SetTextOrigin(x, y, angle);
    ShowWideTextSpaced(text, count, advances);
}

void TPDFPage::GlyphTextOut(const std::uint16_t *glyphs, int count, double x, double y, double angle,
                            const float *advances)
{
    SetTextOrigin(x, y, angle);
    ShowGlyphs(glyphs, count, advances);
}

// ---- canvas units ----

namespace {

// The origin in points of text whose top (or, with baseline alignment, baseline) is at the
// canvas point.
struct TOrigin {
    double x, y;
};

TOrigin TextOrigin(TPDFPage &page, double x, double y, double angle)
{
    // The origin moves from the canvas point by the baseline offset along the rotated text's
    // vertical; at angle 0 it simply moves down, with no sine or cosine.
    const double r = page.GetBaselineOffset(), a = angle * kDegToRad;
    if (angle == 0) return {page.DevToPdfX(x), page.DevToPdfY(y) - r};
    return {page.DevToPdfX(x) + r * std::sin(a), page.DevToPdfY(y) - r * std::cos(a)};
}

std::vector<float> TextSpace(const float *advances, std::size_t count, double factor, double size)
{
    std::vector<float> out(count);
    // Canvas units to points to text space: an advance of 12 with factor_ 2 at size 10 is 0.6.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(advances[i] / factor / size);
    return out;
}

}  // namespace

void TPDFPage::DevTextOut(const std::string &text, double x, double y, double angle)
{
    if (text.empty()) return;
    const TOrigin origin = TextOrigin(*this, x, y, angle);
    TextOut(text, origin.x, origin.y, angle);
    // Links are looked for only in unrotated text, measured from the canvas point.
    if (angle == 0) DetectLinks(text, nullptr, 0, x, y, nullptr);
}

void TPDFPage::DevWideTextOut(const char16_t *text, int count, double x, double y, double angle)
{
    if (count <= 0) return;
    const TOrigin origin = TextOrigin(*this, x, y, angle);
    WideTextOut(text, count, origin.x, origin.y, angle);
    if (angle == 0) DetectLinks({}, text, count, x, y, nullptr);
}

void TPDFPage::DevTextOutSpaced(const std::string &text, const float *advances, double x, double y, double angle)
{
    if (text.empty()) return;
    // Without advances, the text is shown and measured like unspaced text.
    if (!advances) return DevTextOut(text, x, y, angle);
    const TOrigin origin = TextOrigin(*this, x, y, angle);
    const std::vector<float> spaced = TextSpace(advances, text.size(), factor_, fontSize_);
    TextOutSpaced(text, spaced.data(), origin.x, origin.y, angle);
    if (angle == 0) DetectLinks(text, nullptr, 0, x, y, advances);
}

void TPDFPage::DevWideTextOutSpaced(const char16_t *text, int count, double x, double y, double angle,
                                    const float *advances)
{
    if (count <= 0) return;
    if (!advances) return DevWideTextOut(text, count, x, y, angle);
    const TOrigin origin = TextOrigin(*this, x, y, angle);
    const std::vector<float> spaced = TextSpace(advances, static_cast<std::size_t>(count), factor_, fontSize_);
    WideTextOutSpaced(text, count, origin.x, origin.y, angle, spaced.data());
    if (angle == 0) DetectLinks({}, text, count, x, y, advances);
}

void TPDFPage::DevGlyphTextOut(const std::uint16_t *glyphs, int count, double x, double y, double angle,
                               const float *advances)
{
    if (count <= 0) return;
    const TOrigin origin = TextOrigin(*this, x, y, angle);
    std::vector<float> spaced;
    // Glyph text gets no link detection. Without advances, the glyphs are shown at their natural
    // widths.
    if (advances) spaced = TextSpace(advances, static_cast<std::size_t>(count), factor_, fontSize_);
    GlyphTextOut(glyphs, count, origin.x, origin.y, angle, advances ? spaced.data() : nullptr);
}

void TPDFPage::DevTextBox(double left, double top, double right, double bottom, const std::string &text, int hAlign,
                          int vAlign)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    double x = left, y = top;
    // hAlign 1 centres and 2 right-aligns by the text's canvas width. vAlign 1 and 2 centre or
    // bottom-align a line taken as fontSize_ high. Any other value keeps the top-left corner.
    if (hAlign == 1) x = left + (right - left - DevTextWidth(text)) / 2;
    else if (hAlign == 2) x = right - DevTextWidth(text);
    if (vAlign == 1) y = top + (bottom - top - fontSize_) / 2;
    else if (vAlign == 2) y = bottom - fontSize_;
    DevTextOut(text, x, y, 0);
}

// ---- decoration and links ----

void TPDFPage::DrawTextDecoration(double width)
{
    if (!(fontStyle_ & 12)) return;
    const double s = fontSize_, a = textAngle_ * kDegToRad;
    // Example at size 10 with no rotation: the underline spans from 0.5 to 1 below the origin and
    // the strike-out from 2.5 to 3 above it, each as long as width.
    if (fontStyle_ & 4) {
        if (textAngle_ == 0)
            Rectangle(textX_, textY_ - 0.05 * s, width, -0.05 * s);
        else
            RotatedRectangle(textX_ + 3 * std::sin(a), textY_ - 3 * std::cos(a), width, -0.05 * s, textAngle_);
    }
    if (fontStyle_ & 8) {
        if (textAngle_ == 0)
            Rectangle(textX_, textY_ + s / 4, width, 0.05 * s);
        else
            RotatedRectangle(textX_ - s / 4 * std::sin(a), textY_ + s / 4 * std::cos(a), width, 0.05 * s, textAngle_);
    }
    // Render mode 1 strokes the bars, 2 fills and strokes them, and any other value fills them.
    if (renderMode_ == 1) Stroke();
    else if (renderMode_ == 2) FillAndStroke();
    else Fill();
}

// Links are found on the characters themselves (one-byte text read as its code page says) and
// measured as the text was shown: by the one-byte widths, the UTF-16 widths or the advances given.
void TPDFPage::DetectLinks(const std::string &bytes, const char16_t *wide, int count, double x, double y,
                           const float *advances)
{
    // No links are made on form pages, where SetUrl would raise an exception.
    if (!document_.AutoCreateURL || isForm_) return;
    std::u16string units;
    // Only one-byte Windows-1252 text is measured by its codes; converted text and UTF-16 text are
    // measured by their UTF-16 widths.
    const bool oneByte = wide == nullptr && charset_ == 0;
    if (wide) {
        units.assign(wide, static_cast<std::size_t>(count));
    } else if (charset_ != 0) {
        units = ToUnicode(bytes);
    } else {
        for (const char c : bytes) units += static_cast<char16_t>(WinAnsiToUnicode(static_cast<std::uint8_t>(c)));
    }
    const std::vector<TTextLink> links = FindTextLinks(units);
    if (links.empty()) return;
    // Widths, in canvas units, from the start of the text to a link and across the link, taken
    // from the advances when they are given.
    auto width = [&](std::size_t from, std::size_t length) {
        if (advances) return Sum(advances, from, length);
        if (oneByte) return DevTextWidth(bytes.substr(from, length));
        return DevWideTextWidth(units.data() + from, static_cast<int>(length));
    };
    // The rectangle runs from y to this edge. With baseline alignment the edge is one font size,
    // in canvas units, less than y; otherwise it is y plus the baseline offset in canvas units.
    const double bottom = baselineAlign_ ? y - fontSize_ * factor_ : y + GetBaselineOffset() * factor_;
    for (const TTextLink &link : links) {
        const double left = x + width(0, link.start);
        const double right = left + width(link.start, link.length);
        // The edges are rounded to whole canvas units, and the URI is the link's characters
        // encoded by EncodeUri.
        SetUrl(std::nearbyint(left), std::nearbyint(y), std::nearbyint(right), std::nearbyint(bottom),
               EncodeUri(std::u16string_view(units).substr(link.start, link.length)));
    }
}

TPDFActionAnnotation &TPDFPage::SetUrl(double left, double top, double right, double bottom, const std::string &url)
{
    // Checked before anything is added, so a failing call leaves the page and the document
    // unchanged.
    if (isForm_) throw TPDFException("Cannot create URL to watermark");
    annotations_.push_back(std::make_unique<TPDFActionAnnotation>(this));
    auto &annotation = static_cast<TPDFActionAnnotation &>(*annotations_.back());
    annotation.SetRect(left, top, right, bottom);
    document_.Actions().Add(std::make_unique<TPDFURLAction>(), document_);
    // The action is taken back as the last entry of the document's list, so Add must have appended
    // it.
    auto &action = static_cast<TPDFURLAction &>(document_.Actions().GetAction(document_.Actions().GetCount() - 1));
    annotation.SetAction(action);
    action.SetURL(url);
    annotation.Border = "[]";
    return annotation;
}

void TPDFPage::ShowTextLayer(const std::vector<TOcrWord> &words)
{
    // Any open text object is ended first, because the layer's operators are written after it as a
    // whole.
    CloseTextObject();
    TPDFWriterFont &font = document_.Fonts().GlyphlessFont();
    font.Used = true;
    if (std::find(usedFonts_.begin(), usedFonts_.end(), &font) == usedFonts_.end()) usedFonts_.push_back(&font);
    usesText_ = true;
    // The frame covers the whole page in points, with rotation_ multiplied by 90.
    const TPageFrame frame{0, 0, static_cast<double>(width_), static_cast<double>(height_), rotation_ * 90};
    for (std::string &line : TextLayerOperators(words, frame, font.ResourceName)) AppendOperator(std::move(line));
}

}  // namespace pdfwriter
