/*
 * Tests ReadRtf, which parses RTF into a Document of paragraphs made of text and picture runs,
 * each with its format. A table of parameterised cases compares plainText() with the expected
 * UTF-8 for escapes, code pages, Unicode fallbacks, skipped destinations, tables and broken input.
 * Other tests look at character and paragraph formats, picture bytes and size, and the nesting and
 * column limits. The last test checks the reader against unrtf on RTF written by pandoc, comparing
 * only the words.
 */
#include "platform/rtf/rtf_reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using platform::rtf::Alignment;
using platform::rtf::Document;
using platform::rtf::ReadRtf;

namespace {

// One case: name becomes the test name's suffix, rtf is the input, and text is the plain text
// expected in UTF-8.
struct TextCase {
    const char *name;
    std::string rtf;
    std::string text;
};

class RtfTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfTextTest, ReadsTheText)
{
    EXPECT_EQ(ReadRtf(GetParam().rtf).plainText(), GetParam().text);
}

// Shared header: font 0 is the default, and font 1 declares charset 204, under which the
// HexInFontCharset case expects \'e4 to read as a Cyrillic letter.
const std::string kPrefix = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fcharset204 Cyr;}}";

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfTextTest,
    ::testing::Values(
        TextCase{"Paragraphs", kPrefix + "Hello \\b bold\\b0  world\\par second}", "Hello bold world\nsecond"},
        TextCase{"EscapedBraces", kPrefix + "a\\{b\\}c\\\\d}", "a{b}c\\d"},
        TextCase{"HexInCp1252", kPrefix + "\\'e4\\'80}", "ä€"},
        TextCase{"HexInAnsiCodePage", "{\\rtf1\\ansi\\ansicpg1251 \\'e4\\'e0}", "да"},
        TextCase{"HexInFontCharset", kPrefix + "\\f1 \\'e4\\f0 \\'e4}", "дä"},
        TextCase{"UnicodeSkipsOneFallback", kPrefix + "\\u8364?x}", "€x"},
        TextCase{"UnicodeSkipsUcFallbacks", kPrefix + "\\uc2\\u8364\\'80\\'80x}", "€x"},
        TextCase{"UnicodeNegative", kPrefix + "\\u-4064?}", "\xEF\x80\xA0"},
        TextCase{"SurrogatePair", kPrefix + "\\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
        TextCase{"IgnorableDestination", kPrefix + "a{\\*\\unknownthing hidden}b}", "ab"},
        TextCase{"SkippedDestinations", kPrefix + "{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}x}", "x"},
        TextCase{"FieldResultKept", kPrefix + "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link"},
        TextCase{"LineAndTab", kPrefix + "a\\line b\\tab c}", "a\nb\tc"},
        TextCase{"Specials", kPrefix + "\\emdash\\bullet\\~\\-x}", "—•\xC2\xA0x"},
        TextCase{"TableRows", kPrefix + "\\trowd\\cellx100\\cellx200 {\\pard\\intbl a\\par}\\cell "
                                        "{\\pard\\intbl b\\par c\\par}\\cell\\row\\pard after}",
                 "a\tb c\nafter"},
        TextCase{"UnbalancedOpen", "{\\rtf1 abc{\\b def", "abcdef"},
        TextCase{"UnbalancedClose", "}}{\\rtf1 abc}}}def", "abcdef"},
        TextCase{"TruncatedControlWord", "{\\rtf1 abc\\", "abc"},
        TextCase{"TruncatedHex", "{\\rtf1 abc\\'4", "abc"},
        TextCase{"BadHex", "{\\rtf1 a\\'zzb}", "azzb"},
        TextCase{"BinSkipsRawBytes", "{\\rtf1 a\\bin3 {}}b}", "ab"},
        TextCase{"BinLongerThanInput", "{\\rtf1 a\\bin999999999 xyz", "a"},
        TextCase{"HugeParameter", "{\\rtf1 \\fs99999999999999 a\\uc99999999999\\u65 bc}", "aA"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RtfReader, CharacterFormatsAndColours)
{
    // Colour table entry 0 is empty, so \cf1 is red 0xFF0000 and \highlight2 is blue 0x0000FF. \fs
    // counts half points, so 36 means 18 points.
    Document doc = ReadRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f2 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;"
                           "\\red0\\green0\\blue255;}plain {\\b\\i bi} {\\ul\\strike us}{\\f2\\fs36\\cf1"
                           "\\highlight2 big}{\\super s}\\plain p}");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto &runs = doc.paragraphs[0].runs;
    // Returns the format of the first run whose text matches exactly; a missing run records a
    // failure and returns a default format, so the later checks still run.
    auto find = [&](const std::string &text) {
        for (const auto &run : runs)
            if (run.text == text) return run.format;
        ADD_FAILURE() << "no run " << text;
        return platform::rtf::CharFormat{};
    };
    EXPECT_TRUE(find("bi").bold);
    EXPECT_TRUE(find("bi").italic);
    EXPECT_TRUE(find("us").underline);
    EXPECT_TRUE(find("us").strike);
    auto big = find("big");
    EXPECT_EQ(big.fontFamily, "Courier New");
    EXPECT_EQ(big.halfPoints, 36);
    EXPECT_EQ(big.color, (platform::rtf::RtfColor{true, 0xFF0000}));
    EXPECT_EQ(big.highlight, (platform::rtf::RtfColor{true, 0x0000FF}));
    EXPECT_EQ(find("s").shift, platform::rtf::VerticalShift::Super);
    // \plain goes back to default character formatting, which here means not bold, font 0 (Arial)
    // and no colour set.
    auto p = find("p");
    EXPECT_FALSE(p.bold);
    EXPECT_EQ(p.fontFamily, "Arial");
    EXPECT_FALSE(p.color.set);
}

TEST(RtfReader, ParagraphFormats)
{
    // Indents and spacing are kept in twips as written, including -360 for a hanging first line.
    // The third paragraph changes alignment with \qj without a \pard, and the \pard before the
    // last one brings it back to left.
    Document doc = ReadRtf("{\\rtf1\\pard\\qc\\li720\\ri360\\fi-360\\sb120\\sa240 centred\\par\\pard\\qr r\\par"
                           "\\qj j\\par\\pard plain}");
    ASSERT_EQ(doc.paragraphs.size(), 4u);
    const auto &first = doc.paragraphs[0].format;
    EXPECT_EQ(first.alignment, Alignment::Center);
    EXPECT_EQ(first.leftIndent, 720);
    EXPECT_EQ(first.rightIndent, 360);
    EXPECT_EQ(first.firstIndent, -360);
    EXPECT_EQ(first.spaceBefore, 120);
    EXPECT_EQ(first.spaceAfter, 240);
    EXPECT_EQ(doc.paragraphs[1].format.alignment, Alignment::Right);
    EXPECT_EQ(doc.paragraphs[2].format.alignment, Alignment::Justify);
    EXPECT_EQ(doc.paragraphs[3].format.alignment, Alignment::Left);
}

TEST(RtfReader, PicturesKeepTheirBytesAndSize)
{
    // The hex reading skips the line break, so 89 50 4e 47 0d 0a give the six bytes \x89PNG\r\n.
    // \picwgoal1440 scaled by \picscalex50 gives a width of 720 twips, and the unscaled height
    // stays 720. The picture inside \*\shppict is kept, the \wmetafile8 one yields no run, and
    // \bin2 carries the JPEG bytes raw.
    Document doc = ReadRtf("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picwgoal1440\\pichgoal720\\picscalex50 "
                           "89504e47\n0d0a}}{\\pict\\wmetafile8 0102}{\\pict\\jpegblip\\bin2 \xFF\xD8}b}");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto &runs = doc.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "a");
    ASSERT_TRUE(runs[1].isPicture);
    EXPECT_EQ(runs[1].picture.kind, platform::rtf::PictureKind::Png);
    EXPECT_EQ(runs[1].picture.data, "\x89PNG\r\n");
    EXPECT_EQ(runs[1].picture.widthTwips, 720);
    EXPECT_EQ(runs[1].picture.heightTwips, 720);
    ASSERT_TRUE(runs[2].isPicture);  // the metafile is skipped, the JPEG kept
    EXPECT_EQ(runs[2].picture.kind, platform::rtf::PictureKind::Jpeg);
    EXPECT_EQ(runs[2].picture.data, "\xFF\xD8");
    EXPECT_EQ(runs[3].text, "b");
}

TEST(RtfReader, DeepNestingIsBounded)
{
    // 200000 nested groups: the text inside them is dropped while the a and b around them survive;
    // 50 levels are read normally.
    std::string deep = "{\\rtf1 a" + std::string(200000, '{') + "hidden" + std::string(200000, '}') + "b}";
    EXPECT_EQ(ReadRtf(deep).plainText(), "ab");
    std::string shallow = "{\\rtf1 " + std::string(50, '{') + "kept" + std::string(50, '}') + "}";
    EXPECT_EQ(ReadRtf(shallow).plainText(), "kept");
}

TEST(RtfReader, TableColumnsAreCapped)
{
    std::string row = "{\\rtf1\\trowd\\pard\\intbl ";
    for (int i = 0; i < 1000; ++i) row += "x\\cell ";
    row += "\\row}";
    std::string text = ReadRtf(row).plainText();
    // 1000 cells in one row, but the text holds only one tab fewer than kMaxTableColumns, so cells
    // past the cap add no separator.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), static_cast<long>(platform::rtf::kMaxTableColumns) - 1);
}

// The words of a text, in order: letters and digits only, so two extractors that lay out lists and
// tables differently still agree on what the text says.
std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        // Only ASCII letters and digits count; isalnum on bytes of 128 and above depends on the
        // locale. UTF-8 bytes, such as those of a dash, therefore always end a word, and
        // "Apples\t12" gives Apples and 12.
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128) {
            current.push_back(c);
        } else if (!current.empty()) {
            out.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

TEST(RtfReader, AgreesWithUnrtfOnPandocOutput)
{
    ASSERT_TRUE(testsupport::haveTool("pandoc")) << "pandoc is installed by scripts/install-deps.sh";
    ASSERT_TRUE(testsupport::haveTool("unrtf")) << "unrtf is installed by scripts/install-deps.sh";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "in.md",
                           "# Quarterly Report\n\nHello *world* and **bold** text, `code` and a "
                           "link.\n\n> A quote with several words in it.\n\n"
                           "| Name | Count |\n|------|-------|\n| Apples | 12 |\n| Pears | 7 |\n\n"
                           "1. first item\n2. second item\n   - nested item\n\nLast paragraph 2026.\n");
    // pandoc -s writes a standalone RTF file with a heading, a quote, a table and a nested list,
    // all of which ReadRtf has to flatten into text.
    ASSERT_EQ(testsupport::runCommand("pandoc -s -t rtf '" + (dir / "in.md").string() + "' -o '" +
                                      (dir / "out.rtf").string() + "'"),
              0);
    ASSERT_EQ(testsupport::runCommand("unrtf --text '" + (dir / "out.rtf").string() + "' > '" +
                                      (dir / "unrtf.txt").string() + "' 2>/dev/null"),
              0);
    std::string theirs = testsupport::readFile(dir / "unrtf.txt");
    // unrtf starts with a comment header of its own and a rule line.
    auto rule = theirs.find("-----------------\n");
    ASSERT_NE(rule, std::string::npos);
    // 18 is the length of the 17 dashes plus the newline, so theirs starts right after the rule
    // line.
    theirs = theirs.substr(rule + 18);
    std::string ours = ReadRtf(testsupport::readFile(dir / "out.rtf")).plainText();
    EXPECT_EQ(words(ours), words(theirs)) << ours;
    // Words alone ignore layout, so one table row must also appear with its cells separated by a
    // tab.
    EXPECT_NE(ours.find("Apples\t12"), std::string::npos) << ours;
}

}  // namespace
