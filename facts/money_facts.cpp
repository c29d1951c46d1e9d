#include "facts/amount_reading.h"
#include "facts/fact_readers.h"
#include "facts/folded_words.h"
#include "facts/iban.h"

#include <cctype>
#include <string_view>

namespace facts {

namespace {

// Words of a line that holds the amount to pay or the total.
const TFoldedWords kTotalWords{
    "zahlbetrag",        "rechnungsbetrag",  "gesamtbetrag",    "endbetrag",         "bruttobetrag", "gesamtsumme",
    "rechnungssumme",    "zahlungsbetrag",   "auszahlungsbetrag", "gutschriftsbetrag", "gesamtbrutto", "endsumme",
    "total",             "mahnbetrag",       "forderungsbetrag", "überweisungsbetrag", "gesamtforderung", "restbetrag",
    "erstattungsbetrag", "gesamtforderungen",
};
const TFoldedWords kTotalPhrases{"zu zahlen", "summe brutto", "brutto gesamt", "offener betrag", "bitte überweisen",
                                 "offener rechnungsbetrag", "zu zahlender betrag"};
// Words of a line with a part of the total only.
const TFoldedWords kSumWords{"summe", "betrag", "gesamt", "brutto", "saldo", "forderung"};
const TFoldedWords kPartWords{"netto", "nettobetrag", "nettosumme", "zwischensumme", "mwst",   "ust",   "umsatzsteuer",
                              "mehrwertsteuer", "steuer", "rabatt", "skonto", "zzgl", "versand", "porto", "abzüglich",
                              "abschlag", "abschlagszahlung", "anzahlung", "geldbuße", "mahngebühr", "verzugszinsen"};
const TFoldedWords kIncluded{"inkl", "incl", "inklusive"};

// How sure a line's amount is the document's: a total's line, a sum's, a part's, or none said.
double lineWeight(const TFactLine &line) {
    bool total = false, sum = false, part = false;
    for (std::size_t i = 0; i < line.keys.size(); ++i) {
        const std::string &k = line.keys[i];
        total = total || kTotalWords.Has(k);
        sum = sum || kSumWords.Has(k);
        // "inkl. MwSt." belongs to a total.
        part = part || (kPartWords.Has(k) && !(i > 0 && kIncluded.Has(line.keys[i - 1])));
    }
    total = total || kTotalPhrases.In(line.lower);
    if (total && !part)
        return 0.95;
    if (sum && !part)
        return kTotalConfidence;
    if (part)
        return 0.2;
    return 0.4;
}

bool alnum(std::string_view s) {
    for (const char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return !s.empty();
}

// An amount as read ("-1234.56") in cents, for comparing; no locale in between.
long long centsOf(const std::string &value) {
    long long cents = 0;
    for (const char c : value)
        if (c >= '0' && c <= '9')
            cents = cents * 10 + (c - '0');
    return value.starts_with('-') ? -cents : cents;
}

// Whose an account is, by the words around it.
enum class TRole { Unsaid, Sender, Reader };

// The reader's own account: one the sender debits or pays to, or a mandate's.
const TFoldedWords kReaderWords{"ihr konto",     "ihrem konto",     "ihres kontos", "ihre iban",  "ihre bankverbindung",
                                "ihre kontoverbindung", "mandat", "ihr girokonto", "ihrem girokonto", "auf ihr",
                                "von ihrem",     "zulasten ihres",  "zahlungspflichtige"};
// The sender's: where the reader is to pay, or the sender's bank details.
const TFoldedWords kSenderWords{"zahlbar auf",   "bankverbindung", "unser konto",     "unsere bankverbindung", "auf das konto",
                                "überweisen sie", "zahlen sie",   "empfänger",       "kontoverbindung",       "bank:",
                                "kasse",         "zugunsten",      "folgendes konto", "unsere iban"};

TRole roleIn(std::string_view text) {
    // The nearest word says: read from the end, the last one named before the account.
    std::size_t reader = std::string_view::npos, sender = std::string_view::npos;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (kReaderWords.Opens(text.substr(at)))
            reader = at;
        if (kSenderWords.Opens(text.substr(at)))
            sender = at;
    }
    if (reader == std::string_view::npos && sender == std::string_view::npos)
        return TRole::Unsaid;
    if (sender == std::string_view::npos)
        return TRole::Reader;
    if (reader == std::string_view::npos)
        return TRole::Sender;
    return reader > sender ? TRole::Reader : TRole::Sender;
}

// Whose the account at line `at`, starting at byte `begin` of its folded text, is: what its line
// says before it, else after it, else the line or two before that lead up to it ("... von Ihrem
// Konto" / "IBAN DE.. abgebucht").
TRole roleOf(const std::vector<TFactLine> &lines, std::size_t at, std::size_t begin) {
    const TFactLine &line = lines[at];
    if (const TRole r = roleIn(std::string_view(line.lower).substr(0, begin)); r != TRole::Unsaid)
        return r;
    for (std::size_t back = 1; back <= 2 && back <= at && lines[at - back].page == line.page; ++back) {
        const TFactLine &above = lines[at - back];
        if (const TRole r = roleIn(above.lower); r != TRole::Unsaid)
            return r;
        // A line that ends a sentence says nothing of what follows.
        if (above.text.ends_with('.'))
            break;
    }
    return roleIn(std::string_view(line.lower).substr(begin));
}

}  // namespace

std::optional<TFact> ReadAmount(const std::vector<TFactLine> &lines) {
    std::optional<TFact> best;
    std::string documentCurrency;
    for (const TFactLine &line : lines) {
        const std::vector<TAmountMatch> amounts = AmountsInLine(line.text);
        if (amounts.empty())
            continue;
        for (const TAmountMatch &a : amounts)
            if (documentCurrency.empty())
                documentCurrency = a.currency;
        const double weight = lineWeight(line);
        // A total's line holds its amount last ("Gesamt 100,00 19,00 119,00").
        const TAmountMatch &a = amounts.back();
        // Unlabelled amounts count only with their currency, and the largest is taken.
        if (weight < 0.5 && a.currency.empty())
            continue;
        TFact fact{a.value, a.currency, line.page, line.BoxOf(a.begin, a.end, false), "", weight};
        // Among totals the last one wins: the amount after fees, interest or a deducted advance.
        const bool better = !best || weight > best->confidence ||
                            (weight == best->confidence && (weight >= 0.5 ? true : centsOf(a.value) > centsOf(best->value)));
        if (better)
            best = std::move(fact);
    }
    if (best && best->currency.empty())
        best->currency = documentCurrency.empty() ? "EUR" : documentCurrency;
    return best;
}

std::optional<TFact> ReadIban(const std::vector<TFactLine> &lines, std::optional<TKind> kind) {
    const std::vector<bool> footer = FooterLines(lines);
    std::optional<TFact> best;
    std::string other;  // a second account of the sender's, unlike the first
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const TFactLine &line = lines[at];
        const bool labelled = line.lower.find("iban") != std::string::npos;
        for (std::size_t first = 0; first < line.words.size(); ++first) {
            std::string w = line.words[first]->text;
            for (std::string_view prefix : {"IBAN:", "IBAN"})
                if (w.starts_with(prefix) && w.size() > prefix.size())
                    w = w.substr(prefix.size());
            if (w.size() < 4 || !std::isupper(static_cast<unsigned char>(w[0])) || !std::isupper(static_cast<unsigned char>(w[1])))
                continue;
            std::string candidate;
            // The groups of four the IBAN is printed in, joined until the checksum holds.
            for (std::size_t last = first; last < line.words.size() && candidate.size() <= 34; ++last) {
                std::string part = last == first ? w : line.words[last]->text;
                while (!part.empty() && (part.back() == ',' || part.back() == ';' || part.back() == '.' || part.back() == ')'))
                    part.pop_back();
                if (!alnum(part))
                    break;
                for (char &c : part)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                candidate += part;
                if (!IsIban(candidate))
                    continue;
                TRole role = roleOf(lines, at, line.lowerAt[first]);
                // A statement is about the reader's account; the bank's own stands in its footer.
                if (role == TRole::Unsaid && kind == TKind::Kontoauszug && !footer[at])
                    role = TRole::Reader;
                if (role != TRole::Reader) {
                    double confidence = role == TRole::Sender ? 0.95 : footer[at] ? 0.9 : labelled ? 0.7 : 0.45;
                    if (!best || confidence > best->confidence) {
                        if (best && best->value != candidate)
                            other = best->value;
                        best = TFact{candidate, "", line.page, line.BoxOfWords(first, last), "", confidence};
                    } else if (best->value != candidate) {
                        other = candidate;
                    }
                }
                first = last;
                break;
            }
        }
    }
    // Two accounts with nothing to tell which is meant.
    if (best && !other.empty() && best->confidence < 0.95)
        best->confidence = std::min(best->confidence, 0.55);
    return best;
}

}  // namespace facts
