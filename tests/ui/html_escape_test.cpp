#include "ui/html_escape.h"

#include <gtest/gtest.h>

TEST(HtmlQuote, EscapesMarkupCharacters) {
    EXPECT_EQ(ui::HtmlQuote(QStringLiteral("a<b>&c")), QStringLiteral("a&lt;b&gt;&amp;<Q>c"));
    EXPECT_EQ(ui::HtmlQuote(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(ui::HtmlQuote(QStringLiteral("R&D 1&2")), QStringLiteral("R&amp;<Q>D 1&amp;2"));
}
