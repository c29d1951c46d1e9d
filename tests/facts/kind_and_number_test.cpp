/*
 * Checks the kind and number that ReadFacts reads from a first page of text. For kinds, a title
 * decides over words in the body, and a letter with salutation or closing is a Brief. A letter
 * becomes another kind where its body names a reminder or it holds a totals table; text with
 * neither a title nor a letter's form is Sonstiges. For numbers, labelled numbers are taken, the
 * document's own before a customer number. Labels for phone, house number, VAT id, article or a
 * footer bank account give none.
 */
#include "facts/text_facts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "-" stands for no fact, so an expected row can tell no fact apart from an empty value.
std::string valueOf(const std::optional<facts::TFact> &fact) { return fact ? fact->value : "-"; }

// One page numbered 1, with 2027 as the latest year a date may carry.
facts::TDocumentFacts factsOf(const std::string &text) { return facts::ReadFacts({facts::PageOfText(1, text)}, 2027); }

// Made first pages, one per way a kind shows itself: the title decides over words in the body,
// and a letter without a title or a totals table is a letter, whatever its body talks about.
TEST(KindFacts, TitleOverBodyAndLettersAsLetters) {
    // Each row: a label for the trace, the page text, and the expected kind.
    const struct {
        const char *what, *text, *kind;
    } cases[] = {
        {"a letter that talks of an invoice and a contract",
         "Stadtwerke Nord GmbH\nHafenstr. 2\n20457 Hamburg\nInformation zu Ihrem Kundenkonto\nSehr geehrte Frau Sommer,\n"
         "zu Ihrer Rechnung vom März teilen wir mit, dass Ihr Vertrag unverändert weiterläuft.\n"
         "Mit freundlichen Grüßen\nIhre Stadtwerke Nord\n",
         "Brief"},
        {"a letter known by its closing only",
         "Kanzlei Weber\nÄnderung unserer Anschrift\nab dem 1. Februar erreichen Sie uns in der Neuen Straße 4.\n"
         "Ein Angebot zur Beratung erhalten Sie gern.\nFreundliche Grüße\nK. Weber\n",
         "Brief"},
        {"a letter with Guten Tag", "Praxis Dr. Hell\nGuten Tag Herr Demir,\nbitte denken Sie an den Termin.\nViele Grüße\n", "Brief"},
        {"a reminder written as a letter names itself in the body",
         "Handel AG\nSehr geehrter Herr Ehrenfeld,\nleider ist dies bereits unsere zweite Mahnung zu der Rechnung 4711.\n"
         "Mit freundlichen Grüßen\n",
         "Mahnung"},
        {"a letter with a totals table is what its words say",
         "Elektro Blitz\nSehr geehrte Damen und Herren,\nfür die Arbeiten berechnen wir wie folgt:\nArbeitszeit 120,00 €\n"
         "Gesamtbetrag 142,80 €\nDie Rechnung ist zahlbar ohne Abzug.\nMit freundlichen Grüßen\n",
         "Rechnung"},
        {"a title after an adjective", "Tischlerei Holz\nUnverbindliches Angebot\nSehr geehrte Frau Demir,\nanbei die Rechnung.\n", "Angebot"},
        {"a numbered reminder's title", "Versand GmbH\n2. Mahnung\nUnsere Rechnung 4711 ist offen.\nGesamtbetrag 50,00 €\n", "Mahnung"},
        {"a subject line", "Mobilfunk AG\nBetreff: Kündigung Ihres Vertrags\nSehr geehrte Frau Sommer,\nwir bestätigen.\n", "Kündigung"},
        {"a compound title", "Hausverwaltung Kern\nMietvertrag\nzwischen Vermieter und Mieter\nRechnungen gehen an die Verwaltung.\n",
         "Vertrag"},
        {"a tax assessment's title", "Finanzamt Süd\nBescheid für 2025 über Einkommensteuer und Solidaritätszuschlag\nFestgesetzt werden\n",
         "Steuerbescheid"},
        {"a reference to another document is no title",
         "Möbel AG\nzu unserer Rechnung 4711\nGutschrift\nGutschriftsbetrag 20,00 €\n", "Gutschrift"},
        {"a pay slip", "Arbeitgeber GmbH\nEntgeltabrechnung für November 2026\nAuszahlungsbetrag 2.345,00 €\n", "Lohnabrechnung"},
        {"neither title nor letter", "Informationsblatt\nDer Wertstoffhof ist samstags geöffnet.\n", "Sonstiges"},
        {"a letter titled as a kind of paper none of the others is",
         "Kanzlei Wendt\nMitteilung\nGuten Tag Frau Demir,\nbezugnehmend auf Ihr Schreiben teilen wir Ihnen Folgendes mit.\n"
         "Mit freundlichen Grüßen\n",
         "Sonstiges"},
        {"a reminder names the invoice in a labelled field above its title",
         "Versand GmbH\nRechnung: RE-2026-0042\nDatum: 14.12.2026\nZahlungserinnerung\nSehr geehrte Frau Demir,\n"
         "die Rechnung ist noch offen.\nOffener Betrag: 50,00 €\nMit freundlichen Grüßen\n",
         "Mahnung"},
        {"marks the recognition read as words alone name no kind",
         "Hansa-Schutz a.G.\n-\n:\nHamburg, 31.10.2024\nSehr geehrte Frau Sommer,\nanbei Ihre Unterlagen.\nMit freundlichen Grüßen\n",
         "Brief"},
    };
    for (const auto &c : cases) {
        // The label is attached to any failure inside this loop pass.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valueOf(factsOf(c.text).kind), c.kind);
    }
}

// Labelled numbers, short ones too; labels that name something else give none.
TEST(NumberFacts, LabelledNumbersShortAndLong) {
    // Each row: the page text and the expected number, or "-" for none.
    const struct {
        const char *text, *number;
    } cases[] = {
        {"Kundennr. 4711", "4711"},
        {"Az. 12/34", "12/34"},
        {"Kunden-Nr.: 88", "88"},
        {"Kontonummer 1234567", "1234567"},
        {"Personalnummer: 0815", "0815"},
        {"Versicherungsnummer 77-12", "77-12"},
        {"Gutschriftnummer GS-9", "GS-9"},
        {"Unser Zeichen: AB-17", "AB-17"},
        {"Geschäftszeichen: III-4/2026", "III-4/2026"},
        {"Vorgangsnummer 5521", "5521"},
        // The document's own number goes before a customer's.
        {"Kundennummer 12\nRechnungsnummer 2026-9", "2026-9"},
        // Not the document's number: the footer's bank account, an item's number, a VAT id.
        {"Telefonnummer 0911 12345\nHausnummer 5\nUSt-IdNr. DE123456789", "-"},
        {"Muster GmbH\nArt.-Nr. 555 Schraube\nSumme 3,00 EUR\nVielen Dank\nBank Kto.-Nr. 123456\nAmtsgericht Bonn", "-"},
        {"Muster GmbH\nKontonummer 987654\nAuszug\nSaldo 3,00 EUR\nVielen Dank\nAmtsgericht Bonn", "987654"},
    };
    // In the last two rows, a "Kto.-Nr." beside "Bank" after the closing is passed over, while a
    // "Kontonummer" near the top of a statement is taken.
    for (const auto &c : cases)
        EXPECT_EQ(valueOf(factsOf(c.text).number), c.number) << c.text;
}

}  // namespace
