/*
 * Tests the string helpers: hashing, HTML stripping, shortening, 1-based search, splitting,
 * case-insensitive replacing, the percent escape codec, time-stamp comparison, and name=value
 * handling in TStringListEx. Most tests run a table of inputs and expected outputs and print the
 * input when a check fails.
 */
#include "foundation/str_utils.h"
#include "foundation/string_list_ex.h"

#include <gtest/gtest.h>

#include <set>

using namespace foundation;

TEST(ElfHash, KnownValuesAndRange) {
    EXPECT_EQ(ElfHash(""), 0u);
    EXPECT_EQ(ElfHash("abc"), 26499u);
    // The GNU linker's SysV symbol hash is the same function.
    EXPECT_EQ(ElfHash("printf"), 0x077905a6u);
    EXPECT_EQ(ElfHash("exit"), 0x0006cf04u);
    std::string longText;
    for (int i = 0; i < 5000; ++i) {
        // Bytes 0x80 to 0xFF are appended as char, which may be signed; the hash must stay below
        // 2^28 at every length up to 5000.
        longText += static_cast<char>(0x80 + i % 128);
        EXPECT_LT(ElfHash(longText), 1u << 28);
    }
    EXPECT_EQ(ElfHash("Größe"), ElfHash(std::string("Gr\xC3\xB6\xC3\x9F" "e")));  // UTF-8 bytes
}

TEST(NewGuidHash, DiffersBetweenCalls) {
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 50; ++i)
        seen.insert(NewGuidHash());
    // Up to four collisions in 50 calls are allowed, which still catches a constant or rarely
    // changing result.
    EXPECT_GT(seen.size(), 45u);
}

TEST(StripHtml, Cases) {
    struct Case {
        const char *in, *out;
    };
    // Tags and entities are removed: '&amp;lt;' vanishes entirely, while '&amp;' alone becomes
    // '&'. Upper-case tags and entities go too. A '<' or '>' without a partner stays. Three line
    // breaks shrink to two, and blanks at both ends are dropped.
    const Case cases[] = {
        {"<i><u>x</u></i>", "x"},
        {"a &amp;lt; b", "a  b"},
        {"a<b", "a<b"},
        {"<B>Fett</B><BR>&NBSP;Text &quot;q&quot;", "Fett Text q"},
        {"a\r\n\r\n\r\nb", "a\r\n\r\nb"},
        {"  \t<p>x</p>\r\n", "x"},
        {"x > y <z", "x > y <z"},
        {"&amp;&amp;", "&&"},
        {"<b>Größe</b> ÄÖÜ", "Größe ÄÖÜ"},
        {"", ""},
    };
    for (const Case &c : cases) {
        std::string s = c.in;
        StripHtml(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(ShortenString, CountsCharacters) {
    // The limit counts the two dots: 5 keeps 3 characters plus '..'. A limit of 4 on five two-byte
    // letters keeps two letters, so the count is by character, not by byte.
    EXPECT_EQ(ShortenString("abcdef", 5), "abc..");
    EXPECT_EQ(ShortenString("abcdef", 6), "abcdef");
    EXPECT_EQ(ShortenString("äöüßé", 4), "äö..");
    EXPECT_EQ(ShortenString("abc", 1), ".");
    EXPECT_EQ(ShortenString("abc", 0), "");
}

TEST(PosEx, Cases) {
    struct Case {
        const char *sub, *s;
        int offset, expected;
    };
    // PosEx returns a 1-based position and searches from a 1-based offset; 'b' in 'abab' from 3 is
    // found at 4. It returns 0 when nothing is found, for an empty substring or text, for offset
    // 0, and when case differs.
    const Case cases[] = {
        {"b", "abab", 3, 4}, {"b", "abab", 1, 2}, {"ab", "abab", 4, 0}, {"ab", "abab", 3, 3},
        {"", "abab", 1, 0},  {"a", "", 1, 0},     {"a", "abab", 0, 0},  {"B", "abab", 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PosEx(c.sub, c.s, c.offset), c.expected) << c.sub << " in " << c.s << " at " << c.offset;
}

TEST(Explode, Cases) {
    struct Case {
        std::string sep, text;
        int maxCount, padTo;
        std::vector<std::string> parts;
    };
    // A positive maxCount caps the parts, and the last part keeps the rest ('a|b|c' with 2 gives
    // 'a' and 'b|c'). -1 gives nothing, and an empty separator gives the whole text. A trailing
    // separator adds no empty part. padTo pads with empty strings or cuts the list. The text ends
    // at an embedded NUL.
    const Case cases[] = {
        {"|", "a||b|", 0, 0, {"a", "", "b"}},
        {"|", "a|b|c", 2, 0, {"a", "b|c"}},
        {"|", "|a", 0, 0, {"", "a"}},
        {"|", "", 0, 0, {}},
        {"|", "a|b", -1, 0, {}},
        {"", "a|b", 0, 0, {"a|b"}},
        {"||", "a||b||||c", 0, 0, {"a", "b", "", "c"}},
        {"|", "a|b|c", 0, 5, {"a", "b", "c", "", ""}},
        {"|", "a|b|c", 0, 2, {"a", "b"}},
        {"|", std::string("a|b\0|c", 6), 0, 0, {"a", "b"}},
        {"|", "a|b|c", 1, 0, {"a|b|c"}},
    };
    for (const Case &c : cases) {
        // parts starts out non-empty to show that Explode replaces the vector instead of appending
        // to it.
        std::vector<std::string> parts{"stale"};
        Explode(c.sep, c.text, c.maxCount, parts, c.padTo);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(ReplaceAllText, IgnoresCaseByMeaning) {
    struct Case {
        const char *s, *find, *replace, *expected;
    };
    // Matching ignores case for non-ASCII letters too. Replacing runs left to right without
    // overlap, so 'aaa' with 'aa' gives 'ba'. 'ß' does not match 'SS'.
    const Case cases[] = {
        {"Äpfel und äpfel", "ä", "ae", "aepfel und aepfel"},
        {"aaa", "aa", "b", "ba"},
        {"Hello HELLO", "hello", "x", "x x"},
        {"ŠKODA škoda", "škoda", "car", "car car"},
        {"abc", "", "x", "abc"},
        {"ab", "abc", "x", "ab"},
        {"straße STRASSE", "ß", "ss", "strasse STRASSE"},
        {"<BR>x<br>", "<br>", "", "x"},
    };
    for (const Case &c : cases) {
        std::string s = c.s;
        ReplaceAllText(s, c.find, c.replace);
        EXPECT_EQ(s, c.expected) << c.s;
    }
    // FastReplaceText returns a new string, and empty input gives empty output.
    EXPECT_EQ(FastReplaceText("", "a", "b"), "");
}

TEST(CollapseBlanks, OnlyCharacter32) {
    EXPECT_EQ(CollapseBlanks("a   b  c d"), "a b c d");
    // Only spaces are merged; tabs stay as they are, and a single leading and trailing space
    // survive.
    EXPECT_EQ(CollapseBlanks("  a\t\tb  "), " a\t\tb ");
}

TEST(EscapeCodec, Cases) {
    struct Case {
        std::string plain, escaped;
    };
    // '%' is doubled, and CR, LF and NUL become '%c', '%n' and '%0'; each case is checked in both
    // directions.
    const Case cases[] = {
        {"50%\r\n", "50%%%c%n"},
        {std::string("a\0b", 3), "a%0b"},
        {"plain", "plain"},
        {"%%", "%%%%"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EscapeValue(c.plain), c.escaped);
        EXPECT_EQ(UnescapeValue(c.escaped), c.plain);
    }
    // A lone trailing '%' is dropped, and an unknown escape such as '%x' is kept as it stands.
    EXPECT_EQ(UnescapeValue("x%"), "x");
    EXPECT_EQ(UnescapeValue("%x%q"), "%x%q");
}

TEST(TimeStamps, DiffSecondsAndSameTimeStamp) {
    const double a = platform::EncodeDateTime(2026, 3, 1, 12, 0, 0);
    // Time stamps count in days, so halfMs is half a millisecond expressed in days.
    const double halfMs = 0.5 / platform::MSecsPerDay;
    // Stamps half a millisecond apart count as the same and differ by 0 seconds; just over a
    // millisecond apart, they no longer match.
    EXPECT_TRUE(SameTimeStamp(a, a + halfMs));
    EXPECT_EQ(DiffSeconds(a, a + halfMs), 0.0);
    EXPECT_FALSE(SameTimeStamp(a, a + 2 * halfMs + 1e-12));
    // DiffSeconds is the second argument minus the first: one day later gives 86400, and 1.5 s
    // earlier gives -1.5.
    EXPECT_DOUBLE_EQ(DiffSeconds(a - 1, a), 86400.0);
    EXPECT_NEAR(DiffSeconds(a, a - 1.5 / 86400), -1.5, 1e-6);
}

TEST(StringListEx, NameValueRules) {
    TStringListEx l;
    // Three lines: 'k=1', 'K2=two=2' and one with no '='.
    l.SetText("k=1\nK2=two=2\nnoseparator");
    EXPECT_EQ(l.ExtractName("name=value=x"), "name");
    EXPECT_EQ(l.ExtractName("novalue"), "");
    // By default names match without regard to case, and the value is everything after the first
    // separator.
    EXPECT_EQ(l.GetValue("K"), "1");
    EXPECT_EQ(l.GetValue("k2"), "two=2");
    EXPECT_EQ(l.GetValueFromIndex(2), "oseparator");
    EXPECT_EQ(l.GetValueFromIndex(-1), "");
    // Setting an empty value removes the line; setting an absent name appends 'name=value' at the
    // end.
    l.SetValue("k", "");
    EXPECT_EQ(l.IndexOfName("k"), -1);
    l.SetValue("new", "v");
    EXPECT_EQ(l.Strings(l.Count() - 1), "new=v");
    // Once the list is case-sensitive, 'NEW' no longer finds 'new'.
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.GetValue("NEW"), "");

    TStringListEx none;
    none.SetText("a\nb");
    // Lines without '=' have no name, so no value is found for them.
    EXPECT_EQ(none.GetValue("a"), "");
}

TEST(StringListEx, AssignCopiesSettings) {
    TStringListEx a;
    a.SetCaseSensitive(true);
    a.SetNameValueSeparator(':');
    a.Add("x:1");
    TStringListEx b;
    // Assign copies the case sensitivity and the separator as well as the lines, so 'x:1' still
    // reads as name x.
    b.Assign(a);
    EXPECT_TRUE(b.CaseSensitive());
    EXPECT_EQ(b.GetNameValueSeparator(), ':');
    EXPECT_EQ(b.GetValue("x"), "1");
}

TEST(StringListEx, CarriesTIDObjects) {
    TStringListEx l;
    l.SetOwnsObjects(true);
    // The TID is created with new and handed to a list that is set to own its objects.
    l.AddObject("/docs/a", new TID("Akten"));
    EXPECT_EQ(static_cast<TID *>(l.Objects(0))->ID, "Akten");
}
