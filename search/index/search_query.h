#pragma once

#include "search/index/field_query.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the user typed in the search field, as the terms a page must hold and those its file must not.
namespace search {

struct TQueryTerm {
    // Folded words; more than one is a phrase: the words in this order, one after the other.
    std::vector<std::string> words;
    // Typed in double quotes: whole words only (the last one as a prefix when a "*" follows).
    bool quoted = false;
    bool lastIsPrefix = true;
    // Typed "this OR next": either of the two will do (a run of such terms is one choice).
    bool orNext = false;
};

struct TSearchQuery {
    // The terms sought, in the order typed: a page (or the file's name and folder) must hold each,
    // or one of a run joined by OR. What a hit's page marks.
    std::vector<TQueryTerm> terms;
    // Typed "-word": a file that holds one anywhere (a page, its name or folder) has no hit.
    std::vector<TQueryTerm> excluded;

    // Facts the file must have, each of them.
    std::vector<TFieldFilter> fields;

    // Nothing sought: a query of excluded terms alone finds nothing.
    bool Empty() const { return terms.empty() && fields.empty(); }
    // Facts asked for and no words: the files are listed by their facts alone.
    bool FieldsOnly() const { return terms.empty() && !fields.empty(); }
    // The terms as the choices that must all match: a run joined by OR, else one term.
    std::vector<std::span<const TQueryTerm>> Choices() const;
};

// Words outside quotes match whole words and their beginnings, and, from kInnerMatchChars
// characters on, inside longer words; characters that join words without a blank ("E-Mail",
// "Rechnung.pdf") make a phrase of them; "..." is a phrase; a trailing "*" asks for a prefix.
// Between two words, OR (or ODER) makes either do, and AND (or UND) is passed over; a "-" before
// a word or a phrase leaves out the files that hold it (not before a digit: that is a number's
// sign). Operators count in capitals only and as words of their own; elsewhere they are words.
// "absender:", "art:", "datum:", "betrag:", "nummer:" and "iban:" before a value (in quotes when it
// has blanks) ask for a fact; a name or value that means nothing stays words. Nothing typed is
// ever syntax of the index.
TSearchQuery ParseQuery(std::string_view typed);

// The query syntax in a few lines, for orvik-search's help and the search field's tooltip.
inline constexpr const char *kQuerySyntaxHelp =
    "Wörter: alle auf einer Seite (oder im Namen und Ordner der Datei); \"Wortgruppe\" in\n"
    "dieser Folge; Präfix* für Wortanfänge.\n"
    "Wort1 OR Wort2 (auch ODER): eines von beiden genügt; AND und UND zwischen Wörtern\n"
    "werden übergangen; Operatoren nur in Großbuchstaben.\n"
    "-Wort, -\"Wortgruppe\": Dateien, die es enthalten, fallen weg (ein Minus vor einer Zahl\n"
    "ist ihr Vorzeichen).\n"
    "Felder: absender:Telekom, art:rechnung, nummer:4711, iban:DE89..., datum:2026-11,\n"
    "datum:2026-01..2026-03, betrag:>100 (auch <, >=, <=, 100..200), mit Wörtern kombinierbar.\n"
    "ä/ae/a, ö/oe/o, ü/ue/u, ß/ss und Groß-/Kleinschreibung gleich; ab 4 Buchstaben auch\n"
    "mitten im Wort.";

// The terms a page marks when typed is looked for on it (the preview's find bar, a search hit's
// page): those the query must find there.
std::vector<TQueryTerm> TermsToMark(std::string_view typed);

}  // namespace search
