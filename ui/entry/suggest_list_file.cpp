/*
 * Holds the file and text helpers of the suggestion lists. SuggestListFileName builds the path of
 * a list's file and creates its folder. LoadListFile and SaveListFile read and write the file with
 * one entry per line. CollectEntries, the two case folds, the delimiter test and the
 * word-before-caret search decide what is learned and what matches. FindProgramDataFile finds data
 * files shipped beside the program.
 */
#include "ui/entry/suggest_list_file.h"

#include "foundation/better_file_stream.h"
#include "foundation/folders.h"
#include "platform/case_fold.h"
#include "platform/cp1252.h"
#include "platform/file_stream.h"
#include "platform/qt/qstr.h"
#include "platform/stream.h"

#include <QDir>

#include <filesystem>

namespace ui {

QString SuggestListFileName(const QString &folder, const QString &prefix, int listId) {
    const QString dir = platform::toQString(foundation::IncludeBackslash(platform::toStdString(folder))) +
                        QStringLiteral("SuggestFind/");
    // The folder is created on each call, so callers can open the returned path at once.
    foundation::ForceFolders(platform::toStdString(dir));
    const QString number = QString::number(listId);
    if (prefix.isEmpty())
        return dir + QStringLiteral("SFH") + number + QStringLiteral(".TXT");
    return dir + prefix + QStringLiteral(".SFH") + number + QStringLiteral(".TXT");
}

QStringList LoadListFile(const QString &fileName) {
    const std::filesystem::path path = platform::toPath(fileName);
    if (!foundation::SafeFileExists(path.string()))
        return {};
    platform::TFileStream file(path, platform::fmOpenRead | platform::fmShareDenyNone);
    std::string raw(static_cast<std::size_t>(file.Size()), '\0');
    raw.resize(static_cast<std::size_t>(file.Read(raw.data(), static_cast<std::int64_t>(raw.size()))));
    QByteArray bytes(raw.data(), static_cast<qsizetype>(raw.size()));
    // Everything from the first NUL byte onwards is dropped.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    const QString text =
        platform::toQString(platform::cp1252::decodeText(std::string_view(bytes.constData(), bytes.size())));
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // CR, LF and CR LF each end a line: "a\r\nb\rc" gives a, b, c. A final break adds no empty
    // line, but "a\n\nb" keeps an empty one between.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool SaveListFile(const QString &fileName, const QStringList &entries) {
    std::string bytes;
    for (const QString &entry : entries) {
        bytes += platform::toStdString(entry);
        bytes += "\r\n";
    }
    const std::string name = platform::toStdString(fileName);
    // Beyond the limit the file is deleted rather than written, and false tells SaveList to drop
    // the list.
    if (static_cast<qint64>(bytes.size()) > kSuggestListMaxBytes) {
        foundation::DeleteFileIfExists(name);
        return false;
    }
    platform::TMemoryStream stream(std::move(bytes));
    foundation::TBetterFileStream::SaveStream(stream, name);
    return true;
}

void CollectEntries(const QStringList &lines, QStringList &pending, bool wholeLines, int minLength) {
    for (const QString &line : lines) {
        if (wholeLines) {
            QString entry = line.trimmed();
            entry.remove(QLatin1Char('"'));
            // Whole lines need at least minLength characters after trimming and removing quotes.
            if (entry.size() >= minLength)
                pending << entry;
            continue;
        }
        // Words: a CR, a following LF and a following blank each end one.
        const QStringList words = QString(line).replace(QLatin1Char('\r'), QLatin1Char(' '))
                                      .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString word : words) {
            word = word.trimmed();
            word.remove(QLatin1Char('"'));
            word.remove(QStringLiteral("<br>"), Qt::CaseInsensitive);
            // Words must be strictly longer than minLength: with 4, "Haus" is dropped and "Hause"
            // is kept.
            if (word.size() > minLength)
                pending << word;
        }
    }
}

QString FoldForMatch(const QString &text) {
    QString out(text);
    for (QChar &c : out)
        if (!c.isSurrogate())
            c = QChar(static_cast<char16_t>(platform::LowerCodePoint(c.unicode())));
    return out;
}

QString DuplicateKey(const QString &text) {
    QString out(text);
    for (QChar &c : out)
        if (!c.isSurrogate())
            c = QChar(static_cast<char16_t>(platform::UpperCodePoint(c.unicode())));
    return out;
}

bool IsSuggestDelimiter(QChar c) {
    // Only ASCII punctuation and white space end a word; every character above 127 counts as part
    // of one.
    if (c.unicode() > 127)
        return false;
    switch (c.unicode()) {
    case u'\t': case u'\n': case u'\r': case u' ': case u'"': case u'!': case u'\'': case u'(': case u')':
    case u',': case u'-': case u'.': case u'/': case u':': case u';': case u'=': case u'?': case u'[':
    case u'\\': case u']': case u'{': case u'}':
        return true;
    default:
        return false;
    }
}

int WordLengthBeforeCaret(const QString &text, int caret) {
    // The caret is clamped into the text, so out-of-range positions give the word at the nearer
    // end.
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    int start = caret;
    while (start > 0 && !IsSuggestDelimiter(text[start - 1]))
        --start;
    return caret - start;
}

QString NormalizeSearchText(const QString &text) {
    QString out = text.trimmed();
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Repeats until no double blank is left, so any run of blanks shrinks to one.
    while (out.contains(QStringLiteral("  ")))
        out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return out.trimmed();
}

QString FindProgramDataFile(const QString &name) {
    QStringList folders{platform::toQString(foundation::GetAppFolder())};
    QStringList bases;
    if (const QString home = qEnvironmentVariable("XDG_DATA_HOME"); !home.isEmpty())
        bases << home;
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    bases << (dirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : dirs)
                 .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &base : bases)
        folders << QDir(base).filePath(QStringLiteral("orvik"));
    // The program folder comes first, then $XDG_DATA_HOME/orvik, then each $XDG_DATA_DIRS entry
    // (default /usr/local/share:/usr/share) with /orvik. The first existing file wins, and no
    // match gives an empty string.
    for (const QString &folder : folders) {
        const QString candidate = QDir(folder).filePath(name);
        if (foundation::SafeFileExists(platform::toStdString(candidate)))
            return candidate;
    }
    return {};
}

}  // namespace ui
