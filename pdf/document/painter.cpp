/*
 * Keeps the text of one page's content stream together with the current font and the default state
 * texts. Write appends and calls back, and SetContent loads text without calling back. GetContent
 * hands the text out ending in a line feed. Suspend and Resume count nested pauses of the
 * callback.
 */
#include "pdf/document/painter.h"

#include "pdf/base/pdf_number.h"
#include "pdf/document/standard_font.h"

namespace pdf {

namespace {

// The order follows the StateText enum, since Reset copies entry i into stateTexts_[i].
constexpr std::array<std::string_view, TPDFPainter::stCount> kDefaultStates = {
    "0 0 0 rg", "1 1 1 rg", "0 0 0 RG", "1 w", "[] 0 d", "100 Tz", "0 Ts", "0 Tw 0 Tc", "0.5 0.5 0.5 rg", "0 0 0 RG",
};

// Part of the size kept as the length of underlines and similar strokes.
constexpr double kSizeLengthPercent = 6.25;

}  // namespace

TPDFPainter::TPDFPainter(TPDFPageTree *pageTree) : pageTree_(pageTree) { Reset(); }

void TPDFPainter::Reset() {
    for (int i = 0; i < stCount; ++i)
        stateTexts_[i] = std::string(kDefaultStates[i]);
    changed_.fill(true);
    fontChanged_ = true;
    font_ = nullptr;
    fontSize_ = 0;
    sizeLength_ = 0;
    fontText_.clear();
    horzScale_ = 100;
    rise_ = 0;
    wordSpacing_ = 0;
    charSpacing_ = 0;
    content_.clear();
    suspend_ = 0;
    // Reset calls back once, unless the painter is suspended, even though the content has just
    // been emptied.
    Changed();
}

void TPDFPainter::Changed() {
    if (suspend_ == 0 && onChange_)
        onChange_();
}

void TPDFPainter::Write(std::string_view text, char separator) {
    content_ += text;
    if (separator != 0)
        content_ += separator;
    Changed();
}

std::string TPDFPainter::GetContent() const {
    if (!content_.empty() && content_.back() == '\n')
        return content_;
    return content_ + '\n';
}

void TPDFPainter::SetContent(std::string_view text) {
    content_ = std::string(text);
    // The trailing blank keeps the next Write's first token from running into the last token of
    // the loaded text.
    if (!content_.empty() && content_.back() != ' ')
        content_ += ' ';
}

std::string TPDFPainter::FormatNumber(double value) const {
    return TrimNumberText(FormatPDFNumber(0, decimals_, value)) + ' ';
}

void TPDFPainter::SetFont(TPDFFont *font, double size) {
    // The negated test also turns a NaN size into 1.
    if (!(size > 0))
        size = 1;
    font_ = font;
    fontSize_ = size;
    // For example, size 12 gives 12 * 6.25 / 100 = 0.75.
    sizeLength_ = size * kSizeLengthPercent / 100;
    rise_ = 0;
    wordSpacing_ = 0;
    charSpacing_ = 0;
    // For a font whose resource name is F1 at size 12 this gives "/F1 12 Tf", with FormatNumber
    // supplying the blank. SetFont does not call back.
    fontText_ = "/" + (font ? font->ResourceName() : std::string()) + " " + FormatNumber(size) + "Tf";
    fontChanged_ = true;
}

}  // namespace pdf
