#pragma once

// Text metrics that do not depend on installed fonts: every character is half the font's pixel
// size wide (one pixel more in bold), every line two pixels taller than the pixel size.
// "&" mnemonics count as the painter shows them.

#include "ui/text_metrics.h"

namespace uitest {

class FixedMetrics final : public ui::TextMetrics {
public:
    QSize TextExtent(const QFont &font, const QString &text) const override {
        int chars = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'&' && i + 1 < text.size())
                ++i;
            ++chars;
        }
        const int px = font.pixelSize() > 0 ? font.pixelSize() : 14;
        return {chars * (px / 2 + (font.bold() ? 1 : 0)), px + 2};
    }
};

}  // namespace uitest
