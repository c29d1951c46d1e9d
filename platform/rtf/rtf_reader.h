#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads Rich Text Format into a small document model: paragraphs of formatted runs and pictures.
// The model is plain C++ so the reader can be tested and fuzzed without a GUI; the Qt side turns it
// into a QTextDocument (platform/qt/rtf_text_document.h).
//
// The reader never fails: malformed input (unbalanced braces, a cut control word, a bad \'hh)
// gives the text read so far. Everything a file can make it do is bounded by the bytes it holds
// and by the caps below.
namespace platform::rtf {

// Colour as 0xRRGGBB.
struct RtfColor {
    bool set = false;
    std::uint32_t rgb = 0;
    friend bool operator==(const RtfColor &, const RtfColor &) = default;
};

enum class VerticalShift { None, Super, Sub };

struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 24;  // \fsN: font size in half points
    std::string fontFamily;
    RtfColor color;
    RtfColor highlight;
    VerticalShift shift = VerticalShift::None;
    friend bool operator==(const CharFormat &, const CharFormat &) = default;
};

enum class Alignment { Left, Right, Center, Justify };

struct ParaFormat {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;   // twips
    int rightIndent = 0;  // twips
    int firstIndent = 0;  // twips, relative to leftIndent
    int spaceBefore = 0;  // twips
    int spaceAfter = 0;   // twips
    friend bool operator==(const ParaFormat &, const ParaFormat &) = default;
};

enum class PictureKind { Png, Jpeg };

struct Picture {
    PictureKind kind = PictureKind::Png;
    std::string data;     // the encoded image bytes
    int widthTwips = 0;   // wanted size (\picwgoal with \picscalex), 0 when the file gives none
    int heightTwips = 0;
};

// One run: text in one format, or a picture (then text is empty).
struct Run {
    std::string text;  // UTF-8; '\t' for tabs, '\n' for a line break inside the paragraph
    CharFormat format;
    bool isPicture = false;
    Picture picture;
};

struct Paragraph {
    ParaFormat format;
    std::vector<Run> runs;
};

struct Document {
    std::vector<Paragraph> paragraphs;

    // All text, paragraphs separated by '\n' (for tests and plain-text uses).
    std::string plainText() const;
};

// Caps on what one file can make the reader do.
inline constexpr int kMaxGroupDepth = 100;
inline constexpr std::size_t kMaxTableColumns = 64;

Document ReadRtf(std::string_view bytes);

// True when the bytes start like an RTF file ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);

}  // namespace platform::rtf
