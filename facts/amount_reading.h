#pragma once

#include <string>
#include <string_view>
#include <vector>

// Amounts as German documents write them: "1.234,56 €", "EUR 1.234,56", "-12,00 EUR", "€ 5,-".
namespace facts {

struct TAmountMatch {
    std::size_t begin = 0, end = 0;  // byte range in the line, the currency included
    std::string value;               // digits with a point and two places: "1234.56"
    std::string currency;            // ISO code, or empty when the line names none
};

// The amounts in one line (any case); a number with two decimal places after a comma, or a whole
// number with a currency beside it.
std::vector<TAmountMatch> AmountsInLine(std::string_view line);

}  // namespace facts
