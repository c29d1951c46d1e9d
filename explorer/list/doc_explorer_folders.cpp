/*
 * Window-free helpers for the document explorer. They parse a root into document folders, build
 * the breadcrumb and status-line mini-HTML, take the host's one-shot hand-over files, and format
 * counts and captions in German. The functions share no state. The hand-over name depends only on
 * the root's last component and the extension, so HandOverFileName and TakeHandOverLines agree for
 * the same root.
 */
#include "explorer/list/doc_explorer_folders.h"

#include "explorer/base/orvik_common.h"
#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "foundation/str_utils.h"
#include "platform/qt/qstr.h"
#include "platform/string_list.h"
#include "ui/html_escape.h"

#include <QRegularExpression>

#include <exception>
#include <filesystem>

namespace explorer {

namespace {

// An empty path stays empty rather than becoming "/".
QString withSlash(const QString &path) { return path.isEmpty() || path.endsWith(u'/') ? path : path + u'/'; }

// The last component of a folder path (ending in "/") without its slash, and the part before it.
void splitLastComponent(const QString &folder, QString &parent, QString &last) {
    // "/d/A|x@B|y/" gives parent "/d/" and last "A|x@B|y"; a path without a slash gives an empty
    // parent, since lastIndexOf returns -1 and left(0) is empty.
    const QString trimmed = folder.endsWith(u'/') ? folder.chopped(1) : folder;
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    parent = trimmed.left(slash + 1);
    last = trimmed.mid(slash + 1);
}

}  // namespace

QList<TDocumentFolder> ParseDocumentFolders(const QString &root) {
    if (!root.contains(u'@'))
        return {TDocumentFolder{root, {}}};
    QString parent, last;
    splitLastComponent(root, parent, last);
    QList<TDocumentFolder> folders;
    // "/d/Rechnungen|inv@Briefe|let/" yields "/d/inv/" titled "Rechnungen" and "/d/let/" titled
    // "Briefe"; empty pieces from a doubled "@" are skipped.
    for (const QString &piece : last.split(u'@', Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(u'|');
        if (parts.size() == 2)
            folders.append(TDocumentFolder{withSlash(parent + parts[1]), parts[0]});
    }
    return folders;
}

bool IsHiddenName(const QString &name) { return name.startsWith(u'.'); }

QString BreadcrumbHtml(const QString &root, const QString &current) {
    // A current folder outside root keeps its whole path, so each of its components then shows as
    // a level.
    const QString relative = current.startsWith(root) ? current.mid(root.size()) : current;
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("<font color=\"clgray\">Dokumente</font>");
    // The anchors carry the level (0 = the root); the click handler turns it into the folder, so a
    // folder name never has to stand inside an attribute.
    QString html = QStringLiteral("<A href=\"0\">Dokumente/</A>  ");
    // Every part but the last gets an anchor numbered from 1: for "a/b/c", levels 1 and 2 link a
    // and b, and c is plain text.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        html += QStringLiteral("<A href=\"%1\">%2/</A>  ").arg(i + 1).arg(ui::HtmlQuote(parts[i]));
    return html + ui::HtmlQuote(parts.last());
}

QString HandOverFileName(const QString &documentRoot, const QString &extension) {
    QString parent, last;
    // withSlash makes a root given without its trailing slash yield the same component, and so the
    // same hash.
    splitLastComponent(withSlash(documentRoot), parent, last);
    const std::uint32_t hash = foundation::ElfHash(platform::toStdString(last));
    return platform::toQString(foundation::GetTempDirFolder()) + QString::number(hash) + extension;
}

QStringList TakeHandOverLines(const QString &documentRoot, const QString &extension) {
    const std::string file = platform::toStdString(HandOverFileName(documentRoot, extension));
    QStringList result;
    try {
        platform::TStringList lines;
        foundation::LoadStringsRetry(lines, file);
        for (int i = 0; i < lines.Count(); ++i)
            result << platform::toQString(lines[i]);
    } catch (const std::exception &) {
        // An unreadable hand-over file hands nothing over.
    }
    // The file is deleted even when reading failed, so it is not read again on the next start; a
    // failing delete is ignored.
    try {
        foundation::DeleteFileRetry(file);
    } catch (const std::exception &) {
    }
    return result;
}

QStringList FilesToOffer(const QStringList &offered, const QString &folder) {
    QStringList result;
    for (const QString &path : offered) {
        const std::string name = platform::toStdString(path);
        // Offered paths that no longer exist are dropped without a message.
        if (!foundation::SafeFileExists(name))
            continue;
        const QString fileName = platform::toQString(std::filesystem::path(name).filename());
        // Only the file name is compared, so any file of that name already in folder keeps the
        // path out of the offer.
        if (!foundation::SafeFileExists(platform::toStdString(folder + fileName)))
            result << path;
    }
    return result;
}

QString CleanCaption(const QString &caption) {
    // Static, so the pattern is compiled once; the case-insensitive option lets "<BR>" match too.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n|<br>|<b>|</b>"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = caption;
    return text.replace(breaks, QStringLiteral(" "));
}

QString FormatThousands(std::int64_t count) {
    const bool negative = count < 0;
    // Digits are grouped on the absolute value, so the minus sign never counts as a digit: for
    // 1234567 the dots go in at 4, then 1, giving "1.234.567".
    QString digits = QString::number(count).remove(u'-');
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return negative ? u'-' + digits : digits;
}

QString EmptyListTextWithTotal(std::int64_t total) {
    // Only exactly one file takes the singular verb and noun.
    const QString count = total == 1 ? QStringLiteral("<br>Es befindet sich eine Datei")
                                     : QStringLiteral("<br>Es befinden sich ") + FormatThousands(total) +
                                           QStringLiteral(" Dateien");
    return QStringLiteral("Keine Dateien hier!") + count + QStringLiteral("<br>in weiteren Ordnern.");
}

QString StatusLineHtml(std::int64_t fileCount, bool cacheLink, std::int64_t ofCount) {
    // While filtering, the noun's number follows the total, so 1 of 3 reads "1 von 3 Dateien".
    const std::int64_t counted = ofCount < 0 ? fileCount : ofCount;
    return QStringLiteral(" | <b>") + FormatThousands(fileCount) +
           (ofCount < 0 ? QString() : QStringLiteral("</b> von <b>") + FormatThousands(ofCount)) +
           (counted == 1 ? QStringLiteral("</b> Datei") : QStringLiteral("</b> Dateien")) +
           (cacheLink ? QStringLiteral("        <P align=\"right\"><A href=\"A\">Anzeige Cache leeren</A></P>")
                      : QStringLiteral("        <P align=\"right\">  </P>"));
}

QString ImportQuestion(int count) {
    return QStringLiteral("</b>Es wurden <b>") + QString::number(count) +
           QStringLiteral(" </b>Dateien gefunden, die hier nicht hinterlegt sind. Möchten Sie diese in dieses System "
                          "<b> kopieren</b>?");
}

}  // namespace explorer
