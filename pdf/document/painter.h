#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace pdf {

class TPDFFont;
class TPDFPageTree;

// The content text of the current page's last content stream, with the current font, size and
// the default graphics-state texts. A change of the content is written back into the stream
// through the change callback (the page tree's StorePageContent).
class TPDFPainter {
public:
    using ChangeCallback = std::function<void()>;

    // The state texts a page starts from.
    enum StateText {
        stFillColor,     // "0 0 0 rg"
        stFillColor2,    // "1 1 1 rg"
        stStrokeColor,   // "0 0 0 RG"
        stLineWidth,     // "1 w"
        stDash,          // "[] 0 d"
        stHorzScale,     // "100 Tz"
        stRise,          // "0 Ts"
        stSpacing,       // "0 Tw 0 Tc"
        stGrayFill,      // "0.5 0.5 0.5 rg"
        stStrokeColor2,  // "0 0 0 RG"
        stCount
    };

    explicit TPDFPainter(TPDFPageTree *pageTree = nullptr);

    // Default state, no font, size 0, empty content, every state flag set; then the callback.
    void Reset();
    // Appends text and, when separator is not 0, that one byte.
    void Write(std::string_view text, char separator);
    // The content, ending with a line feed (a single one for empty content).
    std::string GetContent() const;
    // Replaces the content; a blank is appended when text does not end with one. Does not call back:
    // this is how the page tree loads the stream's own text.
    void SetContent(std::string_view text);
    // The number with the painter's decimals, trailing zeros and point removed, then a blank.
    std::string FormatNumber(double value) const;
    // A size not above 0 becomes 1.
    void SetFont(TPDFFont *font, double size);

    void SetChangeCallback(ChangeCallback callback) { onChange_ = std::move(callback); }
    void SetDecimals(int decimals) { decimals_ = decimals; }
    // While suspended (counted), changes do not call back.
    void Suspend() { ++suspend_; }
    void Resume() {
        if (suspend_ > 0)
            --suspend_;
    }

    TPDFFont *Font() const { return font_; }
    double FontSize() const { return fontSize_; }
    const std::string &FontText() const { return fontText_; }
    double SizeLength() const { return sizeLength_; }
    const std::string &StateTextOf(StateText which) const { return stateTexts_[which]; }
    double WordSpacing() const { return wordSpacing_; }
    double CharSpacing() const { return charSpacing_; }

private:
    void Changed();

    std::string content_;
    TPDFFont *font_ = nullptr;
    double fontSize_ = 0;
    double horzScale_ = 100;
    double rise_ = 0;
    double wordSpacing_ = 0;
    double charSpacing_ = 0;
    ChangeCallback onChange_;
    int suspend_ = 0;
    // The page tree the painter was made for; nothing reads it back yet.
    [[maybe_unused]] TPDFPageTree *pageTree_;
    std::string fontText_;
    std::array<std::string, stCount> stateTexts_;
    double sizeLength_ = 0;
    std::array<bool, stCount> changed_{};
    bool fontChanged_ = false;
    int decimals_ = 4;
};

}  // namespace pdf
