/*
 * Checks that link detection takes a scheme prefix only at the text start or after a blank, and
 * that addresses are encoded to seven-bit form.
 */
#include "pdf/writer/text_links.h"

#include <gtest/gtest.h>

namespace pdfwriter {
namespace {

// Turns each found link's start and length back into its text, so that the cases compare strings.
std::vector<std::u16string> Links(std::u16string_view text) {
    std::vector<std::u16string> out;
    for (const auto &link : FindTextLinks(text))
        out.emplace_back(text.substr(link.start, link.length));
    return out;
}

TEST(TextLinks, PrefixesAfterBlanksOnly) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> links;
    };
    // The mailto case expects the http link first, so the comparison requires FindTextLinks'
    // order, not the order in the text.
    const Case cases[] = {
        {u"see http://a.example/x now", {u"http://a.example/x"}},
        {u"xhttp://a.example", {}},
        {u"seehttp://a.example and more", {}},
        {u"HTTP://Example.ORG", {u"HTTP://Example.ORG"}},
        {u"http://one http://two", {u"http://one", u"http://two"}},
        {u"mailto:me@example.org http://two", {u"http://two", u"mailto:me@example.org"}},
        {u"ftp://files", {u"ftp://files"}},
        // A character whose low byte is "h" (U+0568, U+0168 ...) is no letter h.
        {u"\u0568\u0174\u0174\u0170\u013A\u012F\u012F", {}},
        {u"\u0416 http://\u0436.example", {u"http://\u0436.example"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Links(c.text), c.links);
}

TEST(TextLinks, AddressesAreSevenBit) {
    EXPECT_EQ(EncodeUri(u"http://example.org/a?b=c&d"), "http://example.org/a?b=c&d");
    EXPECT_EQ(EncodeUri(u"http://\u0436.example/\u00E9"), "http://%D0%B6.example/%C3%A9");
    // %41 stays as a complete escape; the % before zz is not followed by two hex digits, so it
    // becomes %25.
    EXPECT_EQ(EncodeUri(u"http://x/%41%zz"), "http://x/%41%25zz");
    EXPECT_EQ(EncodeUri(u"http://x/\U0001F600"), "http://x/%F0%9F%98%80");
}

}  // namespace
}  // namespace pdfwriter
