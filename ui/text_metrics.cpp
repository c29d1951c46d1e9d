#include "ui/text_metrics.h"

#include <QFontMetrics>

#include <algorithm>
#include <optional>

namespace ui {
namespace {

// Cells measure many pieces in a few fonts; resolving a QFont to metrics is the costly step.
const QFontMetrics &MetricsFor(const QFont &font) {
    thread_local QFont lastFont;
    thread_local std::optional<QFontMetrics> lastMetrics;
    if (!lastMetrics || !(lastFont == font)) {
        lastFont = font;
        lastMetrics.emplace(font);
    }
    return *lastMetrics;
}

}  // namespace

QSize QtTextMetrics::TextExtent(const QFont &font, const QString &text) const {
    const QFontMetrics &fm = MetricsFor(font);
    const int height = fm.height() + std::max(0, fm.leading());
    if (text.isEmpty())
        return {0, height};
    if (!text.contains(u'&') && !text.contains(u'\t'))
        return {fm.horizontalAdvance(text), height};
    const QSize size = fm.size(Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs, text);
    return {size.width(), height};
}

const TextMetrics &DefaultTextMetrics() {
    static const QtTextMetrics metrics;
    return metrics;
}

}  // namespace ui
