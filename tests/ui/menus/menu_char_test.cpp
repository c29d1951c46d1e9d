/*
 * Tests two caption helpers. StripMarkup removes tag text from a caption and keeps the text
 * between tags. ProcessPopupMenuChar maps a typed letter, plus the currently highlighted index, to
 * a MenuCharResult. The result holds a code and an item index, and Packed() folds both into one
 * int.
 */
#include "ui/menus/menu_char.h"

#include <gtest/gtest.h>

namespace {

using ui::MenuCharCode;
using ui::MenuCharResult;

// The table covers several cases: quoted attribute values that contain '>', comments that hide
// tags, escaped quotes and backslashes inside values, and entities, which are left alone. An
// unclosed tag swallows everything after it.
TEST(StripMarkup, KeepsOnlyTextOutsideTags) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"Neuer Ordner", "Neuer Ordner"},
        {"<b>Neuer</b> Ordner", "Neuer Ordner"},
        {"<font color=\"#ff0000\">rot</font>", "rot"},
        {"<a href='x>y'>Link</a>", "Link"},
        {"A<!-- <b>nicht</b> -->B", "AB"},
        {"<a href=\"x\\\"y>\">z</a>w", "zw"},  // escaped quote inside the value
        {"<a href=\"x\\\\\">z</a>", "z"},      // escaped backslash right before the closing quote
        {"&amp;Co", "&amp;Co"},
        {"<unclosed", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::StripMarkup(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ProcessPopupMenuChar, FirstLettersRunSelectAndCycle) {
    const QStringList two{QStringLiteral("Löschen"), QStringLiteral("Neuer Ordner")};
    // A single first-letter match gives Execute on that index. Matching ignores case, and the
    // highlighted index 0 does not change the outcome.
    EXPECT_EQ(ui::ProcessPopupMenuChar(two, u'n', -1), (MenuCharResult{MenuCharCode::Execute, 1}));
    EXPECT_EQ(ui::ProcessPopupMenuChar(two, u'N', 0), (MenuCharResult{MenuCharCode::Execute, 1}));
    EXPECT_EQ(ui::ProcessPopupMenuChar(two, u'x', -1), MenuCharResult{});
    EXPECT_EQ(ui::ProcessPopupMenuChar(two, u'x', -1).Packed(), 0);
    // Execute on item 1 packs to 2 << 16 | 1 = 131073: the code goes above bit 16 and the index
    // below it. A default result packs to 0.
    EXPECT_EQ(ui::ProcessPopupMenuChar(two, u'n', -1).Packed(), (2 << 16) | 1);

    // Two items with the same letter: first, second, first again; nothing runs.
    const QStringList same{QStringLiteral("Kopieren"), QStringLiteral("Ausschneiden"), QStringLiteral("Kürzen")};
    int highlighted = -1;
    // Each result's Index is fed back as the highlighted item. Starting from -1, 'k' selects 0,
    // then 2 (skipping "Ausschneiden"), then wraps back to 0.
    for (int expected : {0, 2, 0}) {
        const MenuCharResult r = ui::ProcessPopupMenuChar(same, u'k', highlighted);
        EXPECT_EQ(r, (MenuCharResult{MenuCharCode::Select, expected}));
        highlighted = r.Index;
    }
    // Letters compare without case beyond ASCII.
    EXPECT_EQ(ui::ProcessPopupMenuChar({QStringLiteral("Ärger")}, u'ä', -1), (MenuCharResult{MenuCharCode::Execute, 0}));
    // Disabled items have empty captions and never match.
    EXPECT_EQ(ui::ProcessPopupMenuChar({QString(), QStringLiteral("Neu")}, u'n', -1),
              (MenuCharResult{MenuCharCode::Execute, 1}));
    // A menu whose only item is disabled gives the default result.
    EXPECT_EQ(ui::ProcessPopupMenuChar({QString()}, u'n', -1), MenuCharResult{});
}

}  // namespace
