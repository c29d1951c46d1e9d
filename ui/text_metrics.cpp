#include "ui/text_metrics.h"

#include <QFontMetrics>

#include <algorithm>

namespace ui {

QSize QtTextMetrics::TextExtent(const QFont &font, const QString &text) const {
    const QFontMetrics fm(font);
    const int height = fm.height() + std::max(0, fm.leading());
    if (text.isEmpty())
        return {0, height};
    const QSize size = fm.size(Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs, text);
    return {size.width(), height};
}

const TextMetrics &DefaultTextMetrics() {
    static const QtTextMetrics metrics;
    return metrics;
}

}  // namespace ui
