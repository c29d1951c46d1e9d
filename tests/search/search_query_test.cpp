// What a typed query means: the operators as users mean them, and everything else words.
#include "search/index/search_query.h"

#include <gtest/gtest.h>

namespace {

// A query written out: choices joined by " & ", a choice's terms by " | ", a phrase's words by
// blanks, a quoted term in quotes (with its "*"), a term left out after " -".
std::string shape(const search::TSearchQuery &query) {
    const auto term = [](const search::TQueryTerm &t) {
        std::string words;
        for (const std::string &w : t.words)
            (words += words.empty() ? "" : " ") += w;
        return t.quoted ? "\"" + words + "\"" + (t.lastIsPrefix ? "*" : "") : words;
    };
    std::string out;
    for (std::span<const search::TQueryTerm> choice : query.Choices()) {
        out += out.empty() ? "" : " & ";
        for (std::size_t i = 0; i < choice.size(); ++i)
            out += (i ? " | " : "") + term(choice[i]);
    }
    for (const search::TQueryTerm &t : query.excluded)
        out += " -" + term(t);
    return out;
}

TEST(SearchQuery, OperatorsAsUsersMeanThem) {
    const struct {
        const char *typed, *shape;
    } cases[] = {
        // either word
        {"Zwetschgenkuchen OR Bärenhöhle", "zwetschgenkuchen | barenhohle"},
        {"Zwetschgenkuchen ODER Bärenhöhle", "zwetschgenkuchen | barenhohle"},
        {"Strom Gas OR Wasser Rechnung", "strom & gas | wasser & rechnung"},
        {"a OR b ODER c", "a | b | c"},
        {"\"Strom Januar\" OR Dezember", "\"strom januar\" | dezember"},
        {"DE89 3704 0044 0532 0130 00 OR Konto", "de89370400440532013000 | konto"},
        // AND between words is passed over
        {"Meier AND Rechnungsnummer", "meier & rechnungsnummer"},
        {"Meier UND Rechnungsnummer", "meier & rechnungsnummer"},
        {"Meier AND -Mahnung", "meier -mahnung"},
        // a word, a phrase or an IBAN left out; a number keeps its sign
        {"Rechnung -Mahnung", "rechnung -mahnung"},
        {"Rechnung -\"letzte Mahnung\"", "rechnung -\"letzte mahnung\""},
        {"Rechnung -E-Mail", "rechnung -e mail"},
        {"-Mahnung Rechnung", "rechnung -mahnung"},
        {"Gutschrift -50,00", "gutschrift & 5000"},
        {"-Mahnung", " -mahnung"},
        // operators only in capitals, as words of their own, between two words
        {"Meier and Rechnungsnummer", "meier & and & rechnungsnummer"},
        {"Meier or Rechnungsnummer", "meier & or & rechnungsnummer"},
        {"OR", "or"},
        {"Strom OR", "strom & or"},
        {"AND Strom", "and & strom"},
        {"a OR OR b", "a & or & or & b"},
        {"a AND OR b", "a & and & or & b"},
        {"a OR -b", "a & or -b"},
        {"-OR", " -or"},
        {"a OR, b", "a & or & b"},
        {"a \"OR\" b", "a & \"or\" & b"},
        // a minus inside or alone is no operator
        {"E-Mail", "e mail"},
        {"Strom - Gas", "strom & gas"},
        {"Strom--Gas", "strom gas"},
        {"Strom --Gas", "strom & gas"},
        // "name:value" of no field is words; a field asks for a fact and is no term
        {"Rechnung:2023", "rechnung 2023"},
        {"Absender:\"Stadtwerke Nord\"", ""},
        {"Strom Absender:\"Stadtwerke Nord\" OR Gas", "strom | gas"},
        // quotes and prefixes as before
        {"\"Rech\"*", "\"rech\"*"},
        {"\"offen", "\"offen\""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shape(search::ParseQuery(c.typed)), c.shape) << c.typed;
}

// A query of left-out words alone seeks nothing; the terms sought are what a hit marks.
TEST(SearchQuery, TermsSoughtAreWhatAHitMarks) {
    EXPECT_TRUE(search::ParseQuery("-Mahnung -Strom").Empty());
    const search::TSearchQuery query = search::ParseQuery("Strom OR Gas -Mahnung \"Zähler stand\"");
    ASSERT_EQ(query.terms.size(), 3u);
    EXPECT_EQ(query.terms[0].words, std::vector<std::string>{"strom"});
    EXPECT_EQ(query.terms[1].words, std::vector<std::string>{"gas"});
    EXPECT_EQ(query.terms[2].words, (std::vector<std::string>{"zahler", "stand"}));
}

}  // namespace
