#pragma once

// Outside text (file and folder names, paths, URLs, error texts) put into mini-HTML must not be
// read as markup: Linux names may hold "<", ">" and "&".

#include <QString>

namespace ui {

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"; the painter shows each as the character itself.
// An "&" followed by a letter also gets an empty tag after its "&amp;", because the painter would
// otherwise read a name like "a&lt;b" or "a&quot;b" as holding an entity. A byte of a name that
// is not valid UTF-8 shows as U+FFFD.
QString HtmlQuote(const QString &text);

}  // namespace ui
