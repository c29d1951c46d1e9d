#pragma once

#include "facts/document_facts.h"

namespace einvoice {
struct Invoice;
}

namespace facts {

// The facts an e-invoice states, each with its business term: they are the invoice's own, so they
// go before whatever its readable text or a PDF's page seems to say.
TDocumentFacts InvoiceFacts(const einvoice::Invoice &invoice);

// The German kind of an invoice type code (UNTDID 1001): credit notes are Gutschrift, the rest Rechnung.
const char *KindOfTypeCode(const std::string &code);

}  // namespace facts
