// The facts line under the preview on its own: narrow, each value is whole or cut at a word's end
// and the amount is always there, the whole line is the tooltip; an unsure reading is marked and
// "Angabe korrigieren…" is on the fact's own menu.
#include "explorer/list/preview_facts_line.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTextDocument>
#include <QtMath>

namespace {

facts::TDocumentFacts madeFacts(double senderConfidence) {
    facts::TDocumentFacts f;
    f.date = facts::TFact{"2026-12-14", "", 1, std::nullopt, "", 0.95};
    f.sender = facts::TFact{"Stadtwerke Musterstadt Versorgungs GmbH", "", 1, std::nullopt, "", senderConfidence};
    f.kind = facts::TFact{"Rechnung", "", 1, std::nullopt, "", 0.92};
    f.amount = facts::TFact{"1234.56", "EUR", 1, std::nullopt, "", 0.95};
    return f;
}

// The words of a shown part, without an ellipsis or "?" at its end.
QStringList wordsOf(QString part) {
    part.remove(QChar(0x2026)).remove(u'?');
    return part.split(u' ', Qt::SkipEmptyParts);
}

TEST(PreviewFactsLine, NarrowValuesAreWholeOrCutAtAWordAndTheAmountStays) {
    explorer::TPreviewFactsLine line(nullptr, nullptr);
    line.SetRoom(true);  // shown: a hidden widget hears of no resize
    const facts::TDocumentFacts f = madeFacts(0.9);
    line.Show(QStringLiteral("/docs/a.pdf"), &f);
    const QString whole = QString::fromUtf8("Belegdatum 14.12.2026 \u00B7 Absender Stadtwerke Musterstadt Versorgungs GmbH \u00B7 "
                                            "Art Rechnung \u00B7 Betrag 1.234,56 \u20AC");
    EXPECT_EQ(line.Text(), whole);
    const QFontMetrics metrics = line.fontMetrics();
    for (const int width : {2000, metrics.horizontalAdvance(whole) - 20, metrics.horizontalAdvance(whole) / 2, 120, 40}) {
        line.resize(width, line.height());
        SCOPED_TRACE(width);
        EXPECT_EQ(line.toolTip(), whole);
        const QString shown = line.ShownText();
        EXPECT_TRUE(shown.contains(QString::fromUtf8("1.234,56 \u20AC"))) << shown.toStdString();
        // Every word shown is a whole word of the line.
        const QStringList all = wordsOf(whole);
        for (const QString &word : wordsOf(shown))
            if (word != QString::fromUtf8("\u00B7"))
                EXPECT_TRUE(all.contains(word)) << word.toStdString() << " in " << shown.toStdString();
        if (width >= 2000)
            EXPECT_EQ(shown, whole);
    }
}

// Each shown part has the room its text takes as its label lays it out (a caption in grey, an
// unsure mark): the layout squeezes none, at any width that holds the amount.
TEST(PreviewFactsLine, NoPartIsSqueezedAtAnyWidth) {
    for (const double senderConfidence : {0.9, 0.4}) {
        explorer::TPreviewFactsLine line(nullptr, nullptr);
        line.SetRoom(true);
        const facts::TDocumentFacts f = madeFacts(senderConfidence);
        line.Show(QStringLiteral("/docs/a.pdf"), &f);
        const int whole = line.fontMetrics().horizontalAdvance(line.Text());
        for (int width = 120; width < whole + 60; width += 2) {
            line.resize(width, line.height());
            line.layout()->activate();
            for (const facts::TField field : explorer::TPreviewFactsLine::kShown) {
                const QLabel *label = line.FactLabel(field);
                if (!label || label->isHidden())
                    continue;
                QTextDocument text;
                text.setDefaultFont(label->font());
                text.setDocumentMargin(0);
                text.setHtml(label->text());
                ASSERT_GE(label->width() + 1, qCeil(text.idealWidth()))
                    << "at " << width << " (sure " << senderConfidence << "): " << label->text().toStdString();
            }
        }
    }
}

TEST(PreviewFactsLine, UnsureFactsAreMarkedAndCorrectedFromTheirMenu) {
    QString correctedPath, correctedCaption, correctedShown;
    std::optional<facts::TField> correctedField;
    explorer::TPreviewFactsLine line(nullptr, [&](const QString &path, facts::TField field, const QString &caption, const QString &shown) {
        correctedPath = path, correctedField = field, correctedCaption = caption, correctedShown = shown;
    });
    line.SetRoom(true);
    line.resize(2000, line.height());
    const facts::TDocumentFacts sure = madeFacts(0.9);
    line.Show(QStringLiteral("/docs/a.pdf"), &sure);
    EXPECT_FALSE(line.ShownText().contains(u'?'));
    const facts::TDocumentFacts unsure = madeFacts(0.45);
    line.Show(QStringLiteral("/docs/b.pdf"), &unsure);
    EXPECT_TRUE(line.ShownText().contains(QStringLiteral("GmbH?"))) << line.ShownText().toStdString();
    EXPECT_TRUE(line.FactLabel(facts::TField::Sender)->toolTip().contains(QString::fromUtf8("Angabe korrigieren")));

    QMenu menu;
    line.FillMenu(menu, facts::TField::Sender);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QString::fromUtf8("Angabe korrigieren\u2026"));
    menu.actions()[0]->trigger();
    EXPECT_EQ(correctedPath, QStringLiteral("/docs/b.pdf"));
    EXPECT_EQ(correctedField, facts::TField::Sender);
    EXPECT_EQ(correctedCaption, QStringLiteral("Absender"));
    EXPECT_EQ(correctedShown, QStringLiteral("Stadtwerke Musterstadt Versorgungs GmbH"));
}

}  // namespace
