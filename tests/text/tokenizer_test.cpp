/*
 * Checks that Tokenize splits mixed text into folded lowercase words and keeps separators inside
 * numbers out of those words. It also checks that digit groups after "IBAN" are joined into one
 * extra token, that a token's length is capped, and that FoldedText folds each word exactly as
 * Tokenize does while leaving punctuation in place.
 */
#include "text/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Tokenizer, NumbersIbansAndLongWords) {
    // The dot and comma inside 1.234,56 and 3.14 vanish, so each number becomes one word; the IBAN
    // groups stay separate words and also come back joined.
    const text::TTokenized t = text::Tokenize("Summe 1.234,56 und 3.14; IBAN GB29 NWBK 6016 1331 9268 19 Ende");
    std::vector<std::string> words;
    for (const text::TToken &w : t.words)
        words.push_back(w.text);
    EXPECT_EQ(words, (std::vector<std::string>{"summe", "123456", "und", "314", "iban", "gb29", "nwbk", "6016", "1331",
                                               "9268", "19", "ende"}));
    ASSERT_EQ(t.joined.size(), 1u);
    EXPECT_EQ(t.joined[0].text, "gb29nwbk60161331926819");
    // A sentence's end is no separator inside a number.
    EXPECT_EQ(text::Tokenize("Seite 3. 4 Bilder").words.size(), 4u);
    // A run of 500 letters is cut to at most kMaxTokenBytes.
    EXPECT_LE(text::Tokenize(std::string(500, 'x')).words[0].text.size(), text::kMaxTokenBytes);
    EXPECT_EQ(text::InnerSuffixes("strasse"), (std::vector<std::string>{"trasse", "rasse", "asse"}));
}

TEST(Tokenizer, FoldedTextKeepsThePunctuation) {
    EXPECT_EQ(text::FoldedText("Rechnungs-Nr.: RE-4711"), "rechnungs-nr.: re-4711");
    EXPECT_EQ(text::FoldedText("Grüße, Grüsse, GRUESSE"), "grusse, grusse, grusse");
    EXPECT_EQ(text::FoldedText("Fälligkeit\xC2\xAD" "sdatum 14.12.2026"), "falligkeitsdatum 14.12.2026");
    // Each word folds as the tokenizer folds it.
    const std::string typed = "Übersicht Straße Ĳssel \xEF\xAC\x81nden Café";
    // The words are joined with one blank each, matching the single blanks of the typed text.
    std::string words;
    for (const text::TToken &w : text::Tokenize(typed).words)
        (words += words.empty() ? "" : " ") += w.text;
    EXPECT_EQ(text::FoldedText(typed), words);
}
