#pragma once

// The desktop's icons for files and folders as one index space with a small (16 px) and a large
// (32 px) list, as the shell's system image list gave them: "SSYS:"/"LSYS:" pictures and the
// file lists' icon columns share its indexes. Icons come from the icon theme.

#include "ui/image_list.h"

#include <QHash>
#include <QString>

namespace ui {

class SystemImageList {
public:
    // The process's one list (the shell kept one per process too); main thread only.
    static SystemImageList &Instance();

    const TImageList &Small() const { return small_; }
    const TImageList &Large() const { return large_; }

    // Index of the icon for Path: an existing file or folder by its type, any other path by its
    // name's extension alone.
    int IconIndex(const QString &path);

private:
    SystemImageList();

    TImageList small_;
    TImageList large_;
    QHash<QString, int> byType_;
};

}  // namespace ui
