/*
 * Tests the recogniser and the stages built on it. TRecognizer returns words with text, box,
 * baseline and confidence in the page's own pixels. ReadingPage shrinks a finer page to 200 dpi
 * and reports the factor back to the page's pixels. TPageRecognition turns a page into a TOcrPage,
 * with or without its picture. Language checks name the missing packages, PageWords converts
 * pixels to points, and TOcrWorkers recognise submitted pages on one or two threads and hand back
 * futures.
 */
#include "ocr/recognizer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ocr/made_page.h"
#include "ocr/ocr_workers.h"
#include "ocr/page_recognition.h"
#include "support/test_support.h"

namespace {

// Each word is followed by a space, so find can look for a word in the joined text; the words keep
// the order the recogniser gave them.
std::string AllText(const std::vector<ocr::TOcrWord> &words)
{
    std::string text;
    for (const auto &word : words) text += word.Text + " ";
    return text;
}

// Returns the first word whose text matches exactly, or nullptr; the pointer points into words and
// is valid only while that vector lives.
const ocr::TOcrWord *Find(const std::vector<ocr::TOcrWord> &words, const std::string &text)
{
    for (const auto &word : words)
        if (word.Text == text) return &word;
    return nullptr;
}

platform::Dib GermanPage() { return ocrtest::ToDib(ocrtest::TextPage(ocrtest::GermanLines(), 1100, 420)); }

}  // namespace

TEST(OcrRecognizer, ReadsGermanWordsWithUmlautsAndPlacesThem)
{
    ocr::TRecognizer recognizer;
    const std::vector<ocr::TOcrWord> words = recognizer.Recognize(GermanPage());
    const std::string text = AllText(words);
    for (const char *expected : {"Rechnung", "für", "Jürgen", "Müller", "Größe", "zwölf", "Übergabe", "Schloßstraße",
                                 "überweisen", "vierzehn"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in: " << text;

    // The first line's baseline is drawn at y = 50 + 33 pixels, its first word from x = 50 on.
    const ocr::TOcrWord *first = Find(words, "Rechnung");
    ASSERT_NE(first, nullptr);
    // Allows 4 pixels of slack at the left edge and 2 pixels on the baseline.
    EXPECT_NEAR(first->Left, 50, 4);
    EXPECT_NEAR(first->BaselineLeft, 83, 2);
    EXPECT_NEAR(first->BaselineRight, 83, 2);
    EXPECT_LT(first->Top, 83);
    EXPECT_GT(first->Confidence, 80);
    const ocr::TOcrWord *second = Find(words, "für");
    ASSERT_NE(second, nullptr);
    // The second word must start right of the first word's end, so the boxes keep the reading
    // order.
    EXPECT_GT(second->Left, first->Right);
}

// Pages finer than the recogniser reads best are read averaged down; their words still come back
// in the page's own pixels, where the page shows them.
TEST(OcrRecognizer, FinePagesAreReadAndPlacedInTheirOwnPixels)
{
    ocr::TRecognizer recognizer;
    for (const int dpi : {200, 300, 400}) {
        // The pixel size grows with the resolution so that the page stays the same size on paper:
        // at 400 dpi it is 2200 by 840.
        const QImage picture = ocrtest::TextPage(ocrtest::GermanLines(), 1100 * dpi / 200, 420 * dpi / 200, dpi);
        const std::vector<ocr::TOcrWord> words = recognizer.Recognize(ocrtest::ToDib(picture, dpi));
        const std::string text = AllText(words);
        for (const char *expected : {"Rechnung", "Jürgen", "Schloßstraße", "vierzehn"})
            EXPECT_NE(text.find(expected), std::string::npos) << dpi << " dpi: " << expected << " in: " << text;
        // TextPage draws the first line from x = dpi / 4, its baseline at dpi / 4 + 12 pt, the fifth
        // four line steps (1.5 times the size) lower.
        const int size = 12 * dpi / 72;
        // At 300 dpi the slack is 6 pixels.
        const double slack = 0.02 * dpi;
        const ocr::TOcrWord *first = Find(words, "Rechnung");
        const ocr::TOcrWord *last = Find(words, "vierzehn");
        ASSERT_TRUE(first != nullptr && last != nullptr) << dpi << " dpi: " << text;
        EXPECT_NEAR(first->Left, dpi / 4, slack) << dpi << " dpi";
        EXPECT_NEAR(first->BaselineLeft, dpi / 4 + size, slack) << dpi << " dpi";
        // The word's height may differ from the font size by up to 35 percent.
        EXPECT_NEAR(first->Bottom - first->Top, size, 0.35 * size) << dpi << " dpi";
        // At 300 dpi: 75 + 50 + 4 * 75 = 425, since a line step is 50 * 3 / 2 = 75.
        EXPECT_NEAR(last->BaselineRight, dpi / 4 + size + 4 * (size * 3 / 2), slack) << dpi << " dpi";
        EXPECT_GT(last->Left, first->Right) << dpi << " dpi";
    }
}

// A page recognised without keeping its picture holds only the picture recognition reads (200 dpi
// for a finer page) and reads the same words in the same places, also on a page it turns upright;
// a colour page reads the same as its grey twin.
TEST(OcrRecognizer, APageNotKeptReadsTheSameFromItsSmallerPicture)
{
    constexpr int kDpi = 300;
    const QImage upright = ocrtest::TextPage(ocrtest::GermanLines(), 1650, 630, kDpi);
    double back = 0;
    const platform::Dib reading = ocr::ReadingPage(ocrtest::ToDib(upright, kDpi), &back);
    EXPECT_EQ(reading.Width(), 1100);
    EXPECT_EQ(reading.Height(), 420);
    EXPECT_EQ(reading.XDpi(), 200);
    // 1650 by 630 pixels at 300 dpi become 1100 by 420 at 200 dpi, and 1.5 scales the reading
    // pixels back to the source pixels.
    EXPECT_DOUBLE_EQ(back, 1.5);
    // A page already at 200 dpi yields an empty picture and a factor of 1, because it is read as
    // it stands.
    EXPECT_TRUE(ocr::ReadingPage(ocrtest::ToDib(upright.scaled(1100, 420), 200), &back).Empty());
    EXPECT_DOUBLE_EQ(back, 1);

    // The half-turned copy covers a page that recognition has to turn upright first.
    for (const QImage &picture : {upright, ocrtest::Turned(upright, 180)}) {
        ocr::TOcrOptions kept, notKept;
        notKept.KeepImage = false;
        ocr::TPageRecognition keeping(kept), leaving(notKept);
        const ocr::TOcrPage a = keeping.Process(ocrtest::ToDib(picture, kDpi));
        const ocr::TOcrPage b = leaving.Process(ocrtest::ToDib(picture, kDpi));
        // The same page in RGB32 checks that a colour page reads like its grey twin.
        const ocr::TOcrPage colour = leaving.Process(ocrtest::ToDib(picture.convertToFormat(QImage::Format_RGB32), kDpi));
        EXPECT_EQ(a.Image.Width(), picture.width());
        EXPECT_TRUE(b.Image.Empty());
        EXPECT_TRUE(colour.Image.Empty());
        EXPECT_EQ(b.Turned, a.Turned);
        EXPECT_EQ(b.SourceWidth, a.SourceWidth);
        ASSERT_EQ(b.Words.size(), a.Words.size()) << AllText(b.Words) << " | " << AllText(a.Words);
        ASSERT_EQ(colour.Words.size(), a.Words.size()) << AllText(colour.Words);
        for (std::size_t i = 0; i < a.Words.size(); ++i) {
            for (const ocr::TOcrPage *other : {&b, &colour}) {
                EXPECT_EQ(other->Words[i].Text, a.Words[i].Text);
                // Positions must match exactly, not within slack, after being mapped back to the
                // source pixels.
                EXPECT_EQ(other->Words[i].Left, a.Words[i].Left);
                EXPECT_EQ(other->Words[i].Bottom, a.Words[i].Bottom);
            }
        }
        EXPECT_NE(AllText(b.Words).find("Schloßstraße"), std::string::npos) << AllText(b.Words);
    }
}

TEST(OcrRecognizer, EmptyPageHasNoWords)
{
    ocr::TRecognizer recognizer("eng");
    QImage white(300, 200, QImage::Format_Grayscale8);
    white.fill(Qt::white);
    EXPECT_TRUE(recognizer.Recognize(ocrtest::ToDib(white)).empty());
    // An empty Dib gives no words rather than an error.
    EXPECT_TRUE(recognizer.Recognize(platform::Dib()).empty());
}

TEST(OcrRecognizer, MissingLanguageDataNamesThePackageAndThePageGoesOnWithoutText)
{
    testsupport::TempDir empty;
    // Points the language data lookup at an empty directory for the rest of this test, so no
    // language is found.
    testsupport::ScopedEnv tessdata("TESSDATA_PREFIX", empty.path().c_str());
    // Each missing language is listed, in the order the specification names them.
    EXPECT_EQ(ocr::MissingLanguages("deu+eng"), (std::vector<std::string>{"deu", "eng"}));
    try {
        ocr::TRecognizer recognizer("deu");
        FAIL() << "no language data, yet the recognizer started";
    } catch (const ocr::EOcrLanguageMissing &error) {
        EXPECT_NE(std::string(error.what()).find("tesseract-ocr-deu"), std::string::npos) << error.what();
    }

    // With default options, recognition looks for both deu and eng, as the checks on Problem show.
    // It throws nothing: the page comes back unrecognised, with its picture kept and both packages
    // named.
    ocr::TPageRecognition pages({});
    const ocr::TOcrPage page = pages.Process(GermanPage());
    EXPECT_FALSE(page.Recognised);
    EXPECT_TRUE(page.Words.empty());
    EXPECT_NE(page.Problem.find("tesseract-ocr-deu"), std::string::npos) << page.Problem;
    EXPECT_NE(page.Problem.find("tesseract-ocr-eng"), std::string::npos) << page.Problem;
    EXPECT_EQ(page.Image.Width(), 1100);
}

TEST(OcrRecognizer, LanguagesAndTheirPackages)
{
    const struct {
        const char *language, *package;
    } cases[] = {{"deu", "tesseract-ocr-deu"}, {"eng", "tesseract-ocr-eng"}, {"chi_sim", "tesseract-ocr-chi-sim"}};
    for (const auto &c : cases) EXPECT_EQ(ocr::LanguagePackage(c.language), c.package);
    EXPECT_TRUE(ocr::MissingLanguages("deu+eng").empty());
    // Languages may also be separated by a comma and a space, and osd counts as present.
    EXPECT_TRUE(ocr::MissingLanguages("deu, osd").empty());
    // Only the unknown language is reported; deu is installed.
    EXPECT_EQ(ocr::MissingLanguages("deu+xyz"), std::vector<std::string>{"xyz"});
    // A specification that holds only a separator and spaces names no language, and it is an
    // argument error.
    EXPECT_THROW(ocr::TRecognizer(" + "), platform::EArgumentError);
}

// Words in the writer's terms: 200 dpi pixels become points, the picture's place added.
TEST(OcrRecognizer, PageWordsArePointsOfThePage)
{
    ocr::TOcrWord word;
    word.Text = "Maß";
    word.Left = 100, word.Top = 200, word.Right = 300, word.Bottom = 250;
    word.BaselineLeft = 240, word.BaselineRight = 244;
    // At 200 dpi a pixel is 72 / 200 = 0.36 pt, so Left 100 becomes 36, Right 300 becomes 108, Top
    // 200 becomes 72 and Bottom 250 becomes 90; the picture's place (10, 20) is then added.
    const auto placed = ocr::PageWords({word}, 200, 200, 10, 20);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].Text, "Maß");
    EXPECT_DOUBLE_EQ(placed[0].Left, 10 + 36);
    EXPECT_DOUBLE_EQ(placed[0].Right, 10 + 108);
    EXPECT_DOUBLE_EQ(placed[0].Top, 20 + 72);
    EXPECT_DOUBLE_EQ(placed[0].Bottom, 20 + 90);
    // The baseline is the mean of the left and right baselines, 242, times 0.36.
    EXPECT_DOUBLE_EQ(placed[0].Baseline, 20 + 242 * 0.36);
}

TEST(OcrWorkers, AtMostTwoThreadsAndAResultPerPage)
{
    // The default thread count lies between one and two.
    const int threads = ocr::TOcrWorkers::DefaultThreads();
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 2);
    ocr::TOcrOptions options;
    // Straightening is off, and blank pages are flagged so they can be dropped.
    options.Straighten = false;
    options.DropBlank = true;
    ocr::TOcrWorkers workers(options);
    EXPECT_EQ(workers.Threads(), threads);

    QImage white(400, 500, QImage::Format_Grayscale8);
    white.fill(Qt::white);
    // Submit returns at once, and get blocks until that page is done, so the two pages may be
    // recognised at the same time.
    auto text = workers.Submit(ocrtest::ToDib(ocrtest::TextPage({"Kiste zwölf"}, 500, 150)));
    auto blank = workers.Submit(ocrtest::ToDib(white));
    const ocr::TOcrPage first = text.get();
    EXPECT_TRUE(first.Recognised);
    EXPECT_NE(AllText(first.Words).find("zwölf"), std::string::npos) << AllText(first.Words);
    const ocr::TOcrPage second = blank.get();
    // With DropBlank set, the white page is marked Blank and is not recognised.
    EXPECT_TRUE(second.Blank);
    EXPECT_FALSE(second.Recognised);
}
