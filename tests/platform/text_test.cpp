/*
 * Tests cp1252 conversion to and from UTF-8, and decodeText, which keeps valid UTF-8 and maps
 * stray bytes one by one. It also tests case folding and comparison: UpperCodePoint and
 * LowerCodePoint pairs, the ANSI case functions, SameText, and the ordering of AnsiCompareText and
 * AnsiCompareStr.
 */
#include "platform/case_fold.h"
#include "platform/cp1252.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Cp1252, RoundTripsEveryAssignedByte) {
    std::string all;
    // Bytes 1 to 255 (0 left out) must convert to valid UTF-8 and come back unchanged.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf = cp1252::toUtf8(all);
    EXPECT_TRUE(utf8::isValid(utf));
    EXPECT_EQ(cp1252::fromUtf8(utf), all);
    EXPECT_EQ(cp1252::toUtf8("\x80\x9F\xE4"), "€Ÿä");
    // A character with no cp1252 byte becomes '?'.
    EXPECT_EQ(cp1252::fromUtf8("Ωx"), "?x");
}

TEST(Cp1252, DecodeTextKeepsUtf8AndMapsStrayBytes) {
    EXPECT_EQ(cp1252::decodeText("Größe"), "Größe");
    // One string mixes stray bytes with valid UTF-8; each part is handled on its own.
    EXPECT_EQ(cp1252::decodeText("Gr\xF6\xDF" "e und Größe"), "Größe und Größe");
    EXPECT_EQ(cp1252::decodeText("\xC3"), "Ã");                 // truncated sequence
    EXPECT_EQ(cp1252::decodeText("\xC0\xAF"), "À¯");            // overlong form
    EXPECT_EQ(cp1252::decodeText("\xED\xA0\x80"), "í\xC2\xA0€");  // surrogate
}

TEST(CaseFold, KeepsTheWindows1252Meaning) {
    struct Case { char32_t lower, upper; };
    // Each pair must map both ways, including letters outside cp1252 such as Greek and Cyrillic.
    const Case cases[] = {{U'a', U'A'}, {U'z', U'Z'}, {U'ä', U'Ä'}, {U'þ', U'Þ'}, {U'š', U'Š'},
                          {U'œ', U'Œ'}, {U'ž', U'Ž'}, {U'ÿ', U'Ÿ'}, {U'č', U'Č'}, {U'ł', U'Ł'},
                          {U'ω', U'Ω'}, {U'я', U'Я'}, {U'ё', U'Ё'}};
    for (const Case &c : cases) {
        EXPECT_EQ(UpperCodePoint(c.lower), c.upper) << static_cast<unsigned>(c.lower);
        EXPECT_EQ(LowerCodePoint(c.upper), c.lower) << static_cast<unsigned>(c.upper);
    }
    // These have no single-character upper form here and stay as they are; AnsiUpperCase likewise
    // keeps ß.
    for (char32_t same : {U'ß', U'µ', U'÷', U'×', U'1', U'€'})
        EXPECT_EQ(UpperCodePoint(same), same);
    EXPECT_EQ(AnsiUpperCase("straße äöü"), "STRAßE ÄÖÜ");
    EXPECT_EQ(AnsiLowerCase("STRAßE ÄÖÜ"), "straße äöü");
    EXPECT_TRUE(SameText("Müller", "MÜLLER"));
    EXPECT_FALSE(SameText("Müller", "Muller"));
    EXPECT_FALSE(SameText("ab", "abc"));
}

TEST(CaseFold, ComparisonForPeople) {
    // Base letters are compared first, ignoring case and accents, so "apfel" is a prefix of
    // "Äpfel2" and sorts before it.
    EXPECT_LT(AnsiCompareText("apfel", "Äpfel2"), 0);
    EXPECT_LT(AnsiCompareText("Äpfel", "Birne"), 0);
    EXPECT_EQ(AnsiCompareText("MÜLLER", "müller"), 0);
    EXPECT_LT(AnsiCompareText("Strasse", "Straße"), 0);  // equal base letters, accent level decides
    EXPECT_GT(AnsiCompareText("Straßf", "Strasse"), 0);
    // AnsiCompareStr respects case, putting lower case first.
    EXPECT_LT(AnsiCompareStr("a", "A"), 0);
    // Punctuation sorts before digits, and digits before letters.
    EXPECT_LT(AnsiCompareText("-x", "1"), 0);
    EXPECT_LT(AnsiCompareText("1", "a"), 0);
}
