#include "platform/qt/file_url.h"

#include "platform/qt/qstr.h"

namespace platform {

QUrl FileUrl(const QString &path)
{
    const std::string bytes = toStdString(path);
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (raw == path.toUtf8()) return QUrl::fromLocalFile(path);  // valid UTF-8: Qt's own form
    return QUrl::fromEncoded("file://" + raw.toPercentEncoding("/!$&'()*+,;=:@~"), QUrl::StrictMode);
}

QString LocalFileOf(const QUrl &url)
{
    if (!url.isLocalFile()) return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return url.toLocalFile();  // another machine's share: only its text is known
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return toQString(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
}

}  // namespace platform
