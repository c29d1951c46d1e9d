// The program orvik-ocr as a user runs it: its outputs read back by outside tools and our reader,
// and every refusal with exit code 2 and nothing written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include <QImage>

#include "ocr/made_page.h"
#include "ocr/ocr_command.h"
#include "ocr/ocr_workers.h"
#include "ocr/picture_pages.h"
#include "ocr/scanned_pdf.h"
#include "ocr/searchable_pdf.h"
#include "pdf/canvas/null_canvas.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "platform/clock.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
    int Exit = -1;
    std::string Err;
};

class OrvikOcr : public ::testing::Test {
protected:
    TRun Run(const std::string &arguments)
    {
        const fs::path err = dir / "stderr.txt";
        TRun run;
        run.Exit = testsupport::runCommand(std::string(ORVIK_OCR) + " " + arguments + " 2>" + err.string() + " >>" +
                                           (dir / "stdout.txt").string());
        run.Err = testsupport::readFile(err);
        return run;
    }
    std::string Text(const fs::path &pdf)
    {
        const fs::path txt = dir / "text.txt";
        EXPECT_EQ(testsupport::runCommand("pdftotext -enc UTF-8 " + pdf.string() + " " + txt.string()), 0);
        return testsupport::readFile(txt);
    }
    // A picture file with known German text; dpi 0 writes no resolution.
    fs::path Picture(const std::string &name, int dpi = 200)
    {
        QImage page = ocrtest::TextPage({"Rechnung für Jürgen Müller", "Größe: zwölf Kisten"}, 900, 260);
        page.setDotsPerMeterX(static_cast<int>(std::max(dpi, 1) / 0.0254 + 0.5));
        page.setDotsPerMeterY(page.dotsPerMeterX());
        const fs::path path = dir / name;
        EXPECT_TRUE(page.save(QString::fromStdString(path.string())));
        if (dpi == 0) {
            // Qt always writes the resolution chunk (length, "pHYs", 9 bytes, CRC): cut it out.
            std::string bytes = testsupport::readFile(path);
            const std::size_t at = bytes.find("pHYs");
            EXPECT_NE(at, std::string::npos);
            bytes.erase(at - 4, 4 + 4 + 9 + 4);
            testsupport::writeFile(path, bytes);
        }
        return path;
    }
    fs::path BlankPicture(const std::string &name)
    {
        QImage page(400, 560, QImage::Format_Grayscale8);
        page.fill(Qt::white);
        const fs::path path = dir / name;
        EXPECT_TRUE(page.save(QString::fromStdString(path.string())));
        return path;
    }
    // An image-only PDF of two pages: our writer with no words.
    fs::path ImageOnlyPdf(const std::string &name)
    {
        std::vector<ocr::TOcrPage> pages(2);
        pages[0].Image = ocr::TPicturePages(Picture("p.png").string()).Load(0);
        pages[1].Image = pages[0].Image;
        const fs::path path = dir / name;
        testsupport::writeFile(path, ocr::ScannedPdf(pages, false));
        return path;
    }

    testsupport::TempDir dir;
};

}  // namespace

TEST_F(OrvikOcr, PicturesBecomeASearchablePdfBlankPagesLeftOut)
{
    if (!testsupport::requireTools({"pdftotext", "qpdf", "pdfinfo", "/usr/bin/convert"})) return;
    const fs::path png = Picture("a.png", 0);
    const fs::path jpg = dir / "b.jpg";
    ASSERT_EQ(testsupport::runCommand("/usr/bin/convert " + Picture("b.png", 300).string() + " " + jpg.string()), 0);
    const fs::path tif = dir / "c.tif";
    ASSERT_EQ(testsupport::runCommand("/usr/bin/convert " + Picture("c1.png").string() + " " + BlankPicture("c2.png").string() +
                                      " " + tif.string()),
              0);
    const fs::path out = dir / "out.pdf";
    const TRun run = Run("--no-blank " + png.string() + " " + jpg.string() + " " + tif.string() + " -o " + out.string());
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Err.find("1 leere Seite weggelassen"), std::string::npos) << run.Err;
    EXPECT_EQ(testsupport::runCommand("qpdf --check " + out.string() + " >/dev/null"), 0);
    const std::string text = Text(out);
    for (const char *word : {"Müller", "Größe", "zwölf"}) EXPECT_NE(text.find(word), std::string::npos) << text;

    // Three pages, each the picture's size at its resolution: 900 x 260 pixels at 200 dpi (also
    // when the file names none) and at 300 dpi.
    const fs::path info = dir / "info.txt";
    ASSERT_EQ(testsupport::runCommand("pdfinfo -f 1 -l 3 " + out.string() + " >" + info.string()), 0);
    const std::string pages = testsupport::readFile(info);
    EXPECT_NE(pages.find("Pages:           3"), std::string::npos) << pages;
    EXPECT_NE(pages.find("Page    1 size:  324 x 94 pts"), std::string::npos) << pages;
    EXPECT_NE(pages.find("Page    2 size:  216 x 62 pts"), std::string::npos) << pages;
    EXPECT_NE(pages.find("Page    3 size:  324 x 94 pts"), std::string::npos) << pages;
}

TEST_F(OrvikOcr, PdfGetsItsTextLayerAsAnUpdateTheOriginalBytesKept)
{
    if (!testsupport::requireTools({"pdftotext", "qpdf"})) return;
    const fs::path pdf = ImageOnlyPdf("scan.pdf");
    const std::string original = testsupport::readFile(pdf);
    EXPECT_EQ(Text(pdf).find("Müller"), std::string::npos);

    // A file of the caller's with set-id and execute bits keeps its read and write bits only.
    ASSERT_EQ(chmod(pdf.c_str(), 06777), 0);
    const TRun run = Run("--in-place " + pdf.string());
    EXPECT_EQ(run.Exit, 0) << run.Err;
    struct stat st {};
    ASSERT_EQ(stat(pdf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    const std::string updated = testsupport::readFile(pdf);
    ASSERT_GT(updated.size(), original.size());
    EXPECT_EQ(updated.compare(0, original.size(), original), 0) << "the original bytes changed";
    EXPECT_EQ(testsupport::runCommand("qpdf --check " + pdf.string() + " >/dev/null"), 0);
    const std::string text = Text(pdf);
    EXPECT_NE(text.find("Jürgen Müller"), std::string::npos) << text;
    EXPECT_NE(text.find("Größe"), std::string::npos) << text;
    {
        pdf::TSmartPDFLink link(pdf, "", true);
        ASSERT_TRUE(link.OK());
        EXPECT_EQ(link.Document()->GetPageCount(), 2);
    }

    // Pages with text are left alone: a second run adds nothing.
    const TRun again = Run("--in-place " + pdf.string());
    EXPECT_EQ(again.Exit, 0) << again.Err;
    EXPECT_NE(again.Err.find("Seiten mit Text unverändert: 1, 2"), std::string::npos) << again.Err;
    EXPECT_EQ(testsupport::readFile(pdf), updated);

    // Into another file: the input stays as it is.
    const fs::path copy = dir / "copy.pdf";
    const fs::path fresh = ImageOnlyPdf("fresh.pdf");
    const std::string freshBytes = testsupport::readFile(fresh);
    EXPECT_EQ(Run(fresh.string() + " -o " + copy.string()).Exit, 0);
    EXPECT_EQ(testsupport::readFile(fresh), freshBytes);
    EXPECT_EQ(testsupport::readFile(copy).compare(0, freshBytes.size(), freshBytes), 0);
}

// A page that keeps no text: written, exit 3, the page named.
TEST_F(OrvikOcr, PagesWithoutTextAreNamedWithExitThree)
{
    const fs::path out = dir / "out.pdf";
    const TRun run = Run(Picture("a.png").string() + " " + BlankPicture("b.png").string() + " -o " + out.string());
    EXPECT_EQ(run.Exit, 3) << run.Err;
    EXPECT_NE(run.Err.find("Seite 2 ohne Text"), std::string::npos) << run.Err;
    EXPECT_TRUE(fs::exists(out));
}

// A signature or an e-invoice is never changed in place: refused before any page is read, the
// bytes kept, "Speichern unter" offered (an exit of its own, so that Orvik offers the copy); a copy
// into another file still gets its layer.
TEST_F(OrvikOcr, SignedOrInvoicePdfIsRefusedInPlace)
{
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>";
    const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string xml = "<< /Type /EmbeddedFile /Length 6 >>\nstream\n<x/>\n\nendstream";
    const struct {
        const char *name;
        std::vector<std::string> objects;
        const char *reason;
    } cases[] = {
        {"sigflags", {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /SigFlags 3 >> >>", pages, page},
         "signiert"},
        {"signed field",
         {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>", pages, page,
          "<< /FT /Sig /T (Unterschrift) /V << /Type /Sig /ByteRange [0 10 20 30] /Contents <00> >> >>"},
         "signiert"},
        {"factur-x",
         {"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(factur-x.xml) 4 0 R] >> >> >>",
          pages, page, "<< /Type /Filespec /F (factur-x.xml) /EF << /F 5 0 R >> >>", xml},
         "E-Rechnung"},
        {"zugferd in a kid",
         {"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Kids [4 0 R] >> >> >>", pages, page,
          "<< /Names [(a) << /Type /Filespec /UF (ZUGFeRD-invoice.xml) /EF << /F 5 0 R >> >>] >>", xml},
         "E-Rechnung"},
        {"related data",
         {"<< /Type /Catalog /Pages 2 0 R /AF [4 0 R] >>", pages, page,
          "<< /Type /Filespec /F (rechnung.xml) /AFRelationship /Alternative /EF << /F 5 0 R >> >>", xml},
         "E-Rechnung"},
    };
    for (const auto &c : cases) {
        const fs::path pdf = dir / (std::string(c.name) + ".pdf");
        testsupport::writeFile(pdf, testsupport::pdfOfObjects(c.objects));
        const std::string before = testsupport::readFile(pdf);
        const TRun run = Run("--in-place '" + pdf.string() + "'");
        EXPECT_EQ(run.Exit, ocr::kExitRefused) << c.name << "\n" << run.Err;
        EXPECT_NE(run.Err.find(c.reason), std::string::npos) << c.name << "\n" << run.Err;
        EXPECT_NE(run.Err.find("Speichern unter"), std::string::npos) << c.name << "\n" << run.Err;
        EXPECT_EQ(run.Err.find("Seite 1"), std::string::npos) << c.name << ": read before refused\n" << run.Err;
        EXPECT_EQ(testsupport::readFile(pdf), before) << c.name;
    }
    // An attachment of another name is no invoice.
    const fs::path other = dir / "other.pdf";
    testsupport::writeFile(other, testsupport::pdfOfObjects({
                                      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(notiz.xml) 4 0 R] >> >> >>",
                                      pages, page, "<< /Type /Filespec /F (notiz.xml) /EF << /F 5 0 R >> >>", xml}));
    EXPECT_EQ(Run("--in-place " + other.string()).Exit, 3);  // its one page is empty
    const TRun copy = Run((dir / "sigflags.pdf").string() + " -o " + (dir / "copy.pdf").string());
    EXPECT_NE(copy.Err.find("signiert"), std::string::npos) << copy.Err;
    EXPECT_EQ(copy.Exit, 3) << copy.Err;
}

TEST_F(OrvikOcr, HelpAndEveryRefusal)
{
    EXPECT_EQ(Run("--help").Exit, 0);
    EXPECT_NE(testsupport::readFile(dir / "stdout.txt").find("Aufruf: orvik-ocr"), std::string::npos);

    const std::string png = Picture("a.png").string();
    const std::string pdf = ImageOnlyPdf("scan.pdf").string();
    const std::string taken = (dir / "taken.pdf").string();
    testsupport::writeFile(taken, "keep");
    const fs::path encrypted = dir / "locked.pdf";
    if (!testsupport::requireTools({"qpdf"})) return;
    ASSERT_EQ(testsupport::runCommand("qpdf --encrypt u o 256 -- " + pdf + " " + encrypted.string()), 0);
    const fs::path readOnly = dir / "readonly.pdf";
    fs::copy_file(pdf, readOnly);
    chmod(readOnly.c_str(), 0444);
    const fs::path lockedFolder = dir / "locked";
    fs::create_directory(lockedFolder);
    chmod(lockedFolder.c_str(), 0555);
    const fs::path link = dir / "link.pdf";
    fs::create_symlink(pdf, link);
    const std::string notImage = (dir / "note.txt").string();
    testsupport::writeFile(notImage, "kein Bild");
    const std::string out = (dir / "out.pdf").string();

    // A target the safe-write road refuses has an exit of its own: a copy elsewhere may be written.
    const int refused = ocr::kExitRefused;
    const struct {
        std::string arguments, reason;
        int exit = ocr::kExitError;
    } cases[] = {
        {"", "keine Eingabedatei"},
        {png, "keine Ausgabedatei"},
        {"--bogus " + png + " -o " + out, "unbekannte Option --bogus"},
        {png + " -o " + taken, "besteht schon"},
        {png + " -o " + png, "ist eine Eingabedatei"},
        {"--in-place " + png, "nur für eine PDF-Datei"},
        {pdf + " -o " + pdf, "ist eine Eingabedatei"},
        {"--pdfa " + pdf + " -o " + out, "--pdfa gilt nur für Bilder"},
        {"--no-blank --in-place " + pdf, "--no-blank nicht mit --in-place"},
        {"--compact " + pdf + " -o " + out, "--compact gilt nur für Bilder"},
        {"--redo-text " + png + " -o " + out, "--redo-text gilt nur für eine PDF-Datei"},
        {pdf + " " + png + " -o " + out, "eine PDF-Datei nur allein"},
        {"--in-place " + encrypted.string(), "verschlüsselt"},
        {"--in-place " + readOnly.string(), "schreibgeschützt", refused},
        {"--in-place " + link.string(), "symbolischer Link", refused},
        {png + " -o " + (lockedFolder / "x.pdf").string(), "schreibgeschützt", refused},
        {"--lang deu+xyz " + png + " -o " + out, "tesseract-ocr-xyz"},
        {notImage + " -o " + out, "kein PNG-, JPEG- oder TIFF-Bild"},
        {(dir / "missing.png").string() + " -o " + out, "Datei fehlt"},
    };
    const std::string encryptedBytes = testsupport::readFile(encrypted);
    for (const auto &c : cases) {
        const TRun run = Run(c.arguments);
        EXPECT_EQ(run.Exit, c.exit) << c.arguments << "\n" << run.Err;
        EXPECT_NE(run.Err.find(c.reason), std::string::npos) << c.arguments << "\n" << run.Err;
        EXPECT_FALSE(fs::exists(out)) << c.arguments;
    }
    EXPECT_EQ(testsupport::readFile(taken), "keep");
    EXPECT_EQ(testsupport::readFile(encrypted), encryptedBytes);
    EXPECT_EQ(testsupport::readFile(readOnly), testsupport::readFile(pdf));
    // No temporary file stays behind.
    for (const auto &entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();

    // Without any language data the reason names the package to install.
    testsupport::TempDir empty;
    testsupport::ScopedEnv tessdata("TESSDATA_PREFIX", empty.path().c_str());
    const TRun run = Run(png + " -o " + out);
    EXPECT_EQ(run.Exit, 2);
    EXPECT_NE(run.Err.find("tesseract-ocr-deu"), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(out));
    chmod(lockedFolder.c_str(), 0755);
}

// The help's command lines name every option it describes, and the parser takes each name it
// describes (short and long); an option described but left out of the command lines, or named in
// them but not described, is found here.
TEST(OrvikOcrUsage, CommandLinesAndDescriptionsNameTheSameOptions)
{
    const std::string usage = ocr::kOcrUsage;
    const std::string commandLines = usage.substr(0, usage.find("\n\n"));
    const std::regex optionName("(^|[\\s\\[,])(--?[a-z][-a-z]*)");
    const auto namesIn = [&](const std::string &text) {
        std::set<std::string> names;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), optionName); it != std::sregex_iterator(); ++it)
            names.insert((*it)[2]);
        return names;
    };
    std::set<std::string> described;
    std::istringstream lines(usage.substr(commandLines.size()));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -"))
            continue;
        // "  -l, --lang L   text": the names stand before the first double blank.
        const std::set<std::string> names = namesIn(line.substr(0, line.find("  ", 2)));
        ASSERT_FALSE(names.empty()) << line;
        EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                [&](const std::string &name) { return namesIn(commandLines).count(name) > 0; }))
            << line << "\nnot in the command lines:\n" << commandLines;
        for (const std::string &name : names) {
            described.insert(name);
            EXPECT_NO_THROW(ocr::ParseOcrCommand({name, "deu", "in.png", "-o", "out.pdf"})) << name;
        }
    }
    for (const std::string &name : namesIn(commandLines))
        EXPECT_TRUE(described.count(name)) << name << " is in the command lines but not described";
    EXPECT_TRUE(described.count("--progress"));
}

// Progress lines on request (Orvik reads them from a pipe); a run asked to stop writes nothing.
TEST_F(OrvikOcr, ProgressOnRequestAndCancelWritesNothing)
{
    const std::string png = Picture("a.png").string();
    const fs::path out = dir / "out.pdf";
    const TRun run = Run("--progress " + png + " " + png + " -o " + out.string());
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Err.find("Seite 1 von 2\nSeite 2 von 2\n"), std::string::npos) << run.Err;

    const fs::path cancelled = dir / "cancelled.pdf";
    ocr::TOcrCommand command = ocr::ParseOcrCommand({png, png, "-o", cancelled.string()});
    std::ostringstream err;
    int asked = 0;
    ocr::TOcrHooks hooks;
    hooks.Cancelled = [&] { return ++asked > 1; };
    EXPECT_EQ(ocr::RunOcrCommand(command, {}, err, false, hooks), ocr::kExitError);
    EXPECT_NE(err.str().find("abgebrochen"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(cancelled));
}

namespace {

// A PNG of a few bytes whose header claims width x height pixels of 8-bit grey.
std::string PngClaiming(std::uint32_t width, std::uint32_t height)
{
    const auto bigEndian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xFF),
                           static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
    };
    const auto chunk = [&](const std::string &type, const std::string &data) {
        const std::string body = type + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()));
        return bigEndian(static_cast<std::uint32_t>(data.size())) + body + bigEndian(static_cast<std::uint32_t>(crc));
    };
    // 8 bits, grey, deflate, no filter, no interlace.
    const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x00\x00\x00\x00", 5);
    // One row's start, deflated: the rest of the claimed rows never come.
    const std::string idat("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", "");
}

}  // namespace

// A picture is measured from its header before it is decoded: one claiming more pixels than an
// A3 page at 600 dpi is refused at once with its size, exit 2, nothing written.
TEST_F(OrvikOcr, PicturesLargerThanTheCapAreRefusedFromTheirHeaders)
{
    const struct {
        std::uint32_t width, height;
        const char *reason;
    } cases[] = {
        {1000000, 1000000, "a.png: das Bild ist 1000000 × 1000000 Pixel groß; mehr als ein A3-Blatt mit 600 dpi"},
        {30000, 30000, "a.png: das Bild ist 30000 × 30000 Pixel groß"},
        {7017, 9922, "a.png: das Bild ist 7017 × 9922 Pixel groß"},
    };
    const fs::path out = dir / "out.pdf";
    for (const auto &c : cases) {
        const std::string png = PngClaiming(c.width, c.height);
        EXPECT_LE(png.size(), 69u);
        testsupport::writeFile(dir / "a.png", png);
        const TRun run = Run((dir / "a.png").string() + " " + Picture("b.png").string() + " -o " + out.string());
        EXPECT_EQ(run.Exit, ocr::kExitError) << run.Err;
        EXPECT_NE(run.Err.find(c.reason), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(out));
    }
    // At the cap, the header passes; the missing rows are then found out by decoding.
    testsupport::writeFile(dir / "a.png", PngClaiming(7016, 9922));
    EXPECT_NO_THROW(ocr::TPicturePages((dir / "a.png").string()));
}

namespace {

// A TIFF of that many white 8 x 8 pages, uncompressed, each page's directory after its rows.
std::string TinyTiffPages(int pages)
{
    std::string out("II*\0\0\0\0\0", 8);
    const auto put = [&out](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
    };
    std::size_t link = 4;
    for (int page = 0; page < pages; ++page) {
        const std::uint32_t rows = static_cast<std::uint32_t>(out.size());
        out.append(8, '\0');
        put(link, static_cast<std::uint32_t>(out.size()), 4);
        // Width, length, bits, no compression, white is zero, strip, samples, rows per strip, strip bytes.
        const std::uint32_t entries[][4] = {{256, 3, 1, 8}, {257, 3, 1, 8}, {258, 3, 1, 1}, {259, 3, 1, 1},
                                            {262, 3, 1, 0}, {273, 4, 1, rows}, {277, 3, 1, 1}, {278, 3, 1, 8},
                                            {279, 4, 1, 8}};
        out.append(2, '\0');
        put(out.size() - 2, std::size(entries), 2);
        for (const auto &e : entries) {
            out.append(12, '\0');
            const std::size_t at = out.size() - 12;
            put(at, e[0], 2);
            put(at + 2, e[1], 2);
            put(at + 4, e[2], 4);
            put(at + 8, e[3], e[1] == 3 ? 2 : 4);
        }
        link = out.size();
        out.append(4, '\0');
    }
    return out;
}

}  // namespace

// A run has a budget: more pages than it allows (a page tree of a few KB that names millions) are
// refused before any is read, and reading that passes its CPU time ends
// the run; each with its reason, exit 2 and nothing written. The CPU budget of 0 is spent before
// the first page whatever the machine's speed.
TEST_F(OrvikOcr, AFileBeyondItsBudgetIsRefusedWritingNothing)
{
    const char *const bombs[] = {"page_tree_1m_kids_packed.pdf", "page_tree_dag_40_levels.pdf"};
    ASSERT_TRUE(testsupport::makeHostilePdfs(dir.path(), {std::begin(bombs), std::end(bombs)}));
    const fs::path out = dir / "out.pdf";
    for (const char *bomb : bombs) {
        const TRun run = Run((dir / bomb).string() + " -o " + out.string());
        EXPECT_EQ(run.Exit, ocr::kExitError) << bomb << "\n" << run.Err;
        EXPECT_NE(run.Err.find("zu aufwendig: mehr als 2000 Seiten; nichts geschrieben"), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(out));
    }

    testsupport::writeFile(dir / "pages.tif", TinyTiffPages(3));
    ASSERT_EQ(ocr::TPicturePages((dir / "pages.tif").string()).Count(), 3);
    const std::string pdf = ImageOnlyPdf("scan.pdf").string();
    pdf::TFileBudget onePage;
    onePage.pages = 1;
    pdf::TFileBudget noCpu;
    noCpu.cpu = std::chrono::nanoseconds(0);
    const struct {
        std::string input;
        pdf::TFileBudget budget;
        const char *reason;
    } cases[] = {
        {(dir / "pages.tif").string(), onePage, "zu aufwendig: mehr als 1 Seiten; nichts geschrieben"},
        {pdf, onePage, "zu aufwendig: mehr als 1 Seiten; nichts geschrieben"},
        {(dir / "pages.tif").string(), noCpu, "zu aufwendig: das Lesen braucht mehr als 0 s Rechenzeit"},
        {pdf, noCpu, "zu aufwendig: das Lesen braucht mehr als 0 s Rechenzeit"},
    };
    for (const auto &c : cases) {
        ocr::TOcrCommand command = ocr::ParseOcrCommand({c.input, "-o", out.string()});
        command.Budget = c.budget;
        std::ostringstream err;
        EXPECT_EQ(ocr::RunOcrCommand(command, {}, err, false), ocr::kExitError) << c.input;
        EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(out));
    }
}

// The recognition threads' time is bounded by the pages of a run: a TIFF of more than a run may
// have (a few bytes a page) is refused from its directories before any page is decoded, and the
// chain is followed only one directory past the allowance.
TEST_F(OrvikOcr, ARunOfMorePagesThanAllowedIsRefusedBeforeDecoding)
{
    const fs::path tif = dir / "pages.tif";
    testsupport::writeFile(tif, TinyTiffPages(ocr::kMaxRunPages + 1));
    EXPECT_EQ(ocr::TPicturePages(tif.string(), 2).Count(), 3);
    EXPECT_EQ(ocr::TPicturePages(tif.string()).Count(), ocr::kMaxRunPages + 1);
    const fs::path out = dir / "out.pdf";
    for (const std::vector<std::string> &inputs :
         {std::vector<std::string>{tif.string()}, std::vector<std::string>{Picture("p.png").string(), tif.string()}}) {
        std::vector<std::string> arguments = inputs;
        arguments.insert(arguments.end(), {"-o", out.string()});
        int decoded = 0;
        ocr::TOcrHooks hooks;
        hooks.PagesHeld = [&decoded](int) { ++decoded; };
        std::ostringstream err;
        EXPECT_EQ(ocr::RunOcrCommand(ocr::ParseOcrCommand(arguments), {}, err, false, hooks), ocr::kExitError);
        EXPECT_NE(err.str().find("zu aufwendig: mehr als 2000 Seiten; nichts geschrieben"), std::string::npos) << err.str();
        EXPECT_EQ(decoded, 0);
        EXPECT_FALSE(fs::exists(out));
    }
}

namespace {

// Canvases that draw nothing, each fill taking fill of CPU time on clock.
pdf::TPDFCanvasFactory SlowCanvas(platform::ManualClock &clock, std::chrono::nanoseconds fill)
{
    class TSlowCanvas : public pdf::TPDFNullCanvas {
    public:
        TSlowCanvas(platform::ManualClock &clock, std::chrono::nanoseconds fill)
            : pdf::TPDFNullCanvas(true), clock_(clock), fill_(fill) {}
        void FillPath() override { clock_.spend(fill_); }

    private:
        platform::ManualClock &clock_;
        std::chrono::nanoseconds fill_;
    };
    return [&clock, fill](pdf::TPDFBitmap &, const pdf::TGDIPlusSettings &) {
        return std::unique_ptr<pdf::TPDFGenericCanvas>(std::make_unique<TSlowCanvas>(clock, fill));
    };
}

}  // namespace

// A page the render gives up on (here: each fill takes a second of CPU time) is named in the words
// the viewer uses for it, in German.
TEST_F(OrvikOcr, APageOverTheRenderLimitsIsNamedInTheViewersWords)
{
    std::string fills;
    for (int i = 0; i < 100; ++i) fills += "0 0 612 792 re f ";
    const fs::path path = dir / "fills.pdf";
    testsupport::writeFile(path, testsupport::pdfOfPages({fills}, "/MediaBox [0 0 612 792]"));
    platform::ManualClock clock;
    const platform::ScopedClock scoped(clock);
    const pdf::TPDFCanvasFactory slow = SlowCanvas(clock, std::chrono::seconds(1));
    ocr::TOcrOptions options;
    ocr::TPageRecognition recognition(options);
    const ocr::TPdfLayerResult result = ocr::AddTextLayers(path.string(), recognition, slow);
    EXPECT_EQ(result.PagesWithoutText, std::vector<int>{1});
    EXPECT_EQ(result.Problems, std::vector<std::string>{
                                   "Die Seite kann nicht gezeigt werden: Sie braucht länger, als eine Darstellung dauern darf."});
}

// A page's drawing leaves room for the run around it, and a file's pages together get no more
// than the file's reading time: each fill of these pages takes 100 ms of CPU time.
TEST_F(OrvikOcr, PagesAreDrawnWithinWhatTheRunLeavesThem)
{
    const auto fills = [](int count) {
        std::string content;
        for (int i = 0; i < count; ++i) content += "0 0 612 792 re f ";
        return content;
    };
    const struct {
        const char *what;
        std::vector<std::string> pages;
        std::vector<int> cut;              // the pages stopped by their time
        std::chrono::milliseconds most;    // the CPU time all pages may take together
    } cases[] = {
        // 100 s: stopped at the page's time, short of the renderer's 20 s.
        {"one page past any limit", {fills(1000)}, {1}, ocr::kPageRenderTime},
        // 15 s each: the second gets the 5 s the file's 20 s leave.
        {"two pages within the page's time", {fills(150), fills(150)}, {2}, std::chrono::seconds(20)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / "fills.pdf";
        // Narrow pages: the drawn page is recognised in a moment, and each fill crosses rows enough
        // for the render to read its clock at every one.
        testsupport::writeFile(path, testsupport::pdfOfPages(c.pages, "/MediaBox [0 0 36 792]"));
        platform::ManualClock clock;
        const platform::ScopedClock scoped(clock);
        const pdf::TPDFCanvasFactory slow = SlowCanvas(clock, std::chrono::milliseconds(100));
        ocr::TOcrOptions options;
        ocr::TPageRecognition recognition(options);
        const ocr::TPdfLayerResult result = ocr::AddTextLayers(path.string(), recognition, slow);
        std::vector<int> cut;
        for (std::size_t i = 0; i < result.PagesWithoutText.size(); ++i)
            if (result.Problems[i].find("länger, als eine Darstellung dauern darf") != std::string::npos)
                cut.push_back(result.PagesWithoutText[i]);
        EXPECT_EQ(cut, c.cut);
        // A fill past the limit is the most a page overruns it by.
        EXPECT_LE(clock.cpuTimeSpent(), c.most + std::chrono::milliseconds(100));
        EXPECT_GE(clock.cpuTimeSpent(), c.most - std::chrono::milliseconds(100));
    }
}

// A multi-page TIFF is decoded a page at a time, a page or so ahead of the recognition threads,
// and every page arrives in the output in its order.
TEST_F(OrvikOcr, ATiffIsDecodedPageByPage)
{
    if (!testsupport::requireTools({"/usr/bin/convert", "pdfinfo", "pdftotext"})) return;
    constexpr int kPages = 6;
    std::string pictures;
    for (int i = 0; i < kPages; ++i) pictures += " " + Picture("p" + std::to_string(i) + ".png").string();
    const fs::path tif = dir / "pages.tif";
    ASSERT_EQ(testsupport::runCommand("/usr/bin/convert" + pictures + " " + tif.string()), 0);
    ASSERT_EQ(ocr::TPicturePages(tif.string()).Count(), kPages);
    const fs::path out = dir / "out.pdf";
    int mostHeld = 0;
    ocr::TOcrHooks hooks;
    hooks.PagesHeld = [&](int held) { mostHeld = std::max(mostHeld, held); };
    std::ostringstream err;
    EXPECT_EQ(ocr::RunOcrCommand(ocr::ParseOcrCommand({tif.string(), "-o", out.string()}), {}, err, false, hooks),
              ocr::kExitRecognised)
        << err.str();
    EXPECT_GE(mostHeld, 1);
    EXPECT_LE(mostHeld, ocr::TOcrWorkers::DefaultThreads() + 1);
    const fs::path info = dir / "info.txt";
    ASSERT_EQ(testsupport::runCommand("pdfinfo " + out.string() + " >" + info.string()), 0);
    EXPECT_NE(testsupport::readFile(info).find("Pages:           6"), std::string::npos);
    EXPECT_NE(Text(out).find("Müller"), std::string::npos);
}

// SIGTERM or SIGINT while a page is recognised ends the program (the page is not waited for) with
// exit 2, leaving neither the output nor a temporary file. The signal goes once the program says
// it has started on the first of several pages.
TEST_F(OrvikOcr, ASignalDuringRecognitionEndsTheRunLeavingNothing)
{
    // A page of text that takes a while to recognise.
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i)
        for (const std::string &line : ocrtest::GermanLines()) lines.push_back(line);
    const fs::path page = dir / "seite.png";
    ASSERT_TRUE(ocrtest::TextPage(lines, 2480, 3508, 300).save(QString::fromStdString(page.string())));
    for (const int signal : {SIGTERM, SIGINT}) {
        const fs::path out = dir / "out.pdf";
        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        const std::string program = ORVIK_OCR, outName = out.string(), pageName = page.string();
        // Eight pages, so that work is left when the first is reported however fast the machine is.
        std::vector<char *> argv{const_cast<char *>(program.c_str()), const_cast<char *>("--progress")};
        for (int copy = 0; copy < 8; ++copy) argv.push_back(const_cast<char *>(pageName.c_str()));
        for (const char *arg : {"-o", outName.c_str()}) argv.push_back(const_cast<char *>(arg));
        argv.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(err[1]);
        std::string said;
        char buffer[256];
        ssize_t got = 0;
        while (said.find("Seite 1 von 8\n") == std::string::npos && (got = read(err[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, static_cast<std::size_t>(got));
        ASSERT_NE(said.find("Seite 1 von 8\n"), std::string::npos) << said;
        kill(pid, signal);
        while ((got = read(err[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(got));
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), ocr::kExitError) << said;
        EXPECT_NE(said.find("abgebrochen; nichts geschrieben"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(out));
        for (const auto &entry : fs::directory_iterator(dir.path()))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}
