#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Page fidelity against the reference renderers: MuPDF's `mutool draw` is the reference, Poppler's
// `pdftoppm` the second opinion. Pages are compared on grayscale over the common top-left area.
namespace testsupport {

struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row, 0 black .. 255 white

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads a binary PGM (P5) or PPM (P6, turned to gray); an empty image when it cannot.
GrayImage ReadPnm(const std::filesystem::path &file);

// Gray from 32-bit pixels laid out as B, G, R, X (the engine's page bitmap).
GrayImage GrayFromBgrx(const std::uint8_t *bits, int width, int height, int stride);

// Mean SSIM over the 8x8 blocks of the common top-left area; 0 when there is no common area.
double Ssim(const GrayImage &a, const GrayImage &b);
// PSNR in dB over the common top-left area (99 when equal).
double Psnr(const GrayImage &a, const GrayImage &b);
// True when the page has no pixel darker than near-white.
bool IsBlank(const GrayImage &image);

// Renders one page (1-based) with the reference tools at the DPI; empty when the tool fails.
GrayImage RenderWithMupdf(const std::filesystem::path &pdf, int page, int dpi, const std::filesystem::path &workDir);
GrayImage RenderWithPoppler(const std::filesystem::path &pdf, int page, int dpi, const std::filesystem::path &workDir);

// The marks the reference draws that the other image leaves out: the reference's dark pixels not
// within one pixel of the other's ink, grouped into 8-connected blobs; blobs of at least minPixels
// count (at 150 DPI a missing ligature, quote or brace is one). Over the common top-left area.
int MissingMarks(const GrayImage &other, const GrayImage &reference, int minPixels = 8);

struct PageVerdict {
    double ssimMupdf = 0;    // ours against MuPDF
    double psnrMupdf = 0;
    double ssimPoppler = 0;  // Poppler against MuPDF: how far two good renderers differ here
    bool blankWhereMupdfDraws = false;
    int missingOurs = 0;     // MuPDF's marks that ours leaves out (renders at the marks' DPI)
    int missingPoppler = 0;  // the same for Poppler
    bool passes = false;
};

// A page passes when ours is at least as close to MuPDF as Poppler is (SSIM no more than 0.02
// below Poppler's), or its SSIM is at least 0.98; never when it is blank where MuPDF draws.
PageVerdict JudgePage(const GrayImage &ours, const GrayImage &mupdf, const GrayImage &poppler);
// Counts the missing marks on renders at 150 DPI: the page then passes only when ours misses no
// more of MuPDF's marks than Poppler does, plus two. SSIM alone passes a page without ligatures.
void JudgeMarks(PageVerdict &verdict, const GrayImage &ours, const GrayImage &mupdf, const GrayImage &poppler);
// The DPI the marks are counted at.
constexpr int kMarksDpi = 150;

}  // namespace testsupport
