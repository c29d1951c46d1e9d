#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

// Pages of a feeder batch made for the separator tests and the benchmark: A4 pages at a given
// resolution, separator sheets with patch codes or barcodes, and what a scanner adds to them.
namespace scan_test {

// A page of a document: lines of text and a black block whose place tells which page it is
// (BlockPlace), so a stored page can be told apart after JPEG.
QImage ContentPage(int dpi, int number);
QRect BlockPlace(int dpi, int number);
// A page of the given lines of text, from the top of its writing area.
QImage TextPage(int dpi, const std::vector<QString> &lines);

// A sheet with one patch code: four bars of the pattern ("NWNW" is patch code T, N 0.08 inch, W
// 0.2 inch, spaces 0.08 inch) and 2.5 inches long, standing (bars upright) or lying.
QImage PatchSheet(int dpi, const std::string &pattern = "NWNW", bool lying = false);

// A sheet with a barcode of text (zxing's writer; "Code128" or "QRCode") and a line of words.
QImage BarcodeSheet(int dpi, const std::string &text, const std::string &format = "Code128");

// What a scan adds: grey noise (its standard deviation), dark and light specks (their share of
// the pixels), a slant of a few degrees; the same seed gives the same page.
struct TScanNoise {
    double Sigma = 0;
    double Specks = 0;
    double TurnDegrees = 0;
};
QImage WithNoise(const QImage &page, const TScanNoise &noise, unsigned seed);
inline constexpr TScanNoise kFeederNoise{18, 0.004, 1.5};
// A poor copy fed at a slant: strong grey noise and many specks.
inline constexpr TScanNoise kPoorCopyNoise{40, 0.02, -2.5};

// The page as the source hands it over: a packed true-colour DIB with its resolution.
std::vector<std::uint8_t> PackedPage(const QImage &page, int dpi);

}  // namespace scan_test
