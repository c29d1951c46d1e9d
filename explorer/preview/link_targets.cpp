/*
 * Decides what a click on a link in a previewed PDF may do, and what the status line says about
 * it. CheckedUri narrows an address to http, https or mailto. It refuses control characters and
 * web addresses without a host, and strips attachment parameters from a mailto. LinkAction uses
 * CheckedUri for address links, accepts page links only within the document's page range, and
 * gives every other kind a blocked text. LinkStatusText shows the raw address with control
 * characters replaced, "Seite n", or that same blocked text.
 */
#include "explorer/preview/link_targets.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace explorer {

namespace {

using foundation::LinkKind;

// Compared against the scheme after it has been lowercased, so only these lowercase spellings can
// match.
constexpr const char *kSchemes[] = {"http", "https", "mailto"};
constexpr const char *kDroppedMailParameters[] = {"attach", "attachment"};

// C0 controls (below U+0020), DEL and the C1 range U+0080..U+009F; a plain blank U+0020 is not
// one.
bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// What a link that is not followed would have done, for the status line.
struct KindText {
    LinkKind kind;
    const char *text;
};
// Looked up by kind; a kind missing from this table gets the same text as Other.
constexpr KindText kBlocked[] = {
    {LinkKind::Launch, "Startet ein Programm (gesperrt)"},
    {LinkKind::RemoteGoTo, "Verweist auf eine andere Datei (gesperrt)"},
    {LinkKind::JavaScript, "JavaScript (gesperrt)"},
    {LinkKind::SubmitForm, "Sendet ein Formular (gesperrt)"},
    {LinkKind::Other, "Verweis ohne Ziel"},
};

QString blockedText(LinkKind kind) {
    const auto found = std::find_if(std::begin(kBlocked), std::end(kBlocked), [kind](const KindText &k) { return k.kind == kind; });
    return QString::fromUtf8(found == std::end(kBlocked) ? "Verweis ohne Ziel" : found->text);
}

// A mailto address without its attach and attachment parameters.
QString withoutAttachments(const QString &uri) {
    // Only the first question mark starts the query; with none, the address is returned whole.
    const qsizetype query = uri.indexOf(u'?');
    if (query < 0)
        return uri;
    QStringList kept;
    for (const QString &parameter : uri.mid(query + 1).split(u'&', Qt::SkipEmptyParts)) {
        // A parameter's name is the part before its first '='. It is percent-decoded, trimmed and
        // lowercased before the comparison, so "ATTACH=x" and "%61ttach=x" are both dropped.
        const QString name =
            QString::fromUtf8(QByteArray::fromPercentEncoding(parameter.section(u'=', 0, 0).toUtf8())).trimmed().toLower();
        if (std::none_of(std::begin(kDroppedMailParameters), std::end(kDroppedMailParameters),
                         [&](const char *dropped) { return name == QLatin1String(dropped); }))
            kept << parameter;
    }
    // Example: "mailto:a@b?subject=x&attach=y" gives "mailto:a@b?subject=x", while
    // "mailto:a@b?attach=y" gives "mailto:a@b" with no trailing question mark.
    return kept.isEmpty() ? uri.left(query) : uri.left(query) + u'?' + kept.join(u'&');
}

}  // namespace

QString CheckedUri(const QString &uri) {
    // Only plain blanks are trimmed: Qt's trimming would also drop control characters (NEL, CR).
    qsizetype from = 0, to = uri.size();
    while (from < to && uri[from] == u' ')
        ++from;
    while (to > from && uri[to - 1] == u' ')
        --to;
    const QString trimmed = uri.mid(from, to - from);
    // A control character anywhere inside refuses the whole address; it is not removed.
    if (trimmed.isEmpty() || std::any_of(trimmed.begin(), trimmed.end(), isControl))
        return {};
    const qsizetype colon = trimmed.indexOf(u':');
    // A colon at position 0, or no colon at all, gives an empty scheme, which no entry matches.
    const QString scheme = colon > 0 ? trimmed.left(colon).toLower() : QString();
    if (std::none_of(std::begin(kSchemes), std::end(kSchemes), [&](const char *s) { return scheme == QLatin1String(s); }))
        return {};
    if (scheme == u"mailto")
        return withoutAttachments(trimmed);
    // A web address needs a host.
    const QUrl url(trimmed, QUrl::StrictMode);
    // Returns the trimmed text rather than QUrl's rendering of it, so the opener gets the
    // characters as written.
    return url.isValid() && !url.host().isEmpty() ? trimmed : QString();
}

TLinkAction LinkAction(const foundation::PageLink &link, int pageCount) {
    TLinkAction action;
    switch (link.kind) {
    case LinkKind::Uri:
        action.uri = CheckedUri(QString::fromStdString(link.uri));
        action.kind = action.uri.isEmpty() ? TLinkAction::Nothing : TLinkAction::OpenUri;
        if (action.uri.isEmpty())
            action.reason = QStringLiteral("Diese Adresse wird nicht geöffnet.");
        break;
    case LinkKind::Page:
        // A page outside 1..pageCount leaves the action at Nothing with an empty reason.
        if (link.page >= 1 && link.page <= pageCount) {
            action.kind = TLinkAction::GoToPage;
            action.page = link.page;
        }
        break;
    default:
        action.reason = blockedText(link.kind);
        break;
    }
    return action;
}

QString LinkStatusText(const foundation::PageLink &link) {
    switch (link.kind) {
    case LinkKind::Uri: {
        // Shown as it is, but never with control characters that could fake the line.
        QString shown = QString::fromStdString(link.uri);
        // Replaced by U+FFFD rather than removed, so the shown text keeps the address's length.
        std::replace_if(shown.begin(), shown.end(), isControl, QChar(u'\uFFFD'));
        return shown;
    }
    case LinkKind::Page: return QStringLiteral("Seite %1").arg(link.page);
    default: return blockedText(link.kind);
    }
}

}  // namespace explorer
