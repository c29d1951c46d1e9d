// Scanned PDF pages as they come from a feeder: upside down, sideways, askew, blank backs; and
// the forms recognised pictures are stored in. Each through the program as a user runs it, the
// text read back by Poppler's pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QTransform>

#include "ocr/made_page.h"
#include "ocr/page_prep.h"
#include "ocr/page_recognition.h"
#include "ocr/scanned_pdf.h"
#include "pdf/filters/flate.h"
#include "pdf/images/jpeg_codec.h"
#include "pdf/writer/incremental_update.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 200;
// What ocrmypdf -l deu --rotate-pages --deskew stores a noisy grey page of the scan set in
// (bench/ocr_set: 1.15 bits per pixel at 200 dpi, 0.99 at 300 dpi).
constexpr double kNoisyPageBitsPerPixel = 0.99;

// The page's lines: enough text for the orientation to be told, the names on the first line's end.
std::vector<std::string> PageLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 2; ++i)
        for (const std::string &line : ocrtest::GermanLines()) lines.push_back(line);
    return lines;
}

std::vector<std::string> WordsOf(const std::string &text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (c == ' ' || c == '\n' || c == '\f' || c == '.' || c == ':' || c == ',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The share of the known words that the text holds (each as often as it is known).
double Recall(const std::vector<std::string> &known, const std::string &text)
{
    std::multiset<std::string> found;
    for (const std::string &word : WordsOf(text)) found.insert(word);
    int hits = 0;
    for (const std::string &word : known) {
        const auto at = found.find(word);
        if (at == found.end()) continue;
        found.erase(at);
        ++hits;
    }
    return known.empty() ? 1.0 : static_cast<double>(hits) / static_cast<double>(known.size());
}

// The share of the known words that the text holds in their order (the longest run of them, gaps
// allowed): words read in pieces or lines taken out of turn fall short of it.
double InOrder(const std::vector<std::string> &known, const std::string &text)
{
    const std::vector<std::string> found = WordsOf(text);
    std::vector<int> previous(found.size() + 1, 0), current(found.size() + 1, 0);
    for (const std::string &word : known) {
        for (std::size_t j = 1; j <= found.size(); ++j)
            current[j] = word == found[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
        std::swap(previous, current);
    }
    return known.empty() ? 1.0 : static_cast<double>(previous.back()) / static_cast<double>(known.size());
}

class ScannedPdfPages : public ::testing::Test {
protected:
    int Run(const std::string &arguments, std::string *err = nullptr)
    {
        const fs::path errFile = dir / "stderr.txt";
        const int exit = testsupport::runCommand(std::string(ORVIK_OCR) + " " + arguments + " 2>" + errFile.string());
        if (err) *err = testsupport::readFile(errFile);
        return exit;
    }
    std::string Text(const fs::path &pdf, const std::string &options = "")
    {
        const fs::path txt = dir / "text.txt";
        EXPECT_EQ(testsupport::runCommand("pdftotext -enc UTF-8 " + options + " " + pdf.string() + " " + txt.string()), 0);
        return testsupport::readFile(txt);
    }
    // An image-only PDF of the pictures, each a page of its size at its resolution.
    fs::path ImageOnlyPdf(const std::string &name, const std::vector<QImage> &pictures)
    {
        std::vector<ocr::TOcrPage> pages(pictures.size());
        for (std::size_t i = 0; i < pictures.size(); ++i) pages[i].Image = ocrtest::ToDib(pictures[i], kDpi);
        const fs::path path = dir / name;
        testsupport::writeFile(path, ocr::ScannedPdf(pages, false));
        return path;
    }

    testsupport::TempDir dir;
};

// The upright page and where on it a word's middle stands, in pixels.
QImage UprightPage(const std::string &word, QPointF *middle)
{
    const std::vector<std::string> lines = PageLines();
    const QImage page = ocrtest::TextPage(lines, 1500, 1100, kDpi);
    // As TextPage draws: 12 pt DejaVu Serif from a quarter inch in.
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(12 * kDpi / 72);
    const QFontMetricsF metrics(font);
    const QString first = QString::fromStdString(lines.front());
    const QString name = QString::fromStdString(word);
    const qsizetype at = first.indexOf(name);
    const double left = kDpi / 4 + metrics.horizontalAdvance(first.left(at));
    const double baseline = kDpi / 4 + font.pixelSize();
    *middle = {left + metrics.horizontalAdvance(name) / 2, baseline - metrics.xHeight() / 2};
    return page;
}

// The middle of the word's box pdftotext -bbox names nearest to near, in points; (-1, -1) when none.
QPointF WordMiddle(const std::string &bbox, const std::string &word, QPointF near)
{
    const std::regex box("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">" + word +
                         "</word>");
    QPointF best(-1, -1);
    for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), box); it != std::sregex_iterator(); ++it) {
        const std::smatch &m = *it;
        const QPointF middle((std::stod(m[1]) + std::stod(m[3])) / 2, (std::stod(m[2]) + std::stod(m[4])) / 2);
        if (best.x() < 0 || QLineF(middle, near).length() < QLineF(best, near).length()) best = middle;
    }
    return best;
}

}  // namespace

// A page scanned upside down, sideways or askew is recognised as if it stood upright, and its words
// lie where the page's own (unchanged) picture shows them: found, selected and marked there. A page
// turned a quarter or half is shown upright from then on, one askew shown straightened, so its text
// reads in its lines' order.
TEST_F(ScannedPdfPages, TurnedAndSkewedPagesAreReadTheirWordsOnThePageAsItStands)
{
    if (!testsupport::requireTools({"pdftotext", "pdfimages"})) return;
    QPointF middle;
    const QImage upright = UprightPage("Müller", &middle);
    std::vector<std::string> known;
    for (const std::string &line : PageLines())
        for (const std::string &word : WordsOf(line)) known.push_back(word);
    const struct {
        const char *name;
        double degrees;  // clockwise
    } cases[] = {{"upside down", 180}, {"turned right", 90}, {"turned left", 270}, {"skewed", 3}, {"skewed back", -2}};
    for (const auto &c : cases) {
        const QImage scanned = ocrtest::Turned(upright, c.degrees);
        // Shown upright and straight: where the upright page has the word, the upright page's middle
        // on the middle of the larger askew picture.
        const bool quarter = std::fmod(c.degrees, 90.0) == 0;
        const QPointF grown =
            quarter ? QPointF() : QPointF(scanned.width() - upright.width(), scanned.height() - upright.height()) / 2;
        const QPointF expected = (middle + grown) * (72.0 / kDpi);
        const fs::path in = ImageOnlyPdf("in.pdf", {scanned});
        const std::string pictureBefore = testsupport::readFile(in);
        const fs::path out = dir / "out.pdf";
        fs::remove(out);
        std::string err;
        EXPECT_EQ(Run(in.string() + " -o " + out.string(), &err), 0) << c.name << "\n" << err;
        EXPECT_GE(Recall(known, Text(out)), 0.9) << c.name << "\n" << Text(out);
        EXPECT_GE(InOrder(known, Text(out)), 0.9) << c.name << "\n" << Text(out);
        const QPointF found = WordMiddle(Text(out, "-bbox"), "Müller", expected);
        EXPECT_LT(std::hypot(found.x() - expected.x(), found.y() - expected.y()), 6.0)
            << c.name << ": Müller at " << found.x() << ", " << found.y() << " pt, the picture shows it at "
            << expected.x() << ", " << expected.y();
        // The page's picture is the one it had: the layer is appended, the bytes before it kept.
        EXPECT_EQ(testsupport::readFile(out).compare(0, pictureBefore.size(), pictureBefore), 0) << c.name;
    }
}

// A sheet fed askew by a degree or more is shown straightened from then on, its picture's bytes
// kept: the page as drawn stands level, and readers take its long lines whole and in order (laid
// level word by word over the slanted picture, a line across the page climbs past the next one's
// height and comes out in pieces). A level page is drawn as it was.
TEST_F(ScannedPdfPages, AskewPagesAreShownStraightAndReadInOrder)
{
    if (!testsupport::requireTools({"pdftotext", "pdftoppm"})) return;
    // Lines across an A4 sheet's width at 200 dpi.
    const std::vector<std::string> &german = ocrtest::GermanLines();
    std::vector<std::string> lines, known;
    for (std::size_t i = 0; i < 2 * german.size(); ++i) {
        lines.push_back(german[i % german.size()] + " " + german[(i + 1) % german.size()]);
        for (const std::string &word : WordsOf(lines.back())) known.push_back(word);
    }
    const QImage upright = ocrtest::TextPage(lines, 1654, 1000, kDpi);
    for (const double degrees : {2.5, -1.5, 0.0}) {
        SCOPED_TRACE(degrees);
        const fs::path in = ImageOnlyPdf("in.pdf", {ocrtest::Turned(upright, degrees)});
        const fs::path out = dir / "out.pdf";
        fs::remove(out);
        std::string err;
        EXPECT_EQ(Run(in.string() + " -o " + out.string(), &err), 0) << err;
        const std::string text = Text(out);
        EXPECT_GE(Recall(known, text), 0.95) << text;
        EXPECT_GE(InOrder(known, text), 0.95) << text;
        const std::string before = testsupport::readFile(in);
        EXPECT_EQ(testsupport::readFile(out).compare(0, before.size(), before), 0);
        // The page as a viewer draws it, measured as recognition measures a scan's skew.
        const fs::path drawn = dir / "drawn";
        ASSERT_EQ(testsupport::runCommand("pdftoppm -r 100 -gray -singlefile " + out.string() + " " + drawn.string()), 0);
        double skew = 0;
        ocr::Straighten(ocrtest::ToDib(QImage(QString::fromStdString(drawn.string() + ".pgm")), 100), &skew);
        EXPECT_LT(std::fabs(skew), 0.3);
    }
}

// Asked, a page recognition had to turn gets that upright picture in place of its own, the page
// box upright with it, the words where the new picture shows them.
TEST_F(ScannedPdfPages, StraightenGivesATurnedPageItsUprightPicture)
{
    if (!testsupport::requireTools({"pdftotext", "pdfinfo", "pdfimages"})) return;
    QPointF middle;
    const QImage upright = UprightPage("Müller", &middle);
    const fs::path in = ImageOnlyPdf("in.pdf", {ocrtest::Turned(upright, 90)});
    const fs::path out = dir / "out.pdf";
    std::string err;
    EXPECT_EQ(Run("--straighten " + in.string() + " -o " + out.string(), &err), 0) << err;
    const fs::path info = dir / "info.txt";
    ASSERT_EQ(testsupport::runCommand("pdfinfo " + out.string() + " >" + info.string()), 0);
    const std::string pages = testsupport::readFile(info);
    // 1500 x 1100 pixels at 200 dpi, upright.
    EXPECT_NE(pages.find("540 x 396 pts"), std::string::npos) << pages;
    EXPECT_NE(pages.find("Page rot:        0"), std::string::npos) << pages;
    // The new picture has the scan's own pixels, neither drawn larger nor smaller.
    const fs::path list = dir / "images.txt";
    ASSERT_EQ(testsupport::runCommand("pdfimages -list " + out.string() + " >" + list.string()), 0);
    std::istringstream images(testsupport::readFile(list));
    std::string line;
    std::vector<std::string> sizes;
    while (std::getline(images, line)) {
        std::istringstream fields(line);
        std::string pageNumber, number, type, width, height;
        if (fields >> pageNumber >> number >> type >> width >> height && type == "image")
            sizes.push_back(width + "x" + height);
    }
    EXPECT_EQ(sizes, std::vector<std::string>{"1500x1100"});
    std::vector<std::string> known;
    for (const std::string &line : PageLines())
        for (const std::string &word : WordsOf(line)) known.push_back(word);
    EXPECT_GE(Recall(known, Text(out)), 0.9) << Text(out);
    const QPointF expected = middle * (72.0 / kDpi);
    const QPointF found = WordMiddle(Text(out, "-bbox"), "Müller", expected);
    EXPECT_LT(QLineF(found, expected).length(), 6.0) << found.x() << ", " << found.y();
}

// A page that carries text is left alone, unless asked: then it is recognised again and the text
// layer an earlier run gave it is replaced, not doubled.
TEST_F(ScannedPdfPages, RedoTextReplacesAnEarlierLayer)
{
    if (!testsupport::requireTools({"pdftotext"})) return;
    QPointF middle;
    const fs::path scan = ImageOnlyPdf("scan.pdf", {UprightPage("Müller", &middle)});
    // An earlier layer that read the page wrong.
    const fs::path layered = dir / "layered.pdf";
    {
        pdfwriter::TPDFIncrementalUpdate update(scan.string());
        pdfwriter::TOcrWord word;
        word.Text = "Fehllesung";
        word.Left = 20, word.Right = 120, word.Top = 20, word.Bottom = 32, word.Baseline = 30;
        update.AddTextLayer(0, {word});
        testsupport::writeFile(layered, testsupport::readFile(scan) + update.Finish());
    }
    std::string err;
    const fs::path kept = dir / "kept.pdf";
    EXPECT_EQ(Run(layered.string() + " -o " + kept.string(), &err), 0) << err;
    EXPECT_NE(err.find("Seiten mit Text unverändert: 1"), std::string::npos) << err;
    EXPECT_EQ(Text(kept), Text(layered));

    const fs::path redone = dir / "redone.pdf";
    EXPECT_EQ(Run("--redo-text " + layered.string() + " -o " + redone.string(), &err), 0) << err;
    const std::string text = Text(redone);
    EXPECT_EQ(text.find("Fehllesung"), std::string::npos) << text;
    const std::vector<std::string> words = WordsOf(text);
    EXPECT_EQ(std::count(words.begin(), words.end(), "Müller"), 2) << text;  // once per line that names him

    // Again: the layer of the last run is the one replaced.
    const fs::path again = dir / "again.pdf";
    EXPECT_EQ(Run("--redo-text " + redone.string() + " -o " + again.string(), &err), 0) << err;
    const std::vector<std::string> againWords = WordsOf(Text(again));
    EXPECT_EQ(std::count(againWords.begin(), againWords.end(), "Müller"), 2) << Text(again);
}

namespace {

// The back of a sheet: grey paper with grain, specks of dust, the other side's print showing
// through faintly and mirrored.
QImage NoisyBlankBack(int width, int height)
{
    QImage back = ocrtest::TextPage(PageLines(), width, height, kDpi).mirrored(true, false);
    std::mt19937 random(7);
    std::normal_distribution<double> grain(0, 16);
    std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1);
    for (int row = 0; row < height; ++row) {
        uchar *line = back.scanLine(row);
        for (int col = 0; col < width; ++col) {
            // The print through the paper: a light grey at most.
            const double through = 235 - (255 - line[col]) * 0.3;
            line[col] = static_cast<uchar>(std::clamp(through + grain(random), 0.0, 255.0));
        }
    }
    // Dust: specks of a pixel or two.
    for (int i = 0; i < 300; ++i) {
        const int col = x(random) / 2 * 2, row = y(random) / 2 * 2;
        for (const auto &[dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) back.setPixel(col + dx, row + dy, qRgb(0, 0, 0));
    }
    return back;
}

}  // namespace

// A blank back gets no text (noise read as letters would be found by searches); asked, it leaves a
// new file, never the file written in place.
TEST_F(ScannedPdfPages, BlankBacksGetNoTextAndCanBeLeftOut)
{
    if (!testsupport::requireTools({"pdftotext", "pdfinfo"})) return;
    QPointF middle;
    const QImage page = UprightPage("Müller", &middle);
    const fs::path in = ImageOnlyPdf("in.pdf", {page, NoisyBlankBack(page.width(), page.height()), page});
    std::string err;
    const fs::path kept = dir / "kept.pdf";
    EXPECT_EQ(Run(in.string() + " -o " + kept.string(), &err), 3) << err;
    EXPECT_NE(err.find("Seite 2 ohne Text: leere Seite"), std::string::npos) << err;
    const std::string back = Text(kept, "-f 2 -l 2");
    EXPECT_EQ(back.find_first_not_of(" \n\f"), std::string::npos) << "invented text: " << back;

    const fs::path dropped = dir / "dropped.pdf";
    EXPECT_EQ(Run("--no-blank " + in.string() + " -o " + dropped.string(), &err), 0) << err;
    EXPECT_NE(err.find("1 leere Seite weggelassen: 2"), std::string::npos) << err;
    const fs::path info = dir / "info.txt";
    ASSERT_EQ(testsupport::runCommand("pdfinfo " + dropped.string() + " >" + info.string()), 0);
    EXPECT_NE(testsupport::readFile(info).find("Pages:           2"), std::string::npos) << testsupport::readFile(info);
    for (const char *range : {"-f 1 -l 1", "-f 2 -l 2"})
        EXPECT_NE(Text(dropped, range).find("Müller"), std::string::npos) << range;
    // Written anew, the file left the blank back's picture behind; a file kept whole holds it.
    if (testsupport::haveTool("pdfimages")) {
        ASSERT_EQ(testsupport::runCommand("pdfimages -all -f 2 -l 2 " + in.string() + " " + (dir / "back").string()), 0);
        const std::string picture = testsupport::readFile(dir / "back-000.jpg");
        ASSERT_GT(picture.size(), 1000u);
        const std::string piece = picture.substr(picture.size() / 2, 64);
        EXPECT_EQ(testsupport::readFile(dropped).find(piece), std::string::npos);
        EXPECT_NE(testsupport::readFile(kept).find(piece), std::string::npos);
    }

    // The same tree rewritten when the pages hang below nodes of their own.
    const std::string nested = testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /MediaBox [0 0 200 100] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R >>",
    });
    testsupport::writeFile(dir / "nested.pdf", nested);
    for (const auto &[drop, left] : std::vector<std::pair<std::set<int>, int>>{{{0}, 2}, {{1}, 2}, {{0, 1}, 1}, {{2}, 2}}) {
        pdfwriter::TPDFIncrementalUpdate update((dir / "nested.pdf").string());
        update.DropPages(drop);
        testsupport::writeFile(dir / "fewer.pdf", nested + update.Finish());
        ASSERT_EQ(testsupport::runCommand("pdfinfo " + (dir / "fewer.pdf").string() + " >" + info.string()), 0);
        EXPECT_NE(testsupport::readFile(info).find("Pages:           " + std::to_string(left)), std::string::npos)
            << testsupport::readFile(info);
    }
    pdfwriter::TPDFIncrementalUpdate all((dir / "nested.pdf").string());
    EXPECT_THROW(all.DropPages({0, 1, 2}), std::exception);
}

namespace {

std::string WordSet(const std::string &text)
{
    std::set<std::string> words;
    for (const std::string &word : WordsOf(text)) words.insert(word);
    std::string joined;
    for (const std::string &word : words) joined += word + " ";
    return joined;
}

// A grey scan of the page: paper a little darker than white, grain all over it.
QImage Grainy(const QImage &clean)
{
    QImage grey = clean;
    std::mt19937 random(3);
    std::normal_distribution<double> grain(0, 6);
    for (int row = 0; row < grey.height(); ++row) {
        uchar *line = grey.scanLine(row);
        for (int col = 0; col < grey.width(); ++col)
            line[col] = static_cast<uchar>(std::clamp(line[col] * 0.9 + 10 + grain(random), 0.0, 255.0));
    }
    return grey;
}

// A PDF of the grey pictures as a scanner's software writes one: each page its picture, deflated
// whole, at kDpi.
std::string DeflatedScan(const std::vector<QImage> &pictures)
{
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (const QImage &picture : pictures) {
        const int page = static_cast<int>(objects.size()) + 1;
        kids += std::to_string(page) + " 0 R ";
        std::string samples;
        for (int row = 0; row < picture.height(); ++row)
            samples.append(reinterpret_cast<const char *>(picture.constScanLine(row)), static_cast<std::size_t>(picture.width()));
        const std::string data = pdf::FlateCompressText(samples, 3);
        const std::string w = std::to_string(picture.width() * 72.0 / kDpi), h = std::to_string(picture.height() * 72.0 / kDpi);
        const std::string draw = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Contents " +
                          std::to_string(page + 1) + " 0 R /Resources << /XObject << /Im0 " + std::to_string(page + 2) +
                          " 0 R >> >> >>");
        objects.push_back("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
        objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(picture.width()) + " /Height " +
                          std::to_string(picture.height()) +
                          " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                          std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pictures.size()) + " >>";
    return testsupport::pdfOfObjects(objects);
}

}  // namespace

// Pictures are kept in the smallest form that stays legible: black and white as Group 4, grainy grey
// as JPEG, and with --compact a text mask over a background of a third of the resolution. Legible
// means: recognised again from the stored page, the same words come back.
TEST_F(ScannedPdfPages, PicturesAreStoredSmallAndStayLegible)
{
    if (!testsupport::requireTools({"pdftotext", "pdfimages"})) return;
    QPointF middle;
    const QImage clean = UprightPage("Müller", &middle);
    QImage grey = Grainy(clean);
    QImage bilevel = clean.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    bilevel.setDotsPerMeterX(static_cast<int>(kDpi / 0.0254 + 0.5));
    bilevel.setDotsPerMeterY(bilevel.dotsPerMeterX());
    grey.setDotsPerMeterX(bilevel.dotsPerMeterX());
    grey.setDotsPerMeterY(bilevel.dotsPerMeterX());
    ASSERT_TRUE(grey.save(QString::fromStdString((dir / "grey.png").string())));
    ASSERT_TRUE(bilevel.save(QString::fromStdString((dir / "bilevel.png").string())));

    // Recognised again from the stored page's pixels alone: the earlier layer is replaced.
    const auto reread = [&](const fs::path &pdf) {
        const fs::path again = dir / "again.pdf";
        fs::remove(again);
        std::string err;
        EXPECT_EQ(Run("--redo-text " + pdf.string() + " -o " + again.string(), &err), 0) << err;
        return WordSet(Text(again));
    };
    const auto filters = [&](const fs::path &pdf) {
        const fs::path list = dir / "images.txt";
        EXPECT_EQ(testsupport::runCommand("pdfimages -list " + pdf.string() + " >" + list.string()), 0);
        return testsupport::readFile(list);
    };
    const fs::path greyOut = dir / "grey.pdf", compactOut = dir / "compact.pdf", bilevelOut = dir / "bilevel.pdf";
    std::string err;
    ASSERT_EQ(Run((dir / "grey.png").string() + " -o " + greyOut.string(), &err), 0) << err;
    ASSERT_EQ(Run("--compact " + (dir / "grey.png").string() + " -o " + compactOut.string(), &err), 0) << err;
    ASSERT_EQ(Run((dir / "bilevel.png").string() + " -o " + bilevelOut.string(), &err), 0) << err;

    const std::string expected = WordSet(Text(greyOut));
    EXPECT_NE(expected.find("Müller"), std::string::npos) << expected;
    EXPECT_EQ(reread(greyOut), expected);
    EXPECT_EQ(reread(compactOut), expected);
    EXPECT_EQ(reread(bilevelOut), expected);

    EXPECT_NE(filters(greyOut).find(" jpeg "), std::string::npos) << filters(greyOut);
    EXPECT_NE(filters(bilevelOut).find(" ccitt "), std::string::npos) << filters(bilevelOut);
    // The mask at the page's resolution, the background at a third of it.
    const std::string compactImages = filters(compactOut);
    EXPECT_NE(compactImages.find("stencil"), std::string::npos) << compactImages;
    EXPECT_NE(compactImages.find(std::to_string(clean.width() / 3)), std::string::npos) << compactImages;
    const auto size = [](const fs::path &file) { return static_cast<double>(fs::file_size(file)); };
    // The grey page, grain and all, within what ocrmypdf's files cost the noisy pages of the scan set
    // per pixel (bench/ocr_set), the text read again unchanged (above).
    const double bitsPerPixel = size(greyOut) * 8 / (static_cast<double>(grey.width()) * grey.height());
    EXPECT_LE(bitsPerPixel, kNoisyPageBitsPerPixel) << size(greyOut) << " bytes";
    EXPECT_LE(size(compactOut), 0.4 * size(greyOut)) << size(compactOut) << " against " << size(greyOut);
    EXPECT_LE(size(bilevelOut), 0.4 * size(greyOut)) << size(bilevelOut) << " against " << size(greyOut);
}

// A scanned PDF's deflated pictures are stored again in a file written anew: a grainy page as JPEG,
// its words read again from the stored page unchanged; a printed page whole, when that is smaller,
// pixel for pixel. --keep-pictures keeps the file's bytes and appends the layer, as before.
TEST_F(ScannedPdfPages, ScannedPdfPicturesAreStoredAgainSmaller)
{
    if (!testsupport::requireTools({"pdftotext", "pdfimages", "qpdf"})) return;
    QPointF middle;
    const QImage clean = UprightPage("Müller", &middle);
    const fs::path in = dir / "scan.pdf", out = dir / "out.pdf", kept = dir / "kept.pdf";
    testsupport::writeFile(in, DeflatedScan({Grainy(clean), clean}));
    std::string err;
    ASSERT_EQ(Run(in.string() + " -o " + out.string(), &err), 0) << err;
    ASSERT_EQ(Run("--keep-pictures " + in.string() + " -o " + kept.string(), &err), 0) << err;
    EXPECT_EQ(testsupport::runCommand("qpdf --check " + out.string() + " >/dev/null"), 0);

    const std::string original = testsupport::readFile(in), written = testsupport::readFile(out);
    EXPECT_LT(written.size(), original.size() / 3) << written.size() << " against " << original.size();
    EXPECT_EQ(testsupport::readFile(kept).compare(0, original.size(), original), 0);
    const fs::path list = dir / "images.txt";
    ASSERT_EQ(testsupport::runCommand("pdfimages -list " + out.string() + " >" + list.string()), 0);
    std::istringstream lines(testsupport::readFile(list));
    std::vector<std::string> encodings;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string page, number, type, width, height, colour, comps, bpc, encoding;
        if (fields >> page >> number >> type >> width >> height >> colour >> comps >> bpc >> encoding && type == "image")
            encodings.push_back(encoding);
    }
    EXPECT_EQ(encodings, (std::vector<std::string>{"jpeg", "image"}));
    // The printed page's pixels as the scan had them.
    ASSERT_EQ(testsupport::runCommand("pdfimages -png -f 2 -l 2 " + out.string() + " " + (dir / "page").string()), 0);
    const QImage stored(QString::fromStdString((dir / "page-000.png").string()));
    EXPECT_EQ(stored.convertToFormat(QImage::Format_Grayscale8), clean);

    const std::string words = WordSet(Text(out));
    EXPECT_NE(words.find("Müller"), std::string::npos) << words;
    EXPECT_EQ(WordSet(Text(kept)), words);
    const fs::path again = dir / "again.pdf";
    ASSERT_EQ(Run("--redo-text " + out.string() + " -o " + again.string(), &err), 0) << err;
    EXPECT_EQ(WordSet(Text(again)), words);
}

// A JPEG file's picture is stored as the file has it when recognition leaves it as it stands (a
// second loss would be for nothing), and at the file's own quality when it is turned upright.
TEST_F(ScannedPdfPages, AJpegPictureKeepsItsBytesOrItsQuality)
{
    if (!testsupport::requireTools({"pdfimages"})) return;
    QPointF middle;
    QImage upright = UprightPage("Müller", &middle);
    upright.setDotsPerMeterX(static_cast<int>(kDpi / 0.0254 + 0.5));
    upright.setDotsPerMeterY(upright.dotsPerMeterX());
    const QImage sideways = upright.transformed(QTransform().rotate(90));
    const fs::path straight = dir / "straight.jpg", turned = dir / "turned.jpg";
    ASSERT_TRUE(upright.save(QString::fromStdString(straight.string()), "JPEG", 85));
    ASSERT_TRUE(sideways.save(QString::fromStdString(turned.string()), "JPEG", 85));
    const auto stored = [&](const fs::path &picture) {
        const fs::path pdf = dir / (picture.stem().string() + ".pdf");
        std::string err;
        EXPECT_EQ(Run(picture.string() + " -o " + pdf.string(), &err), 0) << err;
        EXPECT_EQ(testsupport::runCommand("pdfimages -j " + pdf.string() + " " + (dir / picture.stem()).string()), 0);
        return testsupport::readFile(dir / (picture.stem().string() + "-000.jpg"));
    };
    EXPECT_EQ(stored(straight), testsupport::readFile(straight));
    const std::string again = stored(turned);
    pdf::jpegcodec::TJPEGHeader header;
    ASSERT_TRUE(pdf::jpegcodec::ReadHeader(again, header));
    EXPECT_NEAR(header.quality, 85, 1);
    EXPECT_EQ(header.width, upright.width());
}

// Recognition may give a word a box reaching over the next word's first letter, or touching it;
// the layer still keeps them two words, and a word with room after it keeps its box.
TEST_F(ScannedPdfPages, WordsWhoseBoxesRunIntoTheNextStayApart)
{
    if (!testsupport::requireTools({"pdftotext"})) return;
    constexpr int kPageDpi = 300;
    // Left, right of each word in pixels; each line 40 pixels high.
    struct TCase {
        const char *what;
        std::vector<std::pair<std::string, std::pair<int, int>>> words;
        const char *text;
    };
    const std::vector<TCase> cases = {
        {"over the next one's first letter",
         {{"RÜCKGABEWERTE", {296, 701}}, {"0", {700, 720}}, {"Erfolg:", {749, 874}}},
         "RÜCKGABEWERTE 0 Erfolg:"},
        {"touching", {{"Wert", {100, 180}}, {"0", {180, 200}}, {"können", {230, 380}}}, "Wert 0 können"},
        {"apart", {{"Der", {100, 168}}, {"Benutzer", {190, 360}}}, "Der Benutzer"},
    };
    ocr::TOcrPage page;
    QImage white(1200, 100 + 60 * static_cast<int>(cases.size()), QImage::Format_Grayscale8);
    white.fill(255);
    page.Image = ocrtest::ToDib(white, kPageDpi);
    page.Recognised = true;
    for (std::size_t line = 0; line < cases.size(); ++line)
        for (const auto &[text, span] : cases[line].words) {
            ocr::TOcrWord word;
            word.Text = text;
            word.Left = span.first;
            word.Right = span.second;
            word.Top = 50 + 60 * static_cast<int>(line);
            word.Bottom = word.Top + 40;
            word.BaselineLeft = word.BaselineRight = word.Bottom - 8;
            word.Line = static_cast<int>(line);
            page.Words.push_back(word);
        }
    const fs::path pdf = dir / "words.pdf";
    testsupport::writeFile(pdf, ocr::ScannedPdf({page}, false));
    const std::string text = Text(pdf);
    for (const TCase &c : cases) EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
    // The word with room after it ends where recognition saw it end.
    const std::string bbox = Text(pdf, "-bbox");
    const std::smatch found = [&] {
        std::smatch m;
        std::regex_search(bbox, m, std::regex("xMax=\"([0-9.]+)\"[^>]*>Der<"));
        return m;
    }();
    ASSERT_FALSE(found.empty()) << bbox;
    EXPECT_NEAR(std::stod(found[1]), 168 * 72.0 / kPageDpi, 0.5);
}

// The lines of a paragraph differ in height as their letters do (descenders, capitals, neither);
// readers still take them as one paragraph and join a word hyphenated at a line's end. A heading
// in the same block keeps its own size.
TEST_F(ScannedPdfPages, HyphenatedWordsJoinAcrossLinesOfDifferentHeights)
{
    if (!testsupport::requireTools({"pdftotext"})) return;
    constexpr int kPageDpi = 300;
    // Each block: its lines' words and heights in pixels, and the word a reader should make of them.
    struct TLine {
        std::vector<std::string> words;
        int height;
    };
    struct TCase {
        const char *what;
        std::vector<TLine> lines;
        const char *joined;
    };
    const std::vector<TCase> cases = {
        {"without descenders, then with",
         {{{"können", "die", "Anmeldeinformationen", "für", "das", "Verweisziel", "bereit-"}, 32},
          {{"gestellt", "werden,", "wenn", "die", "Datei", "angibt."}, 40}},
         "bereitgestellt"},
        {"with descenders, then without",
         {{{"Eigentümer,", "Gruppe,", "Zu-"}, 40}, {{"griffsrechte", "und", "Änderungszeit", "bleiben."}, 32}},
         "Zugriffsrechte"},
        {"only small letters after a full line",
         {{{"Dies", "vergibt", "allen", "Versionen", "eine", "Pri-"}, 40}, {{"orität", "zu."}, 28}},
         "Priorität"},
        {"a heading above",
         {{{"BESCHREIBUNG"}, 72},
          {{"Die", "Einstellungsdatei", "erlaubt", "Platzhalter-"}, 32},
          {{"angaben", "für", "Pakete", "und", "Distributionen."}, 40}},
         "Platzhalterangaben"},
    };
    ocr::TOcrPage page;
    QImage white(2400, 1800, QImage::Format_Grayscale8);
    white.fill(255);
    page.Image = ocrtest::ToDib(white, kPageDpi);
    page.Recognised = true;
    int line = 0, top = 100;
    for (std::size_t block = 0; block < cases.size(); ++block, top += 120)
        for (const TLine &l : cases[block].lines) {
            int left = 150;
            for (const std::string &text : l.words) {
                ocr::TOcrWord word;
                word.Text = text;
                word.Left = left;
                word.Right = left + 24 * static_cast<int>(QString::fromStdString(text).size());
                left = word.Right + 20;
                word.Bottom = top + 60;
                word.Top = word.Bottom - l.height;
                word.BaselineLeft = word.BaselineRight = top + 50;
                word.Line = line;
                word.Block = static_cast<int>(block);
                page.Words.push_back(word);
            }
            ++line;
            top += 60;
        }
    const fs::path pdf = dir / "hyphens.pdf";
    testsupport::writeFile(pdf, ocr::ScannedPdf({page}, false));
    const std::string text = Text(pdf);
    for (const TCase &c : cases) EXPECT_NE(text.find(c.joined), std::string::npos) << c.what << ": " << text;
    // The heading stands as high as recognition saw it, twice a line of the paragraph under it.
    const std::string bbox = Text(pdf, "-bbox");
    const auto heightOf = [&](const std::string &word) {
        std::smatch m;
        if (!std::regex_search(bbox, m, std::regex("yMin=\"([0-9.]+)\"[^>]*yMax=\"([0-9.]+)\">" + word + "<")))
            return -1.0;
        return std::stod(m[2]) - std::stod(m[1]);
    };
    EXPECT_GT(heightOf("BESCHREIBUNG"), 1.6 * heightOf("Einstellungsdatei")) << bbox;
}
