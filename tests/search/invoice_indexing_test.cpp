// XML e-invoices are indexed as the invoice a person reads: found by number, parties, dates,
// amounts as the query syntax writes them, IBAN, items and notes; other XML is not read.
#include "search_fixture.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using Names = std::set<std::string>;

TEST(SearchIndexer, XmlInvoicesAreFoundByWhatTheInvoiceSays) {
    searchtest::IndexedFolder folder;
    const std::string invoice = testsupport::readFile(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml");
    folder.Write("eingang/rechnung.xml", invoice);
    // The same words in XML that is no invoice, and in an invoice that the reader refuses.
    folder.Write("notiz.xml", "<notiz>R-2026-0815 Montagearbeiten</notiz>");
    folder.Write("kaputt.xml", "<!DOCTYPE x []>" + invoice.substr(invoice.find("<ubl:Invoice")));
    folder.Index();
    for (const char *typed : {"R-2026-0815", "\"R-2026-0815\"", "Muster Bau GmbH", "Stadt Musterhausen", "01.12.2026",
                              "31.12.2026", "1.439,90", "1439,90", "1439.90", "229,90", "DE89370400440532013000",
                              "DE89 3704 0044 0532 0130 00", "Montagearbeiten", "Fensterbeschlag", "04011000-12345-03",
                              "Vielen Dank"})
        EXPECT_EQ(folder.Find(typed), Names{"eingang/rechnung.xml"}) << typed;
    EXPECT_EQ(folder.Find("1.439,91"), Names{});
}

}  // namespace
