#include "facts/iban.h"
#include "facts/text_facts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

facts::TDocumentFacts factsOf(const std::string &text) {
    return facts::ReadFacts({facts::PageOfText(1, text)}, 2027);
}

std::string valueOf(const std::optional<facts::TFact> &fact) { return fact ? fact->value : "-"; }

// Made letters, as offices write them: sender, kind, amount and number read from each.
struct TLetterCase {
    const char *what;
    const char *text;
    const char *sender, *kind, *amount, *currency, *number;
};

TEST(TextFacts, SenderKindAmountAndNumberOfMadeLetters) {
    const std::string longLine = std::string(5000, 'x') + "\n";
    const TLetterCase cases[] = {
        {"invoice with a return address line",
         "Stadtwerke Musterstadt · Postfach 10 20 · 12345 Musterstadt\nFrau\nErika Mustermann\nHauptstr. 5\n54321 Irgendwo\n"
         "Rechnung Nr. 2026-0042\nRechnungsdatum: 14.12.2026\nPosition Menge Preis\nStrom 1.200 kWh 300,00 €\n"
         "Summe netto 300,00 €\nUmsatzsteuer 19 % 57,00 €\nGesamtbetrag 357,00 €\n",
         "Stadtwerke Musterstadt", "Rechnung", "357.00", "EUR", "2026-0042"},
        {"a footer's register line names the sender",
         "Kundenservice\nMahnung\nKundennummer: 881234\nOffener Betrag: 1.234,56 EUR\nBitte überweisen Sie bis 30.12.2026.\n"
         "Telekom Deutschland GmbH · Amtsgericht Bonn HRB 5919 · Geschäftsführung: A. Beispiel\n",
         "Telekom Deutschland GmbH", "Mahnung", "1234.56", "EUR", "881234"},
        {"letterhead company; a credit note mentioning its invoice",
         "Muster & Söhne KG\nIndustriestraße 1\n80331 München\nGutschrift\nzu unserer Rechnung 4711\nGutschriftsnummer GS-17\n"
         "Gutschriftsbetrag EUR 50,00\n",
         "Muster & Söhne KG", "Gutschrift", "50.00", "EUR", "GS-17"},
        {"an offer in Swiss francs",
         "Bergbau AG\nAngebot\nAngebotsnummer: A-2026-7\nGesamt CHF 12'000 entspricht Total CHF 12.000,00\n",
         "Bergbau AG", "Angebot", "12000.00", "CHF", "A-2026-7"},
        {"a contract; kind from the title, number from its label",
         "Versicherung am Markt AG\nVersicherungsschein\nVersicherungsscheinnummer 55-321/77\nJahresbeitrag 240,00 €\n",
         "Versicherung am Markt AG", "Versicherungsschein", "240.00", "EUR", "55-321/77"},
        {"a letter of a person, with a signature block",
         "Hans Beispiel\nSehr geehrte Damen und Herren,\nich kündige hiermit nichts.\nMit freundlichen Grüßen\nHans Beispiel\n",
         "Hans Beispiel", "Brief", "-", "", "-"},
        {"a tax assessment",
         "Finanzamt Musterstadt\nSteuernummer 123/456/78901\nBescheid für 2025 über Einkommensteuer\n"
         "Einkommensteuerbescheid\nZu zahlen: 1.024,00 EUR\n",
         "Finanzamt Musterstadt", "Steuerbescheid", "1024.00", "EUR", "123/456/78901"},
        {"nothing to say", "12 34\n56\n", "-", "Sonstiges", "-", "", "-"},
        {"a first line longer than any name", longLine.c_str(), "-", "Sonstiges", "-", "", "-"},
        // Scans whose letterhead the recognition lost: the salutation opens the page and names nobody.
        {"a scanned letter signed by an office",
         "Sehr geehrte Damen und Herren,\nanbei erhalten Sie die Unterlagen zu Ihrem Vorgang.\n"
         "Mit freundlichen Grüßen\nIhre Verwaltung\n",
         "Ihre Verwaltung", "Brief", "-", "", "-"},
        {"a scanned letter without a signature",
         "Guten Tag Frau Demir,\nbitte senden Sie uns die Unterlagen bis Ende des Monats.\nViele Grüße\n", "-", "Brief", "-", "", "-"},
    };
    for (const TLetterCase &c : cases) {
        SCOPED_TRACE(c.what);
        const facts::TDocumentFacts f = factsOf(c.text);
        EXPECT_EQ(valueOf(f.sender), c.sender);
        EXPECT_EQ(valueOf(f.kind), c.kind);
        EXPECT_EQ(valueOf(f.amount), c.amount);
        if (f.amount)
            EXPECT_EQ(f.amount->currency, c.currency);
        EXPECT_EQ(valueOf(f.number), c.number);
    }
}

TEST(TextFacts, AmountsInGermanNotation) {
    struct TCase {
        const char *line, *amount, *currency;
    } const cases[] = {
        {"Zu zahlen: 1.234.567,89 €", "1234567.89", "EUR"},
        {"Rechnungsbetrag EUR -12,50", "-12.50", "EUR"},
        {"Gesamtbetrag 5,- Euro", "5.00", "EUR"},
        {"Gesamtbetrag 99,90", "99.90", "EUR"},  // the document's currency, else the euro
        {"Endbetrag 1.000 EUR", "1000.00", "EUR"},
        {"Total USD 20,00", "20.00", "USD"},
        // Not amounts: a date, a bank code, a percentage without currency, a part number.
        {"Summe 14.12.2026 BLZ 370 400 44 Teil 12.345.6789", "-", ""},
    };
    for (const auto &c : cases) {
        const facts::TDocumentFacts f = factsOf(c.line);
        EXPECT_EQ(valueOf(f.amount), c.amount) << c.line;
        if (f.amount)
            EXPECT_EQ(f.amount->currency, c.currency) << c.line;
    }
    // A net sum and the tax give way to the total, wherever it stands.
    EXPECT_EQ(valueOf(factsOf("Gesamtbetrag inkl. MwSt. 119,00 €\nNetto 100,00 €\nMwSt. 19,00 €").amount), "119.00");
    // Without any label the largest amount with its currency.
    EXPECT_EQ(valueOf(factsOf("Artikel 3,00 €\nArtikel 40,00 €\nArtikel 5,00 €").amount), "40.00");
}

TEST(TextFacts, IbanOnlyWithItsChecksum) {
    EXPECT_TRUE(facts::IsIban("DE89370400440532013000"));
    EXPECT_TRUE(facts::IsIban("GB82WEST12345698765432"));
    EXPECT_FALSE(facts::IsIban("DE89370400440532013001"));  // one digit off
    EXPECT_FALSE(facts::IsIban("DE8937040044053201300"));   // short for Germany
    EXPECT_FALSE(facts::IsIban("de89370400440532013000"));
    struct TCase {
        const char *text, *iban;
    } const cases[] = {
        {"IBAN: DE89 3704 0044 0532 0130 00 BIC COBADEFFXXX", "DE89370400440532013000"},
        {"Bankverbindung IBAN DE89370400440532013000.", "DE89370400440532013000"},
        {"IBAN:DE89 3704 0044 0532 0130 00", "DE89370400440532013000"},
        {"Konto AT61 1904 3002 3457 3201", "AT611904300234573201"},
        {"IBAN DE89 3704 0044 0532 0130 01", "-"},
        {"DE12 ist kein Konto", "-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(valueOf(factsOf(c.text).iban), c.iban) << c.text;
}

TEST(TextFacts, FactsOnLaterPagesKeepTheirPageAndBox) {
    facts::TFactPage first{1, {{"Muster", 0, facts::TFactBox{40, 800, 90, 812}}, {"GmbH", 0, facts::TFactBox{95, 800, 130, 812}}}};
    facts::TFactPage second{2, {}};
    second.words = {{"Gesamtbetrag", 0, facts::TFactBox{40, 300, 120, 312}},
                    {"1.190,00", 0, facts::TFactBox{300, 300, 350, 312}},
                    {"€", 0, facts::TFactBox{352, 300, 360, 312}}};
    const facts::TDocumentFacts f = facts::ReadFacts({first, second}, 2027);
    ASSERT_TRUE(f.sender);
    EXPECT_EQ(f.sender->value, "Muster GmbH");
    EXPECT_EQ(f.sender->box, (facts::TFactBox{40, 800, 130, 812}));
    ASSERT_TRUE(f.amount);
    EXPECT_EQ(f.amount->page, 2);
    EXPECT_EQ(f.amount->box, (facts::TFactBox{300, 300, 360, 312}));
}

}  // namespace
