#pragma once
// A PDF that carries an e-invoice shows it on its pages too; when the page and the data tell
// different invoices, the reader must be told. The page must show the invoice number (BT-1) and
// the amount due (BT-115), the amount in German ("1.234,56") or plain ("1234.56") notation.
#include "einvoice/invoice.h"
#include "einvoice/rules.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace einvoice {

inline constexpr std::string_view kPageDisagreementId = "ORVIK-PDF-1";
inline constexpr std::string_view kPageDisagreementText = "Seite und Rechnungsdaten weichen ab";
// The pages compared, from the first: an invoice's number and its total stand on its first pages.
inline constexpr int kPagesCompared = 200;

// The pages' words as the engine's text model makes them, line by line (all pages, one after another).
using PageLines = std::vector<std::vector<std::string>>;

// A warning (kPageDisagreementId) naming what the pages lack, or nullopt when they show both. A
// value is found inside a word as a whole token ("Nr.:4711"), or as neighbouring words of one line
// that together spell it: a generator that places each glyph on its own leaves words of one
// character where a reader sees the number.
std::optional<Finding> CheckPageAgreement(const Invoice &invoice, const PageLines &lines);

}  // namespace einvoice
