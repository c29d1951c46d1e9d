// Measuring and drawing a file-list cell: the explorer's row template with a typical file row,
// as every visible row of a list is measured once and painted on each repaint. Reports cells per
// second. Run: html_bench [--benchmark_filter=...]
#include "command_line.h"
#include "ui/draw_html.h"
#include "ui/image_list.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

// The row template with "FileDraw" filled in: icon, folder in grey, name on the second line.
const QString kCell = QStringLiteral(
    "<FONT  size=\"2\" FONT><b><IMG src=\"idx:0\"> </b><font color=\"clgray\">Projekte/2024/Kunden</font>"
    "<br><b><font color=\"clblack\">Bericht Quartal 3 &amp; Anlagen.pdf</font></b></b>");
// The cell rectangle is 320 by 40; DrawCell's image takes the same size, so a draw covers exactly
// the image that is cleared before it.
const QRect kCellRect(0, 0, 320, 40);

// One 16 by 16 icon at index 0, the image the template's "idx:0" names. The static is built on the
// first call, inside the first benchmark and so after main has created the QApplication that a
// QPixmap needs; every benchmark then shares it and its cost stays out of the timed loops.
ui::TImageList &Icons() {
    static ui::TImageList list = [] {
        ui::TImageList l(16, 16);
        QPixmap icon(16, 16);
        icon.fill(Qt::darkRed);
        l.Add(icon);
        return l;
    }();
    return list;
}

// The font family and pixel size are set here rather than left to the canvas's default, so every
// benchmark lays the cell out in the same font.
ui::TCanvas CellCanvas(QPainter *painter) {
    ui::TCanvas canvas;
    canvas.Painter = painter;
    canvas.Font.setFamily(QStringLiteral("DejaVu Sans"));
    canvas.Font.setPixelSize(11);
    return canvas;
}

// Layout only: there is no painter, MeasureOnly is set, and result is reused across iterations;
// DoNotOptimize on YSize keeps the call from being dropped.
void MeasureCell(benchmark::State &state) {
    ui::TCanvas canvas = CellCanvas(nullptr);
    ui::THtmlOptions options;
    options.MeasureOnly = true;
    options.Images = &Icons();
    ui::THtmlResult result;
    for (auto _ : state) {
        ui::DrawHtml(canvas, kCell, kCellRect, options, result);
        benchmark::DoNotOptimize(result.YSize);
    }
    // kIsRate divides the iteration count by the elapsed time, which gives cells per second.
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void DrawCell(benchmark::State &state) {
    // The image is cleared to white on every pass, so each draw starts from a blank cell as a
    // repaint does; the fill is part of the timed cost.
    QImage image(kCellRect.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    ui::TCanvas canvas = CellCanvas(&painter);
    ui::THtmlOptions options;
    options.Images = &Icons();
    ui::THtmlResult result;
    for (auto _ : state) {
        image.fill(Qt::white);
        ui::DrawHtml(canvas, kCell, kCellRect, options, result);
        benchmark::DoNotOptimize(result.XSize);
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void HitTestCell(benchmark::State &state) {
    ui::TCanvas canvas = CellCanvas(nullptr);
    ui::THtmlOptions options;
    // The hit point (40, 20) lies inside the 320 by 40 cell, halfway down it; DrawHtml's return
    // value goes to DoNotOptimize so the test is not optimised away.
    options.CheckHotSpot = true;
    options.HitX = 40;
    options.HitY = 20;
    options.Images = &Icons();
    ui::THtmlResult result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui::DrawHtml(canvas, kCell, kCellRect, options, result));
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(MeasureCell);
BENCHMARK(DrawCell);
BENCHMARK(HitTestCell);

}  // namespace

constexpr const char *kUsage =
    "usage: html_bench [--benchmark_...]\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--benchmark_", false, true}}, 0);
    // The offscreen platform lets the benchmark run without a display, unless the caller has
    // chosen a platform; it must be set before the QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
