/*
 * Checks explorer::ReadInvoiceXml in both of its uses. Called without code names, it yields the
 * kind, a one-line summary and a verdict with rule ids for the folder list. Called with code
 * names, it also builds readable HTML in which every value of the XML stays text. Further tests
 * cover the refusals for XML that is no invoice or declares entities, and the LooksLikeXml sniff.
 * They also cover the check's light with its escaped problems, the page agreement added through
 * TPreviewInvoiceView, and the menu's test for a bare invoice by its root element alone.
 */
#include "explorer/invoice/invoice_reading.h"
#include "explorer/invoice/invoice_pdf_command.h"
#include "einvoice/iso_code_names.h"
#include "einvoice/page_agreement.h"
#include "explorer/preview/preview_invoice_view.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QtEndian>

#include <string>

namespace {

using explorer::TInvoiceReading;

// A minimal CII invoice on the plain EN 16931 guideline; the seller's name carries an escaped
// ampersand, the due date uses format 102 (20261231, read as 31.12.2026), and the due payable
// 100.00 rather than the grand total 119.00 is what the summary line shows.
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

// A minimal XRechnung in UBL offering both a trading and a registration name and both a payable
// and a tax-inclusive amount; the summary prefers RegistrationName and PayableAmount, and the
// table's last case removes them to show the fallbacks.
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

// The line, the kind and the verdict, for both syntaxes; an embedded invoice's file name tells
// ZUGFeRD and Factur-X apart where its profile is the plain standard's.
TEST(InvoiceReading, LineKindAndVerdictOfBothSyntaxes) {
    const struct {
        const char *name;
        std::string xml;
        // The file name the XML was embedded under, empty for a bare file; it tells ZUGFeRD and
        // Factur-X apart where the profile alone does not.
        const char *attachment;
        // The expected kind and summary line; a null line leaves the line unchecked.
        const char *kind, *line;
    } cases[] = {
        {"bare CII", kCii, "", "E-Rechnung (EN 16931, CII)",
         "Rechnung RE-4711 · ACME & Söhne GmbH · 100,00 EUR · fällig 31.12.2026"},
        {"Factur-X by its name", kCii, "factur-x.xml", "E-Rechnung (Factur-X, EN 16931)", nullptr},
        {"ZUGFeRD by its name", kCii, "ZUGFeRD-invoice.xml", "E-Rechnung (ZUGFeRD, EN 16931)", nullptr},
        {"Factur-X BASIC by its profile",
         QByteArray(kCii).replace("urn:cen.eu:en16931:2017<", "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic<").toStdString(),
         "", "E-Rechnung (Factur-X, BASIC)", nullptr},
        // Every known guideline by its name; an unknown one by its own last part, never the raw URN.
        {"ZUGFeRD 1.0 COMFORT",
         QByteArray(kCii).replace("urn:cen.eu:en16931:2017<", "urn:ferd:CrossIndustryDocument:invoice:1p0:comfort<").toStdString(),
         "", "E-Rechnung (ZUGFeRD, COMFORT)", nullptr},
        {"another usage of the standard",
         QByteArray(kCii).replace("urn:cen.eu:en16931:2017<", "urn:cen.eu:en16931:2017#compliant#urn:fdc:nen.nl:nlcius:v1.0<").toStdString(),
         "", "E-Rechnung (EN 16931 (nen.nl:nlcius:v1.0), CII)", nullptr},
        {"XRechnung UBL", kUbl, "", "E-Rechnung (XRechnung, UBL)",
         "Rechnung 2026-0815 · Muster GmbH · 200,00 EUR · fällig 15.01.2027"},
        // Without the preferred elements: the party's trading name, the gross total and its currencyID.
        {"UBL with what is left",
         QByteArray(kUbl)
             .replace("<cbc:DueDate>2027-01-15</cbc:DueDate>", "")
             .replace("<cac:PartyLegalEntity><cbc:RegistrationName>Muster GmbH</cbc:RegistrationName></cac:PartyLegalEntity>", "")
             .replace("<cbc:PayableAmount currencyID=\"EUR\">200.00</cbc:PayableAmount>", "")
             .replace("currencyID=\"EUR\">238", "currencyID=\"CHF\">238")
             .toStdString(),
         "", "E-Rechnung (XRechnung, UBL)", "Rechnung 2026-0815 · Muster · 238,00 CHF"},
    };
    for (const auto &c : cases) {
        // No code names are passed: this is the list's reading, which gets kind, line and verdict
        // but no HTML.
        const TInvoiceReading reading = explorer::ReadInvoiceXml(c.xml, nullptr, c.attachment);
        // Asserted so the field checks never run on a refused reading; the message carries the
        // reason it gave.
        ASSERT_TRUE(reading.invoice) << c.name << ": " << reading.refusal.toStdString();
        EXPECT_EQ(reading.kind, QString::fromUtf8(c.kind)) << c.name;
        if (c.line)
            EXPECT_EQ(reading.line, QString::fromUtf8(c.line)) << c.name;
        EXPECT_TRUE(reading.html.isEmpty()) << "the list asks for no readable invoice";
        // These fragments lack terms the standard requires: fatal rules, listed with their ids.
        EXPECT_EQ(reading.verdict, explorer::TInvoiceVerdict::Invalid) << c.name;
        // Asserted so that front() is never called on an empty list; the first problem must then
        // start with a rule id beginning "BR-".
        ASSERT_FALSE(reading.problems.isEmpty()) << c.name;
        EXPECT_TRUE(reading.problems.front().startsWith(QLatin1String("BR-"))) << reading.problems.front().toStdString();
    }
    // The German verdict names, as the list's check column shows them.
    EXPECT_EQ(explorer::VerdictName(explorer::TInvoiceVerdict::Valid), QStringLiteral("gültig"));
    EXPECT_EQ(explorer::VerdictName(explorer::TInvoiceVerdict::Warnings), QStringLiteral("Warnungen"));
    EXPECT_EQ(explorer::VerdictName(explorer::TInvoiceVerdict::Invalid), QStringLiteral("ungültig"));
}

// Anything else is no invoice, told by the content and never expanded; a refusal says why.
TEST(InvoiceReading, OtherXmlAndHostileXmlAreNoInvoice) {
    const QByteArray cii(kCii);
    // The CII from its root element on, without the XML declaration, so a declaration with a
    // DOCTYPE can be put in front of it.
    const QByteArray body = cii.mid(cii.indexOf("<rsm:CrossIndustryInvoice"));
    // An entity declared in a DOCTYPE, internal or external, must make the reading refuse the file
    // rather than expand it, and a document cut in half must be refused rather than read in part.
    const struct {
        const char *name;
        QByteArray xml;
        const char *refusal;  // nullptr: any reason
    } cases[] = {
        {"another root", "<root/>", "keine E-Rechnung"},
        {"no XML", "%PDF-1.7 binary", nullptr},
        {"cut short", cii.left(cii.size() / 2), nullptr},
        {"an internal entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">]>" + QByteArray(body).replace("RE-4711", "&a;"),
         nullptr},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
             QByteArray(body).replace("RE-4711", "&x;"),
         nullptr},
    };
    for (const auto &c : cases) {
        // Each case must come back without an invoice and with a reason; only the wrong root's
        // reason is compared word for word.
        const TInvoiceReading reading = explorer::ReadInvoiceXml(c.xml.toStdString(), nullptr);
        EXPECT_FALSE(reading.invoice) << c.name;
        EXPECT_FALSE(reading.refusal.isEmpty()) << c.name;
        if (c.refusal)
            EXPECT_EQ(reading.refusal, QString::fromUtf8(c.refusal)) << c.name;
    }
    // LooksLikeXml accepts a head that reaches '<' after an optional UTF-8 byte order mark and
    // whitespace, and rejects an empty head or one with other text before the first '<'.
    const struct {
        QByteArray head;
        bool xml;
    } heads[] = {{"<?xml", true}, {"\xEF\xBB\xBF \r\n\t<a", true}, {"%PDF-1.7", false}, {"", false}, {"  text <a>", false}};
    for (const auto &h : heads)
        EXPECT_EQ(explorer::LooksLikeXml(h.head), h.xml) << h.head.toStdString();
}

const char *const kReadable =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
    xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
    xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</cbc:CustomizationID>
  <cbc:ID>RE-2027-001</cbc:ID>
  <cbc:IssueDate>2027-01-02</cbc:IssueDate>
  <cbc:DueDate>2027-02-01</cbc:DueDate>
  <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>
  <cbc:Note>Vielen Dank &lt;i&gt;für&lt;/i&gt; den Auftrag</cbc:Note>
  <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
  <cbc:BuyerReference>04011000-12345-67</cbc:BuyerReference>
  <cac:InvoicePeriod><cbc:StartDate>2026-12-01</cbc:StartDate><cbc:EndDate>2026-12-31</cbc:EndDate></cac:InvoicePeriod>
  <cac:AdditionalDocumentReference><cbc:ID>STD-1</cbc:ID><cbc:DocumentDescription>Stundenzettel</cbc:DocumentDescription>
    <cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode="application/pdf" filename="stunden.pdf">JVBERi0xLjcK</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>
  </cac:AdditionalDocumentReference>
  <cac:AccountingSupplierParty><cac:Party>
    <cac:PostalAddress><cbc:StreetName>Hauptstraße 1</cbc:StreetName><cbc:CityName>Berlin</cbc:CityName><cbc:PostalZone>10115</cbc:PostalZone>
      <cac:Country><cbc:IdentificationCode>DE</cbc:IdentificationCode></cac:Country></cac:PostalAddress>
    <cac:PartyTaxScheme><cbc:CompanyID>DE123456789</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
    <cac:PartyLegalEntity><cbc:RegistrationName>&lt;b&gt;Fett&lt;/b&gt; &amp; &lt;a href="https://example.org/x"&gt;hier&lt;/a&gt;</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party>
    <cac:PostalAddress><cbc:StreetName>Rue de la Paix 2</cbc:StreetName><cbc:CityName>Paris</cbc:CityName><cbc:PostalZone>75002</cbc:PostalZone>
      <cac:Country><cbc:IdentificationCode>FR</cbc:IdentificationCode></cac:Country></cac:PostalAddress>
    <cac:PartyTaxScheme><cbc:CompanyID>FR40303265045</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
    <cac:PartyLegalEntity><cbc:RegistrationName>Client SA</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingCustomerParty>
  <cac:PaymentMeans><cbc:PaymentMeansCode>58</cbc:PaymentMeansCode><cbc:PaymentID>RE-2027-001 Kd 7</cbc:PaymentID>
    <cac:PayeeFinancialAccount><cbc:ID>DE02120300000000202051</cbc:ID><cac:FinancialInstitutionBranch><cbc:ID>BYLADEM1001</cbc:ID></cac:FinancialInstitutionBranch></cac:PayeeFinancialAccount>
  </cac:PaymentMeans>
  <cac:PaymentTerms><cbc:Note>30 Tage netto</cbc:Note></cac:PaymentTerms>
  <cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator><cbc:AllowanceChargeReason>Treuerabatt</cbc:AllowanceChargeReason>
    <cbc:Amount currencyID="EUR">10.00</cbc:Amount><cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:AllowanceCharge>
  <cac:TaxTotal><cbc:TaxAmount currencyID="EUR">281.39</cbc:TaxAmount>
    <cac:TaxSubtotal><cbc:TaxableAmount currencyID="EUR">1481.00</cbc:TaxableAmount><cbc:TaxAmount currencyID="EUR">281.39</cbc:TaxAmount>
      <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>
  </cac:TaxTotal>
  <cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID="EUR">1491.00</cbc:LineExtensionAmount>
    <cbc:TaxExclusiveAmount currencyID="EUR">1481.00</cbc:TaxExclusiveAmount><cbc:TaxInclusiveAmount currencyID="EUR">1762.39</cbc:TaxInclusiveAmount>
    <cbc:AllowanceTotalAmount currencyID="EUR">10.00</cbc:AllowanceTotalAmount><cbc:PayableAmount currencyID="EUR">1762.39</cbc:PayableAmount></cac:LegalMonetaryTotal>
  <cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode="HUR">12</cbc:InvoicedQuantity><cbc:LineExtensionAmount currencyID="EUR">1200.00</cbc:LineExtensionAmount>
    <cac:Item><cbc:Name>Beratung</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item>
    <cac:Price><cbc:PriceAmount currencyID="EUR">100.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>
  <cac:InvoiceLine><cbc:ID>2</cbc:ID><cbc:InvoicedQuantity unitCode="KGM">2.5</cbc:InvoicedQuantity><cbc:LineExtensionAmount currencyID="EUR">290.00</cbc:LineExtensionAmount>
    <cac:Item><cbc:Name>Kaffee</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item>
    <cac:Price><cbc:PriceAmount currencyID="EUR">116.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>
  <cac:InvoiceLine><cbc:ID>3</cbc:ID><cbc:InvoicedQuantity unitCode="XYZ">1</cbc:InvoicedQuantity><cbc:LineExtensionAmount currencyID="EUR">1.00</cbc:LineExtensionAmount>
    <cac:Item><cbc:Name>Sonstiges</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item>
    <cac:Price><cbc:PriceAmount currencyID="EUR">1.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>
</Invoice>
)";

// The links of the document's text.
QStringList anchors(const QTextDocument &document) {
    // Walks every block and every fragment of the laid-out document, collecting the href of each
    // anchor, so any link that reached the HTML would show up here.
    QStringList links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                links << it.fragment().charFormat().anchorHref();
    return links;
}

// The readable invoice: every value of the document as text (markup in a name stays text and no
// link comes of it; the one link is ours, to the document it carries), codes with their German
// names, and the parts a reader looks for.
TEST(InvoiceHtml, AReadableGermanInvoiceWithEveryValueEscaped) {
    // Unlike the list's reading, passing code names makes the reading build the HTML, where codes
    // such as DE, FR, EUR and HUR appear with their German names.
    const einvoice::IsoCodeNames names("/usr/share");
    const TInvoiceReading reading = explorer::ReadInvoiceXml(kReadable, &names);
    ASSERT_TRUE(reading.invoice) << reading.refusal.toStdString();
    // The raw HTML must hold neither a link nor tags taken from the invoice's values; they may
    // appear only escaped.
    EXPECT_FALSE(reading.html.contains(QLatin1String("<a href=\"https:"))) << "a link from the document";
    EXPECT_FALSE(reading.html.contains(QLatin1String("<b>Fett")));
    EXPECT_FALSE(reading.html.contains(QLatin1String("<i>für")));
    QTextDocument document;
    document.setHtml(reading.html);
    // Parsed by Qt, the HTML has one link, anlage:0 for the embedded stunden.pdf.
    EXPECT_EQ(anchors(document), QStringList{QStringLiteral("anlage:0")});
    // The plain text holds the escaped markup as the literal characters written, and values
    // formatted the German way: 2,5, thousands grouped as in 1.200,00 EUR, dates as 02.01.2027,
    // the IBAN in groups of four, and the unknown unit XYZ as its bare code.
    const QString text = document.toPlainText();
    for (const char *expected : {
             "<b>Fett</b> & <a href=\"https://example.org/x\">hier</a>",  // the seller, as written
             "Vielen Dank <i>für</i> den Auftrag",
             "Rechnung RE-2027-001", "02.01.2027", "01.12.2026 – 31.12.2026",
             "Käuferreferenz (Leitweg-ID)", "04011000-12345-67",
             "Hauptstraße 1", "10115 Berlin", "Deutschland", "Frankreich", "DE123456789", "FR40303265045",
             "Euro (EUR)", "Stunde", "Kilogramm", "XYZ", "2,5", "116,00 EUR", "1.200,00 EUR", "S 19 %",
             "Nachlass: Treuerabatt", "S – Regelsatz", "1.481,00 EUR", "281,39 EUR", "Zahlbetrag", "1.762,39 EUR",
             "30 Tage netto", "01.02.2027", "SEPA-Überweisung", "DE02 1203 0000 0000 2020 51", "BYLADEM1001",
             "RE-2027-001 Kd 7", "Stundenzettel", "stunden.pdf",
         })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // The light: each problem as text too.
    TInvoiceReading withMarkup = reading;
    // A problem with markup in its text; the light must name the verdict, escape the markup with
    // quotes as &quot;, and contain no link.
    withMarkup.problems = {QStringLiteral("BR-01: <a href=\"x\">Nummer</a> fehlt")};
    withMarkup.verdict = explorer::TInvoiceVerdict::Invalid;
    const QString light = explorer::InvoiceLightHtml(withMarkup);
    EXPECT_TRUE(light.contains(QStringLiteral("Prüfung: ungültig")));
    EXPECT_TRUE(light.contains(QLatin1String("&lt;a href=&quot;x&quot;&gt;Nummer&lt;/a&gt;")));
    EXPECT_FALSE(light.contains(QLatin1String("<a ")));
}

// A PDF whose pages tell another invoice than its data: the check's light says so with the rule's
// id and what the pages lack, as the command line does, and a valid invoice turns to warnings.
TEST(InvoiceLight, ThePagesDisagreementIsAWarningInTheLight) {
    const einvoice::IsoCodeNames names;
    const TInvoiceReading reading = explorer::ReadInvoiceXml(kReadable, &names);
    ASSERT_TRUE(reading.invoice);
    // The terms are what CheckPageAgreement compares a page with, so the test cannot go on without
    // them.
    ASSERT_TRUE(reading.terms);
    explorer::TPreviewInvoiceView view(nullptr);
    view.Show(reading);
    // With no disagreement the view's light is exactly the reading's own light.
    view.AddPageCheck(std::nullopt);
    EXPECT_EQ(view.Light()->text(), explorer::InvoiceLightHtml(reading));
    // Each page line is a list of words; a page showing the invoice number and the payable amount
    // 1.762,39 EUR agrees with the terms, so the check gives no result.
    einvoice::PageLines page = {{"Rechnung", "RE-2027-001"}, {"Zahlbetrag", "1.762,39", "EUR"}};
    EXPECT_FALSE(einvoice::CheckPageAgreement(*reading.terms, page).has_value());
    // Swapping two digits to 1.762,93 leaves the page without the due amount, which the light then
    // reports under the rule's id with the missing term, BT-115.
    page[1][1] = "1.762,93";
    view.AddPageCheck(einvoice::CheckPageAgreement(*reading.terms, page));
    EXPECT_TRUE(view.Light()->text().contains(QStringLiteral(
        "ORVIK-PDF-1: Seite und Rechnungsdaten weichen ab (auf der Seite fehlt: fälliger Betrag (BT-115))")))
        << view.Light()->text().toStdString();
    // Only a reading judged valid turns to warnings; the fragment's verdict is not fixed by this
    // test, so that check is conditional.
    if (reading.verdict == explorer::TInvoiceVerdict::Valid)
        EXPECT_EQ(view.Light()->property("verdict").toString(), QStringLiteral("Warnungen"));
}

// The list's menu tells a bare invoice by its root element in the file's first kilobytes, without
// reading the rest (what is read is read on a worker when saved): a file that names an invoice's
// root and breaks after it is offered, one with another root is not.
TEST(InvoiceMenu, ABareInvoiceIsToldByItsRootAlone) {
    testsupport::TempDir dir;
    // The first file shows that a byte order mark, the declaration and a comment are passed over
    // and a namespace prefix ignored, with broken XML after the root. The second trails 1 << 20 =
    // 1048576 bytes after its root. The note file names Invoice only below another root, and the
    // text file has no element at all.
    const struct {
        const char *name;
        std::string bytes;
        bool offered;
    } cases[] = {
        {"ubl.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- Rechnung -->\n<ubl:Invoice xmlns:ubl=\"u\"><broken", true},
        {"cii.xml", "<rsm:CrossIndustryInvoice>" + std::string(1 << 20, 'x'), true},
        {"zf1.xml", "<CrossIndustryDocument/>", true},
        {"note.xml", "<?xml version=\"1.0\"?><note><Invoice/></note>", false},
        {"text.txt", "Invoice", false},
    };
    for (const auto &c : cases) {
        testsupport::writeFile(dir / c.name, c.bytes);
        // Only the path is passed: the function reads the file's head itself.
        EXPECT_EQ(explorer::MayBeBareXmlInvoice(dir / c.name), c.offered) << c.name;
    }
}

}  // namespace
