#include "fixed_metrics.h"
#include "ui/draw_html.h"
#include "ui/html_escape.h"
#include "platform/qt/qstr.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlQuote, EscapesMarkupCharacters) {
    EXPECT_EQ(ui::HtmlQuote(QStringLiteral("a<b>&c")), QStringLiteral("a&lt;b&gt;&amp;<Q>c"));
    EXPECT_EQ(ui::HtmlQuote(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(ui::HtmlQuote(QStringLiteral("1&2")), QStringLiteral("1&amp;2"));
    // A byte of a name that is not UTF-8 shows as the replacement character.
    EXPECT_EQ(ui::HtmlQuote(platform::toQString(std::string("bad\xff<.pdf"))), QString::fromUtf8("bad\xEF\xBF\xBD&lt;.pdf"));
}

// Whatever a file name holds, the painter shows exactly its characters on one line.
TEST(HtmlQuote, NamesShowAsTheyAre) {
    static const uitest::FixedMetrics metrics;
    const char *names[] = {"a<b>c.pdf", "R&D.txt", "x&lt;y", "a&quot;b", "<#tag>", "100% & more", "&amp;",
                           "a&", "&&", "&<", "<br>", "<A href=\"x\">", "Über & Ärger"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const QString text = QString::fromUtf8(name);
        ui::TCanvas canvas;
        canvas.Font.setPixelSize(14);
        canvas.Metrics = &metrics;
        ui::THtmlOptions options;
        options.MeasureOnly = true;
        ui::THtmlResult result;
        ui::DrawHtml(canvas, ui::HtmlQuote(text), QRect(0, 0, 1000, 100), options, result);
        EXPECT_EQ(result.XSize, 7 * text.size());
        EXPECT_EQ(result.YSize, 16);
        EXPECT_EQ(result.HyperLinks, 0);
    }
}

}  // namespace
