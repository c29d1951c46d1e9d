// The scan road's documents: names made from the profile's template and a barcode's text, safe as
// renamed files' names; a feeder batch through the scripted source written as one PDF per
// document; profiles kept in the settings; the standard profile's pages as the road always made them.
#include "explorer/scan/scan_document_facts.h"
#include "explorer/scan/scan_documents.h"
#include "explorer/scan/scan_name_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include <QComboBox>
#include <QPushButton>

#include "foundation/user_mode.h"
#include "ocr/page_recognition.h"
#include "platform/global_memory.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "scan/fake_source_manager.h"
#include "scan/feeder_run.h"
#include "scan/scan_profile.h"
#include "scan/scan_run.h"
#include "scan/scan_text.h"
#include "scan/scanner.h"
#include "scan/separator_pages.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::twain;
using scan_test::FeederRun;

// The settings in the test's folder, never beside the test program.
class ScopedSettings {
public:
    // Keeps the settings folder in use before the switch, so the destructor can put it back and
    // later tests read the settings they started with.
    explicit ScopedSettings(const fs::path &folder) : previous_(foundation::GetUserModeFolder())
    {
        // The folder is handed over with a slash appended, the same form the tests give
        // request.Folder.
        foundation::SetUserModeFolder(folder.string() + "/");
    }
    // Runs on scope exit, so the folder is restored even when an ASSERT leaves the test early.
    ~ScopedSettings() { foundation::SetUserModeFolder(previous_); }

private:
    std::string previous_;
};

// Counts a PDF's pages from qpdf's printed number; -1 when the command printed nothing.
int PdfPages(const fs::path &pdf)
{
    const std::string out = testsupport::captureCommand("qpdf --show-npages " + testsupport::shellQuoted(pdf.string()));
    return out.empty() ? -1 : std::stoi(out);
}

// The cases check these rules. Separators are dropped, not replaced, so "../../etc/passwd" gives
// "etcpasswd". Runs of dots shrink to one, outer blanks and leading dots go, and colon, question
// mark and control characters are removed. A name of only dots or slashes becomes empty. The last
// three cases check the kMaxDocumentName cap.
TEST(ScanDocuments, NamesCleanedAsRenamesCleanThem)
{
    // Longer than the cap, as the expected cut to kMaxDocumentName characters shows.
    const QString longName(300, u'x');
    const struct {
        QString text, expected;
    } cases[] = {
        {"Vertrag Müller", "Vertrag Müller"},
        {"../../etc/passwd", "etcpasswd"},
        {"a..b...c", "a.b.c"},
        {"  .versteckt ", "versteckt"},
        {"Rechnung: 17/2026?", "Rechnung 172026"},
        {"a\tb\x01" "c", "abc"},
        {"...", ""},
        {"/", ""},
        {longName, QString(explorer::kMaxDocumentName, u'x')},
        {QString(explorer::kMaxDocumentName - 1, u'y') + QString::fromUtf8("😀"), QString(explorer::kMaxDocumentName - 1, u'y')},
        {QString(explorer::kMaxDocumentName - 1, u'z') + QStringLiteral(" abc"), QString(explorer::kMaxDocumentName - 1, u'z')},
    };
    // The streamed text names the failing case in the test output.
    for (const auto &c : cases)
        EXPECT_EQ(explorer::CleanDocumentName(c.text), c.expected) << c.text.toStdString();
}

// Each case expands with name "Vertrag", date 2026-12-15 and number 3. {Datum} alone gives
// yyyy-MM-dd, and a format after the colon is used for the date. An unknown field or an unclosed
// brace stays as typed, and an empty template gives an empty name.
TEST(ScanDocuments, TemplateFields)
{
    const QDate date(2026, 12, 15);
    const struct {
        const char *nameTemplate;
        const char *expected;
    } cases[] = {
        {"{Name}", "Vertrag"},
        {"{Datum} {Name}", "2026-12-15 Vertrag"},
        {"{Datum:dd.MM.yyyy}-{Nr}", "15.12.2026-3"},
        {"Scan {Nr} {Unbekannt} {Name", "Scan 3 {Unbekannt} {Name"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(explorer::ExpandNameTemplate(QString::fromUtf8(c.nameTemplate), QStringLiteral("Vertrag"), date, 3),
                  QString::fromUtf8(c.expected))
            << c.nameTemplate;
}

// A document's facts fill their fields as filing names fill them; one it does not say goes with the
// blank before it, and with none of the named ones known the road's own name stands.
TEST(ScanDocuments, TemplateFactFields)
{
    // Builds a fact with only its value and currency set; every other member keeps its default.
    const auto fact = [](const char *value, const char *currency = "") {
        facts::TFact f;
        f.value = value;
        f.currency = currency;
        return f;
    };
    facts::TDocumentFacts invoice;
    invoice.date = fact("2026-11-03");
    invoice.sender = fact("Stadtwerke Musterstadt");
    invoice.kind = fact("Rechnung");
    invoice.amount = fact("357.00", "EUR");
    // Holds only the date fact, so sender, kind and amount are unknown.
    facts::TDocumentFacts dated;
    dated.date = invoice.date;
    const QDate scanned(2026, 12, 15);
    // Worked cases. The invoice has no {Nummer}, so it goes with its blank, ending the name at
    // "Rechnung". {Betrag} gives value and currency with a blank, "357.00 EUR". In the third case
    // the missing {Absender} goes and "2026-12-15 2026" is left. With no facts at all, a template
    // naming fact fields gives the plain name "Post". One naming none expands as usual, giving
    // "2026-12-15 Post 2".
    const struct {
        const char *nameTemplate;
        const facts::TDocumentFacts &facts;
        const char *expected;
    } cases[] = {
        {"{Belegdatum} {Absender} {Art} {Nummer}", invoice, "2026-11-03 Stadtwerke Musterstadt Rechnung"},
        {"{Belegdatum:dd.MM.yy}_{Betrag} ({Name})", invoice, "03.11.26_357.00 EUR (Post)"},
        {"{Datum} {Absender} {Belegdatum:yyyy}", dated, "2026-12-15 2026"},
        {"{Belegdatum} {Absender}", facts::TDocumentFacts{}, "Post"},
        {"{Datum} {Art} {Nr}", facts::TDocumentFacts{}, "Post"},
        {"{Datum} {Name} {Nr}", facts::TDocumentFacts{}, "2026-12-15 Post 2"},
    };
    for (const auto &c : cases) {
        const QString nameTemplate = QString::fromUtf8(c.nameTemplate);
        // The five-argument form takes the facts after the name "Post", the scan date and the
        // number 2.
        EXPECT_EQ(explorer::ExpandNameTemplate(nameTemplate, QStringLiteral("Post"), scanned, 2, c.facts),
                  QString::fromUtf8(c.expected))
            << c.nameTemplate;
    }
    // A fact field counts even with a format suffix. In the second template the only fact field,
    // "{Absender", is unclosed, so it names no facts.
    EXPECT_TRUE(explorer::NamesFacts(QStringLiteral("{Datum} {Betrag:x}")));
    EXPECT_FALSE(explorer::NamesFacts(QStringLiteral("{Datum:yyyy} {Name} {Nr} {Absender")));
}

// Recognition hands out words line by line with pixel boxes; the facts take lines and boxes with y up.
TEST(ScanDocuments, RecognisedWordsAsTheFactsText)
{
    // Each word gets a box 100 pixels wide and 30 high from its left and top.
    const auto word = [](const char *text, int left, int top) {
        return ocr::TOcrWord{text, left, top, left + 100, top + 30};
    };
    // Page 2 with three words at tops 98 to 102, two at top 150 (one of them empty), and two at
    // tops 400 and 401, far apart across the page.
    const facts::TFactPage page = explorer::FactPageOfWords(
        2, {word("Rechnung", 100, 100), word("Nr.", 220, 102), word("42", 330, 98), word("Datum:", 100, 150),
            word("", 220, 150), word("03.11.2026", 220, 150), word("rechts", 900, 400), word("links", 100, 401)});
    EXPECT_EQ(page.page, 2);
    std::vector<std::pair<std::string, int>> lines;
    for (const facts::TFactWord &w : page.words) lines.emplace_back(w.text, w.line);
    const std::vector<std::pair<std::string, int>> expected = {{"Rechnung", 0}, {"Nr.", 0},   {"42", 0},   {"Datum:", 1},
                                                               {"03.11.2026", 1}, {"rechts", 2}, {"links", 3}};
    // Words keep the order given and the empty one is left out. "rechts" and "links", one pixel
    // apart in height, still land on different lines, 2 and 3.
    EXPECT_EQ(lines, expected);
    ASSERT_TRUE(page.words[0].box);
    // The y values are negated: pixel rows 100 to 130 become -130 to -100, while left and right
    // stay 100 and 200.
    EXPECT_EQ(*page.words[0].box, (facts::TFactBox{100, -130, 200, -100}));
}

// The barcode's text names the file when it cleans to something; otherwise the typed name does. A
// name already taken in the folder gets the first free [n] suffix. "Eingang.pdf" and
// "Eingang[1].pdf" exist, so the next is "Eingang[2].pdf". When both names clean to nothing,
// "Scan" is used.
TEST(ScanDocuments, FileNameFromBarcodeTypedNameOrScanNumberedWhileTaken)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "Vertrag Müller.pdf", "x");
    testsupport::writeFile(dir / "Eingang.pdf", "x");
    testsupport::writeFile(dir / "Eingang[1].pdf", "x");
    explorer::TScanRequest request;
    request.Folder = QString::fromStdString(dir.path().string() + "/");
    request.TypedName = QStringLiteral("Eingang");
    const auto named = [](const std::string &text) {
        scan::TScanDocument document;
        document.Name = text;
        return document;
    };
    EXPECT_EQ(explorer::DocumentFileName(request, named("Vertrag Müller"), 1), "Vertrag Müller[1].pdf");
    EXPECT_EQ(explorer::DocumentFileName(request, named(""), 1), "Eingang[2].pdf");
    // "../.." cleans to an empty name, so it counts as no barcode.
    EXPECT_EQ(explorer::DocumentFileName(request, named("../.."), 1), "Eingang[2].pdf");
    request.Profile.NameTemplate = "{Datum:yyyy} {Name} {Nr}";
    request.Date = QDate(2026, 12, 15);
    // "a/b" cleans to "ab"; the template adds the year and the number 4.
    EXPECT_EQ(explorer::DocumentFileName(request, named("a/b"), 4), "2026 ab 4.pdf");
    request.Profile.NameTemplate = "{Name}";
    request.TypedName = QStringLiteral("///");
    EXPECT_EQ(explorer::DocumentFileName(request, named(""), 1), "Scan.pdf");
}

// A batch with patch code and barcode sheets through a profile that looks for both: one PDF per
// document in the profile's folder, named by the barcodes (a hostile one made safe, a taken name
// numbered), the typed name for the others; no sheet among the pages.
TEST(ScanDocuments, FeederBatchWrittenOnePdfPerNamedDocument)
{
    // Skipped without qpdf, which PdfPages needs.
    if (!testsupport::requireTools({"qpdf"})) return;
    using namespace scan_test;
    testsupport::TempDir dir;
    ScopedSettings settings(dir.path());
    const fs::path out = dir / "Ablage";
    fs::create_directories(out);
    testsupport::writeFile(out / "Rechnung 17.pdf", "schon da");
    constexpr int dpi = 200;
    // Trace: pages 0 and 1 end at the patch sheet and become "Post.pdf" with 2 pages. Page 2 ends
    // at the barcode sheet and gets the typed name; "Post.pdf" now exists, so it becomes
    // "Post[1].pdf". The barcode names the pages after it, 3 to 5. "Rechnung 17.pdf" is taken, so
    // they become "Rechnung 17[1].pdf". The QR code's path cleans to "etcVertrag" for page 6.
    FeederRun run({ContentPage(dpi, 0), ContentPage(dpi, 1), PatchSheet(dpi), ContentPage(dpi, 2),
                   BarcodeSheet(dpi, "Rechnung 17"), ContentPage(dpi, 3), ContentPage(dpi, 4), ContentPage(dpi, 5),
                   BarcodeSheet(dpi, "../../etc/Vertrag", "QRCode"), ContentPage(dpi, 6)},
                  dpi);
    explorer::TScanRequest request;
    request.Profile.Name = "Ablage";
    request.Profile.Recognise = false;
    // Separator kinds are bit flags, so one profile can look for both.
    request.Profile.Separators = scan::skPatchT | scan::skBarcode;
    request.Profile.NameTemplate = "{Name}";
    request.Folder = QString::fromStdString(out.string() + "/");
    request.TypedName = QStringLiteral("Post");
    const std::vector<std::string> written = explorer::ScanDocuments(request, &run.scanner);
    const std::vector<std::pair<std::string, int>> expected = {
        {"Post.pdf", 2}, {"Post[1].pdf", 1}, {"Rechnung 17[1].pdf", 3}, {"etcVertrag.pdf", 1}};
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(written[i], (out / expected[i].first).string());
        EXPECT_EQ(PdfPages(written[i]), expected[i].second) << expected[i].first;
    }
    // Numbering around the taken name left the existing file's bytes untouched.
    EXPECT_EQ(testsupport::readFile(out / "Rechnung 17.pdf"), "schon da");
}

// "Standard" scans as the road always did: 200 dpi in colour, each page a sharpened JPEG of
// quality 90 at the scan's pixel size, whatever profiles the user keeps beside it.
TEST(ScanDocuments, StandardProfilePagesUnchanged)
{
    // The page file is measured with ImageMagick's identify and the PDF's image taken out with
    // pdfimages.
    if (!testsupport::requireTools({"pdfimages", "identify"})) return;
    using namespace scan_test;
    testsupport::TempDir dir;
    ScopedSettings settings(dir.path());
    // The recognition setting is off in the settings folder.
    foundation::WriteUserModeBool(scan::kRecogniseKey, false);
    scan::TScanProfile own;
    own.Name = "Grau";
    own.Colour = scan::TScanColour::Grey;
    own.Resolution = 300;
    // A user profile differing in colour and resolution; the Standard checks below must not pick
    // up its values.
    scan::WriteScanProfiles({own});

    constexpr int dpi = 200;
    const QImage page = ContentPage(dpi, 2);
    FeederRun run({page}, dpi);
    // The bytes the feeder delivers for the page, rebuilt from the same page with the feeder's
    // noise, so the page store below can be fed the same scan.
    const std::vector<std::uint8_t> packed = PackedPage(WithNoise(page, kFeederNoise, 0), dpi);
    const std::vector<scan::TScanProfile> profiles = scan::ReadScanProfiles();
    // Standard comes first, then the user's "Grau".
    ASSERT_EQ(profiles.size(), 2u);
    explorer::TScanRequest request;
    request.Profile = profiles.front();
    request.Target = (dir / "Scan.pdf").string();
    ASSERT_EQ(explorer::ScanDocuments(request, &run.scanner), std::vector<std::string>{request.Target});
    // CapSet gives the value the scan set on the scripted source for that capability.
    EXPECT_EQ(run.CapSet(ICAP_XRESOLUTION), 200u);
    EXPECT_EQ(run.CapSet(ICAP_YRESOLUTION), 200u);
    EXPECT_EQ(run.CapSet(ICAP_PIXELTYPE), TW_UINT32{TWPT_RGB});

    // The page file the page store makes of that scan: sharpened, JPEG of quality 90, at the
    // scan's pixel size; the PDF holds its pixels losslessly.
    scan::TImageReader reader(scan::soSharpen | scan::soJpeg);
    // The packed bytes go through a global memory block, as a scan hands them over, at 200 dpi
    // both ways, page index 0.
    auto block = std::make_unique<platform::GlobalBlock>();
    block->bytes = packed;
    reader.StorePage(block.get(), dpi, dpi, 0);
    ASSERT_EQ(reader.PageFiles.size(), 1u);
    // identify prints the JPEG quality estimate, then width and height, which must match the page
    // image.
    EXPECT_EQ(testsupport::captureCommand("identify -format '%Q %w %h' " + testsupport::shellQuoted(reader.PageFiles[0])),
              "90 " + std::to_string(page.width()) + " " + std::to_string(page.height()));
    // pdfimages writes the PDF's first image as img-000.png beside the prefix.
    ASSERT_EQ(testsupport::runCommand("pdfimages -png " + testsupport::shellQuoted(request.Target) + " " +
                                      testsupport::shellQuoted((dir / "img").string())),
              0);
    const QImage inPdf(QString::fromStdString((dir / "img-000.png").string()));
    const QImage stored(QString::fromStdString(reader.PageFiles[0]));
    ASSERT_FALSE(inPdf.isNull());
    // Both are converted to RGB32 first, so only the pixels are compared, not the formats.
    EXPECT_TRUE(inPdf.convertToFormat(QImage::Format_RGB32) == stored.convertToFormat(QImage::Format_RGB32));
}

// Splits on whitespace into a set, so order and repeats are lost and punctuation stays on its
// word, as in "Herren,".
std::set<std::string> WordSet(const std::string &text)
{
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.insert(word);
    return words;
}

// Text of one page only: pdftotext from page n to page n, written to standard output by "-".
std::string PageText(const std::string &pdf, int page)
{
    const std::string n = std::to_string(page);
    return testsupport::captureCommand("pdftotext -f " + n + " -l " + n + " " + testsupport::shellQuoted(pdf) + " -");
}

// A compact profile writes the feeder's pages smaller than the road's own form (a text mask over a
// small background), in the same layout and as legible: the same text layer, and recognised again
// from the file's pixels alone, each page gives every word it says.
TEST(ScanDocuments, CompactProfileWritesSmallerPagesThatReadTheSame)
{
    if (!testsupport::requireTools({"pdftotext", "pdftoppm", "pdfimages"})) return;
    using namespace scan_test;
    testsupport::TempDir dir;
    ScopedSettings settings(dir.path());
    constexpr int dpi = 200;
    const std::vector<QImage> batch{ContentPage(dpi, 0), ContentPage(dpi, 1)};
    // Each call scans the same two pages through a fresh FeederRun. It returns the file only when
    // exactly one was written, otherwise an empty string, which the ASSERTs below catch.
    const auto scanned = [&](bool compact) {
        FeederRun run(batch, dpi);
        explorer::TScanRequest request;
        // No separators are set, so both pages go into one document.
        request.Profile.Name = compact ? "Klein" : "Standard";
        request.Profile.Compact = compact;
        request.Folder = QString::fromStdString(dir.path().string() + "/");
        request.TypedName = compact ? QStringLiteral("kompakt") : QStringLiteral("normal");
        const std::vector<std::string> written = explorer::ScanDocuments(request, &run.scanner);
        return written.size() == 1 ? written.front() : std::string();
    };
    const std::string normal = scanned(false), compact = scanned(true);
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(compact.empty());
    EXPECT_EQ(PdfPages(compact), 2);
    const auto size = [](const std::string &file) { return static_cast<double>(fs::file_size(file)); };
    // The compact file must be at most 40 % of the normal one's size.
    EXPECT_LE(size(compact), 0.4 * size(normal)) << size(compact) << " against " << size(normal);
    const std::string images = testsupport::captureCommand("pdfimages -list " + testsupport::shellQuoted(compact));
    // pdfimages -list shows a "stencil" image, the text mask over the background.
    EXPECT_NE(images.find("stencil"), std::string::npos) << images;

    ocr::TOcrOptions options;
    // Straightening is turned off for the rendered pages.
    options.Straighten = false;
    ocr::TPageRecognition recognition(options);
    for (int page = 1; page <= 2; ++page) {
        const std::set<std::string> layer = WordSet(PageText(compact, page));
        EXPECT_EQ(layer, WordSet(PageText(normal, page))) << page;
        // The words the content page prints, with the page's index (0 or 1) as the Vorgang number.
        const std::set<std::string> written = WordSet(
            "Sehr geehrte Damen und Herren, anbei erhalten Sie die Unterlagen zu Vorgang " + std::to_string(page - 1) +
            ". Die Lieferung erfolgt am Montag; bitte prüfen Sie die Ware. Mit freundlichen Grüßen Ihre Verwaltung");
        const fs::path picture = dir / ("seite" + std::to_string(page));
        // Renders just this page at 200 dpi in grey; -singlefile makes pdftoppm write picture +
        // ".png".
        ASSERT_EQ(testsupport::runCommand("pdftoppm -r 200 -gray -png -singlefile -f " + std::to_string(page) +
                                          " -l " + std::to_string(page) + " " + testsupport::shellQuoted(compact) +
                                          " " + testsupport::shellQuoted(picture.string())),
                  0);
        const QImage rendered(QString::fromStdString(picture.string() + ".png"));
        ASSERT_FALSE(rendered.isNull());
        std::set<std::string> again;
        // The rendered image enters recognition as a 200 dpi scan image, so only the file's pixels
        // are read.
        for (const ocr::TOcrWord &word : recognition.Process(scan::ToScanDib(rendered, 200)).Words) again.insert(word.Text);
        // Every word the page says is found in the layer and read again from the pixels.
        for (const std::string &word : written) {
            EXPECT_TRUE(layer.count(word)) << word << " on page " << page;
            EXPECT_TRUE(again.count(word)) << word << " on page " << page;
        }
    }
}

// A made scanned invoice, parted from a letter by a patch sheet: the invoice is named by the facts
// its recognised text says; the letter, which says none the template names, as the road names it.
TEST(ScanDocuments, ScannedInvoiceNamedByItsFacts)
{
    using namespace scan_test;
    testsupport::TempDir dir;
    ScopedSettings settings(dir.path());
    constexpr int dpi = 200;
    // The invoice's lines carry its number 2026-0042 and its date 14.12.2026.
    const QImage invoice = TextPage(
        dpi, {QStringLiteral("Stadtwerke Musterstadt · Postfach 10 20 · 12345 Musterstadt"), QStringLiteral("Frau"),
              QStringLiteral("Erika Mustermann"), QStringLiteral("Hauptstr. 5"), QStringLiteral("54321 Irgendwo"),
              QString(), QStringLiteral("Rechnung Nr. 2026-0042"), QStringLiteral("Rechnungsdatum: 14.12.2026"),
              QStringLiteral("Strom 1.200 kWh 300,00 €"), QStringLiteral("Gesamtbetrag 357,00 €")});
    // The patch sheet parts the invoice from the letter, giving two documents.
    FeederRun run({invoice, PatchSheet(dpi), ContentPage(dpi, 1)}, dpi);
    explorer::TScanRequest request;
    request.Profile.Name = "Belege";
    request.Profile.Separators = scan::skPatchT;
    request.Profile.NameTemplate = "{Belegdatum} {Nummer} {Name}";
    request.Folder = QString::fromStdString(dir.path().string() + "/");
    request.TypedName = QStringLiteral("Post");
    const std::vector<std::string> written = explorer::ScanDocuments(request, &run.scanner);
    // The invoice's date, 14.12.2026, appears as 2026-12-14. The letter says neither fact, so it
    // is named "Post" alone.
    const std::vector<std::string> expected = {(dir / "2026-12-14 2026-0042 Post.pdf").string(),
                                               (dir / "Post.pdf").string()};
    EXPECT_EQ(written, expected);
}

TEST(ScanProfiles, KeptInTheSettingsStandardFirstAndNeverStored)
{
    testsupport::TempDir dir;
    ScopedSettings settings(dir.path());
    // The global setting Standard's DropBlank is read from.
    foundation::WriteUserModeBool(scan::kDropBlankKey, true);
    scan::TScanProfile invoices;
    invoices.Name = "Rechnungen";
    invoices.Folder = "/home/a/Rechnungen";
    invoices.NameTemplate = "{Datum} {Name}";
    invoices.Resolution = 300;
    invoices.Colour = scan::TScanColour::BlackWhite;
    invoices.Recognise = false;
    invoices.DropBlank = true;
    invoices.Separators = scan::skBarcode;
    invoices.Compact = true;
    // Its 600 dpi must not come back, since Standard is not stored.
    scan::TScanProfile standard;  // "Standard" is never written
    standard.Resolution = 600;
    // Standard is given first to check that WriteScanProfiles skips it.
    scan::WriteScanProfiles({standard, invoices});
    std::vector<scan::TScanProfile> read = scan::ReadScanProfiles();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Name, "Standard");
    // Standard reads back at 200 dpi, not the 600 it was given.
    EXPECT_EQ(read[0].Resolution, 200);
    EXPECT_TRUE(read[0].DropBlank);  // from the recognition settings
    EXPECT_EQ(read[0].Separators, scan::skNone);
    const scan::TScanProfile &r = read[1];
    EXPECT_EQ(r.Name, "Rechnungen");
    EXPECT_EQ(r.Folder, invoices.Folder);
    EXPECT_EQ(r.NameTemplate, invoices.NameTemplate);
    EXPECT_EQ(r.Resolution, 300);
    EXPECT_EQ(r.Colour, scan::TScanColour::BlackWhite);
    // Black and white maps to image format 0.
    EXPECT_EQ(scan::ImageFormatOf(r.Colour), 0);
    EXPECT_FALSE(r.Recognise);
    EXPECT_TRUE(r.DropBlank);
    EXPECT_EQ(r.Separators, scan::skBarcode);
    EXPECT_TRUE(r.Compact);
    EXPECT_FALSE(read[0].Compact);  // "Scan.Kompakt" is off

    // Hand-edited values: out of range brought back, a repeated or empty name left out.
    foundation::WriteUserModeInteger(scan::kProfileCountKey, 4);
    // Brought back to kMaxResolution.
    foundation::WriteUserModeInteger("Scan.Profil1.Aufloesung", 5000);
    // An unknown colour name reads as Colour.
    foundation::WriteUserModeString("Scan.Profil1.Farbe", "lila");
    // Only the known separator bits, patch code and barcode, are kept from 0xFF.
    foundation::WriteUserModeInteger("Scan.Profil1.Trennblaetter", 0xFF);
    foundation::WriteUserModeString("Scan.Profil2.Name", "Rechnungen");
    foundation::WriteUserModeString("Scan.Profil3.Name", "");
    foundation::WriteUserModeString("Scan.Profil4.Name", "Standard");
    read = scan::ReadScanProfiles();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Resolution, scan::kMaxResolution);
    EXPECT_EQ(read[1].Colour, scan::TScanColour::Colour);
    EXPECT_EQ(read[1].Separators, scan::skPatchT | scan::skBarcode);
}

}  // namespace

namespace {

// The name entry offers the profiles only when the user keeps some; the one chosen last comes first.
TEST(ScanNameForm, ProfileChoiceOnlyWithProfilesOfTheUsersOwn)
{
    testsupport::TempDir dir;
    // Points the common documents folder at the test's folder.
    testsupport::ScopedEnv documents("LARKSPAN_COMMON_DOCUMENTS", dir.path().c_str());
    ScopedSettings settings(dir.path());  // the name entry keeps its suggestions there
    // A single default profile, which is Standard, so no choice is offered.
    explorer::TScanNameForm plain(std::vector<scan::TScanProfile>(1));
    EXPECT_EQ(plain.ProfileBox(), nullptr);
    // Without the box the form keeps the plain name entry's size.
    EXPECT_EQ(plain.size(), ui::TFileNameEdit().size());
    EXPECT_EQ(plain.Profile().Name, "Standard");

    scan::TScanProfile grey, invoices;
    grey.Name = "Grau";
    invoices.Name = "Rechnungen";
    // The second argument is the profile chosen last, selected first.
    explorer::TScanNameForm form({scan::TScanProfile{}, grey, invoices}, "Rechnungen");
    ASSERT_NE(form.ProfileBox(), nullptr);
    EXPECT_EQ(form.ProfileBox()->count(), 3);
    EXPECT_EQ(form.ProfileBox()->currentText(), "Rechnungen");
    EXPECT_EQ(form.Profile().Name, "Rechnungen");
    form.ProfileBox()->setCurrentIndex(1);
    EXPECT_EQ(form.Profile().Name, "Grau");
    // The button stays inside the form and clear of the profile box.
    EXPECT_TRUE(form.rect().contains(form.FlatButton1->geometry()));
    EXPECT_FALSE(form.FlatButton1->geometry().intersects(form.ProfileBox()->geometry()));
    // A last choice not among the profiles falls back to the first, Standard.
    EXPECT_EQ(explorer::TScanNameForm({scan::TScanProfile{}, grey}, "weg").Profile().Name, "Standard");
}

}  // namespace
