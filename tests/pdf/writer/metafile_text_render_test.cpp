// Text records made by the EMF recorder, played into PDF pages: the text outside tools extract, and
// the page MuPDF draws against the same text drawn by QPainter with the same font file, size,
// positions and angle.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <charconv>
#include <cmath>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/fonts/font_data.h"
#include "platform/metafile/emf_writer.h"
#include "platform/scope_exit.h"
#include "pdf/writer/emw_parser.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "pdf/writer/pinned_fonts.h"
#include "support/page_fidelity.h"
#include "writer_test_support.h"

namespace {

using namespace platform::metafile;

// A4 at the reference resolution of 96 dpi: one pixel is one canvas unit of a 96-dpi document.
constexpr int kWidth = 794, kHeight = 1123, kDpi = 96;
// Both drawings are compared at twice the resolution, where the shapes of the glyphs count for more
// than the two renderers' different smoothing of their edges.
constexpr int kZoom = 2;

QGuiApplication &App() {
    static int argc = 1;
    static char name[] = "pdf_writer_tests";
    static char *argv[] = {name, nullptr};
    // No window is shown: the painting needs the font database alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's font cache is gone by the time static objects end, and the
    // application's destructor would reach for it.
    static QGuiApplication *const app = new QGuiApplication(argc, argv);
    return *app;
}

struct TextCase {
    const char *name;
    std::string family;
    bool bold;
    int pixels;        // the em
    int escapement;    // tenths of a degree
    std::uint32_t align;
    std::uint32_t options;
    TEmfCanvas::Rect rect;
    int x, y;
    std::u16string text;
    bool small = false;  // EMR_SMALLTEXTOUT without advances
    // Below 0.95 where MuPDF's and QPainter's smoothing of the same outlines differ more than the
    // placement could: bold serif strokes on whole-pixel origins. The run's right end is checked
    // exact instead: its last glyph stands its advance before the EMF's right-aligned reference point.
    double minSsim = 0.95;
    double rightEnd = -1;  // points, when checked
};

// The font file the writer embeds for the face, loaded into Qt as an application font.
QFont QtFont(const TextCase &c, double &ascent, double &height, std::vector<int> &loaded) {
    const auto data = platform::TFontData::Installed(c.family, c.bold, false);
    platform::TFontMetrics m;
    if (!data || !platform::ReadFontMetrics(*data, m)) return {};
    ascent = m.Ascent * c.pixels / 1000.0;
    height = (m.Ascent + m.Descent) * c.pixels / 1000.0;
    const QByteArray bytes(data->Bytes().data(), static_cast<qsizetype>(data->Bytes().size()));
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    loaded.push_back(id);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return {};
    QFont font(families.first());
    font.setPixelSize(c.pixels);
    font.setBold(c.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

testsupport::GrayImage Crop(const testsupport::GrayImage &image, int x, int y, int w, int h) {
    testsupport::GrayImage out;
    x = std::clamp(x, 0, image.width);
    y = std::clamp(y, 0, image.height);
    out.width = std::min(w, image.width - x);
    out.height = std::min(h, image.height - y);
    if (out.empty()) return {};
    for (int r = 0; r < out.height; ++r)
        for (int c = 0; c < out.width; ++c) out.pixels.push_back(image.at(x + c, y + r));
    return out;
}

// The box around the ink of either image (darker than 200), widened by a margin: the text's
// neighbourhood, where white paper would not make any drawing agree.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};
Box InkBox(const testsupport::GrayImage &a, const testsupport::GrayImage &b, int margin) {
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (const testsupport::GrayImage *image : {&a, &b})
        for (int y = 0; y < std::min(a.height, b.height); ++y)
            for (int x = 0; x < std::min(a.width, b.width); ++x)
                if (image->at(x, y) < 200) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
    if (x1 < 0) return {};
    return {std::max(0, x0 - margin), std::max(0, y0 - margin), x1 - x0 + 1 + 2 * margin, y1 - y0 + 1 + 2 * margin};
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\f' || s.back() == ' ')) s.pop_back();
    while (!s.empty() && (s.front() == '\n' || s.front() == ' ')) s.erase(0, 1);
    return s;
}

TEST(MetafileTextRender, RecordedTextAsOutsideToolsSeeIt) {
    if (!testsupport::requireTools({"mutool", "pdftotext"})) return;
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    App();
    const TEmfCanvas::Rect none{0, 0, -1, -1};
    const std::vector<TextCase> cases = {
        {"sans 16, left top", "Liberation Sans", false, 16, 0, TA_LEFT | TA_TOP, 0, none, 100, 200, u"Quick brown fox"},
        {"serif bold 24, right", "Liberation Serif", true, 24, 0, TA_RIGHT | TA_TOP, 0, none, 500, 200, u"Jumps over",
         false, 0.92, 500 * 72.0 / kDpi},
        {"DejaVu 20, centre, baseline", "DejaVu Sans", false, 20, 0, TA_CENTER | TA_BASELINE, 0, none, 300, 300,
         u"Centred text"},
        {"mono 32, escapement 90, baseline", "Liberation Mono", false, 32, 900, TA_LEFT | TA_BASELINE, 0, none, 300, 600,
         u"Upwards"},
        {"sans 24, escapement 30", "Liberation Sans", false, 24, 300, TA_LEFT | TA_TOP, 0, none, 150, 500, u"Slanted line"},
        {"serif 20, opaque background", "Liberation Serif", false, 20, 0, TA_LEFT | TA_TOP, ETO_OPAQUE,
         {90, 190, 400, 230}, 100, 200, u"On a grey band"},
        {"sans 32, clipped to the upper part", "Liberation Sans", false, 32, 0, TA_LEFT | TA_TOP, ETO_CLIPPED,
         {100, 200, 600, 222}, 100, 200, u"Cut in half"},
        {"small text, DejaVu 28, baseline", "DejaVu Sans", false, 28, 0, TA_LEFT | TA_BASELINE, ETO_NO_RECT, none, 120,
         400, u"Small record", true},
    };
    const testsupport::TempDir temp;
    std::string file = (temp / "text.pdf").string();
    pdfwriter::TPDFWriterDocument doc;
    doc.SetFileName(file);
    doc.Resolution = kDpi;
    doc.AutoCreateURL = false;
    doc.BeginDoc();
    std::vector<QImage> references;
    std::vector<std::vector<std::int32_t>> advances;
    std::vector<int> loaded;
    const platform::ScopeExit unload([&] {
        for (int id : loaded) QFontDatabase::removeApplicationFont(id);
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TextCase &c = cases[i];
        if (i > 0) doc.NewPage();
        double ascent = 0, height = 0;
        QFont font = QtFont(c, ascent, height, loaded);
        ASSERT_FALSE(font.family().isEmpty()) << c.name;
        const QFontMetricsF metrics(font);
        // Whole-pixel advances, as a recording device gives them.
        std::vector<std::int32_t> dx;
        double width = 0;
        for (char16_t ch : c.text) {
            dx.push_back(static_cast<std::int32_t>(std::lround(metrics.horizontalAdvance(QChar(ch)))));
            width += dx.back();
        }
        advances.push_back(dx);

        TEmfCanvas emf(kWidth, kHeight, kDpi);
        emf.SetFont({-c.pixels, 0, c.escapement, c.escapement, c.bold ? 700 : 400, 0, 0, 0, 0, c.family});
        emf.SetTextAlign(c.align);
        emf.SetTextColor(0x000000);
        emf.SetBkColor(0xC0C0C0);
        emf.SetBkMode(TRANSPARENT);
        if (c.small) emf.SmallTextOut({double(c.x), double(c.y)}, c.options, none, c.text);
        else emf.ExtTextOut({double(c.x), double(c.y)}, c.options, c.rect, c.text, dx);
        const std::vector<std::uint8_t> bytes = emf.Finish();
        pdfwriter::TEMWParser player(*doc.CurrentPage());
        player.LoadMetafile(bytes);
        EXPECT_EQ(player.Execute(), 0) << c.name;

        // The reference: the baseline origin from the alignment, each character at its advance.
        QImage image(kWidth * kZoom, kHeight * kZoom, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(kZoom, kZoom);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (c.options & ETO_OPAQUE)
            painter.fillRect(QRectF(c.rect[0], c.rect[1], c.rect[2] - c.rect[0], c.rect[3] - c.rect[1]),
                             QColor(0xC0, 0xC0, 0xC0));
        if (c.options & ETO_CLIPPED)
            painter.setClipRect(QRectF(c.rect[0], c.rect[1], c.rect[2] - c.rect[0], c.rect[3] - c.rect[1]));
        const double t = c.escapement / 10.0 * std::numbers::pi / 180;
        const std::uint32_t h = c.align & TA_CENTER, v = c.align & TA_BASELINE;
        const double along = c.small ? 0 : h == TA_RIGHT ? -width : h == TA_CENTER ? -width / 2 : 0;
        const double down = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? ascent - height : ascent;
        const double bx = c.x + along * std::cos(t) + down * std::sin(t);
        const double by = c.y - along * std::sin(t) + down * std::cos(t);
        painter.translate(bx, by);
        painter.rotate(-c.escapement / 10.0);
        // As outlines: drawn glyphs would have their baseline snapped to whole pixels.
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath glyphs;
        double pen = 0;
        for (std::size_t k = 0; k < c.text.size(); ++k) {
            glyphs.addText(QPointF(pen, 0), font, QString(QChar(c.text[k])));
            pen += c.small ? metrics.horizontalAdvance(QChar(c.text[k])) : dx[k];
        }
        painter.fillPath(glyphs, Qt::black);
        painter.end();
        references.push_back(image);
    }
    doc.EndDoc();
    file = doc.UsedFileName();
    ASSERT_TRUE(writertest::QpdfCheck(file));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TextCase &c = cases[i];
        const std::string page = std::to_string(i + 1);
        const std::string text = Trimmed(writertest::Capture("pdftotext -raw -f " + page + " -l " + page + " " + file + " -"));
        EXPECT_EQ(QString::fromStdString(text), QString::fromStdU16String(c.text)) << c.name;

        const testsupport::GrayImage mupdf = testsupport::RenderWithMupdf(file, static_cast<int>(i + 1), kDpi * kZoom, temp.path());
        ASSERT_FALSE(mupdf.empty()) << c.name;
        const QImage &ref = references[i];
        const testsupport::GrayImage ours =
            testsupport::GrayFromBgrx(ref.constBits(), ref.width(), ref.height(), static_cast<int>(ref.bytesPerLine()));
        const Box box = InkBox(ours, mupdf, 12 * kZoom);
        ASSERT_GT(box.w, 0) << c.name;
        const double ssim = testsupport::Ssim(Crop(ours, box.x, box.y, box.w, box.h), Crop(mupdf, box.x, box.y, box.w, box.h));
        EXPECT_GE(ssim, c.minSsim) << c.name;
        if (c.rightEnd >= 0) {
            const std::string trace = writertest::Capture("mutool trace " + file + " " + page);
            const std::size_t at = trace.rfind("<g unicode=");
            ASSERT_NE(at, std::string::npos) << c.name;
            const std::size_t x = trace.find(" x=\"", at);
            double origin = 0;
            std::from_chars(trace.data() + x + 4, trace.data() + trace.size(), origin);
            EXPECT_NEAR(origin + advances[i].back() * 72.0 / kDpi, c.rightEnd, 0.05) << c.name;
        }
        std::cerr << c.name << ": SSIM " << ssim << "\n";
    }
}

}  // namespace
