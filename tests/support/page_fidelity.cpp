/*
 * Judges how faithfully a rendered page matches reference renders from the mutool and pdftoppm
 * command-line tools. Each image is first turned into 8-bit grey, either read back from the binary
 * PNM file the tool writes or converted from a 32-bit BGRX buffer, using the same luma weights
 * both ways. Ssim and Psnr compare only the region the two images share. JudgePage builds a
 * verdict from SSIM against the mupdf render, with poppler's own agreement with mupdf as the
 * baseline. JudgeMarks can only clear that verdict's pass flag, so it belongs after JudgePage,
 * when the page lacks more dark blobs than poppler does.
 */
#include "support/page_fidelity.h"

#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

// Skips blanks and comments of a PNM header and reads one decimal number.
bool readHeaderNumber(const std::string &bytes, std::size_t &pos, int &value)
{
    // A '#' skips to the end of its line and blanks are stepped over; the loop stops at the first
    // other byte, which should be the number.
    while (pos < bytes.size()) {
        char c = bytes[pos];
        if (c == '#') {
            while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos;
        } else {
            break;
        }
    }
    std::size_t start = pos;
    long long v = 0;
    // At most nine digits are read, so the value fits an int. The result is false when no digit
    // follows, for example at the end of the bytes.
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && pos - start < 9)
        v = v * 10 + (bytes[pos++] - '0');
    value = static_cast<int>(v);
    return pos > start;
}

// Wraps the text in single quotes for a POSIX shell; each embedded quote closes the quoting, adds
// an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string shellQuote(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace

GrayImage ReadPnm(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GrayImage image;
    // Only binary P5 (grey) and P6 (RGB) are accepted; every failure below returns the
    // default-constructed image.
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return image;
    bool color = bytes[1] == '6';
    std::size_t pos = 2;
    int w = 0, h = 0, maxval = 0;
    if (!readHeaderNumber(bytes, pos, w) || !readHeaderNumber(bytes, pos, h) || !readHeaderNumber(bytes, pos, maxval))
        return image;
    ++pos;  // the one white-space character before the samples
    // Only 8-bit samples are handled, so any maxval other than 255 is rejected.
    if (w <= 0 || h <= 0 || maxval != 255) return image;
    std::size_t channels = color ? 3 : 1;
    std::size_t need = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * channels;
    // The first test keeps the subtraction from wrapping when the header ran past the data; bytes
    // beyond the samples are ignored.
    if (bytes.size() < pos || bytes.size() - pos < need) return image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<std::size_t>(w) * h);
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data() + pos);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        if (color) {
            const std::uint8_t *rgb = p + i * 3;
            // Luma weights are in thousandths, and the 500 rounds to nearest: pure red (255,0,0)
            // gives (76245+500)/1000 = 76.
            image.pixels[i] = static_cast<std::uint8_t>((rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114 + 500) / 1000);
        } else {
            image.pixels[i] = p[i];
        }
    }
    return image;
}

// Each pixel takes four bytes in blue, green, red, unused order, and rows are stride bytes apart,
// so px[2] is red.
GrayImage GrayFromBgrx(const std::uint8_t *bits, int width, int height, int stride)
{
    GrayImage image;
    if (!bits || width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = bits + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t *px = row + x * 4;
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((px[2] * 299 + px[1] * 587 + px[0] * 114 + 500) / 1000);
        }
    }
    return image;
}

double Ssim(const GrayImage &a, const GrayImage &b)
{
    // Images of different sizes are compared over their common top-left area.
    int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    if (w < 8 || h < 8) return 0;
    constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    int blocks = 0;
    // Non-overlapping 8x8 tiles are used, and strips narrower than 8 at the right or bottom are
    // skipped; a 20x20 overlap gives four blocks covering 16x16.
    for (int by = 0; by + 8 <= h; by += 8) {
        for (int bx = 0; bx + 8 <= w; bx += 8) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = by; y < by + 8; ++y) {
                for (int x = bx; x < bx + 8; ++x) {
                    double va = a.at(x, y), vb = b.at(x, y);
                    sa += va;
                    sb += vb;
                    saa += va * va;
                    sbb += vb * vb;
                    sab += va * vb;
                }
            }
            constexpr double n = 64;
            double ma = sa / n, mb = sb / n;
            // Variances and covariance come from E[x²] minus the squared mean, over all 64
            // samples.
            double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            // Per-block SSIM with the stabilising constants above; identical blocks score 1, and
            // the result is the mean over blocks.
            sum += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++blocks;
        }
    }
    return blocks ? sum / blocks : 0;
}

double Psnr(const GrayImage &a, const GrayImage &b)
{
    int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    if (w <= 0 || h <= 0) return 0;
    double se = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double d = static_cast<double>(a.at(x, y)) - b.at(x, y);
            se += d * d;
        }
    }
    double mse = se / (static_cast<double>(w) * h);
    // Identical images would give infinite PSNR, so 99 dB stands in; an MSE of 1 gives about 48.1
    // dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

bool IsBlank(const GrayImage &image)
{
    // An empty image counts as blank, because all_of over an empty range is true.
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint8_t v) { return v >= 250; });
}

GrayImage RenderWithMupdf(const std::filesystem::path &pdf, int page, int dpi, const std::filesystem::path &workDir)
{
    // Drawn in colour and made grey here by the same weights as our pages: a grey render blends
    // transparency in grey, which is not what a colour page shows.
    auto out = workDir / ("mupdf-" + std::to_string(page) + ".ppm");
    // Tool output is discarded, and a non-zero exit yields an empty image.
    std::string cmd = "mutool draw -q -r " + std::to_string(dpi) + " -c rgb -o " + shellQuote(out.string()) + " " +
                      shellQuote(pdf.string()) + " " + std::to_string(page) + " >/dev/null 2>&1";
    if (runCommand(cmd) != 0) return {};
    return ReadPnm(out);
}

GrayImage RenderWithPoppler(const std::filesystem::path &pdf, int page, int dpi, const std::filesystem::path &workDir)
{
    auto prefix = workDir / ("poppler-" + std::to_string(page));
    std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -singlefile -f " + std::to_string(page) +
                      " -l " + std::to_string(page) + " " + shellQuote(pdf.string()) + " " +
                      shellQuote(prefix.string()) + " >/dev/null 2>&1";
    if (runCommand(cmd) != 0) return {};
    // With -singlefile, pdftoppm writes the prefix plus .ppm, without a page number.
    return ReadPnm(prefix.string() + ".ppm");
}

PageVerdict JudgePage(const GrayImage &ours, const GrayImage &mupdf, const GrayImage &poppler)
{
    PageVerdict v;
    v.ssimMupdf = Ssim(ours, mupdf);
    v.psnrMupdf = Psnr(ours, mupdf);
    // Poppler's agreement with mupdf is the baseline for how close two independent renderers get;
    // without a poppler render it is 0.
    v.ssimPoppler = poppler.empty() ? 0 : Ssim(poppler, mupdf);
    v.blankWhereMupdfDraws = IsBlank(ours) && !mupdf.empty() && !IsBlank(mupdf);
    // A page passes at SSIM 0.98 or higher, or when it is at most 0.02 below poppler's score. With
    // ssimMupdf 0.90, a poppler score of 0.91 passes and 0.93 fails.
    v.passes = !v.blankWhereMupdfDraws && (v.ssimMupdf >= 0.98 || v.ssimMupdf >= v.ssimPoppler - 0.02);
    return v;
}

int MissingMarks(const GrayImage &other, const GrayImage &reference, int minPixels)
{
    const int w = std::min(other.width, reference.width), h = std::min(other.height, reference.height);
    if (w <= 0 || h <= 0) return 0;
    // Dark in the reference, light in the other (ink there softer than mid grey counts as drawn).
    constexpr std::uint8_t kDark = 128, kInk = 192;
    // A reference pixel darker than kDark is missing when no pixel of the other image within one
    // pixel of it is darker than kInk; this tolerates one-pixel shifts.
    std::vector<std::uint8_t> missing(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (reference.at(x, y) >= kDark) continue;
            bool covered = false;
            for (int dy = -1; dy <= 1 && !covered; ++dy)
                for (int dx = -1; dx <= 1 && !covered; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    covered = nx >= 0 && ny >= 0 && nx < other.width && ny < other.height && other.at(nx, ny) < kInk;
                }
            missing[static_cast<std::size_t>(y) * w + x] = !covered;
        }
    int marks = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!missing[static_cast<std::size_t>(y) * w + x]) continue;
            int size = 0;
            // An explicit-stack, 8-connected flood fill clears each cell before pushing it, so
            // every pixel is counted once.
            missing[static_cast<std::size_t>(y) * w + x] = 0;
            stack.push_back({x, y});
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                ++size;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        auto &cell = missing[static_cast<std::size_t>(ny) * w + nx];
                        if (cell) {
                            cell = 0;
                            stack.push_back({nx, ny});
                        }
                    }
            }
            // Only blobs of at least minPixels pixels count, so isolated specks are ignored.
            marks += size >= minPixels;
        }
    return marks;
}

void JudgeMarks(PageVerdict &verdict, const GrayImage &ours, const GrayImage &mupdf, const GrayImage &poppler)
{
    // Without a mupdf reference, the verdict is left unchanged.
    if (mupdf.empty()) return;
    verdict.missingOurs = MissingMarks(ours, mupdf);
    verdict.missingPoppler = poppler.empty() ? 0 : MissingMarks(poppler, mupdf);
    // Two extra missing marks are tolerated: with poppler at 1, ours at 3 still passes and 4
    // fails.
    if (verdict.missingOurs > verdict.missingPoppler + 2) verdict.passes = false;
}

}  // namespace testsupport
