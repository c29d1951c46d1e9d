#include "ui/system_image_list.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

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

SystemImageList::SystemImageList() : small_(kSmall, kSmall), large_(kLarge, kLarge) {}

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

    const QFileIconProvider provider;
    QIcon icon;
    if (exists) {
        icon = provider.icon(info);
    } else {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    }
    if (icon.isNull())
        icon = provider.icon(exists && info.isDir() ? QAbstractFileIconProvider::Folder
                                                    : QAbstractFileIconProvider::File);
    small_.Add(IconPixmap(icon, kSmall));
    const int index = large_.Add(IconPixmap(icon, kLarge));
    byType_.insert(type, index);
    return index;
}

}  // namespace ui
