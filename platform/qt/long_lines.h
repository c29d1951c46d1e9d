#pragma once

#include <QString>

namespace platform {

// Where a piece of text that may take up to `room` characters from `from` on ends: the end of the
// text when it fits, else after the last blank of the piece's final quarter, else at `room`
// characters (never between the two halves of a surrogate pair). Views cut very long lines there:
// laying out one line of megabytes takes minutes.
qsizetype NextLineCut(const QString &text, qsizetype from, qsizetype room);

}  // namespace platform
