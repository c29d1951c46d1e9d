#include "ui/system_image_list.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace ui {
namespace {

constexpr int kSmall = 16;
constexpr int kLarge = 32;

QPixmap IconPixmap(const QIcon &icon, int size) {
    QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(size, size);
    if (pixmap.isNull()) {
        // Without an icon theme (a bare server) the entry still exists so its index stays valid.
        pixmap = QPixmap(size, size);
        pixmap.fill(Qt::transparent);
    }
    return pixmap;
}

}  // namespace

SystemImageList &SystemImageList::Instance() {
    static SystemImageList list;
    return list;
}

SystemImageList::SystemImageList() : small_(kSmall, kSmall), large_(kLarge, kLarge) {
    // Outside a desktop session Qt has no theme or the bare "hicolor", which has no file type
    // icons: GNOME's theme stands in, where it is installed.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Platforms without a desktop theme search no icon folders at all: the desktop's are added.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(folder))
            paths << folder;
    QIcon::setThemeSearchPaths(paths);
}

int SystemImageList::IconIndex(const QString &path) {
    const QFileInfo info(path);
    const bool exists = info.exists();
    QString type;
    if (exists && info.isDir()) {
        type = QStringLiteral("inode/directory");
    } else {
        const QMimeDatabase db;
        type = db.mimeTypeForFile(info, exists ? QMimeDatabase::MatchDefault : QMimeDatabase::MatchExtension).name();
    }
    if (const auto found = byType_.constFind(type); found != byType_.constEnd())
        return found.value();

    // By the type's name in the icon theme, as file managers pick them: the platform's file icon
    // provider knows only "file" and "folder" outside a desktop session.
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull()) {
        const QFileIconProvider provider;
        icon = provider.icon(exists && info.isDir() ? QAbstractFileIconProvider::Folder
                                                    : QAbstractFileIconProvider::File);
    }
    small_.Add(IconPixmap(icon, kSmall));
    const int index = large_.Add(IconPixmap(icon, kLarge));
    byType_.insert(type, index);
    return index;
}

}  // namespace ui
