#pragma once

#include <QImage>

#include "platform/dib.h"

namespace scan {

// The scanned page as the recognition takes it (true colour, 200 dpi unless the page says).
platform::Dib ToScanDib(const QImage &page, int dpi = 200);
QImage FromScanDib(const platform::Dib &page);

}  // namespace scan
