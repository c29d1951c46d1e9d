#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>

class QMimeData;

namespace ui {

// Clipboard and drag data for a list of files (the files, not their contents): a URI list,
// GNOME's copied-files list and the plain paths one per line, so file managers, browsers and
// text fields each find what they read.
std::unique_ptr<QMimeData> FileListMimeData(const QStringList &paths);

// The URLs a file list offers: its URI list, else the lines of GNOME's copied-files list (its
// leading "copy" or "cut" dropped).
QList<QUrl> FileListUrls(const QMimeData &data);

}  // namespace ui
