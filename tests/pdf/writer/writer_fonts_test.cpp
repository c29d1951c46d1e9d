/*
 * Tests how the font list resolves a family, style and Unicode flag to a shared font, and what a
 * used font writes when saved. A recording document takes the place of the output: it hands out
 * object numbers from 10 and keeps each object's lines, and each stream inflated, under its
 * number. The tests can so read dictionaries, descriptors and embedded font files by number. Fonts
 * are looked up with GetFontByInfo, marked Used with the characters or glyphs they need, then
 * saved.
 */
#include "pdf/writer/writer_fonts.h"

#include <gtest/gtest.h>

#include <map>

#include "pdf/filters/flate.h"
#include "platform/exceptions.h"
#include "pdf/writer/pinned_fonts.h"

namespace pdfwriter {
namespace {

// The objects the fonts write, by number.
class TRecordingDocument : public TPDFFontDocument {
public:
    bool EmulateStandardFont() const override { return emulate; }
    bool IsNonEmbeddedFont(const std::string &name) const override { return name == nonEmbedded; }
    int AllocObjectNumber() override { return next++; }
    void WriteObject(int number, const std::string &lines) override { objects[number] = lines; }
    // Stream data arrives deflated; it is stored inflated so the embedded font can be measured and
    // checked.
    void WriteStreamObject(int number, const std::string &lines, const std::string &data) override {
        objects[number] = lines;
        streams[number] = pdf::FlateDecode(data);
    }

    bool emulate = false;
    std::string nonEmbedded;
    // A font saved first takes 10 and its parts the numbers after it.
    int next = 10;
    std::map<int, std::string> objects, streams;
};

class WriterFontsTest : public ::testing::Test {
protected:
    // The writer's fonts are pinned before each test; failing to pin stops the test.
    void SetUp() override { ASSERT_TRUE(pdfwritertest::PinWriterFonts()); }
    TRecordingDocument document;
    // Built on document, which is declared first and so constructed first.
    TPDFFonts fonts{document};
};

TEST_F(WriterFontsTest, StandardFontsByFamilyAndStyle) {
    // Families match without regard to case, and underline is not part of a font's identity, so
    // the second lookup returns the same object.
    TPDFWriterFont &helvetica = fonts.GetFontByInfo("helvetica", fsBold | fsItalic, false);
    EXPECT_TRUE(helvetica.Standard);
    EXPECT_EQ(helvetica.ResourceName, "F3");
    EXPECT_EQ(&fonts.GetFontByInfo("Helvetica", fsBold | fsItalic | fsUnderline, false), &helvetica);
    EXPECT_EQ(fonts.GetFontByInfo("Symbol", fsBold, false).ResourceName, "F12");
    EXPECT_EQ(fonts.GetFontByInfo("Times", fsItalic, false).ResourceName, "F6");
    helvetica.Used = true;
    // A used standard font writes a Type1 dictionary naming the style's base font, with the
    // Windows ANSI encoding over codes 32 to 255.
    helvetica.Save(document);
    EXPECT_EQ(document.objects[helvetica.ObjectNumber],
              "/Type /Font\r\n/Subtype /Type1\r\n/BaseFont /Helvetica-BoldOblique\r\n/Encoding /WinAnsiEncoding\r\n"
              "/FirstChar 32\r\n/LastChar 255\r\n");
    TPDFWriterFont &symbol = fonts.GetFontByInfo("SYMBOL", 0, false);
    symbol.Used = true;
    symbol.Save(document);
    // The Symbol font keeps its own encoding, so no /Encoding entry is written.
    EXPECT_EQ(document.objects[symbol.ObjectNumber].find("/Encoding"), std::string::npos);
    EXPECT_EQ(StandardFontWidth(0, 'A'), 667);
    EXPECT_EQ(StandardFontWidth(8, 'i'), 600);
}

TEST_F(WriterFontsTest, EmulationAndFallbacks) {
    // With emulation on, Arial without Unicode becomes a standard font; asking for Unicode gives a
    // font that is not standard.
    document.emulate = true;
    EXPECT_EQ(fonts.GetFontByInfo("Arial", fsBold, false).ResourceName, "F1");
    EXPECT_FALSE(fonts.GetFontByInfo("Arial", fsBold, true).Standard);
    // An unknown face falls back to F0 without Unicode and to Liberation Sans with it.
    EXPECT_EQ(fonts.GetFontByInfo("No Such Face", 0, false).ResourceName, "F0");
    TPDFWriterFont &unicode = fonts.GetFontByInfo("No Such Face", 0, true);
    EXPECT_FALSE(unicode.Standard);
    EXPECT_EQ(unicode.FaceName, "Liberation Sans");
}

TEST_F(WriterFontsTest, UnicodeFallbackWithoutAnArialStandIn) {
    {
        pdfwritertest::TScopedFontFolders dejavu({"/usr/share/fonts/truetype/dejavu"});
        ASSERT_TRUE(dejavu.loaded);
        TPDFWriterFont &font = fonts.GetFontByInfo("Arial", fsBold, true);
        EXPECT_FALSE(font.Standard);
        EXPECT_TRUE(font.Unicode);
        EXPECT_NE(font.FaceName.find("DejaVu"), std::string::npos) << font.FaceName;
    }
    {
        pdfwritertest::TScopedFontFolders none({"/nonexistent-font-folder"});
        ASSERT_TRUE(none.loaded);
        // A new list over an empty folder: no Unicode face exists, which throws, while the
        // non-Unicode request still falls back to F0.
        TPDFFonts empty(document);
        EXPECT_THROW(empty.GetFontByInfo("Arial", 0, true), platform::Exception);
        EXPECT_EQ(empty.GetFontByInfo("Arial", 0, false).ResourceName, "F0");
    }
}

TEST_F(WriterFontsTest, TrueTypeFontsAreNumberedAndShared) {
    // A standard font takes no TrueType number, so Arial is TT1 and DejaVu Sans TT2; ARIAL and
    // Liberation Sans resolve to Arial's font, three fonts in all.
    fonts.GetFontByInfo("Helvetica", 0, false);
    TPDFWriterFont &first = fonts.GetFontByInfo("Arial", 0, false);
    TPDFWriterFont &second = fonts.GetFontByInfo("DejaVu Sans", 0, true);
    EXPECT_EQ(first.ResourceName, "TT1");
    EXPECT_EQ(second.ResourceName, "TT2");
    EXPECT_EQ(&fonts.GetFontByInfo("ARIAL", 0, false), &first);
    EXPECT_EQ(&fonts.GetFontByInfo("Liberation Sans", 0, false), &first);
    EXPECT_EQ(fonts.GetCount(), 3);
}

TEST_F(WriterFontsTest, AnsiFontWritesUsedRangeWidthsAndSubset) {
    TPDFWriterFont &font = fonts.GetFontByInfo("Times New Roman", fsItalic, false);
    // Only A and B (65 and 66) are marked, so FirstChar and LastChar bound the widths to two
    // entries.
    font.Used = true;
    font.MarkUsedChars("AB");
    font.Save(document);
    const std::string &dict = document.objects[font.ObjectNumber];
    // Spaces in the base font name are written as #20.
    EXPECT_NE(dict.find("/Subtype /TrueType\r\n/BaseFont /Liberation#20Serif#20Italic\r\n"), std::string::npos);
    EXPECT_NE(dict.find("/FirstChar 65\r\n/LastChar 66\r\n/Encoding /WinAnsiEncoding\r\n"), std::string::npos);
    EXPECT_NE(dict.find("/Widths [611 611 ]\r\n"), std::string::npos) << dict;
    // Allocation goes font dictionary, font file, descriptor: 10, 11 and 12, so the descriptor is
    // ObjectNumber + 2 and the file 11.
    const std::string &descriptor = document.objects[font.ObjectNumber + 2];
    EXPECT_NE(descriptor.find("/ItalicAngle -16.333\r\n"), std::string::npos) << descriptor;
    // 32 is the nonsymbolic flag bit.
    EXPECT_NE(descriptor.find("/Flags 32\r\n"), std::string::npos);
    EXPECT_NE(descriptor.find("/FontFile2 11 0 R"), std::string::npos);
    // /Length1 must give the uncompressed font size, the inflated stream's length.
    EXPECT_NE(document.objects[11].find("/Length1 " + std::to_string(document.streams[11].size())), std::string::npos);
    EXPECT_EQ(pdfwritertest::CheckTrueType(document.streams[11]), "OK");
}

TEST_F(WriterFontsTest, WidthsBreakAfterMultiplesOf16) {
    TPDFWriterFont &font = fonts.GetFontByInfo("Liberation Mono", 0, false);
    font.Used = true;
    // Codes 32, 33 and 48 give the range 32 to 48: seventeen widths, zeros for the unused 34 to
    // 47, and a line break after each code that is a multiple of 16, here 32 and 48.
    font.MarkUsedChars(" !0");
    font.Save(document);
    const std::string &dict = document.objects[font.ObjectNumber];
    EXPECT_NE(dict.find("/Widths [600 \r\n600 0 0 0 0 0 0 0 0 0 0 0 0 0 0 600 \r\n]"), std::string::npos) << dict;
}

TEST_F(WriterFontsTest, NonEmbeddedFontHasNoFontFile) {
    // The recording document compares names exactly, so this passes only when the fonts ask about
    // the face in capitals.
    document.nonEmbedded = "ARIAL";
    TPDFWriterFont &font = fonts.GetFontByInfo("arial", 0, false);
    font.Used = true;
    font.MarkUsedChars("x");
    font.Save(document);
    for (const auto &[number, lines] : document.objects)
        EXPECT_EQ(lines.find("/FontFile2"), std::string::npos);
}

TEST_F(WriterFontsTest, UnicodeFontWritesDescendantAndToUnicode) {
    TPDFWriterFont &font = fonts.GetFontByInfo("DejaVu Sans", 0, true);
    font.Used = true;
    // A Unicode font works by glyphs: UseChar records the character and returns its glyph number,
    // which opens the descendant's /W entry.
    const std::uint16_t glyph = font.TrueTypeData->UseChar(0x03A9);
    font.Save(document);
    const std::string &dict = document.objects[font.ObjectNumber];
    EXPECT_NE(dict.find("/Subtype /Type0\r\n/BaseFont /DejaVu#20Sans\r\n/Encoding /Identity-H\r\n"), std::string::npos);
    // Object 13 is the descendant font and 14 its ToUnicode stream; the font file is again 11.
    EXPECT_NE(document.objects[13].find("/W[" + std::to_string(glyph) + "["), std::string::npos);
    EXPECT_NE(document.objects[13].find("/CIDSystemInfo <</Ordering(Identity)/Registry(Adobe)/Supplement 0>>\r\n/DW 1000"),
              std::string::npos);
    EXPECT_NE(document.streams[14].find("<03A9>"), std::string::npos);
    EXPECT_EQ(pdfwritertest::CheckTrueType(document.streams[11]), "OK");
}

TEST_F(WriterFontsTest, SymbolFontIsFlaggedSymbolicWithoutEncoding) {
    TPDFWriterFont &font = fonts.GetFontByInfo("Wingdings", 0, false);
    // Wingdings is found as symbolic and still gives widths for its codes.
    EXPECT_TRUE(font.Symbolic);
    EXPECT_GT(font.GetCodeWidth('G'), 0);
    font.Used = true;
    font.MarkUsedChars("Gl");
    font.Save(document);
    EXPECT_EQ(document.objects[font.ObjectNumber].find("/Encoding"), std::string::npos);
    // The descriptor carries 4, the symbolic flag, instead of 32.
    EXPECT_NE(document.objects[font.ObjectNumber + 2].find("/Flags 4\r\n"), std::string::npos);
}

TEST_F(WriterFontsTest, UnusedFontWritesNothing) {
    TPDFWriterFont &font = fonts.GetFontByInfo("Arial", 0, false);
    // Save on a font never marked Used writes nothing and leaves its number at -1.
    font.Save(document);
    EXPECT_TRUE(document.objects.empty());
    EXPECT_EQ(font.ObjectNumber, -1);
}

}  // namespace
}  // namespace pdfwriter
