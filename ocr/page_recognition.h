#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ocr/recognizer.h"
#include "platform/dib.h"
#include "pdf/writer/text_layer.h"

// One page's way through recognition: blank test, turning upright, straightening, the words.
namespace ocr {

struct TOcrOptions {
    std::string Languages = kDefaultLanguages;
    bool Straighten = true;   // turn upright (0/90/180/270) and take out the skew
    bool DropBlank = false;   // blank pages are reported and not recognised
    bool Recognise = true;    // false: only the blank test (and straightening when asked)
    // The page's picture is kept, upright and straight, in TOcrPage::Image. Without it a page
    // holds only the picture recognition reads (smaller for pages finer than 250 dpi) while it is
    // recognised, and its result no picture.
    bool KeepImage = true;
};

struct TOcrPage {
    platform::Dib Image;            // as it is to be stored: upright and straight (KeepImage)
    std::vector<TOcrWord> Words;    // in pixels of Image
    bool Blank = false;
    bool Recognised = false;        // false: the page keeps no text (Problem says why)
    int Turned = 0;                 // degrees clockwise
    double Skew = 0;                // degrees taken out
    int SourceWidth = 0, SourceHeight = 0;  // pixels of the page as it came, before any turn
    bool Bilevel = false;           // it came in black and white only (straightening adds grey)
    std::string Problem;
};

// The engines of one thread, made when first needed. Missing language data does not stop the
// work: the page keeps its image and no text, and Problem names the package to install.
class TPageRecognition {
public:
    explicit TPageRecognition(TOcrOptions options);
    ~TPageRecognition();
    TPageRecognition(const TPageRecognition &) = delete;
    TPageRecognition &operator=(const TPageRecognition &) = delete;

    TOcrPage Process(platform::Dib page);

private:
    // Turns and straightens the page as recognition sees fit; result gets the turn and the skew.
    void MakeUpright(platform::Dib &page, TOcrPage &result);
    // The page's words into result (or the reason there are none).
    void Read(platform::Dib &page, TOcrPage &result);

    TOcrOptions options_;
    std::unique_ptr<TRecognizer> recognizer_;
    std::string recognizerProblem_;
    bool orientationMissing_ = false;
};

// The least gap the layer leaves between neighbouring words of a line, in font sizes: readers take
// a gap of a tenth of the size for a space (Poppler), and join words whose glyphs touch.
inline constexpr double kWordGap = 0.15;

// The words in the writer's terms: points of the page as shown, the picture of dpi pixels per
// inch placed with its top left corner at (left, top) points.
std::vector<pdfwriter::TOcrWord> PageWords(const std::vector<TOcrWord> &words, double dpiX, double dpiY,
                                           double left = 0, double top = 0);

}  // namespace ocr
