/*
 * Puts a list of paths on the clipboard in three formats and reads URLs back, preferring the
 * standard URI list over GNOME's format.
 */
#include "ui/file_list_mime.h"

#include "platform/qt/file_url.h"

#include <QMimeData>

namespace ui {

namespace {

const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");

}  // namespace

std::unique_ptr<QMimeData> FileListMimeData(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    // The GNOME payload is the action word followed by one encoded URL per line.
    QByteArray gnome("copy");
    for (const QString &path : paths) {
        const QUrl url = platform::FileUrl(path);
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);  // text/uri-list
    data->setData(kGnomeFiles, gnome);
    data->setText(paths.join(u'\n'));
    return data;
}

QList<QUrl> FileListUrls(const QMimeData &data)
{
    QList<QUrl> urls = data.urls();
    // An existing URI list wins. Without either format, the result is the empty list.
    if (!urls.isEmpty() || !data.hasFormat(kGnomeFiles)) return urls;
    bool first = true;
    for (const QByteArray &line : data.data(kGnomeFiles).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Only the first line can be the action word. Blank lines and "#" comment lines are
        // skipped.
        const bool action = first && (trimmed == "copy" || trimmed == "cut");
        first = false;
        if (!trimmed.isEmpty() && !trimmed.startsWith('#') && !action) urls << QUrl::fromEncoded(trimmed);
    }
    return urls;
}

}  // namespace ui
