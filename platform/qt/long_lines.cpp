/*
 * Finds where a very long line is cut into pieces for its view.
 */
#include "platform/qt/long_lines.h"

namespace platform {

qsizetype NextLineCut(const QString &text, qsizetype from, qsizetype room)
{
    // At least 2, so that cutting one short of a surrogate pair at limit still moves past from.
    if (room < 2) room = 2;
    const qsizetype limit = from + room;
    if (limit >= text.size()) return text.size();
    for (qsizetype i = limit; i > from + room * 3 / 4; --i)
        if (text[i - 1].isSpace()) return i;
    return text[limit - 1].isHighSurrogate() ? limit - 1 : limit;
}

}  // namespace platform
