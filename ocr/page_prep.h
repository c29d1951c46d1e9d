#pragma once

#include <memory>

#include "platform/dib.h"

namespace tesseract {
class TessBaseAPI;
}

// Pages made right before recognition: turned upright, straightened, and blank pages found.
namespace ocr {

// The turn a page needs to stand upright, found by Tesseract's orientation detection ("osd" data).
// Too little text, or too little confidence, gives 0: a page is never turned on a guess.
class TOrientationDetector {
public:
    TOrientationDetector();  // raises EOcrLanguageMissing without the "osd" data
    ~TOrientationDetector();
    TOrientationDetector(const TOrientationDetector &) = delete;
    TOrientationDetector &operator=(const TOrientationDetector &) = delete;

    // Degrees clockwise the page must be turned: 0, 90, 180 or 270.
    int UprightTurn(const platform::Dib &page);

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

// The page turned clockwise by 0, 90, 180 or 270 degrees (width and height swap for 90 and 270).
platform::Dib TurnPage(platform::Dib page, int degreesClockwise);

// The page straightened: the skew of its text lines measured (up to 7 degrees either way) and
// turned out, the corners brought in white. Returns the page unchanged when the skew is below
// 0.1 degree or the measure is unsure. angle receives the correction made, in degrees.
platform::Dib Straighten(platform::Dib page, double *angle = nullptr);

// Blank pages. Ink is a pixel darker than half the paper's brightness (the paper is the page's
// brightest tenth), so the light grey of print showing through from the other side is no ink.
// Specks smaller than 1/50 inch in both directions are dust, and a border of 5 % on each side is
// left out (scanner edges and shadows). A page whose ink covers less than 1/10 000 of its inner
// area is blank: at 200 dpi a single word is ink enough, a page number alone is not.
struct TBlankMeasure {
    double InkShare = 0;  // ink pixels / inner area
    bool Blank = false;
};
inline constexpr double kBlankInkShare = 1e-4;
TBlankMeasure MeasureBlank(const platform::Dib &page);
inline bool IsBlankPage(const platform::Dib &page) { return MeasureBlank(page).Blank; }

}  // namespace ocr
