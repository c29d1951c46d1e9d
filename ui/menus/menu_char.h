#pragma once

// Selecting popup menu items by typed characters, as the system's menus answer a typed letter
// that is no accelerator: by the first letter of the captions, markup left out.

#include <QChar>
#include <QString>
#include <QStringList>

namespace ui {

// The visible text of a mini-HTML caption: tags, their quoted attribute values and comments are
// left out; entities stay as written.
QString StripMarkup(const QString &text);

enum class MenuCharCode { Ignore = 0, Close = 1, Execute = 2, Select = 3 };

struct MenuCharResult {
    MenuCharCode Code = MenuCharCode::Ignore;
    int Index = 0;
    // The system's packed answer: the code in the high word, the index in the low word.
    int Packed() const { return (static_cast<int>(Code) << 16) | (Index & 0xFFFF); }
    bool operator==(const MenuCharResult &) const = default;
};

// The answer to a typed character over the menu's captions (empty for disabled items and
// separators) with the highlighted entry (-1: none). One match runs it; several select the next
// one after the highlighted entry, wrapping around. Letters compare without case.
MenuCharResult ProcessPopupMenuChar(const QStringList &captions, QChar typed, int highlighted);

}  // namespace ui
