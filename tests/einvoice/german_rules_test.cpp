// XRechnung's German rules on a small valid XRechnung changed in one place per case, and UBL's
// note subject code (BR-CL-08), whose verdicts were taken from the CEN XSLT on the same changes.
#include "einvoice/invoice_reader.h"
#include "einvoice/rules.h"
#include "einvoice_material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace einvoice;

// Read from disk again on each call, so every case starts from the unchanged fixture.
std::string XRechnung() { return einvoicetest::ReadFileBytes(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml"); }

// When reading fails, the status check reports it, but CheckInvoice still runs on the result's
// invoice and the rule expectation that follows reports as well.
std::vector<Finding> FindingsOf(const std::string &xml) {
    const ReadResult read = ReadInvoice(xml);
    EXPECT_EQ(read.status, ReadStatus::Invoice) << read.reason;
    return CheckInvoice(read.invoice);
}

// Matches ids exactly: "BR-DE-25-a" and "BR-DE-25-b" are told apart, and a rule found several
// times counts once.
bool Fired(const std::vector<Finding> &findings, std::string_view id) {
    return std::any_of(findings.begin(), findings.end(), [&](const Finding &f) { return f.id == id; });
}

using einvoicetest::Changed;

// The inside of the fixture's PaymentMeans: credit transfer code 58, payment reference and payee
// account. Changed searches plain text, so the newlines and indentation must match the fixture
// byte for byte.
constexpr std::string_view kPayment =
    "<cbc:PaymentMeansCode>58</cbc:PaymentMeansCode>\n    <cbc:PaymentID>R-2026-0815</cbc:PaymentID>\n"
    "    <cac:PayeeFinancialAccount>\n      <cbc:ID>DE89370400440532013000</cbc:ID>\n"
    "      <cbc:Name>Muster Bau GmbH</cbc:Name>\n    </cac:PayeeFinancialAccount>";
// The seller's whole contact. Removing it fires BR-DE-2, and the flag test below reuses it for
// that.
constexpr std::string_view kContact =
    "<cac:Contact>\n        <cbc:Name>Erika Muster</cbc:Name>\n        <cbc:Telephone>+49 30 1234567</cbc:Telephone>\n"
    "        <cbc:ElectronicMail>erika@musterbau.example</cbc:ElectronicMail>\n      </cac:Contact>";
// The fixture's payment terms note, which the BR-DE-18 rows replace with Skonto lines.
constexpr std::string_view kTerms = "<cbc:Note>Zahlbar innerhalb von 30 Tagen.</cbc:Note>";
// A direct debit (code 59) with mandate reference and debited account, written without whitespace.
// Put in place of kPayment, it makes the fixture a complete direct debit; badDebit is derived from
// it.
constexpr std::string_view kDebit =
    "<cbc:PaymentMeansCode>59</cbc:PaymentMeansCode><cac:PaymentMandate><cbc:ID>M-7</cbc:ID>"
    "<cac:PayerFinancialAccount><cbc:ID>DE02120300000000202051</cbc:ID></cac:PayerFinancialAccount></cac:PaymentMandate>";

// Every finding on the untouched fixture is a failure, so each verdict below is owed to its own
// change alone.
TEST(GermanRules, TheFixtureIsAValidXRechnung) {
    const auto findings = FindingsOf(XRechnung());
    for (const Finding &f : findings)
        ADD_FAILURE() << f.id << " " << f.text << " at " << f.location;
}

// Each row makes one replacement in a fresh fixture and says whether the named rule must be among
// the findings. Rows with fires false pin the nearest valid form, so a rule that fires too broadly
// fails too. Other rules firing in a row are not checked.
TEST(GermanRules, EachRuleFiresOnItsFaultAndHoldsOnTheNearestRightForm) {
    // Rebuilt with the fixture's own indentation around kPayment, so that removing the whole
    // element matches.
    const std::string paymentMeans = "<cac:PaymentMeans>\n    " + std::string(kPayment) + "\n  </cac:PaymentMeans>";
    // Changes the last digit of the debited IBAN so its check digits no longer fit. It is used
    // only for the BR-DE-20 row that must fire.
    const std::string badDebit = Changed(std::string(kDebit), "0202051", "0202052");  // check digits off
    // Several rows bracket one rule. For BR-DE-18, notes whose Skonto lines use two-decimal values
    // and end in a newline pass, a negative BASISBETRAG among them. An integer PROZENT, a missing
    // final newline, the lower-case keyword or an integer BASISBETRAG each fire.
    const struct {
        std::string_view rule;
        // Only the first occurrence of from is replaced. A trailing "<" ties the match to the
        // whole element text, and a from that is not found fails inside Changed.
        std::string_view from;
        std::string_view to;
        // For BR-DE-19, a changed last IBAN digit and a bare account number fire, while the same
        // IBAN in groups of four does not. For BR-DE-28, a domain without a dot, a doubled "@" or
        // a space fire, and a dotted local part with a subdomain passes.
        bool fires;
    } cases[] = {
        {"BR-DE-1", paymentMeans, "", true},
        {"BR-DE-2", kContact, "", true},
        {"BR-DE-3", "<cbc:CityName>Musterstadt<", "<cbc:CityName> <", true},
        {"BR-DE-4", "<cbc:PostalZone>12345</cbc:PostalZone>", "", true},
        {"BR-DE-5", "<cbc:Name>Erika Muster</cbc:Name>", "", true},
        {"BR-DE-6", "<cbc:Telephone>+49 30 1234567</cbc:Telephone>", "", true},
        {"BR-DE-7", "<cbc:ElectronicMail>erika@musterbau.example</cbc:ElectronicMail>", "<cbc:ElectronicMail/>", true},
        {"BR-DE-8", "<cbc:CityName>Musterhausen<", "<cbc:CityName><", true},
        {"BR-DE-9", "<cbc:PostalZone>54321</cbc:PostalZone>", "", true},
        {"BR-DE-10", "<cbc:CityName>Musterhausen-Süd</cbc:CityName>", "", true},
        {"BR-DE-11", "<cbc:PostalZone>54322<", "<cbc:PostalZone>\n<", true},
        {"BR-DE-14", "<cbc:Percent>19</cbc:Percent>\n        <cac:TaxScheme>", "<cac:TaxScheme>", true},
        {"BR-DE-15", "<cbc:BuyerReference>04011000-12345-03<", "<cbc:BuyerReference> <", true},
        {"BR-DE-16", "<cbc:CompanyID>DE123456789</cbc:CompanyID>", "", true},
        {"BR-DE-16", "<cbc:CompanyID>DE123456789</cbc:CompanyID>\n        <cac:TaxScheme><cbc:ID>VAT",
         "<cbc:CompanyID>201/113/40209</cbc:CompanyID>\n        <cac:TaxScheme><cbc:ID>FC", false},
        {"BR-DE-17", "<cbc:InvoiceTypeCode>380<", "<cbc:InvoiceTypeCode>393<", true},
        {"BR-DE-17", "<cbc:InvoiceTypeCode>380<", "<cbc:InvoiceTypeCode>875<", false},
        {"BR-DE-18", kTerms, "<cbc:Note>#SKONTO#TAGE=14#PROZENT=2.00#\n</cbc:Note>", false},
        {"BR-DE-18", kTerms,
         "<cbc:Note>#SKONTO#TAGE=7#PROZENT=3.00#\n#SKONTO#TAGE=14#PROZENT=2.00#BASISBETRAG=-100.00#\nZahlbar in 30 Tagen.</cbc:Note>", false},
        {"BR-DE-18", kTerms, "<cbc:Note>#SKONTO#TAGE=14#PROZENT=2#\n</cbc:Note>", true},
        {"BR-DE-18", kTerms, "<cbc:Note>#SKONTO#TAGE=14#PROZENT=2.00#</cbc:Note>", true},
        {"BR-DE-18", kTerms, "<cbc:Note>#skonto#TAGE=14#PROZENT=2.00#\n</cbc:Note>", true},
        {"BR-DE-18", kTerms, "<cbc:Note>#SKONTO#TAGE=14#PROZENT=2.00#BASISBETRAG=100#\n</cbc:Note>", true},
        {"BR-DE-19", "DE89370400440532013000", "DE89370400440532013001", true},
        {"BR-DE-19", "DE89370400440532013000", "DE89 3704 0044 0532 0130 00", false},
        {"BR-DE-19", "DE89370400440532013000", "0532013000", true},
        {"BR-DE-21", "kosit:xrechnung_3.0<", "kosit:xrechnung_3.1<", true},
        {"BR-DE-22", "<cac:AccountingSupplierParty>",
         "<cac:AdditionalDocumentReference><cbc:ID>A</cbc:ID><cac:Attachment><cbc:EmbeddedDocumentBinaryObject "
         "mimeCode=\"application/pdf\" filename=\"a.pdf\">AA==</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>"
         "</cac:AdditionalDocumentReference><cac:AdditionalDocumentReference><cbc:ID>B</cbc:ID><cac:Attachment>"
         "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"application/pdf\" filename=\"a.pdf\">AA==</cbc:EmbeddedDocumentBinaryObject>"
         "</cac:Attachment></cac:AdditionalDocumentReference><cac:AccountingSupplierParty>",
         true},
        {"BR-DE-23-a", kPayment, "<cbc:PaymentMeansCode>30</cbc:PaymentMeansCode>", true},
        {"BR-DE-23-b", "</cac:PayeeFinancialAccount>", "</cac:PayeeFinancialAccount><cac:PaymentMandate><cbc:ID>M-7</cbc:ID></cac:PaymentMandate>", true},
        {"BR-DE-24-a", "<cbc:PaymentMeansCode>58<", "<cbc:PaymentMeansCode>54<", true},
        {"BR-DE-24-b", "<cbc:PaymentMeansCode>58<", "<cbc:PaymentMeansCode>54<", true},
        {"BR-DE-24-b", kPayment,
         "<cbc:PaymentMeansCode>54</cbc:PaymentMeansCode><cac:CardAccount><cbc:PrimaryAccountNumberID>1234</cbc:PrimaryAccountNumberID>"
         "<cbc:NetworkID>VISA</cbc:NetworkID></cac:CardAccount>",
         false},
        {"BR-DE-25-a", "<cbc:PaymentMeansCode>58<", "<cbc:PaymentMeansCode>59<", true},
        {"BR-DE-25-b", "<cbc:PaymentMeansCode>58<", "<cbc:PaymentMeansCode>59<", true},
        {"BR-DE-25-b", kPayment, kDebit, false},
        {"BR-DE-20", kPayment, kDebit, false},
        {"BR-DE-20", kPayment, badDebit, true},
        {"BR-DE-26", "<cbc:InvoiceTypeCode>380<", "<cbc:InvoiceTypeCode>384<", true},
        {"BR-DE-26", "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>",
         "<cbc:InvoiceTypeCode>384</cbc:InvoiceTypeCode><cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>R-2026-0800"
         "</cbc:ID></cac:InvoiceDocumentReference></cac:BillingReference>",
         false},
        {"BR-DE-27", "+49 30 1234567", "+49", true},
        {"BR-DE-28", "erika@musterbau.example<", "erika@musterbau<", true},
        {"BR-DE-28", "erika@musterbau.example<", "erika@@musterbau.example<", true},
        {"BR-DE-28", "erika@musterbau.example<", "erika muster@musterbau.example<", true},
        {"BR-DE-28", "erika@musterbau.example<", "e.muster@bau.musterbau.example<", false},
        // XRechnung 3.0 removed BR-DE-29: a mandate without its reference is BR-DE-25-a's no more.
        {"BR-DE-29", kPayment, "<cbc:PaymentMeansCode>59</cbc:PaymentMeansCode><cac:PaymentMandate><cac:PayerFinancialAccount>"
                               "<cbc:ID>DE02120300000000202051</cbc:ID></cac:PayerFinancialAccount></cac:PaymentMandate>", false},
        {"BR-DE-21", "kosit:xrechnung_3.0<", "kosit:xrechnung_3.0#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9<", false},
        {"BR-DE-26", "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>",
         "<cbc:InvoiceTypeCode>384</cbc:InvoiceTypeCode><cac:BillingReference/>", true},
        {"BR-TMP-2", "<cac:AccountingSupplierParty>",
         "<cac:AdditionalDocumentReference><cbc:ID>A</cbc:ID><cac:Attachment><cac:ExternalReference><cbc:URI>www.example.org/a.pdf"
         "</cbc:URI></cac:ExternalReference></cac:Attachment></cac:AdditionalDocumentReference><cac:AccountingSupplierParty>", true},
        {"BR-TMP-2", "<cac:AccountingSupplierParty>",
         "<cac:AdditionalDocumentReference><cbc:ID>A</cbc:ID><cac:Attachment><cac:ExternalReference><cbc:URI>https://example.org/a.pdf"
         "</cbc:URI></cac:ExternalReference></cac:Attachment></cac:AdditionalDocumentReference><cac:AccountingSupplierParty>", false},
        {"BR-DE-31", kPayment, "<cbc:PaymentMeansCode>59</cbc:PaymentMeansCode><cac:PaymentMandate><cbc:ID>M-7</cbc:ID></cac:PaymentMandate>", true},
        {"BR-DE-31", kPayment, kDebit, false},
    };
    // Changed works on a fresh copy each time, so no case sees another case's change.
    for (const auto &c : cases) {
        const auto findings = FindingsOf(Changed(XRechnung(), c.from, c.to));
        // The message carries the rule and both texts, because many rows share a rule.
        EXPECT_EQ(Fired(findings, c.rule), c.fires) << c.rule << ": " << c.from << " -> " << c.to;
        // Besides its verdict, every rule named must have non-empty text in the rule table.
        // BR-DE-29 instead must be missing from it, matching its row that expects it never to
        // fire.
        if (c.rule == "BR-DE-29")
            EXPECT_EQ(FindRule(c.rule), nullptr) << "removed in XRechnung 3.0";
        else if (const RuleText *rule = FindRule(c.rule))
            EXPECT_FALSE(rule->text.empty());
        else
            ADD_FAILURE() << c.rule << " has no text";
    }
}

// The CII counterpart of XRechnung(), read fresh on each call.
std::string XRechnungCii() { return einvoicetest::ReadFileBytes(testsupport::dataDir() / "einvoice" / "xrechnung-cii.xml"); }

TEST(GermanRules, TheCiiFixtureIsAValidXRechnung) {
    for (const Finding &f : FindingsOf(XRechnungCii()))
        ADD_FAILURE() << f.id << " " << f.text << " at " << f.location;
}

// CII keeps the direct debit in three places: the mandate (BT-89) in the payment terms, the
// creditor (BT-90) in the settlement, the debited account (BT-91) in a payment means. The
// XRechnung Schematron's verdicts (Saxon-HE) on the same changes.
TEST(GermanRules, CiiPaymentsAsTheSchematronJudgesThem) {
    // kMeans is the CII fixture's credit transfer. debit swaps it for code 59 with the debited
    // account, mandate appends the mandate id after the terms description, and creditor puts the
    // creditor id before the currency code. Each row applies a subset of these three changes.
    constexpr std::string_view kMeans = "<ram:TypeCode>58</ram:TypeCode>\n        <ram:PayeePartyCreditorFinancialAccount>"
                                        "<ram:IBANID>DE89370400440532013000</ram:IBANID><ram:AccountName>Muster Bau GmbH</ram:AccountName>"
                                        "</ram:PayeePartyCreditorFinancialAccount>";
    constexpr std::string_view kTerms = "<ram:Description>Zahlbar innerhalb von 30 Tagen.</ram:Description>";
    constexpr std::string_view kCurrency = "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>";
    const std::string debit = "<ram:TypeCode>59</ram:TypeCode><ram:PayerPartyDebtorFinancialAccount><ram:IBANID>DE02120300000000202051"
                              "</ram:IBANID></ram:PayerPartyDebtorFinancialAccount>";
    const std::string mandate = std::string(kTerms) + "<ram:DirectDebitMandateID>M-7</ram:DirectDebitMandateID>";
    const std::string creditor = "<ram:CreditorReferenceID>DE98ZZZ09999999999</ram:CreditorReferenceID>" + std::string(kCurrency);
    const std::string means = "<ram:SpecifiedTradeSettlementPaymentMeans>\n        " + std::string(kMeans) +
                              "\n      </ram:SpecifiedTradeSettlementPaymentMeans>";
    // All changes of a row apply in order to one copy. With mandate and account but no creditor,
    // BR-DE-30 fires; with creditor and account but no mandate, nothing does. In the base quantity
    // row, BR-TMP-3 fires although 1 and 1.0 are equal in value.
    const struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> changes;
        std::vector<std::string_view> fired;  // the German rules (and BR-49) that fire, all of them
    } cases[] = {
        {"whole direct debit", {{std::string(kMeans), debit}, {std::string(kTerms), mandate}, {std::string(kCurrency), creditor}}, {}},
        {"mandate and account", {{std::string(kMeans), debit}, {std::string(kTerms), mandate}}, {"BR-DE-30"}},
        {"creditor and account", {{std::string(kMeans), debit}, {std::string(kCurrency), creditor}}, {}},
        {"account only", {{std::string(kMeans), debit}}, {"BR-DE-30", "BR-DE-31"}},
        {"mandate without payment means", {{means, ""}, {std::string(kTerms), mandate}}, {"BR-DE-1", "BR-DE-30", "BR-DE-31"}},
        {"creditor only, with a credit transfer", {{std::string(kCurrency), creditor}}, {"BR-DE-23-b", "BR-DE-30", "BR-DE-31"}},
        {"direct debit naming the creditor's bank",
         {{std::string(kMeans), debit + "<ram:PayeeSpecifiedCreditorFinancialInstitution><ram:BICID>COBADEFFXXX</ram:BICID>"
                                         "</ram:PayeeSpecifiedCreditorFinancialInstitution>"},
          {std::string(kTerms), mandate}, {std::string(kCurrency), creditor}},
         {"BR-DE-25-b"}},
        {"credit transfer to a proprietary account", {{"<ram:IBANID>DE89370400440532013000</ram:IBANID>",
                                                       "<ram:ProprietaryID>DE89370400440532013000</ram:ProprietaryID>"}},
         {"BR-DE-19"}},
        {"base quantities differ", {{"<ram:BasisQuantity unitCode=\"HUR\">1</ram:BasisQuantity></ram:GrossPriceProductTradePrice>",
                                     "<ram:BasisQuantity unitCode=\"HUR\">1.0</ram:BasisQuantity></ram:GrossPriceProductTradePrice>"}},
         {"BR-TMP-3"}},
        {"contact point only as department", {{"<ram:PersonName>Erika Muster</ram:PersonName>",
                                               "<ram:PersonName/><ram:DepartmentName>Buchhaltung</ram:DepartmentName>"}}, {}},
    };
    for (const auto &c : cases) {
        std::string xml = XRechnungCii();
        for (const auto &[from, to] : c.changes)
            xml = Changed(xml, from, to);
        // Only German, BR-TMP and BR-49 ids are collected. Other findings of the changed invoice
        // do not affect the verdict.
        std::vector<std::string> fired;
        for (const Finding &f : FindingsOf(xml))
            if (f.id.starts_with("BR-DE-") || f.id.starts_with("BR-TMP-") || f.id == "BR-49")
                fired.push_back(f.id);
        // Sorting and removing repeats make order and duplicate findings irrelevant. Because whole
        // vectors are compared, each row's expected ids must be written in sorted order.
        std::sort(fired.begin(), fired.end());
        fired.erase(std::unique(fired.begin(), fired.end()), fired.end());
        EXPECT_EQ(fired, std::vector<std::string>(c.fired.begin(), c.fired.end())) << c.name;
    }
}

// XRechnung CVD (clean vehicles), judged only on an invoice naming it.
TEST(GermanRules, CleanVehicleRulesOnAnInvoiceNamingCvd) {
    // Appending the CVD suffix to the customization id is what switches the clean vehicle rules
    // on. The bare named invoice fires CVD-01 to 03, which the additions below clear.
    const std::string cvd = Changed(XRechnung(), "kosit:xrechnung_3.0<", "kosit:xrechnung_3.0#compliant#urn:xeinkauf.de:kosit:xrechnung:cvd_0.9<");
    const auto fired = [](const std::string &xml) {
        std::set<std::string> ids;
        for (const Finding &f : FindingsOf(xml))
            if (f.id.find("CVD") != std::string::npos)
                ids.insert(f.id);
        return ids;
    };
    EXPECT_EQ(fired(cvd), (std::set<std::string>{"BR-DE-CVD-01", "BR-DE-CVD-02", "BR-DE-CVD-03"}));
    // Replaces the tag with itself: nothing changes, but the test fails if the fixture has no
    // BuyerReference.
    std::string vehicle = Changed(cvd, "<cbc:BuyerReference>", "<cbc:BuyerReference>");
    // Adds an originator reference and a contract reference in front of the supplier party.
    vehicle = Changed(vehicle, "<cac:AccountingSupplierParty>",
                      "<cac:OriginatorDocumentReference><cbc:ID>LOS-4</cbc:ID></cac:OriginatorDocumentReference>"
                      "<cac:ContractDocumentReference><cbc:ID>V-2026-1</cbc:ID></cac:ContractDocumentReference><cac:AccountingSupplierParty>");
    // Renames the fixture's line item and classifies it in the CVD list with code M3. The next
    // change adds the item property cva with the value clean.
    vehicle = Changed(vehicle, "<cbc:Name>Montagearbeiten</cbc:Name>",
                      "<cbc:Name>Elektrobus</cbc:Name><cac:CommodityClassification><cbc:ItemClassificationCode listID=\"CVD\">M3"
                      "</cbc:ItemClassificationCode></cac:CommodityClassification>");
    vehicle = Changed(vehicle, "</cac:ClassifiedTaxCategory>\n    </cac:Item>",
                      "</cac:ClassifiedTaxCategory><cac:AdditionalItemProperty><cbc:Name>cva</cbc:Name><cbc:Value>clean</cbc:Value>"
                      "</cac:AdditionalItemProperty>\n    </cac:Item>");
    // With all four additions no CVD rule fires. Each check below then undoes exactly one of them.
    EXPECT_EQ(fired(vehicle), std::set<std::string>{});
    EXPECT_EQ(fired(Changed(vehicle, "<cbc:Value>clean<", "<cbc:Value>sauber<")), std::set<std::string>{"BR-DE-CVD-05"});
    EXPECT_EQ(fired(Changed(vehicle, ">M3<", ">L1<")), std::set<std::string>{"BR-DE-CVD-04"});
    // Moving the classification out of the CVD list fires three rules at once, and a set compares
    // them without regard to order.
    EXPECT_EQ(fired(Changed(vehicle, "listID=\"CVD\"", "listID=\"XYZ\"")),
              (std::set<std::string>{"BR-DE-CVD-03", "BR-DE-CVD-06-b", "BR-TMP-CVD-01"}));
    // Not named CVD: none of them.
    EXPECT_EQ(fired(XRechnung()), std::set<std::string>{});
}

// The debit invoice must not fire BR-DE-30 as it stands. Changing the schemeID from SEPA to 0088
// is enough to fire it, so the rule depends on that scheme.
TEST(GermanRules, DirectDebitNeedsTheCreditorIdOfSellerOrPayee) {
    const std::string debit = Changed(XRechnung(), kPayment, kDebit);
    EXPECT_FALSE(Fired(FindingsOf(debit), "BR-DE-30"));
    EXPECT_TRUE(Fired(FindingsOf(Changed(debit, "schemeID=\"SEPA\"", "schemeID=\"0088\"")), "BR-DE-30"));
}

TEST(GermanRules, OnlyAnInvoiceNamingXRechnungIsCheckedAndTheFlagsAreTheRules) {
    // Leaves the plain EN 16931 customization id and empties BuyerReference, which on an XRechnung
    // fires BR-DE-15. With the XRechnung name gone, no BR-DE finding may remain.
    std::string plain = Changed(XRechnung(), "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0", "urn:cen.eu:en16931:2017");
    plain = Changed(plain, "<cbc:BuyerReference>04011000-12345-03<", "<cbc:BuyerReference><");
    for (const Finding &f : FindingsOf(plain))
        EXPECT_FALSE(f.id.starts_with("BR-DE-")) << f.id;

    // Two faults in one invoice: type code 393 fires BR-DE-17 and the missing seller contact fires
    // BR-DE-2. This lets one run check a warning, a fatal finding, the German text and the
    // location path.
    const auto findings = FindingsOf(Changed(Changed(XRechnung(), "<cbc:InvoiceTypeCode>380<", "<cbc:InvoiceTypeCode>393<"),
                                             kContact, ""));
    for (const Finding &f : findings) {
        if (f.id == "BR-DE-17")
            EXPECT_EQ(f.flag, Flag::Warning);
        if (f.id == "BR-DE-2") {
            EXPECT_EQ(f.flag, Flag::Fatal);
            EXPECT_NE(f.text.find("Verkäufers"), std::string::npos);
            EXPECT_NE(f.location.find("AccountingSupplierParty"), std::string::npos) << f.location;
        }
    }
    // The loop checks only findings that occur, so this line makes sure both rules fired and the
    // loop did not pass with nothing to check.
    EXPECT_TRUE(Fired(findings, "BR-DE-17") && Fired(findings, "BR-DE-2"));
}

// The XSLT's verdicts (Saxon-HE) on the same notes in a UBL example: only a subject of three
// characters between the first two '#' is judged, and as a substring of the list.
TEST(UblNoteSubject, JudgedAsTheStandardsArtefactJudgesIt) {
    // "#ÄÖÜ#" has three characters but six UTF-8 bytes and is judged, so the length counts
    // characters. Two or four characters between the '#' are not judged at all.
    const struct {
        std::string_view note;
        bool fires;
    } cases[] = {
        {"#AAI#Lieferbedingungen", false},
        {"#XYZ#Lieferbedingungen", true},
        {"#aai#klein geschrieben", true},
        {"#A A#Teil zweier Codes der Liste", false},
        {"#AA#zwei Zeichen", false},
        {"#AAIX#vier Zeichen", false},
        {"#ÄÖÜ#drei Zeichen, sechs Bytes", true},
        {"nur ein # Zeichen", false},
    };
    for (const auto &c : cases) {
        // Replaces the fixture's own "#AAI#" note, so each row holds exactly the note given.
        const auto findings = FindingsOf(Changed(XRechnung(), "#AAI#Vielen Dank für Ihren Auftrag.", c.note));
        EXPECT_EQ(Fired(findings, "BR-CL-08"), c.fires) << c.note;
    }
    // BR-CL-08 must be among the rules checked; if it were left out, every row expecting false
    // would pass without testing anything.
    EXPECT_FALSE(IsRuleLeftOut("BR-CL-08"));
}

}  // namespace
