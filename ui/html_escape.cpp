#include "ui/html_escape.h"

#include "platform/qt/qstr.h"

namespace ui {

QString HtmlQuote(const QString &text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            // "<Q>" matches no tag, so the painter drops it; it only splits "&" from "lt;" and the like.
            if (i + 1 < text.size() && text[i + 1].isLetter())
                out += QLatin1String("<Q>");
            break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        // A byte of a name that is not UTF-8 (see qstr.h) shows as the replacement character.
        default: out += platform::isEscapedByte(text, i) ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return out;
}

}  // namespace ui
