// Separator sheets in a feeder batch: patch code T and barcodes found on made sheets at 200 and
// 300 dpi with a scanner's noise, other patterns and ordinary pages left alone, and a feeder run
// through the scripted source split into its documents.
#include <gtest/gtest.h>

#include <QTransform>

#include "fake_source_manager.h"
#include "ocr/ocr_workers.h"
#include "scan/patch_code.h"
#include "scan/scan_documents.h"
#include "scan/scan_run.h"
#include "scan/scan_text.h"
#include "scan/scanner.h"
#include "scan/separator_sheet.h"
#include "separator_pages.h"

namespace scan_test {
namespace {

QImage Turned(const QImage &page, int degrees)
{
    QImage turned = page.transformed(QTransform().rotate(degrees));
    turned.setDotsPerMeterX(page.dotsPerMeterX());
    turned.setDotsPerMeterY(page.dotsPerMeterY());
    return turned;
}

TEST(SeparatorSheet, PatchCodeTFoundInEveryPositionAndNoOtherPattern)
{
    const TScanNoise clean{};
    const struct Case {
        int dpi;
        const char *pattern;  // "" for an ordinary page
        bool lying;
        int turn;
        TScanNoise noise;
        bool found;
    } cases[] = {
        {200, "NWNW", false, 0, clean, true},
        {300, "NWNW", false, 0, clean, true},
        {200, "NWNW", false, 0, kFeederNoise, true},
        {300, "NWNW", false, 0, kFeederNoise, true},
        {200, "NWNW", true, 0, kFeederNoise, true},
        {300, "NWNW", true, 0, kFeederNoise, true},
        {200, "NWNW", false, 180, kFeederNoise, true},   // fed upside down
        {300, "NWNW", false, 90, kFeederNoise, true},
        {200, "NWNW", false, 0, {40, 0.02, -3}, true},   // a poor copy fed at a slant
        // The other patch codes: two wide and two narrow bars in the other orders.
        {200, "WWNN", false, 0, kFeederNoise, false},
        {300, "NNWW", false, 0, kFeederNoise, false},
        {200, "WNNW", true, 0, kFeederNoise, false},
        {300, "NWWN", false, 0, kFeederNoise, false},
        // Bars as thick as patch code's but one too few.
        {200, "NWN", false, 0, clean, false},
        {200, "", false, 0, kFeederNoise, false},
        {300, "", false, 0, {60, 0.05, 0}, false},
    };
    for (const Case &c : cases) {
        QImage page = *c.pattern ? PatchSheet(c.dpi, c.pattern, c.lying) : ContentPage(c.dpi, 3);
        if (c.turn != 0) page = Turned(page, c.turn);
        page = WithNoise(page, c.noise, static_cast<unsigned>(c.dpi + c.turn));
        EXPECT_EQ(scan::HasPatchCodeT(page, c.dpi), c.found)
            << c.dpi << " dpi, " << c.pattern << (c.lying ? " lying" : "") << ", turned " << c.turn;
    }
    // A barcode's thin bars are no patch code.
    EXPECT_FALSE(scan::HasPatchCodeT(BarcodeSheet(200, "Rechnung 2026-17"), 200));
}

TEST(SeparatorSheet, BarcodeTextReadAndOnlyTheKindsAskedFor)
{
    const struct Case {
        int dpi;
        const char *text;
        const char *format;
        TScanNoise noise;
        unsigned seed = 7;
        int turn = 0;  // the sheet fed turned by this many degrees
    } cases[] = {
        {200, "Rechnung 2026-17", "Code128", kFeederNoise},
        {300, "Rechnung 2026-17", "Code128", kFeederNoise},
        {200, "Vertrag Müller", "QRCode", kFeederNoise},
        {300, "../../etc/passwd", "QRCode", kFeederNoise},
        // A poor copy's noise breaks the bars into runs no reader decodes as they stand.
        {200, "Rechnung 2026-18", "Code128", kPoorCopyNoise},
        {300, "Rechnung 2026-19", "Code128", kPoorCopyNoise},
        {200, "Vertrag Schröder", "QRCode", kPoorCopyNoise},
        {300, "Vertrag Weiß", "QRCode", kPoorCopyNoise},
        // Fed all but straight, the bars' edges fall between two pixels the whole code's height: a
        // median alone makes two-pixel bars one or three pixels wide.
        {200, "Dokument 2-1", "Code128", {40, 0.02, -0.025982892086757747}, 4091476012u},
        {200, "Dokument 2-1", "Code128", {40, 0.02, -0.025982892086757747}, 4091476012u, 90},
        {200, "Dokument 2-1", "Code128", {40, 0.02, -0.025982892086757747}, 4091476012u, 180},
    };
    for (const Case &c : cases) {
        const QImage sheet = WithNoise(Turned(BarcodeSheet(c.dpi, c.text, c.format), c.turn), c.noise, c.seed);
        const scan::TSeparatorSheet found = scan::FindSeparatorSheet(sheet, c.dpi, scan::skBarcode | scan::skPatchT);
        EXPECT_TRUE(found.Found) << c.text << " at " << c.dpi << " with noise " << c.noise.Sigma << ", turned " << c.turn;
        EXPECT_EQ(found.Text, c.text) << c.format << " at " << c.dpi;
        EXPECT_FALSE(scan::FindSeparatorSheet(sheet, c.dpi, scan::skPatchT).Found) << c.text;
    }
    const QImage patch = WithNoise(PatchSheet(300), kFeederNoise, 8);
    EXPECT_FALSE(scan::FindSeparatorSheet(patch, 300, scan::skBarcode).Found);
    const scan::TSeparatorSheet t = scan::FindSeparatorSheet(patch, 300, scan::skPatchT);
    EXPECT_TRUE(t.Found);
    EXPECT_EQ(t.Text, "");
    for (const TScanNoise &noise : {kFeederNoise, kPoorCopyNoise})
        EXPECT_FALSE(scan::FindSeparatorSheet(WithNoise(ContentPage(200, 1), noise, 9), 200,
                                              scan::skBarcode | scan::skPatchT).Found) << noise.Sigma;
    EXPECT_FALSE(scan::ReadBarcode(QImage()).has_value());
}

// Which made page a stored page file shows: the one whose block is dark.
int StoredPageNumber(const std::string &file, int dpi, int pages)
{
    QImage stored(QString::fromStdString(file));
    if (stored.isNull()) return -1;
    const double scale = double(stored.width()) / (dpi * 827 / 100);
    for (int n = 0; n < pages; ++n) {
        const QRect block = BlockPlace(dpi, n);
        const QPoint centre(static_cast<int>(block.center().x() * scale), static_cast<int>(block.center().y() * scale));
        if (qGray(stored.pixel(centre)) < 100) return n;
    }
    return -1;
}

// A batch in the feeder: separator first, patch code and barcode sheets between documents, two
// sheets back to back; the run's pages come out as four documents, named by their barcodes, the
// sheets left out.
TEST(SeparatorSheet, FeederRunSplitIntoNamedDocuments)
{
    constexpr int dpi = 200;
    const QImage sheetT = PatchSheet(dpi);
    const std::vector<QImage> batch = {
        sheetT,         ContentPage(dpi, 0), ContentPage(dpi, 1), PatchSheet(dpi, "NWNW", true),
        ContentPage(dpi, 2), BarcodeSheet(dpi, "Vertrag Müller", "QRCode"), ContentPage(dpi, 3),
        ContentPage(dpi, 4), BarcodeSheet(dpi, "Rechnung 17"), sheetT, ContentPage(dpi, 5),
    };
    FakeSourceManager dsm;
    dsm.xDpi = dsm.yDpi = dpi;
    dsm.pages = static_cast<int>(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i)
        dsm.images.push_back(PackedPage(WithNoise(batch[i], kFeederNoise, static_cast<unsigned>(i)), dpi));
    scan::TScanner scanner;
    scanner.SetSourceManagerLibrary(dsm.Library());
    scanner.SetShowUI(false);
    scan::TPageFiles pages;
    pages.Separators = scan::skPatchT | scan::skBarcode;
    ASSERT_TRUE(scan::ScanPagesToFiles(scanner, pages, scan::soSharpen | scan::soJpeg, dpi));
    EXPECT_TRUE(dsm.images.empty());

    const std::vector<scan::TScanDocument> documents = scan::SplitDocuments(pages, {});
    const std::vector<std::pair<std::string, std::vector<int>>> expected = {
        {"", {0, 1}}, {"", {2}}, {"Vertrag Müller", {3, 4}}, {"Rechnung 17", {5}}};
    ASSERT_EQ(documents.size(), expected.size());
    for (std::size_t d = 0; d < expected.size(); ++d) {
        EXPECT_EQ(documents[d].Name, expected[d].first) << d;
        std::vector<int> shown;
        for (const std::string &file : documents[d].Files) shown.push_back(StoredPageNumber(file, dpi, 6));
        EXPECT_EQ(shown, expected[d].second) << d;
    }
}

// A poor copy's page that the barcode reader (Debian's build, its asserts on) aborts on: the run
// goes on, and the page is kept as an ordinary page of its document.
TEST(SeparatorSheet, PageTheReaderFailsOnIsKept)
{
    const QImage hostile = WithNoise(ContentPage(200, 4), {40, 0.02, -0.9901061328380818}, 636929467u);
    scan::TImageReader reader(scan::soJpeg);
    reader.Separators = scan::skPatchT | scan::skBarcode;
    for (const QImage &page : {ContentPage(200, 0), hostile, ContentPage(200, 1)}) reader.StorePicture(page);
    EXPECT_EQ(reader.SeparatorSheets, 0);
    scan::TPageFiles pages;
    pages.Files = reader.PageFiles;
    pages.Document = reader.PageDocument;
    pages.DocumentNames = reader.DocumentNames;
    const std::vector<scan::TScanDocument> documents = scan::SplitDocuments(pages, {});
    ASSERT_EQ(documents.size(), 1u);
    ASSERT_EQ(documents[0].Files.size(), 3u);
    EXPECT_EQ(StoredPageNumber(documents[0].Files[1], 200, 6), 4);
}

// Without separators asked for, the same sheets are pages like any other: one document.
TEST(SeparatorSheet, SheetsArePagesWhenNotAskedFor)
{
    scan::TImageReader reader(scan::soJpeg);
    reader.StorePicture(ContentPage(200, 0));
    reader.StorePicture(PatchSheet(200));
    reader.StorePicture(ContentPage(200, 1));
    scan::TPageFiles pages;
    pages.Files = reader.PageFiles;
    const std::vector<scan::TScanDocument> documents = scan::SplitDocuments(pages, {});
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].Files.size(), 3u);
}

// Blank backs (a duplex feeder's) left out by recognition keep every page in its own document:
// a document of blank backs alone is no document.
TEST(SeparatorSheet, BlankBacksLeftOutKeepTheSplit)
{
    ocr::TOcrOptions options;
    options.DropBlank = true;
    options.Recognise = options.Straighten = false;
    ocr::TOcrWorkers workers(options);
    scan::TImageReader reader(scan::soJpeg);
    reader.Recognition = &workers;
    reader.Separators = scan::skPatchT;
    QImage blank(PatchSheet(200).size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    for (const QImage &page : {ContentPage(200, 0), blank, PatchSheet(200), blank, PatchSheet(200), blank,
                               ContentPage(200, 1), blank})
        reader.StorePicture(page);
    ASSERT_EQ(reader.SeparatorSheets, 2);
    scan::TPageFiles pages;
    pages.Files = reader.PageFiles;
    pages.Recognised = std::move(reader.Recognised);
    pages.Document = reader.PageDocument;
    pages.DocumentNames = reader.DocumentNames;
    const scan::TScanText text = scan::FinishRecognition(pages, true);
    EXPECT_EQ(text.BlankPages, 4);
    const std::vector<scan::TScanDocument> documents = scan::SplitDocuments(pages, text.Words);
    ASSERT_EQ(documents.size(), 2u);
    for (int d = 0; d < 2; ++d) {
        ASSERT_EQ(documents[d].Files.size(), 1u) << d;
        EXPECT_EQ(StoredPageNumber(documents[d].Files[0], 200, 2), d);
        EXPECT_EQ(documents[d].Words.size(), 1u);
    }
}

}  // namespace
}  // namespace scan_test
