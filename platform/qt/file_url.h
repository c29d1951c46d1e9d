#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The "file://" URL of a path, percent-encoding the name's bytes as they are (a name that is not
// valid UTF-8 keeps its bytes; see qstr.h), and the way back. QUrl's own fromLocalFile and
// toLocalFile go through UTF-8 and would turn such a name into another one.
QUrl FileUrl(const QString &path);
// The path of a local file's URL; empty when the URL names no local file.
QString LocalFileOf(const QUrl &url);

}  // namespace platform
