#pragma once
// The German notation of the readable invoice (readable_invoice.h): amounts, numbers and dates,
// and the German names of the common codes of units, payment means and document types.
#include "einvoice/invoice.h"

#include <string>
#include <string_view>

namespace einvoice {

// "1.234,50 EUR": German digit grouping, at least two places.
std::string GermanAmount(const Decimal &value, std::string_view currency = {});
// "1.234,5": German digit grouping, at least minPlaces places.
std::string GermanNumber(const Decimal &value, int minPlaces = 0);
// "2024-03-01" as "01.03.2024"; anything else as written.
std::string GermanDate(std::string_view isoDate);
// The German name of a common unit code (UN/ECE Rec. 20), else the code itself.
std::string UnitName(std::string_view code);
// The German name of a payment means code (UNTDID 4461) for the common ones, else "".
std::string PaymentMeansName(std::string_view code);
// The German name of an invoice type code (UNTDID 1001) for the common ones, else the code.
std::string DocumentTypeName(std::string_view code);

}  // namespace einvoice
