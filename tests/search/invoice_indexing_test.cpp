// XML e-invoices are indexed as the invoice a person reads: found by number, parties, dates,
// amounts as the query syntax writes them, IBAN, items and notes; other XML is not read. The same
// for the invoice a ZUGFeRD or Factur-X PDF carries.
#include "search_fixture.h"

#include "support/invoice_pdf.h"
#include "support/test_support.h"
#include "search/indexer/text_extractor.h"
#include "platform/stream.h"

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

TEST(SearchIndexer, InvoicesEmbeddedInPdfsAreFoundByWhatTheInvoiceSays) {
    searchtest::IndexedFolder folder;
    testsupport::TempDir made;
    const std::filesystem::path xml = testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml";
    // A Factur-X whose page shows only a heading, one whose page has no text at all (a scan), an
    // invoice under another XML name, and the same XML as a plain attachment of no invoice's kind.
    testsupport::writeInvoicePdf(made / "facturx.pdf", xml, "factur-x.xml", {"Eingangsstempel"});
    testsupport::writeInvoicePdf(made / "scan.pdf", xml, "zugferd-invoice.xml");
    testsupport::writeInvoicePdf(made / "beleg.pdf", xml, "beleg.xml", {"Beleg"});
    testsupport::writeInvoicePdf(made / "anhang.pdf", xml, "anhang.txt", {"Anhang"});
    for (const char *name : {"facturx.pdf", "scan.pdf", "beleg.pdf", "anhang.pdf"})
        folder.Write(std::string("eingang/") + name, testsupport::readFile(made / name));
    folder.Index();
    const Names invoices{"eingang/facturx.pdf", "eingang/scan.pdf", "eingang/beleg.pdf"};
    for (const char *typed : {"R-2026-0815", "Muster Bau GmbH", "01.12.2026", "1.439,90", "1439.90",
                              "DE89370400440532013000", "Fensterbeschlag", "04011000-12345-03"})
        EXPECT_EQ(folder.Find(typed), invoices) << typed;
    // The page's own words stay found beside the invoice's; the scan counts as a file with text.
    EXPECT_EQ(folder.Find("Eingangsstempel"), Names{"eingang/facturx.pdf"});
    EXPECT_EQ(folder.StoredFault("eingang/scan.pdf").value_or(search::TFileFault::Unknown), search::TFileFault::None);
}

// A ZUGFeRD 1.0 PDF of an old archive is found by what its invoice says, as any other.
TEST(SearchIndexer, Zugferd1InvoicesAreFoundByWhatTheInvoiceSays) {
    searchtest::IndexedFolder folder;
    testsupport::TempDir made;
    testsupport::writeInvoicePdf(made / "alt.pdf", testsupport::dataDir() / "einvoice" / "zugferd1-comfort.xml", "ZUGFeRD-invoice.xml",
                                 {"Eingangsstempel"});
    folder.Write("archiv/alt.pdf", testsupport::readFile(made / "alt.pdf"));
    folder.Index();
    for (const char *typed : {"471102", "Lieferant GmbH", "529,87", "DE08700901001234567890", "Trennblätter"})
        EXPECT_EQ(folder.Find(typed), Names{"archiv/alt.pdf"}) << typed;
}

// A bare XML invoice keeps to the file's budget as a PDF does: its text to the budget's bytes,
// its reading to the budget's time.
TEST(SearchIndexer, XmlInvoicesKeepToTheFilesBudget) {
    const std::string invoice = testsupport::readFile(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml");
    search::TFileBudget small;
    small.textBytes = 100;
    platform::TMemoryStream first(invoice);
    const search::TExtractedText cut = search::ExtractText(first, "rechnung.xml", small);
    ASSERT_EQ(cut.pages.size(), 1u);
    EXPECT_EQ(cut.pages[0].text.size(), 100u);
    EXPECT_EQ(cut.fault, search::TFileFault::OverBudget);
    search::TFileBudget noTime;
    noTime.cpu = std::chrono::nanoseconds(0);
    platform::TMemoryStream second(invoice);
    EXPECT_EQ(search::ExtractText(second, "rechnung.xml", noTime).fault, search::TFileFault::OverBudget);
    platform::TMemoryStream third(invoice);
    EXPECT_EQ(search::ExtractText(third, "rechnung.xml").fault, search::TFileFault::None);
}

}  // namespace
