// The readable invoice: every business term the invoice carries under its German label, codes by
// their German names, an IBAN in groups; and the iso-codes tables the names come from.
#include "einvoice/invoice_reader.h"
#include "einvoice/invoice_text.h"
#include "einvoice/iso_code_names.h"
#include "einvoice/readable_invoice.h"
#include "einvoice_material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace einvoice;

using einvoicetest::Changed;

// The terms the first readable invoice left out, each put into the XRechnung fixture and looked
// for in the text the command line prints (the HTML and the PDF draw from the same model).
TEST(ReadableInvoice, EveryTermTheInvoiceCarriesIsShown) {
    // Each Changed call keeps its anchor text inside the replacement, so new elements are put
    // beside text the fixture already has, in the order UBL expects.
    std::string xml = einvoicetest::ReadFileBytes(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml");
    // The tax point date goes before the document currency code. It is expected back as
    // 30.11.2026, in German date notation.
    xml = Changed(xml, "<cbc:DocumentCurrencyCode>", "<cbc:TaxPointDate>2026-11-30</cbc:TaxPointDate><cbc:DocumentCurrencyCode>");
    // One anchor takes the accounting cost before the buyer reference, and the order, despatch,
    // receipt, originator and two additional document references after it. The reference with
    // schemeID AAG is expected as "OBJ-9 (AAG)". The one with an external URI shows only its URI.
    xml = Changed(xml, "<cbc:BuyerReference>04011000-12345-03</cbc:BuyerReference>",
                  "<cbc:AccountingCost>KST-4711</cbc:AccountingCost><cbc:BuyerReference>04011000-12345-03</cbc:BuyerReference>"
                  "<cac:OrderReference><cbc:ID>B-77</cbc:ID><cbc:SalesOrderID>A-88</cbc:SalesOrderID></cac:OrderReference>"
                  "<cac:DespatchDocumentReference><cbc:ID>LS-1</cbc:ID></cac:DespatchDocumentReference>"
                  "<cac:ReceiptDocumentReference><cbc:ID>WE-2</cbc:ID></cac:ReceiptDocumentReference>"
                  "<cac:OriginatorDocumentReference><cbc:ID>LOS-3</cbc:ID></cac:OriginatorDocumentReference>"
                  "<cac:AdditionalDocumentReference><cbc:ID schemeID=\"AAG\">OBJ-9</cbc:ID><cbc:DocumentTypeCode>130"
                  "</cbc:DocumentTypeCode></cac:AdditionalDocumentReference>"
                  "<cac:AdditionalDocumentReference><cbc:ID>A-1</cbc:ID><cac:Attachment><cac:ExternalReference><cbc:URI>"
                  "https://example.org/a.pdf</cbc:URI></cac:ExternalReference></cac:Attachment></cac:AdditionalDocumentReference>");
    // The anchor includes the newline and indentation of the fixture, so it matches the postal
    // address whose first child is that street. The region is expected as "Bayern".
    xml = Changed(xml, "<cac:PostalAddress>\n        <cbc:StreetName>Hauptstraße 1",
                  "<cac:PostalAddress>\n        <cbc:CountrySubentity>Bayern</cbc:CountrySubentity><cbc:StreetName>Hauptstraße 1");
    xml = Changed(xml, "<cbc:RegistrationName>Muster Bau GmbH</cbc:RegistrationName>",
                  "<cbc:RegistrationName>Muster Bau GmbH</cbc:RegistrationName><cbc:CompanyLegalForm>Amtsgericht Musterstadt HRB 1"
                  "</cbc:CompanyLegalForm>");
    // Only the subject code of the note changes, from AAI to ADU. The check below shows that the
    // note appears under its label and not with its raw prefix.
    xml = Changed(xml, "<cbc:Note>#AAI#Vielen Dank", "<cbc:Note>#ADU#Vielen Dank");
    // Anchoring on line ID 1 followed by the quantity puts the note into the first invoice line
    // and not beside some other ID element.
    xml = Changed(xml, "<cbc:ID>1</cbc:ID>\n    <cbc:InvoicedQuantity",
                  "<cbc:ID>1</cbc:ID><cbc:Note>Nach Aufwand</cbc:Note>\n    <cbc:InvoicedQuantity");
    xml = Changed(xml, "<cbc:Name>Montagearbeiten</cbc:Name>",
                  "<cbc:Name>Montagearbeiten</cbc:Name><cac:SellersItemIdentification><cbc:ID>M-100</cbc:ID>"
                  "</cac:SellersItemIdentification><cac:StandardItemIdentification><cbc:ID schemeID=\"0160\">4012345000009</cbc:ID>"
                  "</cac:StandardItemIdentification><cac:OriginCountry><cbc:IdentificationCode>AT</cbc:IdentificationCode>"
                  "</cac:OriginCountry><cac:CommodityClassification><cbc:ItemClassificationCode listID=\"STI\">45421"
                  "</cbc:ItemClassificationCode></cac:CommodityClassification>");
    xml = Changed(xml, "</cac:ClassifiedTaxCategory>\n    </cac:Item>",
                  "</cac:ClassifiedTaxCategory><cac:AdditionalItemProperty><cbc:Name>Farbe</cbc:Name><cbc:Value>weiß</cbc:Value>"
                  "</cac:AdditionalItemProperty>\n    </cac:Item>");
    // A 5.00 allowance on a 90.00 base beside the 85.00 net price. The expected text shows the
    // base as the gross price, "90,00 EUR", and the allowance as "5,00 EUR", both with decimal
    // commas.
    xml = Changed(xml, "<cac:Price><cbc:PriceAmount currencyID=\"EUR\">85.00</cbc:PriceAmount></cac:Price>",
                  "<cac:Price><cbc:PriceAmount currencyID=\"EUR\">85.00</cbc:PriceAmount><cac:AllowanceCharge><cbc:ChargeIndicator>"
                  "false</cbc:ChargeIndicator><cbc:Amount currencyID=\"EUR\">5.00</cbc:Amount><cbc:BaseAmount currencyID=\"EUR\">90.00"
                  "</cbc:BaseAmount></cac:AllowanceCharge></cac:Price>");
    const ReadResult read = ReadInvoice(xml);
    ASSERT_EQ(read.status, ReadStatus::Invoice) << read.reason;
    // Country and currency names come from the iso-codes tables under /usr/share. "Deutschland",
    // "Österreich" and "Euro (EUR)" below are expected only where those tables are installed.
    const std::string text = InvoiceText(read.invoice, IsoCodeNames("/usr/share"));
    for (const char *term : {
             "Steuerzeitpunkt: 30.11.2026",             // BT-7
             "Auftragsnummer: A-88",                    // BT-14
             "Wareneingangsmeldung: WE-2",              // BT-15
             "Lieferschein: LS-1",                      // BT-16
             "Vergabe oder Los: LOS-3",                 // BT-17
             "Objektkennung: OBJ-9 (AAG)",              // BT-18
             "Buchungsreferenz des Käufers: KST-4711",  // BT-19
             "Kennung: DE98ZZZ09999999999 (SEPA-Gläubiger-ID (SEPA))",  // BT-29
             "Rechtliche Angaben: Amtsgericht Musterstadt HRB 1",       // BT-33
             "Bayern",                                                  // BT-39
             "Deutschland",                                             // BT-40 by name
             "Elektronische Adresse: 04011000-12345-03 (Leitweg-ID (0204))",
             "Bemerkung: Nach Aufwand",                                 // BT-127
             "Artikelnummer des Verkäufers: M-100",                     // BT-155
             "Standardkennung: 4012345000009 (GTIN (0160))",            // BT-157
             "Klassifizierung: 45421 (STI)",                            // BT-158
             "Herkunftsland: Österreich",                               // BT-159
             "Eigenschaft: Farbe: weiß",                                // BT-160, BT-161
             "Bruttopreis: 90,00 EUR",                                  // BT-148
             "Preisnachlass: 5,00 EUR",                                 // BT-147
             "https://example.org/a.pdf",                               // BT-124
             "Hinweis: Vielen Dank",                                    // BT-21 by name, not "#ADU#"
             "IBAN/Konto: DE89 3704 0044 0532 0130 00",                 // BT-84 in groups of four
             "Währung: Euro (EUR)",
         })
        EXPECT_NE(text.find(term), std::string::npos) << term << "\n" << text;
    // No "#ADU#" anywhere in the text, not only beside this note.
    EXPECT_EQ(text.find("#ADU#"), std::string::npos);
}

TEST(ReadableInvoice, TheHtmlEscapesEveryValueAndLinksOnlyItsDocuments) {
    // The title and a value carry markup and an ampersand, and a plain value is "<p>". These show
    // that values are escaped, while the page's own tags are not.
    ReadableInvoice readable{"Rechnung <b>1</b>",
                             {{"Anlagen", {{"Name", "A & <i>B</i>"}}, {"Kennung", "Datei"}, 2, {{{"1", "x.pdf"}, {}, 0}}, {"<p>"}}}};
    const std::string html = ReadableHtml(readable, "anlage:");
    EXPECT_NE(html.find("Rechnung &lt;b&gt;1&lt;/b&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("A &amp; &lt;i&gt;B&lt;/i&gt;"), std::string::npos) << html;
    // The one document becomes a link whose target is the prefix passed to ReadableHtml followed
    // by index 0.
    EXPECT_NE(html.find("<a href=\"anlage:0\">Öffnen</a>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>&lt;p&gt;</p>"), std::string::npos) << html;
}

TEST(ReadableInvoice, IbanInGroupsOfFourOtherAccountsAsWritten) {
    // A 22-character IBAN comes out as five groups of four with the last two characters alone.
    // Input already in groups comes out the same. A plain account number and a lower-case IBAN
    // stay as written.
    EXPECT_EQ(IbanGroups("DE89370400440532013000"), "DE89 3704 0044 0532 0130 00");
    EXPECT_EQ(IbanGroups("DE89 3704 0044 0532 0130 00"), "DE89 3704 0044 0532 0130 00");
    EXPECT_EQ(IbanGroups("0532013000"), "0532013000");
    EXPECT_EQ(IbanGroups("de89370400440532013000"), "de89370400440532013000");
}

// A gettext catalog as msgfmt writes it: header, then the two tables of (length, offset).
std::string MoCatalog(const std::vector<std::pair<std::string, std::string>> &entries, bool bigEndian) {
    // Encodes a 32-bit value in four bytes, least significant first, or in reverse for big-endian.
    // For example, 28 little-endian gives the bytes 1C 00 00 00.
    const auto word = [bigEndian](std::uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[size_t(bigEndian ? 3 - i : i)] = char((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    const auto count = std::uint32_t(entries.size());
    // The header is seven words, 28 bytes, so the originals table starts at 28. Each table holds
    // one 8-byte (length, offset) pair per entry. With four entries, translations start at 60 and
    // the string pool at 92.
    const std::uint32_t originals = 28, translations = originals + 8 * count;
    const std::uint32_t strings = translations + 8 * count;
    std::string tables[2], pool;
    for (int side = 0; side < 2; ++side)
        for (const auto &entry : entries) {
            const std::string &s = side == 0 ? entry.first : entry.second;
            // Offsets point into the pool after both tables. Each string is followed by a NUL that
            // its length does not count.
            tables[side] += word(std::uint32_t(s.size())) + word(strings + std::uint32_t(pool.size()));
            pool += s + '\0';
        }
    // The header holds the magic word, a zero, the count, the two table offsets and two more zero
    // words, followed by the tables and the pool.
    return word(0x950412de) + word(0) + word(count) + word(originals) + word(translations) + word(0) + word(0) + tables[0] +
           tables[1] + pool;
}

TEST(MoCatalog, ReadsBothByteOrdersAndRefusesWhatLeavesTheFile) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"}, {"Germany", "Deutschland"}, {"Austria", "Österreich"},
        {"ctx\4Germany", "anders"}};
    for (const bool bigEndian : {false, true}) {
        const auto catalog = ReadMoCatalog(MoCatalog(entries, bigEndian));
        // Four entries go in and two come out: the empty original that holds the header, and the
        // entry whose key carries a context before the \4 separator, are both dropped.
        EXPECT_EQ(catalog.size(), 2u) << "the header and a context's entry are left out";
        EXPECT_EQ(catalog.at("Germany"), "Deutschland");
        EXPECT_EQ(catalog.at("Austria"), "Österreich");
    }
    const std::string whole = MoCatalog(entries, false);
    // Four inputs each give an empty catalog: one cut by three bytes, so the last string's end
    // lies past the file; one of 20 bytes, shorter than the 28-byte header; plain text; and an
    // empty string.
    for (const std::string &broken : {whole.substr(0, whole.size() - 3), whole.substr(0, 20), std::string("kein Katalog"), std::string()})
        EXPECT_TRUE(ReadMoCatalog(broken).empty()) << broken.size();
}

// The system's iso-codes give the German names; without them the code stays.
TEST(IsoCodeNames, GermanNamesFromIsoCodesElseTheCode) {
    const IsoCodeNames names("/usr/share");
    EXPECT_EQ(names.Country("DE"), "Deutschland");
    // Blanks around a code are ignored, so " CH " finds Switzerland.
    EXPECT_EQ(names.Country(" CH "), "Schweiz");
    EXPECT_EQ(names.Currency("EUR"), "Euro");
    EXPECT_EQ(names.Currency("CHF"), "Schweizer Franken");
    // A code with no entry comes back unchanged.
    EXPECT_EQ(names.Country("QQ"), "QQ");
    testsupport::TempDir empty;
    // An empty temporary directory as root yields no tables, so every code is returned as given. A
    // default-constructed IsoCodeNames behaves the same.
    const IsoCodeNames none(empty.path());
    EXPECT_EQ(none.Country("DE"), "DE");
    EXPECT_EQ(none.Currency("EUR"), "EUR");
    EXPECT_EQ(IsoCodeNames().Country("DE"), "DE");
}

}  // namespace
