#pragma once

// How the painter measures text. The layout asks only this seam, so tests lay text out with fixed
// metrics while the programs measure with the real fonts.

#include <QFont>
#include <QSize>
#include <QString>

namespace ui {

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Extent of one line of text as drawn: "&" mnemonics processed ("&&" is one "&"), tabs expanded;
    // the height includes the font's external leading.
    virtual QSize TextExtent(const QFont &font, const QString &text) const = 0;
};

// Measures with the installed fonts through QFontMetrics.
class QtTextMetrics final : public TextMetrics {
public:
    QSize TextExtent(const QFont &font, const QString &text) const override;
};

// The metrics every canvas uses unless it is given others.
const TextMetrics &DefaultTextMetrics();

}  // namespace ui
