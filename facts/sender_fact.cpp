#include "facts/fact_readers.h"

#include <array>
#include <string_view>

namespace facts {

namespace {

// Legal forms, as the word ends a company's name.
constexpr std::array<std::string_view, 19> kLegalForms = {
    "gmbh", "ggmbh", "mbh", "ag", "kg", "ohg", "ug", "e.v", "ev", "e.k", "eg", "gbr", "se", "kgaa", "partg", "co", "ltd", "inc", "a.g",
};
// Words of a footer's company line: register, tax and management; folded (text::FoldedText).
constexpr std::array<std::string_view, 15> kRegisterWords = {
    "hrb", "hra", "amtsgericht", "registergericht", "handelsregister", "ust-idnr", "ust-id", "ust.-idnr",
    "geschaftsfuhrer", "geschaftsfuhrung", "vorstand", "sitz", "genossenschaftsregister", "gnr", "vereinsregister",
};

bool legalForm(const std::string &key) {
    for (std::string_view f : kLegalForms)
        if (key == f)
            return true;
    return false;
}

bool registerWord(const std::string &key) {
    for (std::string_view r : kRegisterWords)
        if (key.starts_with(r))
            return true;
    return false;
}

bool hasLetter(std::string_view s) {
    for (const char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

bool hasDigit(std::string_view s) {
    for (const char c : s)
        if (c >= '0' && c <= '9')
            return true;
    return false;
}

bool separatorWord(const std::string &w) { return w == "\xC2\xB7" || w == "|" || w == "\xE2\x80\xA2" || w == "-" || w == "\xE2\x80\x93"; }

// Words [first, last] of the part of the line that holds word `at`: parts end at a separator word
// ("·", "|") or a word's comma.
std::pair<std::size_t, std::size_t> partAround(const TFactLine &line, std::size_t at) {
    std::size_t first = at, last = at;
    while (first > 0 && !separatorWord(line.words[first - 1]->text) && !line.words[first - 1]->text.ends_with(','))
        --first;
    while (last + 1 < line.words.size() && !line.words[last]->text.ends_with(',') && !separatorWord(line.words[last + 1]->text))
        ++last;
    return {first, last};
}

// Words that introduce a party rather than belong to its name ("zwischen X GmbH und ...").
bool introducesParty(const std::string &key) { return key == "zwischen" || key == "und" || key == "von" || key == "mit" || key == "bei"; }

// The company's name in the line: from the start of its part to the last legal form in it.
std::optional<TFact> companyIn(const TFactLine &line, double confidence) {
    for (std::size_t i = 0; i < line.keys.size(); ++i) {
        if (!legalForm(line.keys[i]) || i == 0)
            continue;
        auto [first, last] = partAround(line, i);
        while (first < i && introducesParty(line.keys[first]))
            ++first;
        std::size_t end = i;
        // "& Co. KG" after the form belongs to the name.
        while (end + 1 <= last && end + 1 < line.keys.size() &&
               (legalForm(line.keys[end + 1]) || line.keys[end + 1] == "&" || line.keys[end + 1] == "co"))
            ++end;
        std::string name;
        for (std::size_t j = first; j <= end; ++j)
            (name += name.empty() ? "" : " ") += line.words[j]->text;
        while (!name.empty() && (name.back() == ',' || name.back() == ';' || name.back() == ':'))
            name.pop_back();
        if (!hasLetter(name) || first == i)
            continue;
        return TFact{name, "", line.page, line.BoxOfWords(first, end), "", confidence};
    }
    return std::nullopt;
}

bool postcodeIn(const TFactLine &line) {
    for (const std::string &k : line.keys)
        if (k.size() == 5 && !hasLetter(k) && k.find_first_not_of("0123456789") == std::string::npos)
            return true;
    return false;
}

// The sender's line above the address window: "Stadtwerke Musterstadt · Postfach 12 · 12345 Musterstadt".
std::optional<TFact> returnAddress(const TFactLine &line) {
    if (line.words.size() > 16 || !postcodeIn(line))
        return std::nullopt;
    auto [first, last] = partAround(line, 0);
    if (last + 1 >= line.words.size())
        return std::nullopt;  // one part only: an address line, not a sender's
    while (first < last && introducesParty(line.keys[first]))
        ++first;
    std::string name;
    for (std::size_t j = first; j <= last; ++j)
        (name += name.empty() ? "" : " ") += line.words[j]->text;
    while (!name.empty() && name.back() == ',')
        name.pop_back();
    if (!hasLetter(name) || hasDigit(name))
        return std::nullopt;
    return TFact{name, "", line.page, line.BoxOfWords(first, last), "", 0.8};
}

// A line that could be a letterhead's name: letters, a few words, not a page count or a date,
// and not longer than a name is (a text file's first line may be a whole paragraph or more).
bool nameLike(const TFactLine &line) {
    constexpr std::size_t kLongestName = 100;
    if (line.words.empty() || line.words.size() > 6 || line.text.size() > kLongestName || !hasLetter(line.text) ||
        OpensLetter(line) || ClosesLetter(line))
        return false;
    const std::string &first = line.keys.front();
    if (first == "seite" || first == "page" || first == "an" || first == "herrn" || first == "frau" || first == "herr")
        return false;
    // A title with its number ("Vertrag Nr. 4711") names no one.
    for (const std::string &k : line.keys)
        if (k == "nr" || k == "nummer")
            return false;
    std::size_t digits = 0;
    for (const char c : line.text)
        digits += c >= '0' && c <= '9';
    return digits * 3 < line.text.size();
}

}  // namespace

std::optional<TFact> ReadSender(const std::vector<TFactLine> &lines) {
    if (lines.empty())
        return std::nullopt;
    const int firstPage = lines.front().page;
    std::optional<TFact> best;
    const auto offer = [&](std::optional<TFact> fact) {
        if (fact && (!best || fact->confidence > best->confidence))
            best = std::move(fact);
    };
    std::size_t onFirst = 0;
    for (const TFactLine &line : lines)
        onFirst += line.page == firstPage;
    for (std::size_t at = 0; at < onFirst; ++at) {
        const TFactLine &line = lines[at];
        bool footer = false;
        for (const std::string &k : line.keys)
            footer = footer || registerWord(k);
        if (footer) {
            offer(companyIn(line, 0.9));
            continue;
        }
        offer(returnAddress(line));
        // The letterhead: a company's name among the first lines.
        if (at < 12)
            offer(companyIn(line, 0.75));
        else
            offer(companyIn(line, 0.55));
    }
    // A signature block: the line after the closing.
    for (std::size_t at = 0; at + 1 < lines.size(); ++at) {
        const std::string &lower = lines[at].lower;
        // Folded: "Grüße", "Gruesse" and "GRÜSSEN" alike.
        if (lower.find("grusse") != std::string::npos &&
            nameLike(lines[at + 1])) {
            offer(companyIn(lines[at + 1], 0.7));
            offer(TFact{lines[at + 1].text, "", lines[at + 1].page, lines[at + 1].BoxOfWords(0, lines[at + 1].words.size() - 1), "", 0.4});
        }
    }
    // The first line that reads as a name.
    for (std::size_t at = 0; at < onFirst && at < 4; ++at)
        if (nameLike(lines[at])) {
            offer(TFact{lines[at].text, "", lines[at].page, lines[at].BoxOfWords(0, lines[at].words.size() - 1), "", 0.45});
            break;
        }
    return best;
}

}  // namespace facts
