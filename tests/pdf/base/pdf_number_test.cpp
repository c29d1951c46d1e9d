/*
 * Checks the number and text routines used to write PDF: fixed and trimmed number forms, parsing
 * of PDF number text, date strings with zone offsets, and string helpers. The tables hold each
 * input with its exact expected text, so a change in rounding, trimming or the zero fallback shows
 * up as a mismatch. ZoneScope sets TZ for one case and puts the old value back, and the locale
 * case resets LC_ALL to "C", so no case leaves process-wide state behind.
 */
#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

// FormatPDFNumber cuts rather than rounds: 1.23456 gives 1.2345, and 612.7 with no decimals gives
// 612. It pads to the width with leading zeros even before a minus sign, so -3 at width 6 becomes
// 00-3.0. It gives zero for NaN and for 1e15, while 999999999999999 still prints.
TEST(PdfNumber, FormatPDFNumberTable) {
    struct Case {
        int width, decimals;
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0, 4, 1.5, "1.5000"},         {0, 4, 2, "2.0000"},           {0, 4, 1.23456, "1.2345"},
        {0, 4, 0.000001, "0.0000"},    {0, 4, -3, "-3.0000"},         {5, 0, 42, "00042"},
        {0, 4, 0.00001, "0.0000"},     {0, 6, 0.00001, "0.000010"},   {0, 4, 1e15, "0.0000"},
        {0, 2, 999999999999999.0, "999999999999999.00"},              {0, 0, 612.7, "612"},
        {0, 12, 0.1, "0.10000000000"},  {6, 1, -3, "00-3.0"},          {0, 4, 0.1 + 0.2, "0.3000"},
        {0, 4, 1.0 / 3.0, "0.3333"},   {0, 4, 123456.789012345678, "123456.7890"},
        {0, 4, std::nan(""), "0.0000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pdf::FormatPDFNumber(c.width, c.decimals, c.value), c.text) << c.value;
        // The same text behind what is there already, without the width.
        std::string appended = "x";
        pdf::AppendPDFNumber(appended, c.decimals, c.value);
        EXPECT_EQ(appended, "x" + pdf::FormatPDFNumber(0, c.decimals, c.value)) << c.value;
    }
}

// The short form of content and PostScript numbers: rounded (not cut), trimmed, never "-0", never
// an exponent, and never more bytes than the number has.
TEST(PdfNumber, FormatTrimmedNumberTable) {
    struct Case {
        int decimals;
        double value;
        const char *text;
    };
    const Case cases[] = {
        {4, 612, "612"},          {4, 0.5, "0.5"},           {4, -2.00004, "-2"},      {4, 1.0 / 3.0, "0.3333"},
        {4, 2.00006, "2.0001"},   {4, -0.00001, "0"},        {4, 0, "0"},              {3, 0.9996, "1"},
        {3, 1e-9, "0"},           {0, 600, "600"},           {0, 1.5, "2"},            {4, 1e15, "1000000000000000"},
        {4, std::nan(""), "0"},   {4, HUGE_VAL, "0"},        {4, -HUGE_VAL, "0"},
        // Too long for a fixed form: zero, never the bytes of a half-written buffer.
        {4, 1e60, "0"},           {4, -1e300, "0"},
    };
    // Each case is checked both as a returned string and appended behind "x", so the append form
    // must leave the existing text alone.
    for (const Case &c : cases) {
        EXPECT_EQ(pdf::FormatTrimmedNumber(c.value, c.decimals), c.text) << c.value << " at " << c.decimals;
        std::string appended = "x";
        pdf::AppendTrimmedNumber(appended, c.value, c.decimals);
        EXPECT_EQ(appended, std::string("x") + c.text) << c.value << " at " << c.decimals;
    }
    // FormatPSNumber keeps three decimals and ends with a space, so numbers can be written one
    // after another. -0.0001 rounds to 0 without a sign.
    EXPECT_EQ(pdf::FormatPSNumber(0.5), "0.5 ");
    EXPECT_EQ(pdf::FormatPSNumber(-0.0001), "0 ");
    EXPECT_EQ(pdf::FormatPSNumber(0.12345), "0.123 ");
}

// Trailing zeros and a trailing point are removed, but zeros before the point stay (600 stays 600,
// 10.0 becomes 10). An empty or sign-only text and any negative zero become 0.
TEST(PdfNumber, TrimNumberTextKeepsWholeNumbers) {
    const std::pair<const char *, const char *> cases[] = {
        {"1.5000", "1.5"}, {"2.0000", "2"}, {"600", "600"}, {"-0.0000", "0"}, {"-0", "0"},
        {"", "0"},         {"-", "0"},      {"10.0", "10"}, {"-3.1400", "-3.14"}, {"0.0000", "0"}};
    for (const auto &[text, trimmed] : cases)
        EXPECT_EQ(pdf::TrimNumberText(text), trimmed) << text;
}

// FloatToText switches to an exponent with an upper-case E once the plain form would need it:
// 0.00001 stays plain, while 0.000001 becomes 1E-6.
TEST(PdfNumber, FloatToTextUsesGeneralFormWith15Digits) {
    const std::pair<double, const char *> cases[] = {{0, "0"},           {1.5, "1.5"},      {-0.25, "-0.25"},
                                                     {0.00001, "0.00001"}, {0.000001, "1E-6"}, {1e15, "1E15"},
                                                     {123456789012345.0, "123456789012345"}, {0.1 + 0.2, "0.3"}};
    for (const auto &[v, text] : cases)
        EXPECT_EQ(pdf::FloatToText(v), text) << v;
}

TEST(PdfNumber, NumberTextIgnoresTheLocale) {
    // Qt sets the C locale to the user's; a German one must not turn "." into ",".
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE locale";
    EXPECT_EQ(pdf::FormatPDFNumber(0, 4, 1.5), "1.5000");
    EXPECT_DOUBLE_EQ(pdf::PDFTextToFloat("-12.5"), -12.5);
    // Restoring the C locale keeps later tests in this process from running under the German one.
    // EXPECT failures do not return early, so this line is always reached.
    std::setlocale(LC_ALL, "C");
}

// Any text that is not exactly one number gives 0: a second sign or point, trailing letters, or
// twenty nines. Surrounding spaces are allowed. 1.1234567891 yields 1.123456789, so digits past
// the ninth decimal are dropped.
TEST(PdfNumber, PDFTextToFloatTable) {
    const std::pair<const char *, double> cases[] = {
        {"-0.5", -0.5}, {".25", 0.25}, {"1.1234567891", 1.123456789}, {"1-2", 0}, {"12a", 0},
        {" 12 ", 12},   {"5.", 5},     {"-.5", -0.5},                 {"", 0},    {"1.2.3", 0},
        {"-17", -17},   {"123456789", 123456789}, {"99999999999999999999", 0},
        // A plus sign is a number's own; only one, and only before the digits.
        {"+5", 5},      {"+.5", 0.5},  {" +0 ", 0},   {"+", 0},       {"++5", 0},  {"+-5", 0},   {"-+5", 0},  {"5+", 0}};
    for (const auto &[text, value] : cases)
        EXPECT_DOUBLE_EQ(pdf::PDFTextToFloat(text), value) << text;
}

// An empty text counts as a number here, matching PDFTextToFloat's 0 for it, while a second point
// or an inner minus does not.
TEST(PdfNumber, IsNumberText) {
    EXPECT_TRUE(pdf::IsNumberText(" 12 "));
    EXPECT_TRUE(pdf::IsNumberText(""));
    EXPECT_FALSE(pdf::IsNumberText("1.2.3"));
    EXPECT_FALSE(pdf::IsNumberText("1-2"));
    EXPECT_TRUE(pdf::IsNumberText("-1.5"));
}

// Sets TZ for its lifetime and calls tzset so the C time functions see the change. The destructor
// restores the old TZ, or unsets it when there was none.
class ZoneScope {
public:
    explicit ZoneScope(const char *tz) {
        if (const char *old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope() {
        if (old_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", old_.c_str(), 1);
        tzset();
    }

private:
    std::string old_;
};

// PDFDate writes local time followed by the offset from UTC: Z when the offset is zero, otherwise
// sign, hours, apostrophe, minutes and a closing apostrophe. The POSIX zone string gives a
// half-hour offset without any zone database.
TEST(PdfNumber, PDFDateWritesTheZoneOffset) {
    const long long t = 1783000000;  // 2026-07-02 13:46:40 UTC, summer time in Europe
    struct Case {
        const char *tz, *text;
    };
    const Case cases[] = {{"UTC0", "D:20260702134640Z"},
                          {"Europe/Berlin", "D:20260702154640+02'00'"},
                          {"<-0530>5:30", "D:20260702081640-05'30'"}};
    for (const Case &c : cases) {
        ZoneScope zone(c.tz);
        EXPECT_EQ(pdf::PDFDate(t), c.text) << c.tz;
    }
    // The clock's value is unknown, so PDFDateNow is only checked for the D: prefix and a year
    // starting with 20.
    const std::string now = pdf::PDFDateNow();
    EXPECT_EQ(now.rfind("D:20", 0), 0u);
}

// StrToInt64Default takes an optional sign with decimal digits, or $ with hex digits, and returns
// the default for anything else, including 0x and one past the 64-bit maximum.
TEST(TextHelpers, ConversionsWithDefaults) {
    const std::pair<const char *, long long> cases[] = {{"12", 12},   {"-7", -7}, {"+3", 3},     {"$FF", 255},
                                                        {"12a", -1}, {"", -1},   {"0x10", -1}, {"-", -1},
                                                        {"9223372036854775807", 9223372036854775807LL},
                                                        {"9223372036854775808", -1}};
    for (const auto &[text, value] : cases)
        EXPECT_EQ(pdf::StrToInt64Default(text, -1), value) << text;
    // StrToIntDefault refuses values past 32 bits, but $FFFFFFFF fits in 32 bits and comes back as
    // -1. The default of 0 tells the two cases apart.
    EXPECT_EQ(pdf::StrToIntDefault("4294967296", -1), -1);
    EXPECT_EQ(pdf::StrToIntDefault("$FFFFFFFF", 0), -1);
    // TextToFloat trims spaces and throws EConvertError instead of returning a default; a comma is
    // not taken as a decimal point.
    EXPECT_DOUBLE_EQ(pdf::TextToFloat(" 2.5 "), 2.5);
    EXPECT_THROW(pdf::TextToFloat("2,5"), platform::EConvertError);
}

// TextPos counts from 1 and returns 0 when nothing is found. CopyText also starts at 1 and clips
// the count to what is left. UpperText changes only ASCII letters. ReplaceText replaces only the
// first match unless rfReplaceAll is set.
TEST(TextHelpers, StringRoutines) {
    EXPECT_EQ(pdf::TextPos("b", "abc"), 2);
    EXPECT_EQ(pdf::TextPos("x", "abc"), 0);
    EXPECT_EQ(pdf::TrimText("\t a b \r\n"), "a b");
    EXPECT_EQ(pdf::CopyText("abcdef", 3, 2), "cd");
    EXPECT_EQ(pdf::CopyText("abc", 3, 10), "c");
    EXPECT_EQ(pdf::CopyText("abc", 4, 1), "");
    EXPECT_EQ(pdf::IntToHexText(255, 4), "00FF");
    EXPECT_EQ(pdf::UpperText("a\xe4z"), "A\xe4Z");
    EXPECT_EQ(pdf::ReplaceText("aXbxc", "x", "-", pdf::rfReplaceAll | pdf::rfIgnoreCase), "a-b-c");
    EXPECT_EQ(pdf::ReplaceText("axbxc", "x", "-", 0), "a-bxc");
    EXPECT_LT(pdf::CompareTextNoCase("abc", "ABD"), 0);
    EXPECT_EQ(pdf::CompareTextNoCase("abc", "ABC"), 0);
    // A case-sensitive compare puts lower case after upper case, as their byte values do.
    EXPECT_GT(pdf::CompareTextCase("abc", "ABC"), 0);
}

}  // namespace
