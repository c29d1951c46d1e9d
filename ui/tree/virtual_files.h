#pragma once

// Files that a drop offers only as contents (a mail attachment, a link a browser offers as an
// Internet shortcut): saved into "VirtualTempPath" of the temporary folder first.

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// One virtual file of a drop: its name as offered and its contents.
struct TVirtualFile {
    QString Name;
    std::function<std::unique_ptr<QIODevice>()> Contents;
};

// A name that is safe as a file name: characters 1 to 31 and \ ? | > < : / * " removed, trimmed;
// a name of nothing but dots counts as empty, and an empty one becomes a random decimal number;
// a name too long for the file system is shortened, keeping its extension.
QString MakeSafeFileName(const QString &name);

// Saves every virtual file under its safe name (unique within the drop, "[n]" before the
// extension) in the per-user folder "VirtualTempPath", created anew and never through a link;
// an Internet shortcut (".url" holding "[InternetShortcut]") gives its URL instead. Returns the
// list of names and URLs; false when saving failed (nothing is delivered then).
bool SaveVirtualFiles(const std::vector<TVirtualFile> &files, QStringList &result);

}  // namespace ui
