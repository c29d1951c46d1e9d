#pragma once

#include <string>
#include <vector>

#include <QImage>

#include "platform/dib.h"

// Small pages with known text, drawn for the recognition tests (kept small: the tests run under
// AddressSanitizer in CI).
namespace ocrtest {

// Lines of text in black on white, 12 pt at dpi, at the top left of a page of width x height.
QImage TextPage(const std::vector<std::string> &lines, int width, int height, int dpi = 200);
// Grey or colour picture -> the scan side's bitmap (grey format 2 or true colour), with dpi.
platform::Dib ToDib(const QImage &image, int dpi = 200);
QImage ToQImage(const platform::Dib &dib);
// The image turned clockwise by degrees (any angle; corners white).
QImage Turned(const QImage &image, double degrees);

// The German lines the tests read, umlauts and ß among them.
const std::vector<std::string> &GermanLines();

}  // namespace ocrtest
