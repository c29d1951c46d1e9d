#include "explorer/preview/preview_signatures.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// A value wider than its column is cut after a whole word, never inside one while a word fits.
TEST(SignaturePanelElision, CutsAtAWordEnd) {
    const QFontMetrics fm{QFont()};
    const QString text = QStringLiteral("Ungültig – nach dem Signieren geändert: Seite 2 neu gezeichnet");
    EXPECT_EQ(explorer::ElideAtWordEnd(fm, text, fm.horizontalAdvance(text)), text);
    const QString head = QStringLiteral("Ungültig – nach dem Signieren");
    const QString cut = explorer::ElideAtWordEnd(fm, text, fm.horizontalAdvance(head + QStringLiteral(" …")) + 2);
    EXPECT_EQ(cut, head + QStringLiteral(" …"));
    // Not even the first word fits: cut inside it, as Qt would.
    const QString tiny = explorer::ElideAtWordEnd(fm, text, fm.horizontalAdvance(QStringLiteral("Ung…")));
    EXPECT_TRUE(tiny.startsWith(QStringLiteral("Ung"))) << tiny.toStdString();
    EXPECT_LE(fm.horizontalAdvance(tiny), fm.horizontalAdvance(QStringLiteral("Ung…")));
}

}  // namespace
