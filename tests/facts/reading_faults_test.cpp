// Faults once seen on German documents the readers had never met, one case each: the customer's
// own account given as the sender's, a credit note's or cost estimate's number missed, a number
// with blanks cut, a reminder's claim before its fees, kinds from titles over two lines, a
// contract's signing date, labels and values a recogniser put in separate blocks, and facts that
// grew without bound or carried control characters.
#include "einvoice/invoice.h"
#include "facts/facts_json.h"
#include "facts/folder_model.h"
#include "facts/invoice_facts.h"
#include "facts/text_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char *kSenderIban = "DE89370400440532013000";


facts::TDocumentFacts factsOf(const std::string &text) { return facts::ReadFacts({facts::PageOfText(1, text)}, 2027); }

std::string valueOf(const std::optional<facts::TFact> &fact) { return fact ? fact->value : "-"; }

struct TFaultCase {
    const char *what;
    const char *text;
    facts::TField field;
    const char *expected;  // "-" for none
};

const TFaultCase kFaults[] = {
    // Accounts by role.
    {"a direct debit from the customer's account is no account of the sender's",
     "Stadtwerke Lindenau GmbH\nRechnung\nRechnungsnummer: R-2026-0042\nGesamtbetrag: 119,00 €\n"
     "Der Betrag wird am 15.12.2026 von Ihrem Konto IBAN DE02 1203 0000 0000 2020 51 abgebucht.\n",
     facts::TField::Iban, "-"},
    {"the footer's account wins over the customer's named in the text",
     "Stadtwerke Lindenau GmbH\nRechnung\nDer Betrag wird per Lastschrift von Ihrem Konto\nIBAN DE02 1203 0000 0000 2020 51 abgebucht.\n"
     "Mit freundlichen Grüßen\nStadtwerke Lindenau GmbH · Amtsgericht Leipzig HRB 9081\n"
     "Bankverbindung: IBAN DE89 3704 0044 0532 0130 00\n",
     facts::TField::Iban, kSenderIban},
    {"a credit note paid to the customer's account",
     "Glasfaser Nordwest AG\nGutschrift\nGutschriftsbetrag: 50,00 €\nDer Betrag wird auf Ihr Konto\n"
     "IBAN DE02 1203 0000 0000 2020 51 überwiesen.\n",
     facts::TField::Iban, "-"},
    {"an insurance policy whose premium is debited by mandate",
     "Rheintal Versicherung AG\nVersicherungsschein\nDer Beitrag wird jährlich von Ihrem Konto IBAN DE02120300000000202051\n"
     "abgebucht (SEPA-Lastschriftmandat).\n",
     facts::TField::Iban, "-"},
    {"a tax refund notice names the taxpayer's account only",
     "Finanzamt Lindenberg\nBescheid für 2025 über Einkommensteuer\nErstattung: 312,00 €\n"
     "Der Betrag wird auf Ihr Konto IBAN DE02 1203 0000 0000 2020 51 überwiesen.\n",
     facts::TField::Iban, "-"},
    {"an account the reader is asked to pay to",
     "Haustechnik Brückner KG\nRechnung\nBitte überweisen Sie den Betrag auf unser Konto IBAN DE89 3704 0044 0532 0130 00.\n",
     facts::TField::Iban, kSenderIban},
    // Numbers by the document's kind.
    {"a credit note's own number before the customer's",
     "Glasfaser Nordwest AG\nKundennummer: 881234\nGutschrift-Nr.: GS-2026-0815\nGutschrift\nGutschriftsbetrag: 50,00 €\n",
     facts::TField::Number, "GS-2026-0815"},
    {"a cost estimate's number in its title before the footer's tax number",
     "Malermeister Ostendorf GmbH\nKostenvoranschlag KV-189/26\nGesamtbetrag: 1.190,00 €\nMit freundlichen Grüßen\n"
     "Malermeister Ostendorf GmbH · Amtsgericht Münster HRB 17742\nSteuernummer 337/5912/0815\n",
     facts::TField::Number, "KV-189/26"},
    {"an invoice number written in groups stays whole",
     "Autoservice Drehmoment GmbH\nRechnung\nRechnungsnummer: 4711 0815 1126\nDatum: 14.12.2026\nGesamtbetrag: 119,00 €\n",
     facts::TField::Number, "4711 0815 1126"},
    {"a reminder's own number before the customer's",
     "Bürotechnik Falkenstein OHG\nKundennummer: 44120\nMahnungs-Nr.: M-2026-7\n1. Mahnung\nGesamtforderung: 106,23 €\n",
     facts::TField::Number, "M-2026-7"},
    {"a policy's number glued to its label by a tight layout, letters and groups of digits",
     "Rheintal Versicherung AG\nVersicherungsschein-Nr.:VS 10 080962\nKundennummer: 762576\nVersicherungsschein\n",
     facts::TField::Number, "VS 10 080962"},
    // Totals: the last total of the payment block.
    {"a reminder's claim with its fees and interest",
     "Bürotechnik Falkenstein OHG\n1. Mahnung\nOffener Rechnungsbetrag: 100,00 €\nMahngebühr: 5,00 €\nVerzugszinsen: 1,23 €\n"
     "Gesamtforderung: 106,23 €\n",
     facts::TField::Amount, "106.23"},
    {"an invoice's amount after a deducted advance, Skonto beside it",
     "Kältetechnik Polar GmbH\nRechnung\nNettobetrag: 1.000,00 €\nGesamtbetrag: 1.190,00 €\nabzüglich Abschlagszahlung: -500,00 €\n"
     "noch zu zahlen: 690,00 €\nBei Zahlung bis 20.12.2026 gewähren wir 2 % Skonto: 676,20 €\n",
     facts::TField::Amount, "690.00"},
    // Kinds from real titles.
    {"a tax notice whose title runs over two lines",
     "Finanzamt Kronach\nSteuernummer: 214/118/44120\nBescheid für 2025\nüber Einkommensteuer und Solidaritätszuschlag\n"
     "Festgesetzt werden:\n",
     facts::TField::Kind, "Steuerbescheid"},
    {"a payslip titled by its gross and net pay",
     "Präzisionsguss Ahlborn GmbH\nPersonal-Nr.: 04711\nAbrechnung der Brutto/Netto-Bezüge\nfür November 2026\n"
     "Gesamtbrutto 3.100,00 €\nAuszahlungsbetrag 2.010,00 €\n",
     facts::TField::Kind, "Lohnabrechnung"},
    {"a fine notice",
     "Landkreis Wesermarsch\nAktenzeichen: 512.3.004711.2\nBußgeldbescheid\nGeldbuße: 100,00 €\nGesamtbetrag: 128,50 €\n",
     facts::TField::Kind, "Bußgeldbescheid"},
    {"a doctor's invoice titled as a liquidation",
     "Dr. med. Friederike Albers\nPrivatärztliche Liquidation\nSehr geehrte Frau Hofstätter,\nfür die Behandlung berechne ich:\n"
     "Rechnungsbetrag: 86,40 €\nMit freundlichen Grüßen\n",
     facts::TField::Kind, "Rechnung"},
    // Dates.
    {"a contract signed by both parties on one line: the later date",
     "Immobilien Sternberg GmbH\nVertrags-Nr.: MV-2026-014\nMietvertrag über Wohnraum\n§ 1 Mietbeginn\n"
     "Das Mietverhältnis beginnt am 01.04.2026 und läuft auf unbestimmte Zeit.\n"
     "Augsburg, den 03.03.2026 Rosenheim, den 05.03.2026\nVermieter Mieter\n",
     facts::TField::Date, "2026-03-05"},
    {"a contract signed on two lines: the last place and date",
     "Immobilien Sternberg GmbH\nMietvertrag\nDas Mietverhältnis beginnt am 01.04.2026.\nAugsburg, den 03.03.2026\n"
     "Rosenheim, den 05.03.2026\nVermieter Mieter\n",
     facts::TField::Date, "2026-03-05"},
    {"a place of several words with \"am\" in it before the date, a reference's date below",
     "Lebensmittel Haas OHG\nFrankfurt am Main, 2024-01-18\nLieferscheinnummer: LS-2024-16226\nIhr Zeichen: 90481969/07.01.2024\n"
     "Lieferschein\n",
     facts::TField::Date, "2024-01-18"},
    {"a one-line signed contract names no title as its sender",
     "Vertrag Nr. 4711\nzwischen Immobilien Sternberg GmbH (Vermieter) und Tobias Kranich (Mieter)\n"
     "Augsburg, den 03.03.2026\n",
     facts::TField::Sender, "Immobilien Sternberg GmbH"},
};

class ReadingFaults : public testing::TestWithParam<TFaultCase> {};

TEST_P(ReadingFaults, ReadAsTheDocumentMeansIt) {
    const TFaultCase &c = GetParam();
    EXPECT_EQ(valueOf(factsOf(c.text)[c.field]), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingFaults, testing::ValuesIn(kFaults));

// A recogniser's page: the info block's labels in one block and their values in another, so the
// lines in reading order give the labels first; the value stands on the label's row.
TEST(ReadingFaults, LabelsAndValuesInSeparateBlocksPairByTheirRow) {
    facts::TFactPage page{1, {}};
    int line = 0;
    const auto word = [&](const char *text, double left, double bottom) {
        page.words.push_back({text, line, facts::TFactBox{left, bottom, left + 6.0 * std::string(text).size(), bottom + 10}});
    };
    word("Finanzamt", 70, 780), word("Kronach", 130, 780), ++line;
    word("Ihre", 70, 560), word("Steuererklärung", 95, 560), word("vom", 190, 560), word("12.05.2026", 215, 560), ++line;
    word("Steuernummer:", 330, 700), ++line;
    word("Datum:", 330, 686), ++line;
    word("214/118/44120", 430, 700), ++line;
    word("14.08.2026", 430, 686), ++line;
    const facts::TDocumentFacts f = facts::ReadFacts({page}, 2027);
    EXPECT_EQ(valueOf(f.date), "2026-08-14");
    EXPECT_EQ(valueOf(f.number), "214/118/44120");
}

// A manual's title page is dated there; a labelled date inside (on a later page) is not the manual's.
TEST(ReadingFaults, TitlePageDateBeforeADateInside) {
    const facts::TDocumentFacts f = facts::ReadFacts(
        {facts::PageOfText(1, "Bedienungsanleitung\nWärmepumpe WP 200\n14. März 2026\n"),
         facts::PageOfText(2, "1 Sicherheit\nPrüfdatum: 02.02.2026\nDie Anlage ist vor jeder Wartung abzuschalten.\n")},
        2027);
    EXPECT_EQ(valueOf(f.date), "2026-03-14");
}

// A seller's name of many megabytes, and control characters of both ranges: a fact keeps 200
// characters at most, cut at a word's end, and no control character.
TEST(ReadingFaults, FactsAreCappedAndFreeOfControlCharacters) {
    einvoice::Invoice inv;
    inv.seller = einvoice::Party{};
    std::string huge;
    while (huge.size() < 9u << 20)
        huge += "Stadtwerke ";
    inv.seller->name = huge;
    inv.number = "RE\x01-17\xC2\x85" "4";
    const facts::TDocumentFacts f = facts::InvoiceFacts(inv);
    ASSERT_TRUE(f.sender);
    EXPECT_LE(f.sender->value.size(), 200u);
    EXPECT_EQ(f.sender->value.back(), 'e');
    EXPECT_EQ(valueOf(f.number), "RE-17 4");
    const std::string json = facts::FactsJson(factsOf("Firma\xC2\x9B Muster GmbH\nRechnung\nRechnungsnummer: A\x07" "1\n"));
    EXPECT_EQ(json.find("\xC2\x9B"), std::string::npos) << json;
    EXPECT_EQ(json.find("\\u0007"), std::string::npos) << json;
}

// The filing model grows by at most 4 KB a document, however many words and however long a sender.
TEST(ReadingFaults, FilingModelGrowsBoundedPerDocument) {
    facts::TFolderModel model;
    const std::string before = model.Save();
    std::string words;
    for (int i = 0; i < 5000; ++i) {
        std::string w = "wort";
        for (int n = i; n > 0; n /= 26)
            w += static_cast<char>('a' + n % 26);
        (words += w) += ' ';
    }
    facts::TDocumentFacts f;
    f.sender = facts::TFact{std::string(9u << 20, 'x'), "", 1, std::nullopt, "", 0.9};
    f.kind = facts::TFact{"Rechnung", "", 1, std::nullopt, "", 0.9};
    // Each document twice, so that its words are kept by Save (once-seen words are left out).
    model.Add("/a", facts::FilingFeatures(words, f));
    model.Add("/b", facts::FilingFeatures(words, f));
    EXPECT_LE(model.Save().size(), before.size() + 2 * 4096);
}

// How sure a reading is follows its evidence: a wrong reading scores below a right one.
TEST(ReadingFaults, ConfidenceFollowsTheEvidence) {
    // A labelled invoice number against an unlabelled guess of a number.
    const facts::TDocumentFacts labelled = factsOf("Kältetechnik Polar GmbH\nRechnung\nRechnungsnummer: R-2026-0042\nGesamtbetrag: 119,00 €\n");
    ASSERT_TRUE(labelled.number && labelled.amount && labelled.kind);
    EXPECT_GT(labelled.number->confidence, 0.85);
    EXPECT_GT(labelled.amount->confidence, 0.85);
    EXPECT_GT(labelled.kind->confidence, 0.85);
    // An IBAN standing alone in a letter, without a label and without a role: unsure.
    const facts::TDocumentFacts bare = factsOf("Hans Beispiel\nSehr geehrte Damen und Herren,\nDE89 3704 0044 0532 0130 00\nMit freundlichen Grüßen\n");
    ASSERT_TRUE(bare.iban);
    EXPECT_LT(bare.iban->confidence, 0.6);
    // A date without a label among several: unsure.
    const facts::TDocumentFacts dates = factsOf("Hans Beispiel\nam 03.03.2026 und am 05.04.2026 war nichts.\n");
    ASSERT_TRUE(dates.date);
    EXPECT_LT(dates.date->confidence, 0.6);
}

}  // namespace
