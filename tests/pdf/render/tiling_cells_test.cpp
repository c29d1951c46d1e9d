// How the interpreter draws tiling patterns: each cell once per size and turn on a canvas that can
// hold it, and tile by tile (bounded) on one that cannot.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/canvas/null_canvas.h"
#include "pdf/render/outputs/canvas_output.h"
#include "pdf/render/interpreter_fixture.h"
#include "support/recording_canvas.h"

namespace {

using namespace pdf;

// A canvas that makes cell canvases: it counts the cells made, the fills inside them, and the
// paintings with tiles (with the cell sizes they were given).
class CellCountingCanvas : public TPDFNullCanvas {
public:
    struct Counts {
        int cells = 0, cellFills = 0, tileFills = 0, tileStrokes = 0;
        std::vector<std::string> sizes;
    };

    class Cell : public TPDFNullCanvas {
    public:
        explicit Cell(Counts &counts) : counts_(counts) {}
        void FillPath() override { ++counts_.cellFills; }

    private:
        Counts &counts_;
    };

    std::unique_ptr<TPDFGenericCanvas> MakeCellCanvas(TPDFBitmap &) override {
        ++counts.cells;
        return std::make_unique<Cell>(counts);
    }
    void FillPathWithTiles(const TPDFTiles &tiles, int) override {
        ++counts.tileFills;
        counts.sizes.push_back(std::to_string(tiles.cell->Width()) + "x" + std::to_string(tiles.cell->Height()));
    }
    void StrokePathWithTiles(const TPDFTiles &) override { ++counts.tileStrokes; }

    Counts counts;
};

constexpr const char *kPattern = "<< /Pattern << /P 5 0 R >> >>";

void addPattern(pdftest::InterpreterFixture &f, const std::string &entries, const std::string &content) {
    f.AddStream(5, "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 " + entries + " >>", content);
}

TEST(TilingCells, TheCellIsDrawnOncePerSizeNotPerTileOrFill) {
    pdftest::InterpreterFixture f;
    CellCountingCanvas canvas;
    TPDFCanvasOutput output(canvas);
    f.output = &output;
    addPattern(f, "/BBox [0 0 10 10] /XStep 10 /YStep 10", "0 0 5 5 re f");
    f.AddStream(6, "<< /Type /XObject /Subtype /Form /BBox [0 0 500 500] /Matrix [2 0 0 2 0 0] "
                   "/Resources << /Pattern << /P 5 0 R >> >> >>",
                "/Pattern cs /P scn 0 0 100 100 re f 100 100 100 100 re f");
    // Fills and a stroke share the page's cell, also after cm (the cell lies in the page's space)
    // and inside q/Q; in a form drawn at twice the scale the cell is drawn once more.
    f.Run("/Pattern cs /P scn 0 0 300 300 re f 400 0 100 100 re f q 0 400 200 200 re f Q "
          "/Pattern CS /P SCN 0 0 m 500 500 l S "
          "3 0 0 3 0 0 cm 0 0 10 10 re f /Fm Do",
          "<< /Pattern << /P 5 0 R >> /XObject << /Fm 6 0 R >> >>");
    EXPECT_EQ(f.interpreter.ErrorText(), "");
    EXPECT_EQ(canvas.counts.cells, 2);
    EXPECT_EQ(canvas.counts.cellFills, 2);
    EXPECT_EQ(canvas.counts.tileFills, 6);
    EXPECT_EQ(canvas.counts.tileStrokes, 1);
    EXPECT_EQ(canvas.counts.sizes, (std::vector<std::string>{"10x10", "10x10", "10x10", "10x10", "60x60", "60x60"}));
}

// The output drawing the page makes the cell's output, whatever it is: the cell's content goes
// there once, and the page's output gets the tiles.
TEST(TilingCells, TheCellIsDrawnOnTheOutputThePageOutputMakes) {
    struct Counts {
        int cells = 0, cellFills = 0, pagePaths = 0, tiles = 0;
    };
    class CellOutput : public TPDFRenderOutput {
    public:
        explicit CellOutput(Counts &counts) : counts_(counts) {}
        void PaintPath(const TPDFPathPaint &paint) override { counts_.cellFills += paint.fillRule != kNoFill; }

    private:
        Counts &counts_;
    };
    class PageOutput : public TPDFRenderOutput {
    public:
        std::unique_ptr<TPDFRenderOutput> NewCellOutput(TPDFBitmap &) override {
            ++counts.cells;
            return std::make_unique<CellOutput>(counts);
        }
        void PaintPath(const TPDFPathPaint &) override { ++counts.pagePaths; }
        void PaintTiles(const TPDFTilePaint &) override { ++counts.tiles; }
        Counts counts;
    };
    pdftest::InterpreterFixture f;
    PageOutput output;
    f.output = &output;
    addPattern(f, "/BBox [0 0 10 10] /XStep 10 /YStep 10", "0 0 5 5 re f 5 5 5 5 re f");
    f.Run("/Pattern cs /P scn 0 0 300 300 re f 400 0 100 100 re f", kPattern);
    EXPECT_EQ(f.interpreter.ErrorText(), "");
    EXPECT_EQ(output.counts.cells, 1);
    EXPECT_EQ(output.counts.cellFills, 2);
    EXPECT_EQ(output.counts.tiles, 2);
    EXPECT_EQ(output.counts.pagePaths, 0);
}

TEST(TilingCells, UncolouredCellsOfOtherColoursAreDrawnApart) {
    pdftest::InterpreterFixture f;
    CellCountingCanvas canvas;
    TPDFCanvasOutput output(canvas);
    f.output = &output;
    f.AddStream(5, "<< /Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 >>",
                "0 0 5 5 re f");
    f.Run("/C cs 1 0 0 /P scn 0 0 100 100 re f 0 1 0 /P scn 0 0 100 100 re f 1 0 0 /P scn 0 0 100 100 re f",
          "<< /Pattern << /P 5 0 R >> /ColorSpace << /C [/Pattern /DeviceRGB] >> >>");
    EXPECT_EQ(canvas.counts.cells, 2);
    EXPECT_EQ(canvas.counts.tileFills, 3);
}

// Without cell canvases the content comes tile by tile inside the path's clip, and the fill and
// stroke colours around it are kept.
TEST(TilingCells, ACanvasWithoutCellsGetsTheContentTileByTileClipped) {
    pdftest::InterpreterFixture f;
    addPattern(f, "/BBox [0 0 50 50] /XStep 50 /YStep 50", "0 0 10 10 re f");
    f.Run("/Pattern cs /P scn 0 692 100 100 re f", kPattern, {"FillPath", "Clip", "SaveState", "RestoreState"});
    const std::string calls = f.Calls({"FillPath", "Clip"});
    // The area's clip, then each tile's box clip and its fill: the 2 × 2 tiles it covers and at most
    // one ring around them.
    ASSERT_EQ(calls.rfind("Clip 1; ", 0), 0u) << calls;
    std::size_t fills = 0;
    for (std::size_t at = calls.find("FillPath"); at != std::string::npos; at = calls.find("FillPath", at + 1))
        ++fills;
    EXPECT_GE(fills, 4u);
    EXPECT_LE(fills, 16u);
}

TEST(TilingCells, TooManyTilesOneByOneAreLeftOutWithAWarning) {
    pdftest::InterpreterFixture f;
    // A hundredth of a point per step over a page: ten billion tiles.
    addPattern(f, "/BBox [0 0 0.01 0.01] /XStep 0.01 /YStep 0.01", "0 0 0.005 0.005 re f");
    f.Run("/Pattern cs /P scn 0 0 612 792 re f", kPattern);
    EXPECT_EQ(f.Calls({"FillPath"}), "");
    EXPECT_NE(f.interpreter.WarningText().find("tiling pattern"), std::string::npos);
    EXPECT_EQ(f.interpreter.ErrorText(), "");
}

TEST(TilingCells, APatternThatPaintsWithItselfEnds) {
    pdftest::InterpreterFixture f;
    CellCountingCanvas canvas;
    TPDFCanvasOutput output(canvas);
    f.output = &output;
    f.AddStream(5, "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                   "/Resources << /Pattern << /P 5 0 R >> >> >>",
                "/Pattern cs /P scn 0 0 10 10 re f 0 0 5 5 re f");
    f.Run("/Pattern cs /P scn 0 0 100 100 re f", kPattern);
    EXPECT_EQ(f.interpreter.ErrorText(), "");
    EXPECT_EQ(canvas.counts.tileFills, 1);
}

// Broken pattern entries paint nothing and stop nothing.
TEST(TilingCells, UnusablePatternsPaintNothing) {
    const char *entries[] = {"/BBox [0 0 10 10] /XStep 0 /YStep 10", "/BBox [0 0 10] /XStep 10 /YStep 10",
                             "/BBox [0 0 10 10] /XStep 10 /YStep 10 /Matrix [0 0 0 0 0 0]",
                             "/BBox [0 0 10 10] /XStep 1e300 /YStep 1e300"};
    for (const char *e : entries) {
        pdftest::InterpreterFixture f;
        CellCountingCanvas canvas;
        TPDFCanvasOutput output(canvas);
        f.output = &output;
        addPattern(f, e, "0 0 5 5 re f");
        f.Run("/Pattern cs /P scn 0 0 100 100 re f 0 g 0 0 1 1 re f", kPattern);
        EXPECT_EQ(f.interpreter.ErrorText(), "") << e;
        EXPECT_EQ(canvas.counts.tileFills, 0) << e;
    }
}

}  // namespace

namespace {

// A step long one way and thin the other: its cell would be ten million pixels in one row, far
// beyond the cell bound, so none is made.
TEST(TilingCells, ALongThinStepMakesNoCellBeyondTheBound) {
    pdftest::InterpreterFixture f;
    CellCountingCanvas canvas;
    TPDFCanvasOutput output(canvas);
    f.output = &output;
    addPattern(f, "/BBox [0 0 1 0.0000001] /XStep 10000000 /YStep 0.0000001", "0 0 1 1 re f");
    f.Run("/Pattern cs /P scn 0 0 100 100 re f", kPattern);
    EXPECT_EQ(canvas.counts.cells, 0);
    EXPECT_EQ(f.interpreter.ErrorText(), "");
}

}  // namespace
