/*
 * Checks how InvoiceFacts turns an electronic invoice's terms into document facts, and how Overlay
 * lets those facts beat facts read from page text while the page fills what the invoice lacks. It
 * also covers how type codes and faulty terms come out, the exact JSON that FactsJson writes, and
 * TFactCorrections. TFactCorrections keeps user corrections under a file's device and inode, so
 * they survive a rename. Its store must be readable by the owner alone.
 */
#include "einvoice/invoice.h"
#include "facts/fact_corrections.h"
#include "facts/facts_json.h"
#include "facts/invoice_facts.h"
#include "facts/text_facts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Builds an Amount from its text, its parsed decimal and its currency. Parse's result is
// dereferenced unchecked, so only valid decimal text may be passed.
einvoice::Amount amount(const char *text, const char *currency) {
    return {text, *einvoice::Decimal::Parse(text, nullptr), std::string(currency)};
}

// The amount due (100.5) differs from the total with VAT (119.00), so the test can see which one
// is taken. The IBAN is written with blanks.
einvoice::Invoice madeInvoice() {
    einvoice::Invoice inv;
    inv.number = "RE-2026-17";
    inv.issueDate = "2026-11-03";
    inv.typeCode = "380";
    inv.currency = "EUR";
    inv.seller = einvoice::Party{};
    inv.seller->name = "Stadtwerke Musterstadt GmbH";
    inv.totals = einvoice::Totals{};
    inv.totals->totalWithVat = amount("119.00", "EUR");
    inv.totals->amountDue = amount("100.5", "EUR");
    einvoice::PaymentInstructions pay;
    // The first member is the account id; later tests replace it through accountId.
    pay.creditTransfers.push_back({std::string("DE89 3704 0044 0532 0130 00"), {}, {}, false, {}});
    inv.payments.push_back(pay);
    return inv;
}

TEST(InvoiceFacts, TheInvoicesTermsWinOverItsText) {
    const facts::TDocumentFacts invoice = facts::InvoiceFacts(madeInvoice());
    ASSERT_TRUE(invoice.date && invoice.sender && invoice.kind && invoice.amount && invoice.number && invoice.iban);
    EXPECT_EQ(invoice.date->value, "2026-11-03");
    EXPECT_EQ(invoice.date->term, "BT-2");
    EXPECT_EQ(invoice.sender->value, "Stadtwerke Musterstadt GmbH");
    EXPECT_EQ(invoice.sender->term, "BT-27");
    EXPECT_EQ(invoice.kind->value, "Rechnung");
    // The amount due (BT-115) is taken before the total and is written with two decimals: "100.5"
    // becomes "100.50".
    EXPECT_EQ(invoice.amount->value, "100.50");  // the amount due before the total
    EXPECT_EQ(invoice.amount->currency, "EUR");
    EXPECT_EQ(invoice.amount->term, "BT-115");
    // The blanks in the account id are dropped from the IBAN.
    EXPECT_EQ(invoice.iban->value, "DE89370400440532013000");
    EXPECT_EQ(invoice.number->value, "RE-2026-17");

    // A page that says otherwise (a delivery note's date, another amount) loses to the invoice;
    // what the invoice lacks, the page still gives.
    facts::TDocumentFacts page = facts::ReadFacts(
        {facts::PageOfText(1, "Andere Firma AG\nRechnungsdatum 01.01.2026\nGesamtbetrag 5,00 €\nKundennummer 99")}, 2027);
    // The page's own number is replaced by "99" at confidence 0.7. This gives the page a number
    // that the partial invoice, stripped of its number below, lacks.
    page.number.reset();
    page.number = facts::TFact{"99", "", 1, std::nullopt, "", 0.7};
    einvoice::Invoice partial = madeInvoice();
    partial.number.reset();
    // The invoice's facts come first. The page's date 01.01.2026, its sender "Andere Firma AG" and
    // its 5,00 € all lose, while its number fills the invoice's gap.
    const facts::TDocumentFacts both = facts::Overlay(facts::InvoiceFacts(partial), page);
    EXPECT_EQ(both.date->value, "2026-11-03");
    EXPECT_EQ(both.sender->value, "Stadtwerke Musterstadt GmbH");
    EXPECT_EQ(both.amount->value, "100.50");
    EXPECT_EQ(both.number->value, "99");
}

TEST(InvoiceFacts, KindsAndFaultyTerms) {
    einvoice::Invoice inv = madeInvoice();
    inv.typeCode = "381";
    inv.issueDate = "2026-02-30";  // no day of the calendar: no date rather than a wrong one
    // An account id this short gives no IBAN fact at all.
    inv.payments[0].creditTransfers[0].accountId = "DE00 1234";
    // With no amount due, the total with VAT (BT-112) becomes the amount.
    inv.totals->amountDue.reset();
    const facts::TDocumentFacts f = facts::InvoiceFacts(inv);
    EXPECT_EQ(f.kind->value, "Gutschrift");
    EXPECT_FALSE(f.date);
    EXPECT_FALSE(f.iban);
    EXPECT_EQ(f.amount->value, "119.00");
    EXPECT_EQ(f.amount->term, "BT-112");
    // A UBL credit note is a Gutschrift even when its type code is 380, which otherwise gives
    // Rechnung.
    inv.syntax = einvoice::Syntax::UblCreditNote;
    inv.typeCode = "380";
    EXPECT_EQ(facts::InvoiceFacts(inv).kind->value, "Gutschrift");
}

TEST(FactsJson, OneObjectWithEveryKey) {
    facts::TDocumentFacts f;
    // The TFact fields in order: value, currency, page, box, term, confidence.
    f.date = facts::TFact{"2026-12-14", "", 2, facts::TFactBox{1, 2, 3.5, 4}, "", 0.95};
    f.amount = facts::TFact{"12.50", "EUR", 0, std::nullopt, "BT-115", 1};
    f.sender = facts::TFact{"A \"B\"\t\xff", "", 1, std::nullopt, "", 0.5};
    EXPECT_EQ(facts::FactsJson(f),
              "{\"date\":{\"value\":\"2026-12-14\",\"page\":2,\"box\":[1.00,2.00,3.50,4.00],\"confidence\":0.95},"
              "\"sender\":{\"value\":\"A \\\"B\\\"\\u0009\xEF\xBF\xBD\",\"page\":1,\"box\":null,\"confidence\":0.50},"
              "\"kind\":null,"
              "\"amount\":{\"value\":\"12.50\",\"currency\":\"EUR\",\"page\":0,\"box\":null,\"term\":\"BT-115\",\"confidence\":1.00},"
              "\"number\":null,\"iban\":null}\n");
}

// Each test gets a directory named after the process id, removed after the test, so runs in
// parallel processes do not share a store.
class FactCorrections : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orvik-facts-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FactCorrections, FollowTheFileThroughARenameAndAreKeptPrivate) {
    const fs::path doc = dir_ / "scan.pdf";
    std::ofstream(doc) << "x";
    // The store's path is derived from the index file's path.
    const fs::path store = facts::CorrectionsFileBeside(dir_ / "index.sqlite");
    {
        facts::TFactCorrections corrections(store);
        corrections.Set(*facts::IdentityOf(doc), facts::TField::Sender, "Stadtwerke München");
        // An empty value records that the document has no such fact; Apply then removes the IBAN
        // read from the page.
        corrections.Set(*facts::IdentityOf(doc), facts::TField::Iban, "");  // the document has none
        // Saved inside this scope, so the object is gone before the file's mode is checked.
        corrections.Save();
    }
    struct stat st {};
    ASSERT_EQ(::stat(store.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    fs::create_directories(dir_ / "Ablage");
    // A rename within one file system keeps device and inode, so IdentityOf on the new path finds
    // the same corrections.
    fs::rename(doc, dir_ / "Ablage" / "2026 SWM.pdf");
    facts::TDocumentFacts read;
    read.sender = facts::TFact{"SWM", "", 1, std::nullopt, "", 0.45};
    read.iban = facts::TFact{"DE89370400440532013000", "", 1, std::nullopt, "", 0.9};
    read.kind = facts::TFact{"Rechnung", "", 1, std::nullopt, "", 0.9};
    const facts::TDocumentFacts shown =
        facts::TFactCorrections(store).Apply(*facts::IdentityOf(dir_ / "Ablage" / "2026 SWM.pdf"), read);
    ASSERT_TRUE(shown.sender);
    EXPECT_EQ(shown.sender->value, "Stadtwerke München");
    // A corrected fact is shown at full confidence, over the 0.45 it was read with.
    EXPECT_EQ(shown.sender->confidence, 1.0);
    EXPECT_FALSE(shown.iban);
    EXPECT_EQ(shown.kind, read.kind);

    // A store others may read is refused, not read.
    ::chmod(store.c_str(), 0644);
    // Once group and others may read the store, the constructor throws rather than loading it.
    EXPECT_THROW(facts::TFactCorrections{store}, std::runtime_error);
}

TEST_F(FactCorrections, DamagedLinesArePassedOver) {
    const fs::path store = dir_ / "facts-corrections";
    const fs::path doc = dir_ / "a.txt";
    std::ofstream(doc) << "x";
    const facts::TFileIdentity id = *facts::IdentityOf(doc);
    {
        std::ofstream out(store);
        // Lines are tab-separated: device, inode, field, value, and an empty last field.
        // "garbage", the line whose inode is "x" and the unknown field are all passed over; only
        // the kind line applies.
        out << "garbage\n1\tx\tdate\t2026-01-01\t\n" << id.device << '\t' << id.inode << "\tnosuchfield\tv\t\n"
            << id.device << '\t' << id.inode << "\tkind\tVertrag\t\n";
    }
    ::chmod(store.c_str(), 0600);
    const facts::TDocumentFacts f = facts::TFactCorrections(store).Apply(id, {});
    ASSERT_TRUE(f.kind);
    EXPECT_EQ(f.kind->value, "Vertrag");
    // The date on the line with inode "x" never reaches the facts.
    EXPECT_FALSE(f.date);
}

}  // namespace
