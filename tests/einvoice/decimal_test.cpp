// The decimal arithmetic the rules compare with: XPath's rounding, exact sums, refusals.
#include "einvoice/decimal.h"

#include <gtest/gtest.h>

namespace {

using einvoice::Decimal;

Decimal D(const char *text) {
    std::string reason;
    auto value = Decimal::Parse(text, &reason);
    EXPECT_TRUE(value) << text << ": " << reason;
    return value.value_or(Decimal());
}

TEST(Decimal, RoundsAsXPathDoes) {
    const struct {
        const char *value;
        const char *cents;
    } cases[] = {
        {"2.345", "2.35"}, {"-2.345", "-2.34"}, {"-2.346", "-2.35"}, {"0.005", "0.01"}, {"-0.005", "0.00"}, {"7", "7.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(D(c.value).RoundCents().ToString(2), c.cents) << c.value;
    EXPECT_EQ(D("-13.775").RoundWhole().ToString(), "-14");
    EXPECT_EQ(D("2.5").RoundWhole().ToString(), "3");
}

TEST(Decimal, SumsAndProductsStayExact) {
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ((D("72.50") * D("19.00").Percent()).RoundCents(), D("13.78"));
    EXPECT_EQ((D("-72.50") * D("19.00").Percent()).RoundCents(), D("-13.77"));
    EXPECT_EQ((D("9999999999999999999") * D("9999999999999999999")).ToString(), "99999999999999999980000000000000000001");
}

// Trailing zeros after the point and leading zeros are no digits of the value: official test
// invoices write a discount as "10.000000000000000000".
TEST(Decimal, CountsOnlySignificantDigits) {
    const struct {
        const char *text;
        const char *value;
    } cases[] = {
        {"10.000000000000000000", "10"},
        {"0000000000000000000012.50", "12.5"},
        {"1234567890123456789.000000", "1234567890123456789"},
        {"-0.000000000000000001000", "-0.000000000000000001"},
        {"100000.00", "100000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(D(c.text).ToString(), c.value) << c.text;
    // Still bounded: nineteen digits of value, the zeros between the point and the first digit among them.
    for (const char *text : {"12345678901234567890.0", "0.00000000000000000001", "1000000000000000000000"}) {
        std::string reason;
        EXPECT_FALSE(Decimal::Parse(text, &reason)) << text;
        EXPECT_NE(reason.find("19 Stellen"), std::string::npos) << text << ": " << reason;
    }
}

TEST(Decimal, RefusesWhatIsNoDecimal) {
    for (const char *text : {"", "abc", "1e5", "1.2.3", "--1", "12345678901234567890", "."}) {
        std::string reason;
        EXPECT_FALSE(Decimal::Parse(text, &reason)) << text;
        EXPECT_FALSE(reason.empty()) << text;
    }
}

}  // namespace
