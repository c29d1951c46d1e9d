#pragma once

#include <QImage>

namespace platform {

// The picture resampled to size with a Lanczos-3 filter (separable; each output pixel weighs the
// source pixels within three of its own widths). Sharp when shrinking pages and photos, where
// plain smooth scaling turns small text grey. An empty image for an empty size or picture.
QImage LanczosResample(const QImage &picture, QSize size);

}  // namespace platform
