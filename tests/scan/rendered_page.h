#pragma once

#include <filesystem>
#include <vector>

#include <QImage>
#include <QRect>

// What a written page shows against what it should show: Poppler's rendering of the page beside
// the pictures drawn smoothly into their places on a white A4 page.
namespace scantest {

struct TPlacedPicture {
    QImage Picture;
    QRect Place;  // in the layout's units: 96 per inch, from the page's top left
};

// PSNR in dB of pdftoppm's gray rendering of page Page (1-based) at 48 dpi against the pictures
// in their places; 0 when the page cannot be rendered or has not the size of an A4 page.
double RenderedPagePsnr(const std::filesystem::path &pdf, int page, const std::vector<TPlacedPicture> &pictures,
                        const std::filesystem::path &workDir);

}  // namespace scantest
