/*
 * Turns the host's command-line parameters into the explorer's instance name. Param reads one
 * parameter by position and InstanceIdOf parses parameter 10 as a number. BuildInstanceName then
 * either hashes that parameter's text or runs the document-root parameter through
 * SanitizeFileName, and cuts the result to 200 UTF-16 units.
 */
#include "explorer/base/instance_name.h"

#include "foundation/str_utils.h"
#include "platform/qt/qstr.h"

namespace explorer {

namespace {

constexpr int MaxInstanceNameLength = 200;

// Code 0 is not in the removed range, which starts at 1; a blank goes only when removeBlanks is
// set.
bool isRemoved(QChar c, bool removeBlanks) {
    static const QString forbidden = QStringLiteral("\\?|><:/*\"");
    return (c.unicode() >= 1 && c.unicode() <= 31) || (removeBlanks && c == u' ') || forbidden.contains(c);
}

// NUL, every control character and the blank count as trim characters at either end.
bool isTrimmed(QChar c) { return c.unicode() <= 32; }

}  // namespace

QString Param(const QStringList &args, int n) { return n < args.size() ? args[n] : QString(); }

int InstanceIdOf(const QStringList &args) {
    bool ok = false;
    const int id = Param(args, ArgInstanceId).trimmed().toInt(&ok);
    return ok ? id : 0;
}

QString SanitizeFileName(const QString &text, bool removeBlanks) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isRemoved(c, removeBlanks))
            out += c;
    }
    // Trimming runs after the removal, so inner blanks stay when removeBlanks is false: "  a b\t"
    // gives "a b".
    qsizetype first = 0, last = out.size();
    while (first < last && isTrimmed(out[first]))
        ++first;
    while (last > first && isTrimmed(out[last - 1]))
        --last;
    return out.mid(first, last - first);
}

QString BuildInstanceName(const QStringList &args) {
    QString name;
    if (InstanceIdOf(args) != 0)
        name = QString::number(foundation::ElfHash(platform::toStdString(Param(args, ArgInstanceId))));
    else
        name = SanitizeFileName(Param(args, ArgDocumentRoot), true);
    // Characters, not halves of one: a surrogate pair at the cut goes whole.
    qsizetype length = std::min<qsizetype>(name.size(), MaxInstanceNameLength);
    // The cut only happens when the name is longer than 200, so length is 200 here and index 199
    // is valid.
    if (length < name.size() && name[length - 1].isHighSurrogate())
        --length;
    return name.left(length);
}

}  // namespace explorer
