/*
 * Checks how electronic invoices are read from XML bytes. ReadEInvoice parses a CII or UBL
 * document into a TEInvoice, and EInvoiceLine turns that into one German display line. Each
 * table-driven case tags a failed expectation with its name. Other roots, DTDs, entities, cut-off
 * text, too much input and nesting past 64 levels must give no invoice, and the reason goes to an
 * optional refusal string. A stop flag that is already set ends the reading with its own reason,
 * and ReadEInvoiceFile decides by content rather than by the file's extension.
 */
#include "explorer/e_invoice.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using explorer::TEInvoice;

// The amount payable (100.00) differs from the grand total (119.00), so the expected total shows
// which one is read. The escaped `&amp;` in the seller must come back as a plain `&`, and the due
// date 20261231 as 2026-12-31.
const char *const kCii =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
    xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
    xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
  <rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>
  <rsm:ExchangedDocument><ram:ID>RE-4711</ram:ID><ram:TypeCode>380</ram:TypeCode></rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction>
    <ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedTradeProduct><ram:Name>Schrauben</ram:Name></ram:SpecifiedTradeProduct></ram:IncludedSupplyChainTradeLineItem>
    <ram:ApplicableHeaderTradeAgreement>
      <ram:SellerTradeParty><ram:Name>ACME &amp; Söhne GmbH</ram:Name></ram:SellerTradeParty>
      <ram:BuyerTradeParty><ram:Name>Kunde AG</ram:Name></ram:BuyerTradeParty>
    </ram:ApplicableHeaderTradeAgreement>
    <ram:ApplicableHeaderTradeSettlement>
      <ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
      <ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime><udt:DateTimeString format="102">20261231</udt:DateTimeString></ram:DueDateDateTime></ram:SpecifiedTradePaymentTerms>
      <ram:SpecifiedTradeSettlementHeaderMonetarySummation>
        <ram:GrandTotalAmount>119.00</ram:GrandTotalAmount>
        <ram:DuePayableAmount>100.00</ram:DuePayableAmount>
      </ram:SpecifiedTradeSettlementHeaderMonetarySummation>
    </ram:ApplicableHeaderTradeSettlement>
  </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>
)";

// Both a short party name and a registration name are given, and a tax-inclusive 238.00 stands
// beside a payable 200.00. The first case expects the registration name and 200.00. The third case
// removes these, along with the due date, and expects the party name, 238.00 and the gross
// amount's own currencyID.
const char *const kUbl =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<ubl:Invoice xmlns:ubl="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
    xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
    xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</cbc:CustomizationID>
  <cbc:ID>2026-0815</cbc:ID>
  <cbc:DueDate>2027-01-15</cbc:DueDate>
  <cac:AccountingSupplierParty><cac:Party>
    <cac:PartyName><cbc:Name>Muster</cbc:Name></cac:PartyName>
    <cac:PartyLegalEntity><cbc:RegistrationName>Muster GmbH</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Kunde</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>
  <cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount currencyID="EUR">238.00</cbc:TaxInclusiveAmount><cbc:PayableAmount currencyID="EUR">200.00</cbc:PayableAmount></cac:LegalMonetaryTotal>
</ubl:Invoice>
)";

TEST(EInvoice, CiiAndUblInvoicesGiveNumberSellerTotalAndDueDate) {
    const struct {
        const char *name;
        QByteArray xml;
        TEInvoice::Syntax syntax;
        // `line` is EInvoiceLine's whole result: number, seller, amount with a decimal comma and a
        // thousands dot, currency, and the due date as dd.mm.yyyy after "fällig". The due part is
        // left out when the date is empty, as in the third case.
        const char *number, *seller, *total, *currency, *due, *line;
    } cases[] = {
        {"Factur-X / ZUGFeRD / XRechnung CII", kCii, TEInvoice::CII, "RE-4711", "ACME & Söhne GmbH", "100.00", "EUR",
         "2026-12-31", "Rechnung RE-4711 · ACME & Söhne GmbH · 100,00 EUR · fällig 31.12.2026"},
        {"XRechnung UBL", kUbl, TEInvoice::UBL, "2026-0815", "Muster GmbH", "200.00", "EUR", "2027-01-15",
         "Rechnung 2026-0815 · Muster GmbH · 200,00 EUR · fällig 15.01.2027"},
        // Without the preferred elements: the party's name, the gross total and its currencyID.
        {"UBL with what is left",
         QByteArray(kUbl)
             .replace("<cbc:DueDate>2027-01-15</cbc:DueDate>", "")
             .replace("<cac:PartyLegalEntity><cbc:RegistrationName>Muster GmbH</cbc:RegistrationName></cac:PartyLegalEntity>", "")
             .replace("<cbc:PayableAmount currencyID=\"EUR\">200.00</cbc:PayableAmount>", "")
             .replace("currencyID=\"EUR\">238", "currencyID=\"CHF\">238"),
         TEInvoice::UBL, "2026-0815", "Muster", "238.00", "CHF", "", "Rechnung 2026-0815 · Muster · 238,00 CHF"},
    };
    for (const auto &c : cases) {
        const std::optional<TEInvoice> invoice = explorer::ReadEInvoice(c.xml);
        // ASSERT rather than EXPECT, because the lines below dereference the optional.
        ASSERT_TRUE(invoice) << c.name;
        EXPECT_EQ(invoice->syntax, c.syntax) << c.name;
        EXPECT_EQ(invoice->number, QString::fromUtf8(c.number)) << c.name;
        EXPECT_EQ(invoice->seller, QString::fromUtf8(c.seller)) << c.name;
        EXPECT_EQ(invoice->total, QString::fromUtf8(c.total)) << c.name;
        EXPECT_EQ(invoice->currency, QString::fromUtf8(c.currency)) << c.name;
        EXPECT_EQ(invoice->dueDate, QString::fromUtf8(c.due)) << c.name;
        EXPECT_EQ(explorer::EInvoiceLine(*invoice), QString::fromUtf8(c.line)) << c.name;
    }
}

TEST(EInvoice, OtherXmlDtdsEntitiesAndOversizeAreNoInvoice) {
    const QByteArray cii(kCii);
    // The document from its root element on, without the XML declaration, so that a DOCTYPE can be
    // put in front or another root wrapped around it.
    const QByteArray body = cii.mid(cii.indexOf("<rsm:CrossIndustryInvoice"));
    const struct {
        const char *name;
        QByteArray xml;
    } cases[] = {
        {"the root's name in another namespace",
         QByteArray(kCii).replace("urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100", "urn:example")},
        {"an invoice element below another root", "<root>" + body + "</root>"},
        {"no XML", "%PDF-1.7 binary"},
        {"cut short", cii.left(cii.size() / 2)},
        {"an internal entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>" +
             QByteArray(body).replace("RE-4711", "&b;")},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
             QByteArray(body).replace("RE-4711", "&x;")},
        {"an undeclared entity", QByteArray(kCii).replace("RE-4711", "&x;")},
        {"past 16 MB", QByteArray(kCii).replace("<rsm:ExchangedDocument>",
                                                "<!--" + QByteArray(explorer::kMaxEInvoiceBytes, 'x') +
                                                    "--><rsm:ExchangedDocument>")},
    };
    // Every case must fail as a whole; a partial invoice would count as a failure too.
    for (const auto &c : cases)
        EXPECT_FALSE(explorer::ReadEInvoice(c.xml)) << c.name;
    // Told by the content, not by the file's name.
    testsupport::TempDir dir;
    // CII content under a .txt name must still be read as an invoice.
    testsupport::writeFile(dir / "rechnung.txt", kCii);
    ASSERT_TRUE(explorer::ReadEInvoiceFile((dir / "rechnung.txt").string()));
    // The content is well formed but exceeds kMaxEInvoiceBytes by kCii's own length, so only the
    // size check can refuse it.
    testsupport::writeFile(dir / "big.xml", std::string(kCii) + std::string(explorer::kMaxEInvoiceBytes, ' '));
    EXPECT_FALSE(explorer::ReadEInvoiceFile((dir / "big.xml").string()));
}

// Elements nested within the invoice, the root counting as the first level.
QByteArray nestedIn(const QByteArray &xml, const QByteArray &before, int levels) {
    // Builds `levels` opening tags directly followed by as many closing ones. For levels = 2 that
    // gives "<ram:X><ram:X></ram:X></ram:X>", inserted just before `before`.
    QByteArray open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<ram:X>";
        close += "</ram:X>";
    }
    // replace() acts on every occurrence of `before`; each marker used here occurs once.
    return QByteArray(xml).replace(before, open + close + before);
}

// Deep nesting is refused with its reason wherever it stands (also inside a field's element,
// whose children are not read), and a field's text is its own, not that of elements inside it.
TEST(EInvoice, NestingDeeperThan64LevelsIsRefusedWithItsReason) {
    const QByteArray cii(kCii);
    // The context element stands at level 2: levels - 1 more below the root make `levels` in all.
    const QByteArray atLevel2 = "<rsm:ExchangedDocumentContext>";
    // For "730 KB of nesting", each level is 15 bytes (7 to open, 8 to close), so 730 * 1024 / 15
    // gives 49834 levels. For "never closed", 106788 x's become 15255 "<ram:X>" tags with 3 x's
    // left over.
    const struct {
        const char *name;
        QByteArray xml;
        bool invoice;
    } cases[] = {
        {"64 levels", nestedIn(cii, atLevel2, 63), true},
        {"65 levels", nestedIn(cii, atLevel2, 64), false},
        {"inside the number's element", QByteArray(cii).replace("RE-4711", nestedIn("RE-4711", "RE", 64)), false},
        {"730 KB of nesting", nestedIn(cii, atLevel2, 730 * 1024 / 15), false},
        {"730 KB of elements never closed", cii.left(cii.indexOf(atLevel2)) + QByteArray(730 * 1024 / 7, 'x').replace(
                                                                                  "xxxxxxx", "<ram:X>"),
         false},
    };
    for (const auto &c : cases) {
        QString refusal;
        // Every refusal here must name the depth, even for the input that is also cut off. The
        // depth limit must therefore be reported before the premature end is.
        const std::optional<TEInvoice> invoice = explorer::ReadEInvoice(c.xml, &refusal);
        EXPECT_EQ(invoice.has_value(), c.invoice) << c.name;
        if (invoice)
            EXPECT_EQ(invoice->number, QStringLiteral("RE-4711")) << c.name;
        else
            EXPECT_EQ(refusal, QStringLiteral("mehr als 64 Ebenen verschachtelt")) << c.name;
    }
    // A child element inside the ID: the number is made of the ID's own text pieces "RE-" and
    // "4711", without the child's "nicht".
    const std::optional<TEInvoice> ownText =
        explorer::ReadEInvoice(QByteArray(cii).replace("RE-4711", "RE-<ram:X>nicht</ram:X>4711"));
    ASSERT_TRUE(ownText);
    EXPECT_EQ(ownText->number, QStringLiteral("RE-4711"));
}

// The refusal reasons are fixed German texts. For malformed XML, the parser's own message follows
// the prefix.
TEST(EInvoice, EveryRefusalSaysWhyAndAStopEndsTheReading) {
    const struct {
        QByteArray xml;
        const char *refusal;
    } cases[] = {
        {"<root/>", "keine Rechnung in CII- oder UBL-Syntax"},
        {"<?xml version=\"1.0\"?><!DOCTYPE r []><r/>", "enthält eine DTD oder Entität"},
        {QByteArray(kCii).left(200), "kein wohlgeformtes XML: Premature end of document."},
    };
    for (const auto &c : cases) {
        QString refusal;
        EXPECT_FALSE(explorer::ReadEInvoice(c.xml, &refusal));
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
    }
    // The flag is set before the call, so reading a valid invoice still stops at once and yields
    // "abgebrochen" instead of a result.
    const std::atomic<bool> stop{true};
    QString refusal;
    EXPECT_FALSE(explorer::ReadEInvoice(kCii, &refusal, &stop));
    EXPECT_EQ(refusal, QStringLiteral("abgebrochen"));
}

}  // namespace
