// The incremental update: a text layer appended to an existing file, its bytes kept as they are,
// read by qpdf, Poppler and the engine's own reader, for files with a table and with a stream as
// their cross-reference section.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <QImage>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "platform/file_stream.h"
#include "pdf/writer/incremental_update.h"
#include "pdf/writer/pdf_exception.h"
#include "writer_test_support.h"

namespace {

using pdfwriter::TOcrWord;
using pdfwriter::TPDFIncrementalUpdate;

// A page whose content leaves a scale behind it (no q/Q), under a crop box, with its media box
// and resources inherited from the page tree.
// With contentsArray the page's Contents is a reference to an array object.
std::string Original(bool contentsArray = false)
{
    const std::string content = "2 0 0 2 0 0 cm BT /F1 12 Tf 30 300 Td (Alt) Tj ET";
    return testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> >>",
        std::string("<< /Type /Page /Parent 2 0 R /CropBox [10 20 600 780] /Contents ") + (contentsArray ? "6" : "4") +
            " 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "[4 0 R]",
    });
}

const std::vector<TOcrWord> kWords = {
    {"Straße", 50, 100, 110, 114, 111, 0},
    {"Größe", 120, 100, 160.5, 114, 111, 0},
    {"üben", 50, 300, 95, 318, 314, 0},
};

// The page's text as the engine's reader finds it, runs joined by blanks.
std::string EngineText(const std::string &file)
{
    platform::TFileStream stream(file, platform::fmOpenRead);
    pdf::TSmartPDFReader reader(stream);
    pdf::TSmartPDFDocument document(reader);
    const pdf::TPDFIndRef *ref = document.GetPageRef(1);
    if (!ref) return "no page";
    pdf::TPDFRenderer renderer;
    pdf::TPDFFunnelTarget target;
    std::string error;
    document.RenderPage(renderer, target, *ref, error);
    std::string text = error;
    for (const pdf::TPDFFunnelRun &run : target.TextFunnel().Runs()) text += " " + run.text;
    return text;
}

struct UpdateCase {
    const char *name;
    bool xrefStream;
    const char *junk;  // bytes before "%PDF-", which the file's offsets do not count
    bool contentsArray;
};

class IncrementalUpdate : public testing::TestWithParam<UpdateCase> {};

TEST_P(IncrementalUpdate, AppendsALayerThatEveryReaderFinds)
{
    if (!testsupport::requireTools({"qpdf", "pdftotext", "mutool"})) return;
    testsupport::TempDir temp;
    const std::string plain = (temp / "plain.pdf").string();
    const std::string in = (temp / "in.pdf").string();
    const std::string out = (temp / "out.pdf").string();
    testsupport::writeFile(plain, Original());
    if (GetParam().xrefStream)
        ASSERT_EQ(testsupport::runCommand("qpdf --object-streams=generate '" + plain + "' '" + in + "'"), 0);
    else
        testsupport::writeFile(in, GetParam().junk + Original(GetParam().contentsArray));
    const std::string original = testsupport::readFile(in);

    TPDFIncrementalUpdate update(in);
    ASSERT_EQ(update.PageCount(), 1);
    EXPECT_TRUE(update.PageHasText(0));
    const pdfwriter::TPageFrame frame = update.PageFrame(0);
    EXPECT_EQ(frame.Left, 10);
    EXPECT_EQ(frame.Bottom, 20);
    EXPECT_EQ(frame.Width, 590);
    EXPECT_EQ(frame.Height, 760);
    EXPECT_FALSE(update.Signed());
    update.AddTextLayer(0, kWords);
    const std::string tail = update.Finish();
    EXPECT_EQ(update.OriginalSize(), original.size());
    // The new section is of the original's kind.
    EXPECT_EQ(tail.find("/Type /XRef") != std::string::npos, GetParam().xrefStream);
    EXPECT_EQ(tail.find("\r\nxref\r\n") != std::string::npos, !GetParam().xrefStream);
    testsupport::writeFile(out, original + tail);
    EXPECT_EQ(testsupport::readFile(in), original);

    EXPECT_TRUE(writertest::QpdfCheck(out));
    const std::string mupdf = writertest::Capture("mutool draw -F txt '" + out + "' 2>&1");
    EXPECT_NE(mupdf.find("Straße"), std::string::npos) << mupdf;
    // MuPDF counts offsets from the file's start and repairs a file with bytes before its header;
    // the update brings no complaint the original did not have.
    const bool originalFaulted = writertest::Capture("mutool draw -F txt '" + in + "' 2>&1").find("error") != std::string::npos;
    EXPECT_EQ(mupdf.find("error") != std::string::npos, originalFaulted) << mupdf;

    // The old content still draws under its own scale; the layer stands where it was placed.
    const std::vector<writertest::BoxWord> found = writertest::PdfToTextWords(out, 1);
    ASSERT_EQ(found.size(), kWords.size() + 1) << writertest::Capture("pdftotext -cropbox -bbox '" + out + "' -");
    const auto named = [&](const std::string &text) {
        for (const writertest::BoxWord &w : found)
            if (w.Text == text) return w;
        ADD_FAILURE() << text << " not found";
        return writertest::BoxWord{};
    };
    EXPECT_NEAR(named("Alt").XMin, 2 * 30 - 10, 1.0);
    for (const TOcrWord &word : kWords) {
        SCOPED_TRACE(word.Text);
        EXPECT_NEAR(named(word.Text).XMin, word.Left, 1.0);
        EXPECT_NEAR(named(word.Text).XMax, word.Right, 1.0);
    }

    const std::string ours = EngineText(out);
    for (const TOcrWord &word : kWords) EXPECT_NE(ours.find(word.Text), std::string::npos) << ours;
}

INSTANTIATE_TEST_SUITE_P(Sections, IncrementalUpdate,
                         testing::Values(UpdateCase{"Table", false, "", false}, UpdateCase{"Stream", true, "", false},
                                         UpdateCase{"BytesBeforeHeader", false, "junk line\n", false},
                                         UpdateCase{"ContentsArrayObject", false, "", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A second update on top of the first chains to it; nothing queued appends nothing.
TEST(IncrementalUpdateChain, UpdatesStackAndAnEmptyOneAddsNothing)
{
    if (!testsupport::requireTools({"qpdf"})) return;
    testsupport::TempDir temp;
    const std::string file = (temp / "f.pdf").string();
    testsupport::writeFile(file, Original());
    for (int round = 0; round < 2; ++round) {
        TPDFIncrementalUpdate update(file);
        // Lower on the page the second time: a reader drops text drawn twice in one place.
        std::vector<TOcrWord> words = kWords;
        for (TOcrWord &word : words) {
            word.Top += 350 * round;
            word.Bottom += 350 * round;
            word.Baseline += 350 * round;
        }
        update.AddTextLayer(0, words);
        const std::string tail = update.Finish();
        testsupport::writeFile(file, testsupport::readFile(file) + tail);
        EXPECT_TRUE(writertest::QpdfCheck(file)) << round;
    }
    EXPECT_EQ(writertest::PdfToTextWords(file, 1).size(), 1 + 2 * kWords.size());
    TPDFIncrementalUpdate none(file);
    EXPECT_EQ(none.Finish(), "");
    EXPECT_THROW(none.AddTextLayer(1, kWords), pdfwriter::TPDFException);
}

// A file with signatures says so, so that the caller can warn that the update follows them.
TEST(IncrementalUpdateSigned, ReportsSignatures)
{
    testsupport::TempDir temp;
    for (const bool signedFile : {false, true}) {
        const std::string flags = signedFile ? "3" : "0";
        const std::string file = (temp / (flags + ".pdf")).string();
        testsupport::writeFile(file, testsupport::pdfOfObjects({
                                         "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /SigFlags " + flags + " >> >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 >>",
                                     }));
        TPDFIncrementalUpdate update(file);
        EXPECT_EQ(update.Signed(), signedFile);
        EXPECT_EQ(update.PageFrame(0).Rotate, 90);
        EXPECT_FALSE(update.PageHasText(0));
        // A turned page without content gets the layer upright as shown.
        if (!testsupport::haveTool("pdftotext")) continue;
        update.AddTextLayer(0, {{"Wort", 10, 50, 60, 62, 60, 0}});
        testsupport::writeFile(file, testsupport::readFile(file) + update.Finish());
        const std::vector<writertest::BoxWord> words = writertest::PdfToTextWords(file, 1);
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].Text, "Wort");
        EXPECT_NEAR(words[0].XMin, 10, 1.0);
        EXPECT_NEAR(words[0].XMax, 60, 1.0);
        // A second run finds the invisible layer as text and leaves the page alone.
        EXPECT_TRUE(TPDFIncrementalUpdate(file).PageHasText(0));
    }
}

// A page object the tree names twice is updated once, with the words given for either place.
TEST(IncrementalUpdateShared, PageObjectNamedTwice)
{
    if (!testsupport::requireTools({"pdftotext"})) return;
    testsupport::TempDir temp;
    const std::string file = (temp / "twice.pdf").string();
    testsupport::writeFile(file, testsupport::pdfOfObjects({
                                     "<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>",
                                 }));
    TPDFIncrementalUpdate update(file);
    ASSERT_EQ(update.PageCount(), 2);
    update.AddTextLayer(0, {{"eins", 10, 20, 50, 32, 30, 0}});
    update.AddTextLayer(1, {{"zwei", 10, 120, 50, 132, 130, 0}});
    testsupport::writeFile(file, testsupport::readFile(file) + update.Finish());
    std::vector<std::string> texts;
    for (const writertest::BoxWord &word : writertest::PdfToTextWords(file, 2)) texts.push_back(word.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"eins", "zwei"}));
}

// Files that cannot take an update are refused with the reason.
TEST(IncrementalUpdateRefusal, NamesTheReason)
{
    testsupport::TempDir temp;
    const std::string text = (temp / "text.pdf").string();
    testsupport::writeFile(text, "no PDF at all\n");
    const std::string encrypted = (temp / "enc.pdf").string();
    const std::string plain = (temp / "plain.pdf").string();
    testsupport::writeFile(plain, Original());
    const bool haveQpdf = testsupport::haveTool("qpdf");
    if (haveQpdf)
        testsupport::runCommand("qpdf --encrypt u o 256 -- '" + plain + "' '" + encrypted + "'");
    struct Case {
        std::string file, reason;
    };
    std::vector<Case> cases = {{text, "keine PDF-Datei"}, {(temp / "missing.pdf").string(), "kann nicht gelesen"}};
    if (haveQpdf) cases.push_back({encrypted, "verschlüsselt"});
    for (const Case &c : cases) {
        try {
            TPDFIncrementalUpdate update(c.file);
            ADD_FAILURE() << c.file << " was taken";
        } catch (const pdfwriter::TPDFException &error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

}  // namespace

namespace {

// A page whose content is a bar through the middle of its crop box, turned by degrees clockwise
// as shown: a sheet fed askew.
std::string AskewBar(double degrees, int rotate)
{
    const double r = -degrees * M_PI / 180.0, dx = 150 * std::cos(r), dy = 150 * std::sin(r);
    const std::string content = "3 w " + std::to_string(300 - dx) + " " + std::to_string(200 - dy) + " m " +
                                std::to_string(300 + dx) + " " + std::to_string(200 + dy) + " l S";
    return testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 600 400] >>",
        "<< /Type /Page /Parent 2 0 R /CropBox [100 50 500 350] /Rotate " + std::to_string(rotate) +
            " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
}

struct Bar {
    double degrees = 0;  // clockwise from level (or from upright when it stands)
    double offset = 0;   // pixels from the picture's middle, across the bar, where the bar crosses it
};

// The bar as Poppler draws the page at 72 dpi: a line fitted through its pixels.
Bar DrawnBar(const std::string &file, bool standing)
{
    const std::string base = file + "-drawn";
    if (testsupport::runCommand("pdftoppm -r 72 -gray -singlefile '" + file + "' '" + base + "'") != 0) return {99, 99};
    const QImage image(QString::fromStdString(base + ".pgm"));
    double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 128) continue;
            // a along the bar, b across it, both from the picture's middle.
            const double a = standing ? y - image.height() / 2.0 : x - image.width() / 2.0;
            const double b = standing ? image.width() / 2.0 - x : y - image.height() / 2.0;
            n += 1, sa += a, sb += b, saa += a * a, sab += a * b;
        }
    if (n < 10) return {99, 99};
    const double slope = (n * sab - sa * sb) / (n * saa - sa * sa);
    return {std::atan(slope) * 180 / M_PI, (sb - slope * sa) / n};
}

}  // namespace

// A page shown straightened: its content drawn through a turn about the middle of its crop box,
// in the sense a viewer shows it whatever the page's /Rotate, the layer left level over it. A
// layer that replaces one of ours keeps the earlier turn and adds its own.
TEST(IncrementalUpdateStraighten, TheContentIsShownTurnedAndTheLayerStaysLevel)
{
    if (!testsupport::requireTools({"pdftoppm", "pdftotext", "qpdf"})) return;
    testsupport::TempDir temp;
    const struct {
        const char *name;
        int rotate;
        double askew;  // degrees clockwise as shown
    } cases[] = {{"upright", 0, 3}, {"back", 0, -2.5}, {"turned page", 90, 2}, {"upside down", 180, -1.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (temp / (std::string(c.name) + ".pdf")).string();
        testsupport::writeFile(file, AskewBar(c.askew, c.rotate));
        const bool standing = c.rotate % 180 != 0;
        const Bar before = DrawnBar(file, standing);
        EXPECT_NEAR(before.degrees, c.askew, 0.3);
        // Half the turn, then the other half with a layer in place of the first.
        for (const char *word : {"erst", "dann"}) {
            TPDFIncrementalUpdate update(file);
            update.StraightenPage(0, -c.askew / 2);
            update.ReplaceTextLayer(0, {{word, 40, 30, 90, 44, 41, 0}});
            testsupport::writeFile(file, testsupport::readFile(file) + update.Finish());
            EXPECT_TRUE(writertest::QpdfCheck(file));
        }
        const Bar after = DrawnBar(file, standing);
        EXPECT_NEAR(after.degrees, 0, 0.2);
        EXPECT_NEAR(after.offset, 0, 1.5);
        const std::vector<writertest::BoxWord> words = writertest::PdfToTextWords(file, 1);
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].Text, "dann");
        EXPECT_NEAR(words[0].XMin, 40, 1.0);
        EXPECT_NEAR(words[0].YMax, 44, 2.0);
    }
}
