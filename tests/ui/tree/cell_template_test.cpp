#include "tree_fixture.h"

#include "foundation/dataset/db_errors.h"
#include "ui/color.h"
#include "ui/image_list.h"
#include "ui/tree/cell_html.h"
#include "ui/tree/cell_template.h"
#include "ui/tree/image_list_scaling.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ui;

namespace {

QString evaluate(const QString &templ, foundation::TDataSet *ds, TVTSCustomDataLink *link = nullptr) {
    TTemplatePieces pieces;
    return EvaluateTemplate(link, pieces, templ, ds, {}, 0);
}

}  // namespace

TEST(CellTemplate, FieldsAndFormatFunctions) {
    foundation::TVirtualDataSet ds;
    treetest::openFileList(ds, {"Müller & <Söhne>.pdf"});
    // A plain field value is escaped fully: Linux names may hold "<" and "&".
    EXPECT_EQ(evaluate("<b>[FILENAME]</b>", &ds), "<b>Müller &amp; &lt;Söhne&gt;.pdf</b>");
    // Function names compare without case; the built-in formats take Qt's tokens.
    const QString day = QLocale::system().toString(QDate(2024, 3, 2), "ddd");
    EXPECT_EQ(evaluate("[DATE=formatdate]", &ds), day + " 02.03.24");
    EXPECT_EQ(evaluate("[DATE=FormatDatetime]", &ds), day + " 02.03.24 14:05");
    EXPECT_EQ(evaluate("[DATE=FormatTime]", &ds), "14:05");
    // An unknown function gives the field's text; text after an unclosed "[" is dropped.
    EXPECT_EQ(evaluate("a[ID=Nothing]b[FILENAME", &ds), "a1b");
    // Without a dataset references give nothing.
    EXPECT_EQ(evaluate("a[FILENAME]b", nullptr), "ab");
    // A "]" outside a reference is a reference with an empty name: the dataset's error.
    EXPECT_THROW(evaluate("a]b", &ds), foundation::EDatabaseError);
}

TEST(CellTemplate, RegisteredFunctionsByLink) {
    foundation::TVirtualDataSet ds;
    treetest::openFileList(ds, {"a.pdf"});
    auto *linkA = reinterpret_cast<TVTSCustomDataLink *>(0x10);
    auto *linkB = reinterpret_cast<TVTSCustomDataLink *>(0x20);
    TVTSCustomDataLink *seen = nullptr;
    TFormatFuncItem *mine = RegisterFormatFunc(
        linkA, "Mine", [&](TVTSCustomDataLink *link, foundation::TField &field, int width, int value, QString &text) {
            seen = link;
            text = QString("<i>%1|%2|%3</i>").arg(QString::fromStdString(field.AsString())).arg(width).arg(value);
        }, 7);
    TTemplatePieces pieces;
    EXPECT_EQ(EvaluateTemplate(linkA, pieces, "[FILENAME=mine]", &ds, {}, 42), "<i>a.pdf|42|7</i>");
    EXPECT_EQ(seen, linkA);
    // Registered for another link: not found, the field's text stands.
    EXPECT_EQ(evaluate("[FILENAME=Mine]", &ds, linkB), "a.pdf");
    TFormatFuncItem *all = RegisterFormatFunc(nullptr, "Every", [](auto *, auto &, int, int, QString &text) {
        text = "every";
    });
    EXPECT_EQ(evaluate("[FILENAME=Every]", &ds, linkB), "every");
    UnregisterFormatFunc(mine);
    UnregisterFormatFunc(all);
    UnregisterFormatFunc(all);  // no longer registered: nothing happens
    EXPECT_EQ(evaluate("[FILENAME=Every]", &ds, linkB), "a.pdf");
}

TEST(CellTemplate, EscapeHtmlEntities) {
    const std::pair<QString, QString> cases[] = {
        {"a & b", "a &amp; b"},
        {"a&b", "a&b"},
        {"x \" y", "x &quot; y"},
        {"\"q\"", "\"q\""},
        {"© 2024 ™ §5 ¶ ® 3‰", "&copy; 2024 &trade; &sect;5 &para; &reg; 3&permil;"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(EscapeHtmlEntities(in), out) << in.toStdString();
}

TEST(CellTemplate, DragTextCountsTheRows) {
    foundation::TVirtualDataSet ds;
    treetest::openFileList(ds, {"a", "b", "c", "d", "e"});
    std::vector<foundation::TBookmark> marks;
    for (ds.First(); !ds.Eof(); ds.Next())
        marks.push_back(ds.GetBookmark());
    ds.SetRecNo(4);
    auto text = [&](std::size_t n) {
        return BuildDragText(nullptr, "[FILENAME]", ds, std::vector(marks.begin(), marks.begin() + n), 10);
    };
    EXPECT_EQ(text(0), "d<br><br>");
    EXPECT_EQ(text(1), "a<br><br>");
    EXPECT_EQ(text(2), "a<br><hr><br>b<br><br>");
    EXPECT_EQ(text(3), "a<br><hr><br>b<br><b><font color=\"clred\">Ein weiteres Element<br><br>");
    EXPECT_EQ(text(5), "a<br><hr><br>b<br><b><font color=\"clred\">Weitere 3 Elemente<br><br>");
    EXPECT_EQ(ds.RecNo(), 4);
    // The image keeps within 200..300 x 1000 pixels.
    const QImage small = RenderDragImage("x", nullptr, nullptr, false);
    EXPECT_EQ(small.width(), 200);
    QString tall;
    for (int i = 0; i < 200; ++i)
        tall += "Zeile mit einem recht langen Namen eines Dokuments<br>";
    const QImage big = RenderDragImage(tall, nullptr, nullptr, true);
    EXPECT_LE(big.width(), 300);
    EXPECT_EQ(big.height(), 1000);
}

TEST(CellTemplate, MeasureNegatesTallText) {
    TCanvas canvas;
    const QSize one = MeasureCellHtml(nullptr, nullptr, canvas, "one line", 150, 300);
    EXPECT_GT(one.height(), 0);
    QString many;
    for (int i = 0; i < 40; ++i)
        many += "line<br>";
    const QSize tall = MeasureCellHtml(nullptr, nullptr, canvas, many, 150, 300);
    EXPECT_LT(tall.height(), -150);
}

// A name too wide for its column ends in an ellipsis inside the column; names that fit, and
// hyphenated names whose lines fit, are drawn whole. An ellipsis is told from a cut glyph by its
// last columns: three dots low on the line, where a cut "W" reaches up to the cap height.
TEST(CellTemplate, NamesTooWideForTheColumnEndInAnEllipsis) {
    const struct {
        const char *name;
        QString text;
        int width;
        bool ellipsis;
    } cases[] = {
        {"one long word", "Ordner<br>WWWWWWWWWWWWWWWWWWWWWWWW.pdf", 90, true},
        {"long word after a short one", "Ordner<br>ab WWWWWWWWWWWWWWWWWWWWWWWW", 90, true},
        {"a name that fits", "Ordner<br>WWWW", 90, false},
        {"hyphenated lines that fit", "WWW-<br>WWW-<br>WW", 90, false},
    };
    for (const auto &c : cases) {
        QImage image(200, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TCanvas canvas;
        canvas.Painter = &painter;
        canvas.Font.setFamily("DejaVu Sans");
        canvas.Font.setPixelSize(14);
        DrawCellHtml(nullptr, nullptr, canvas, c.text, QRect(0, 0, c.width, 80), false);
        painter.end();
        // The last line's dark pixels.
        const int lineHeight = QFontMetrics(canvas.Font).height();
        const int lines = static_cast<int>(c.text.count("<br>")) + 1;
        const QRect band(0, 2 + (lines - 1) * lineHeight, image.width(), lineHeight);
        QRect box;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        ASSERT_FALSE(box.isNull()) << c.name;
        EXPECT_LT(box.right(), c.width) << c.name;
        int lastTop = band.bottom();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.right() - 2; x <= box.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    lastTop = std::min(lastTop, y);
        const bool low = lastTop > box.top() + box.height() / 2;
        EXPECT_EQ(low, c.ellipsis) << c.name;
    }
}

// Within a few steps of the 128-step gradient.
bool near(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16 &&
           std::abs(a.blue() - b.blue()) <= 16;
}

TEST(CellTemplate, GradientSelection) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    TCanvas canvas;
    canvas.Painter = &painter;
    canvas.BrushColor = platform::clRed;
    DrawGradientSelection(canvas, image.rect());
    painter.end();
    EXPECT_EQ(canvas.BrushColor, platform::clRed);
    EXPECT_EQ(image.pixelColor(0, 0), ColorToQColor(platform::clSilver));    // frame
    EXPECT_EQ(image.pixelColor(39, 19), ColorToQColor(platform::clSilver));  // frame, far corner
    EXPECT_TRUE(near(image.pixelColor(5, 1), QColor(255, 255, 255)));   // upper half starts white
    EXPECT_TRUE(near(image.pixelColor(5, 10), ColorToQColor(0x69D6FF)));  // lower half starts amber
    EXPECT_EQ(image.pixelColor(5, 18).red(), 0xFF);
}

TEST(ImageListScaling, NeverStretchesSmallIcons) {
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    TImageList list(16, 16);
    list.Add(icon);
    list.Add(icon);
    RebuildImageList(list, 20);
    EXPECT_EQ(list.Width(), 16);
    RebuildImageList(list, 12);
    EXPECT_EQ(list.Width(), 12);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Image(1).width(), 12);
    RescaleImageList(list, 14);  // limited by the first icon (12)
    EXPECT_EQ(list.Width(), 12);
    TImageList empty(16, 16);
    RebuildImageList(empty, 24);
    EXPECT_EQ(empty.Width(), 24);
    QWidget widget;
    TImageList screen(16, 16);
    screen.Add(icon);
    ScaleSystemImageList(screen, &widget);  // 96 dpi offscreen, or larger: never grows
    EXPECT_EQ(screen.Width(), 16);
    ScaleSystemImageList(screen, nullptr);
    EXPECT_EQ(screen.Width(), 16);
}
