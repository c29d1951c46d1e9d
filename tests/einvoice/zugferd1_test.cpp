// ZUGFeRD 1.0 (CrossIndustryDocument, 2014–2019): read into the model as CII is, under its own
// element names, told by its root; the standard's rules, which came after it, are not run.
#include "einvoice/invoice_reader.h"
#include "einvoice/invoice_text.h"
#include "einvoice_material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace einvoice;

// Reads the comfort sample anew on each call, so each test edits a copy of its own.
std::string Zugferd1() { return einvoicetest::ReadFileBytes(testsupport::dataDir() / "einvoice" / "zugferd1-comfort.xml"); }

TEST(Zugferd1, ReadAsTheOldFormatWithItsTerms) {
    // The old format is read into the same model fields the CII reader fills. The profile marks
    // the standard's rules as not to run, and the note gives the user the reason in German.
    const ReadResult read = ReadInvoice(Zugferd1());
    ASSERT_EQ(read.status, ReadStatus::Invoice) << read.reason;
    const Invoice &inv = read.invoice;
    EXPECT_EQ(inv.syntax, Syntax::Zugferd1);
    EXPECT_EQ(SyntaxName(inv.syntax), "ZUGFeRD-1.0-Rechnung");
    EXPECT_EQ(read.profile.specification, "ZUGFeRD 1.0");
    EXPECT_EQ(read.profile.profile, "COMFORT");
    // With standardRules false, the standard's checks are not applied to this invoice.
    EXPECT_FALSE(read.profile.standardRules);
    EXPECT_EQ(ProfileNote(read.profile), "Prüfung nach EN 16931 nicht anwendbar (ZUGFeRD 1.0 ist älter als die Norm)");
    EXPECT_EQ(inv.number, "471102");
    EXPECT_EQ(inv.issueDate, "2015-03-05");
    EXPECT_EQ(inv.dueDate, "2015-04-04");
    EXPECT_EQ(inv.currency, "EUR");
    EXPECT_EQ(inv.buyerReference, "AB-312");
    EXPECT_EQ(inv.purchaseOrderReference, "B-2015-77");
    EXPECT_EQ(inv.despatchAdviceReference, "LS-2015-0815");
    ASSERT_TRUE(inv.seller && inv.buyer);
    EXPECT_EQ(inv.seller->name, "Lieferant GmbH");
    EXPECT_EQ(inv.seller->vatIds, std::vector<std::string>{"DE123456789"});
    EXPECT_EQ(inv.seller->taxRegistrationId, "201/113/40209");
    EXPECT_EQ(inv.buyer->address->city, "Frankfurt");
    ASSERT_EQ(inv.lines.size(), 2u);
    EXPECT_EQ(inv.lines[0].item.name, "Trennblätter A4");
    // Amounts are fixed-point values printed to two decimals here; the rate below is printed
    // without decimals, "7".
    EXPECT_EQ(inv.lines[0].netAmount->value.ToString(2), "198.00");
    EXPECT_EQ(inv.lines[1].vat.at(0).rate->ToString(), "7");
    ASSERT_TRUE(inv.totals && inv.totals->amountDue);
    EXPECT_EQ(inv.totals->amountDue->value.ToString(2), "529.87");
    ASSERT_EQ(inv.vatTotals.size(), 1u);
    // The totals hold one VAT group with two breakdown entries.
    EXPECT_EQ(inv.vatTotals[0].breakdown.size(), 2u);
    ASSERT_EQ(inv.payments.size(), 1u);
    EXPECT_EQ(inv.payments[0].creditTransfers.at(0).accountId, "DE08700901001234567890");
    EXPECT_EQ(inv.payments[0].creditTransfers.at(0).serviceProviderId, "GENODEF1M04");
}

TEST(Zugferd1, ToldByRootAndNamespaceNotByItsIdentifier) {
    std::string other = Zugferd1();
    // 50 is the length of the replaced identifier. The specification stays ZUGFeRD 1.0 because the
    // root and its namespace decide it, not this identifier.
    other.replace(other.find("urn:ferd:CrossIndustryDocument:invoice:1p0:comfort"), 50, "urn:example:unknown");
    const ReadResult read = ReadInvoice(other);
    ASSERT_EQ(read.status, ReadStatus::Invoice) << read.reason;
    EXPECT_EQ(read.profile.specification, "ZUGFeRD 1.0");
    EXPECT_FALSE(read.profile.standardRules);
    // The same root in another namespace is no invoice.
    std::string foreign = Zugferd1();
    // 42 is the namespace's length. The search includes the closing quote, so it finds the
    // namespace itself and not the longer profile identifier that starts the same way.
    foreign.replace(foreign.find("urn:ferd:CrossIndustryDocument:invoice:1p0\""), 42, "urn:example:CrossIndustryDocument");
    EXPECT_EQ(ReadInvoice(foreign).status, ReadStatus::NotInvoice);
    for (const char *profile : {"basic", "extended"}) {
        std::string xml = Zugferd1();
        // 12 is the length of ":1p0:comfort". The profile comes from the identifier's last part,
        // upper-cased: "basic" gives "BASIC".
        xml.replace(xml.find(":1p0:comfort"), 12, std::string(":1p0:") + profile);
        EXPECT_EQ(ReadInvoice(xml).profile.profile, profile == std::string("basic") ? "BASIC" : "EXTENDED");
    }
}

}  // namespace
