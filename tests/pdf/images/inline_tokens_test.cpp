/*
 * Checks the inline-image tokenizer: the kinds of token it splits off, how abbreviated names
 * expand, and how FindInlineImageEnd uses a filter and byte-count layout to find the EI that ends
 * an image's data. When the data cannot be measured, it falls back to the first standalone EI or
 * the end of the content.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "pdf/images/inline_tokens.h"

namespace pdf {
namespace {

TEST(InlineTokenTest, TokenKinds) {
    const std::string text = " /W 2/H\n1 [/G /Fl] (a(b)\\)c) <</K -1>> <4142> 'x ID";
    std::size_t pos = 0;
    std::vector<std::string> tokens;
    // An empty token ends the loop. Nested or escaped parentheses and a whole dictionary each stay
    // a single token.
    for (std::string t = ReadInlineToken(text, pos); !t.empty(); t = ReadInlineToken(text, pos))
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"/W", "2", "/H", "1", "[", "/G", "/Fl", "]", "(a(b)\\)c)",
                                                "<</K -1>>", "<4142>", "'", "x", "ID"}));
    EXPECT_EQ(pos, text.size());
}

TEST(InlineTokenTest, Abbreviations) {
    EXPECT_EQ(ExpandInlineImageKey("/LZW"), "/LZWDecode");
    EXPECT_EQ(ExpandInlineImageKey("/LZWDecode"), "/LZWDecode");
    EXPECT_EQ(ExpandInlineImageKey("/G"), "/DeviceGray");
    EXPECT_EQ(ExpandInlineImageKey("/Gx"), "/Gx");
}

// Sizes the buffer with compressBound, then shrinks it to the length that compress reports.
std::string deflate(const std::string &raw) {
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.data()), raw.size());
    out.resize(size);
    return out;
}

TEST(InlineEndTest, EncodingDecidesWhereTheDataEnds) {
    struct Case {
        const char *name;
        std::string data;
        TInlineDataLayout layout;
    };
    const std::string trap = "xx EI yy";  // an EI inside the image bytes
    const Case cases[] = {
        {"raw", trap, {"", trap.size()}},
        {"flate", deflate(std::string(300, 'E') + trap), {"/FlateDecode", 0}},
        {"a85", "9jqo EI ^BlbD-~>", {"/ASCII85Decode", 0}},
        {"jpeg", std::string("\xff\xd8\xff\xe0\x00\x04" "EI" "\xff\xda\x00\x02" "a EI b" "\xff\xd9", 20),
         {"/DCTDecode", 0}},
    };
    for (const Case &c : cases) {
        // The EI sits after the data and a newline, so its offset is 3 + size + 1. The "EI" inside
        // each encoding's bytes must be skipped.
        const std::string content = "ID " + c.data + "\nEI Q";
        EXPECT_EQ(FindInlineImageEnd(content, 3, c.layout), 3 + c.data.size() + 1) << c.name;
    }
}

TEST(InlineEndTest, FallsBackToTheFirstStandaloneEI) {
    // The EI at offset 12 has a blank before it and a tab after; "abcEIdef" does not count.
    const std::string content = "ID abcEIdef EI\tQ";
    EXPECT_EQ(FindInlineImageEnd(content, 3, {"/LZWDecode", 0}), 12u);
    EXPECT_EQ(FindInlineImageEnd(content, 3, {"/FlateDecode", 0}), 12u) << "damaged zlib data";
    // With no EI, the end is the content size of 6, even though 100 bytes were counted.
    EXPECT_EQ(FindInlineImageEnd("ID abc", 3, {"", 100}), 6u) << "no EI: the end of the content";
    // A start of 99, past the content, returns the content size of 5.
    EXPECT_EQ(FindInlineImageEnd("ID ab", 99, {"", 0}), 5u);
    EXPECT_EQ(FindInlineImageEnd("ID abEI", 3, {"", 2}), 5u) << "EI right behind the counted bytes";
}

}  // namespace
}  // namespace pdf
