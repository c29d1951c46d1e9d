#include "explorer/filing/inbox_folders.h"

#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"

#include <QFileInfo>

namespace explorer {

namespace {

// Another spelling of the same folder (a link to it, a trailing slash) is the same inbox.
QString realPath(const QString &folder) { return QFileInfo(folder).canonicalFilePath(); }

}  // namespace

QStringList InboxFolders() {
    return platform::toQString(foundation::ReadUserModeString(kInboxFoldersKey, "")).split(u'\t', Qt::SkipEmptyParts);
}

bool IsInboxFolder(const QString &folder) {
    const QString real = realPath(folder);
    return !real.isEmpty() && InboxFolders().contains(real);
}

void SetInboxFolder(const QString &folder, bool inbox) {
    const QString real = realPath(folder);
    if (real.isEmpty())
        return;
    QStringList folders = InboxFolders();
    folders.removeAll(real);
    if (inbox)
        folders << real;
    foundation::WriteUserModeString(kInboxFoldersKey, platform::toStdString(folders.join(u'\t')));
}

}  // namespace explorer
