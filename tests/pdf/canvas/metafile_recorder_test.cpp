/*
 * Checks that TPDFMetafileRecorder turns canvas calls into EMF records. Each case draws onto a
 * recorder wrapped around a fresh TEmfCanvas, finishes the file and reads it back. recordsOf names
 * each known record type in order, so the expected strings show which records are written, skipped
 * or repeated. Later cases read pixels back from an image record and check that a growing path
 * stops at the canvas's byte limit.
 */
#include "pdf/canvas/metafile_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/metafile/emf_reader.h"
#include "platform/metafile/emf_writer.h"

using namespace pdf;
using namespace platform::metafile;

namespace {

// The records the drawing leaves in an EMF, as short names (the header and the end left out).
std::string recordsOf(const std::function<void(TPDFMetafileRecorder &)> &draw) {
    // A new EMF canvas for each call keeps one case's pens, brushes and fill mode from carrying
    // into the next.
    TEmfCanvas emf(100, 100, 72);
    TPDFMetafileRecorder canvas(emf);
    draw(canvas);
    const std::vector<std::uint8_t> bytes = emf.Finish();
    TEmfReader reader(bytes);
    static const std::pair<std::uint32_t, const char *> kNames[] = {
        {EMR_SAVEDC, "save"}, {EMR_RESTOREDC, "restore"}, {EMR_SETWORLDTRANSFORM, "xform"},
        {EMR_SETPOLYFILLMODE, "mode"}, {EMR_CREATEPEN, "pen"}, {EMR_CREATEBRUSHINDIRECT, "brush"},
        {EMR_BEGINPATH, "["}, {EMR_MOVETOEX, "m"}, {EMR_LINETO, "l"}, {EMR_POLYBEZIERTO, "c"},
        {EMR_CLOSEFIGURE, "h"}, {EMR_ENDPATH, "]"}, {EMR_FILLPATH, "fill"}, {EMR_STROKEPATH, "stroke"},
        {EMR_STROKEANDFILLPATH, "both"}, {EMR_SELECTCLIPPATH, "clip"}, {EMR_STRETCHDIBITS, "image"},
    };
    std::string out;
    TEmfRecord r;
    // Record types missing from the table are skipped, so only the listed ones appear in the
    // string.
    while (reader.Next(r))
        for (const auto &[type, name] : kNames)
            if (r.type == type) {
                std::string word = name;
                // RestoreDC and SetPolyFillMode carry a signed number at byte 8 that the cases
                // depend on, so it is added to the name, as in mode1 or restore-3.
                if (type == EMR_RESTOREDC || type == EMR_SETPOLYFILLMODE)
                    word += std::to_string(r.I32(8));
                // For PolyBezierTo, the point count at byte 24 divided by three gives the number
                // of curves, so two curves in one record read as c2.
                if (type == EMR_POLYBEZIERTO)
                    word += std::to_string(r.U32(24) / 3);
                out += (out.empty() ? "" : " ") + word;
            }
    return out;
}

// Three corners and a close; the cases expect "m l l h" from it.
void triangle(TPDFGenericCanvas &c) {
    c.BeginPath();
    c.MoveTo(10, 10);
    c.LineTo(50, 10);
    c.LineTo(30, 40);
    c.ClosePath();
}

}  // namespace

TEST(MetafileRecorder, CanvasCallsBecomeRecords) {
    struct Case {
        const char *what;
        std::function<void(TPDFMetafileRecorder &)> draw;
        const char *records;
    };
    const TPDFBitmap image(4, 2);
    // The canvas's fill rule numbers are written swapped: 1, the nonzero rule named in the first
    // case, appears as mode2, and 2 appears as mode1. Restoring to a state that has already been
    // restored writes nothing, which is why only one restore-3 appears.
    const Case cases[] = {
        {"a fill selects its brush and the nonzero rule", [](auto &c) { triangle(c); c.FillPath(); },
         "brush mode2 [ m l l h ] fill"},
        {"even-odd fill and stroke", [](auto &c) { triangle(c); c.SetFillMode(2); c.FillStrokePath(); },
         "pen brush mode1 [ m l l h ] both"},
        {"a pen unchanged is not made again", [](auto &c) { triangle(c); c.StrokePath(); triangle(c); c.StrokePath(); },
         "pen [ m l l h ] stroke [ m l l h ] stroke"},
        {"curves in a row go out as one record",
         [](auto &c) { c.BeginPath(); c.MoveTo(0, 0); c.CurveTo(1, 1, 2, 2, 3, 3); c.QuadCurveTo(5, 5, 6, 6); c.StrokePath(); },
         "pen [ m c2 ] stroke"},
        {"a pending clip takes the painted path once more", [](auto &c) { triangle(c); c.Clip(1); c.FillPath(); },
         "brush mode2 [ m l l h ] fill [ m l l h ] clip"},
        {"W n clips without painting", [](auto &c) { triangle(c); c.Clip(2); c.FlushPath(); }, "mode1 [ m l l h ] clip"},
        {"an empty clip path still clips", [](auto &c) { c.BeginPath(); c.Clip(1); c.FlushPath(); }, "mode2 [ m l ] clip"},
        {"a path of its start alone paints nothing", [](auto &c) { c.BeginPath(); c.MoveTo(1, 1); c.FillPath(); }, ""},
        {"states restore to the one saved, dropping those after it",
         [](auto &c) { const int a = c.SaveState(); c.SaveState(); c.SaveState(); c.RestoreState(a); c.RestoreState(a); },
         "save save save restore-3"},
        {"an upright image is placed straight", [&](auto &c) { c.DrawImage(image, 10, 10, 50, 10, 10, 30); }, "image"},
        {"a mirrored image goes through the world transform",
         [&](auto &c) { c.DrawImage(image, 50, 10, 10, 10, 50, 30); }, "save xform image restore-1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recordsOf(c.draw), c.records) << c.what;
}

// After a restore the device's fill mode goes back, so the same SetFillMode(2) must be written
// again, and a second mode1 appears.
TEST(MetafileRecorder, FillModeWrittenInsideASavedStateIsWrittenAgainAfterItsRestore) {
    const std::string records = recordsOf([](TPDFMetafileRecorder &c) {
        const int s = c.SaveState();
        c.SetFillMode(2);
        triangle(c);
        c.FillPath();
        c.RestoreState(s);
        c.SetFillMode(2);
        triangle(c);
        c.FillPath();
    });
    EXPECT_EQ(records, "save brush mode1 [ m l l h ] fill restore-1 mode1 [ m l l h ] fill");
}

TEST(MetafileRecorder, ImagesKeepTheirPixelsAndComposeAlphaOntoWhite) {
    TPDFBitmap bitmap(2, 1, true);
    std::uint8_t *px = bitmap.Row(0);
    const std::uint8_t pixels[] = {0, 0, 255, 255, 0, 0, 0, 0};  // opaque red, then fully transparent
    std::copy(std::begin(pixels), std::end(pixels), px);
    TEmfCanvas emf(10, 10, 72);
    TPDFMetafileRecorder canvas(emf);
    canvas.DrawBitmapRect(bitmap, 1, 1, 4, 2);
    const std::vector<std::uint8_t> bytes = emf.Finish();
    TEmfReader reader(bytes);
    TEmfRecord r;
    // Skips to the first image record; the assertion below catches a file that has none.
    while (reader.Next(r) && r.type != EMR_STRETCHDIBITS) {
    }
    ASSERT_EQ(r.type, EMR_STRETCHDIBITS);
    // The four values at bytes 48 to 60 give the offsets and sizes of the bitmap's header and bits
    // inside the StretchDIBits record. The transparent pixel reads back as white because alpha is
    // composed onto a white ground.
    const platform::Dib dib = ReadRecordDib(r, 80, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
    ASSERT_EQ(dib.Width(), 2);
    EXPECT_EQ(dib.GetPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(dib.GetPixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(r.I32(72), 4);  // destination width and height
    EXPECT_EQ(r.I32(76), 2);
}

// A path is held whole until it is painted; one that grows past the file's byte limit (a huge
// glyph shown many times in one string) stops while it grows, before it holds gigabytes.
TEST(MetafileRecorder, APathGrowingPastTheByteLimitStopsBeforeItIsPainted) {
    // Both lines and curves are tried, since each adds points through its own call. The loop ends
    // at the first exception, and fewer than 10,000 adds shows the stop came while the path was
    // still growing.
    for (const bool curves : {false, true}) {
        platform::metafile::TEmfCanvas emf(100, 100, 96);
        // A 64 KiB limit is small enough that the path must pass it well within the loop's million
        // adds.
        emf.SetByteLimit(64 << 10);
        TPDFMetafileRecorder recorder(emf);
        recorder.BeginPath();
        recorder.MoveTo(0, 0);
        int added = 0;
        try {
            for (; added < 1'000'000; ++added) {
                if (curves)
                    recorder.CurveTo(1, 2, 3, 4, added % 100, 5);
                else
                    recorder.LineTo(added % 100, added % 7);
            }
        } catch (const std::exception &) {
        }
        EXPECT_TRUE(emf.LimitReached()) << curves;
        EXPECT_LT(added, 10'000) << curves;
    }
}
