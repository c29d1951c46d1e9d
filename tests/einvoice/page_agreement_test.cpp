// The page of a PDF carrying an invoice against the invoice's data: number (BT-1) and amount due
// (BT-115, here 1439.90) must both be on the page, in German or plain notation, as whole tokens.
#include "einvoice/invoice_reader.h"
#include "einvoice/page_agreement.h"
#include "einvoice_material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace einvoice;

Invoice XRechnung() {
    const ReadResult read = ReadInvoice(einvoicetest::ReadFileBytes(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml"));
    EXPECT_EQ(read.status, ReadStatus::Invoice) << read.reason;
    return read.invoice;
}

// Lines of words, as the text model makes them: lines split at '\n', words at blanks.
PageLines Lines(std::string_view page) {
    PageLines lines(1);
    std::string word;
    for (const char c : std::string(page) + "\n") {
        if (c == ' ' || c == '\n') {
            if (!word.empty())
                lines.back().push_back(word);
            word.clear();
            if (c == '\n')
                lines.emplace_back();
        } else {
            word += c;
        }
    }
    return lines;
}

TEST(PageAgreement, NumberAndAmountDueMustBothBeOnThePage) {
    const Invoice invoice = XRechnung();
    const struct {
        const char *page;
        const char *missing;  // nullptr: the page agrees
    } cases[] = {
        {"Rechnung R-2026-0815\nZahlbetrag 1.439,90 €", nullptr},
        {"Rechnung Nr. R-2026-0815 Betrag: 1439,90 EUR", nullptr},
        {"Invoice R-2026-0815 total due EUR 1439.90", nullptr},
        {"R-2026-0815\n\n   Summe\n1.439,90", nullptr},
        {"Rechnung R-2026-0815 Zahlbetrag 1.349,90 €", "fälliger Betrag (BT-115)"},
        {"Rechnung R-2026-0815 Zahlbetrag 11.439,90 €", "fälliger Betrag (BT-115)"},
        {"Rechnung R-2026-0815 Zahlbetrag 1.439,905 €", "fälliger Betrag (BT-115)"},
        {"Rechnung R-2026-08150 Zahlbetrag 1.439,90 €", "Rechnungsnummer (BT-1)"},
        {"Rechnung R-2026-0816 Zahlbetrag 1.439,90 €", "Rechnungsnummer (BT-1)"},
        {"", "Rechnungsnummer (BT-1), fälliger Betrag (BT-115)"},
        // Each glyph placed on its own: words of one character that a reader sees as one.
        {"Handelsrechnung Nr. R - 2 0 2 6 - 0 8 1 5\nZahlbetrag 1 . 4 3 9 , 9 0 €", nullptr},
        {"Rechnung R-2026-0815 Zahlbetrag 1 . 4 3 9 , 9 0 1 €", "fälliger Betrag (BT-115)"},
        // Never across lines.
        {"Rechnung R-2026-\n0815 Zahlbetrag 1.439,90 €", "Rechnungsnummer (BT-1)"},
    };
    for (const auto &c : cases) {
        const auto finding = CheckPageAgreement(invoice, Lines(c.page));
        if (!c.missing) {
            EXPECT_FALSE(finding.has_value()) << c.page;
            continue;
        }
        ASSERT_TRUE(finding.has_value()) << c.page;
        EXPECT_EQ(finding->id, "ORVIK-PDF-1");
        EXPECT_EQ(finding->flag, Flag::Warning);
        EXPECT_EQ(finding->text, "Seite und Rechnungsdaten weichen ab");
        EXPECT_EQ(finding->location, std::string("auf der Seite fehlt: ") + c.missing) << c.page;
    }
}

TEST(PageAgreement, AnInvoiceWithoutAmountDueNeverAgrees) {
    Invoice invoice = XRechnung();
    invoice.totals.reset();
    const auto finding = CheckPageAgreement(invoice, Lines("R-2026-0815 1.439,90"));
    ASSERT_TRUE(finding.has_value());
    EXPECT_NE(finding->location.find("BT-115"), std::string::npos);
}

}  // namespace
