/*
 * Strips mini-HTML markup from captions and answers a typed character by matching it against each
 * caption's first letter. StripMarkup is a small state machine over plain text, tags, quoted
 * attribute values, backslash escapes and comments. ProcessPopupMenuChar counts the matches and
 * then either runs the only match or moves the selection to the next one.
 */
#include "ui/menus/menu_char.h"

#include "platform/case_fold.h"

namespace ui {

QString StripMarkup(const QString &text) {
    enum class State { Text, Tag, Quoted, Escape, Comment };
    State state = State::Text;
    QChar quote;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (state) {
        case State::Text:
            if (c == u'<') {
                // The index skips past "<!--", so its dashes cannot close the comment at once;
                // "<!-->" therefore does not end it.
                if (text.mid(i, 4) == QLatin1String("<!--")) {
                    state = State::Comment;
                    i += 3;
                } else {
                    state = State::Tag;
                }
            } else {
                out += c;
            }
            break;
        case State::Tag:
            if (c == u'>') {
                state = State::Text;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
                state = State::Quoted;
            }
            break;
        case State::Quoted:
            // Backslash escapes count only inside quoted values; in plain text a backslash is
            // kept.
            if (c == quote)
                state = State::Tag;
            else if (c == u'\\')
                state = State::Escape;
            break;
        case State::Escape:
            // Exactly the one escaped character, so an escaped quote cannot end the value and a
            // backslash before the closing quote cannot swallow it.
            state = State::Quoted;
            break;
        case State::Comment:
            if (text.mid(i, 3) == QLatin1String("-->")) {
                state = State::Text;
                i += 2;
            }
            break;
        }
    }
    return out;
}

namespace {

bool SameLetter(QChar a, QChar b) { return platform::UpperCodePoint(a.unicode()) == platform::UpperCodePoint(b.unicode()); }

}  // namespace

MenuCharResult ProcessPopupMenuChar(const QStringList &captions, QChar typed, int highlighted) {
    // Empty captions never match, which keeps disabled items and separators out.
    const auto matches = [&](qsizetype i) { return !captions[i].isEmpty() && SameLetter(captions[i][0], typed); };
    int count = 0;
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (matches(i))
            ++count;
    // The search starts after the highlighted entry; a highlight outside the list starts it at 0.
    const qsizetype start = highlighted >= 0 && highlighted < captions.size() ? highlighted + 1 : 0;
    // With captions Open, Save, Options, typed 'o' and entry 0 highlighted there are two matches,
    // so entry 2 is selected; with entry 2 highlighted the search wraps around to 0.
    if (count >= 2) {
        for (qsizetype i = start; i < captions.size(); ++i)
            if (matches(i))
                return {MenuCharCode::Select, static_cast<int>(i)};
        for (qsizetype i = 0; i < captions.size(); ++i)
            if (matches(i))
                return {MenuCharCode::Select, static_cast<int>(i)};
    }
    // A single match, such as 's' above, runs entry 1; with no match the result is Ignore with
    // index 0.
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (matches(i))
            return {MenuCharCode::Execute, static_cast<int>(i)};
    return {};
}

}  // namespace ui
