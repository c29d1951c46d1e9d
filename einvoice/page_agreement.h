#pragma once
// A PDF that carries an e-invoice shows it on its pages too; when the page and the data tell
// different invoices, the reader must be told. The page must show the invoice number (BT-1) and
// the amount due (BT-115), the amount in German ("1.234,56") or plain ("1234.56") notation.
#include "einvoice/invoice.h"
#include "einvoice/rules.h"

#include <optional>
#include <string_view>

namespace einvoice {

inline constexpr std::string_view kPageDisagreementId = "ORVIK-PDF-1";
inline constexpr std::string_view kPageDisagreementText = "Seite und Rechnungsdaten weichen ab";

// A warning (kPageDisagreementId) naming what the page text lacks, or nullopt when it shows both.
// The page text is the text of all pages, in any order and spacing.
std::optional<Finding> CheckPageAgreement(const Invoice &invoice, std::string_view pageText);

}  // namespace einvoice
