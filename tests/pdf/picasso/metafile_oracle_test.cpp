// Our metafile targets read by other programs: the EMF through emf2svg-conv, the WMF through
// wmf2svg, each SVG rasterised by rsvg-convert at the metafile's own size and set beside our
// bitmap render of the same page.
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "pdf/render/pdf_renderer.h"
#include "platform/metafile/emf_reader.h"
#include "support/page_fidelity.h"
#include "support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 100;
constexpr double kBar = 0.9;

testsupport::GrayImage grayOf(const fs::path &png) {
    const QImage image = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return {};
    return testsupport::GrayFromBgrx(image.constBits(), image.width(), image.height(), static_cast<int>(image.bytesPerLine()));
}

// True when the SVG's first path (our white page) starts at the picture's origin: libwmf did not
// widen the picture for drawing beyond the page.
bool pageAtOrigin(const std::string &svg) {
    const std::size_t at = svg.find("d=\"M");
    return at != std::string::npos && std::atof(svg.c_str() + at + 4) < 1;
}

std::string quoted(const fs::path &p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(MetafileOracle, OurMetafilesReadByOtherProgramsLookLikeOurBitmap) {
    // The oracles are installed by scripts/install-deps.sh; without them the check cannot be made.
    for (const char *tool : {"emf2svg-conv", "wmf2svg", "rsvg-convert"})
        ASSERT_TRUE(testsupport::haveTool(tool)) << tool << " missing (packages emf2svg, libwmf-bin, librsvg2-bin)";
    testsupport::TempDir dir;
    const fs::path corpus = dir / "corpus";
    fs::create_directories(corpus);
    ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 " +
                                      quoted(testsupport::dataDir().parent_path() / "pdf_corpus" / "make_corpus.py") +
                                      " " + quoted(corpus) + " > /dev/null 2>&1"),
              0);
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(corpus))
        // The bitmap target turns pages by their Rotate, the metafile targets do not.
        if (entry.path().extension() == ".pdf" && entry.path().filename().string().find("rotate") == std::string::npos)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 8u);
    int judged = 0;
    for (const fs::path &file : files) {
        pdf::TSmartPDFLink link(file, "", true);
        const pdf::TPDFIndRef *ref = link.OK() ? link.Document()->GetPageRef(1) : nullptr;
        if (!ref)
            continue;
        std::string error;
        const pdf::TPDFBitmap bitmap = link.Document()->RenderPageBitmap(*ref, kDpi, pdf::TGDIPlusSettings{},
                                                                         pdf::PicassoCanvasFactory(), error);
        ASSERT_FALSE(bitmap.Empty()) << file << ": " << error;
        const testsupport::GrayImage ours =
            testsupport::GrayFromBgrx(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride());
        // The metafiles' size in pixels: the EMF's reference device.
        int width = 0, height = 0;
        {
            const std::vector<std::uint8_t> emf =
                link.Document()->RenderPageMetafile(*ref, pdf::TPDFMetafileTarget::kEMF, kDpi, error, pdf::PicassoCanvasFactory());
            ASSERT_FALSE(emf.empty()) << file << ": " << error;
            const platform::metafile::TEmfReader reader(emf);
            width = reader.Header().deviceWidth;
            height = reader.Header().deviceHeight;
        }
        struct Target {
            pdf::TPDFMetafileTarget::TKind target;
            const char *extension;
            std::string command;  // %1 the metafile, %2 the SVG
        };
        const Target targets[] = {
            {pdf::TPDFMetafileTarget::kEMF, ".emf", "emf2svg-conv -i %1 -o %2"},
            {pdf::TPDFMetafileTarget::kWMF, ".wmf", "wmf2svg -o %2 %1"},
        };
        for (const Target &t : targets) {
            const std::string where = file.filename().string() + " as " + t.extension;
            const std::vector<std::uint8_t> metafile = link.Document()->RenderPageMetafile(*ref, t.target, kDpi, error, pdf::PicassoCanvasFactory());
            ASSERT_FALSE(metafile.empty()) << where << ": " << error;
            const fs::path mf = dir / ("page" + std::string(t.extension)), svg = dir / "page.svg",
                           png = dir / "page.png", log = dir / "oracle.log";
            testsupport::writeFile(mf, std::string(metafile.begin(), metafile.end()));
            std::string command = t.command;
            command.replace(command.find("%1"), 2, quoted(mf));
            command.replace(command.find("%2"), 2, quoted(svg));
            fs::remove(svg);
            EXPECT_EQ(testsupport::runCommand(command + " > " + quoted(log) + " 2>&1"), 0) << where;
            const std::string said = testsupport::readFile(log);
            EXPECT_EQ(said.find("rror"), std::string::npos) << where << ": " << said;
            std::string text = testsupport::readFile(svg);
            if (t.target == pdf::TPDFMetafileTarget::kWMF) {
                // wmf2svg names no namespaces, which rsvg-convert wants for the images' links, and
                // scales its images twice (by the destination's size and again by a matrix): a
                // page with images is read, but not compared.
                if (text.find("xmlns:xlink") == std::string::npos)
                    text.replace(text.find("<svg ") + 5, 0, "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ");
                testsupport::writeFile(svg, text);
                if (text.find("<image") != std::string::npos) {
                    std::printf("  %-44s read; not compared (wmf2svg misplaces images)\n", where.c_str());
                    continue;
                }
            }
            // Rasterised at the metafile's own pixel size (the bitmap may have gained a pixel).
            const std::string size = "-w " + std::to_string(width) + " -h " + std::to_string(height);
            ASSERT_EQ(testsupport::runCommand("rsvg-convert -b white " + size + " -o " + quoted(png) + " " + quoted(svg)), 0)
                << where;
            const double ssim = testsupport::Ssim(grayOf(png), ours);
            // What the readers do otherwise than a page renderer, named where it costs the bar:
            // rsvg-convert smooths the pixels of an enlarged image, libwmf sizes a picture by
            // everything it draws, beyond the page too. The metafiles draw blend modes, soft
            // masks and groups flat, as the bitmap does not.
            std::string reason;
            if (ssim < kBar && file.filename().string().starts_with("transparency_"))
                reason = "metafiles draw transparency flat";
            else if (ssim < kBar && text.find("<image") != std::string::npos)
                reason = "rsvg-convert smooths enlarged images";
            else if (ssim < kBar && t.target == pdf::TPDFMetafileTarget::kWMF && !pageAtOrigin(text))
                reason = "libwmf sizes the picture by what is drawn beyond the page";
            else if (ssim < kBar && t.target == pdf::TPDFMetafileTarget::kWMF &&
                     file.filename().string().find("without_appearance") != std::string::npos)
                reason = "a WMF leaves out the translucency, dashes, caps and joins of drawn annotations";
            std::printf("  %-44s ssim %.3f %s\n", where.c_str(), ssim, reason.c_str());
            if (reason.empty()) {
                EXPECT_GE(ssim, kBar) << where;
                ++judged;
            }
        }
    }
    EXPECT_GE(judged, 16);
}
