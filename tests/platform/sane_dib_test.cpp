/*
 * Checks that DibFromSaneFrames turns SANE frames into a packed DIB that LoadPackedDib can read
 * back. Sixteen-bit samples are cut to their high byte, and three single-colour passes merge
 * whatever their order. One-bit line art gets a white-then-black palette, and frames with an
 * unknown line count keep only whole lines. Frame sets that form no image give nullptr. Frame and
 * Words build the inputs, and Load converts at 200 by 300 dpi and decodes the result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dib.h"
#include "platform/twain/sane_dib.h"

namespace {

using platform::twain::DibFromSaneFrames;
using platform::twain::SaneFrame;

// Fills SANE_Parameters positionally in the struct's order: format, last_frame, bytes_per_line,
// pixels_per_line, lines, depth. `last` defaults to true, so a single frame marks itself final;
// the first two passes of a three-pass scan pass false.
SaneFrame Frame(SANE_Frame format, int depth, int width, int lines, int bytesPerLine, std::vector<std::uint8_t> bytes,
                bool last = true) {
    SaneFrame f;
    f.params = SANE_Parameters{format, last ? SANE_TRUE : SANE_FALSE, bytesPerLine, width, lines, depth};
    f.bytes = std::move(bytes);
    return f;
}

// Packs each value into two bytes with memcpy, so the byte order is the host's; {0x1234, 0xABCD}
// gives four bytes.
std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> values) {
    std::vector<std::uint8_t> out(values.size() * 2);
    std::memcpy(out.data(), values.begin(), out.size());  // host order, as SANE sends them
    return out;
}

// The 200 and 300 are the x and y resolutions that the first test reads back through XDpi and
// YDpi. On nullptr the EXPECT fails and an empty Dib comes back, so later checks fail instead of
// dereferencing null.
platform::Dib Load(const std::vector<SaneFrame> &frames) {
    auto block = DibFromSaneFrames(frames, 200, 300);
    EXPECT_NE(block, nullptr);
    if (!block)
        return {};
    return platform::LoadPackedDib(block->bytes);
}

TEST(SaneDib, SixteenBitSamplesKeepTheirHighByte) {
    // Two 16-bit gray pixels take four bytes per line; 0x1234 keeps 0x12, repeated on all three
    // channels as 0x121212.
    const platform::Dib gray = Load({Frame(SANE_FRAME_GRAY, 16, 2, 1, 4, Words({0x1234, 0xABCD}))});
    EXPECT_EQ(gray.Format(), 2);
    EXPECT_EQ(gray.GetPixel(0, 0), 0x121212u);
    EXPECT_EQ(gray.GetPixel(1, 0), 0xABABABu);
    EXPECT_EQ(gray.XDpi(), 200);
    EXPECT_EQ(gray.YDpi(), 300);
    // One RGB pixel of three words is six bytes per line; the high bytes 0x11, 0x22 and 0x33 give
    // 0x112233, and the low bytes 0x00, 0xFF and 0x80 have no effect.
    const platform::Dib colour = Load({Frame(SANE_FRAME_RGB, 16, 1, 1, 6, Words({0x1100, 0x22FF, 0x3380}))});
    EXPECT_EQ(colour.Format(), 5);
    EXPECT_EQ(colour.GetPixel(0, 0), 0x112233u);
}

TEST(SaneDib, ThreePassFramesMergeInAnyOrder) {
    // Two rows of two pixels; rows come top first from SANE and must stay on top.
    const platform::Dib dib = Load({Frame(SANE_FRAME_GREEN, 8, 2, 2, 2, {1, 2, 3, 4}, false),
                                    Frame(SANE_FRAME_BLUE, 8, 2, 2, 2, {5, 6, 7, 8}, false),
                                    Frame(SANE_FRAME_RED, 8, 2, 2, 2, {9, 10, 11, 12})});
    // Frames arrive green, blue, red, yet pixel (0,0) is red 9, green 1, blue 5, so 0x090105.
    // Pixel (1,1) takes the fourth byte of each frame: red 12 (0x0C), green 4, blue 8.
    EXPECT_EQ(dib.GetPixel(0, 0), 0x090105u);
    EXPECT_EQ(dib.GetPixel(1, 1), 0x0C0408u);
}

TEST(SaneDib, LineArtIsOneBitWhiteThenBlackWithThePaddingCleared) {
    // Ten pixels: black, white x8, black; the six bits after them hold rubbish.
    const platform::Dib dib = Load({Frame(SANE_FRAME_GRAY, 1, 10, 1, 2, {0x80, 0x7F})});
    EXPECT_EQ(dib.Format(), 0);
    EXPECT_EQ(dib.Palette(), (std::vector<std::uint32_t>{0xFFFFFF, 0x000000}));
    // Palette index 0 is white and 1 is black, so a set SANE bit (black) reads back as black:
    // pixel 0 comes from bit 7 of 0x80.
    EXPECT_EQ(dib.GetPixel(0, 0), 0u);
    EXPECT_EQ(dib.GetPixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(dib.GetPixel(9, 0), 0u);
    // The second input byte 0x7F has pixel 8 in bit 7 (clear) and pixel 9 in bit 6 (set); the six
    // low padding bits are cleared, which leaves 0x40.
    EXPECT_EQ(dib.ScanLine(0)[1], 0x40);
}

TEST(SaneDib, HandScannerTakesTheWholeLinesThatArrived) {
    // Lines of -1 marks an unknown height. Ten bytes at four per line make two whole lines; the
    // two bytes left over are dropped. Pixel (2,1) is byte 6, value 6, so gray 0x060606.
    const platform::Dib dib = Load({Frame(SANE_FRAME_GRAY, 8, 3, -1, 4, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8})});
    EXPECT_EQ(dib.Height(), 2);
    EXPECT_EQ(dib.GetPixel(2, 1), 0x060606u);
}

TEST(SaneDib, FramesThatFormNoImageGiveNothing) {
    // Every set must give nullptr. For example, the second needs 3 lines of 2 bytes (6 bytes) but
    // has 4, and a 4-pixel 8-bit line needs 4 bytes, not 2. The last set is one pixel wider than
    // kMaxSaneSide.
    const std::vector<std::vector<SaneFrame>> cases = {
        {},
        {Frame(SANE_FRAME_GRAY, 8, 2, 3, 2, {1, 2, 3, 4})},                      // too little data
        {Frame(SANE_FRAME_RGB, 1, 8, 1, 3, {1, 2, 3})},                          // colour line art
        {Frame(SANE_FRAME_GRAY, 8, 4, 1, 2, {1, 2})},                            // line shorter than the pixels
        {Frame(SANE_FRAME_GRAY, 12, 1, 1, 2, {1, 2})},                           // no such depth
        {Frame(SANE_FRAME_GRAY, 8, 0, 1, 0, {})},                                // no width
        {Frame(SANE_FRAME_GRAY, 8, 1, 0, 1, {})},                                // no lines
        {Frame(SANE_FRAME_RED, 8, 1, 1, 1, {1}), Frame(SANE_FRAME_GREEN, 8, 1, 1, 1, {1})},  // two of three
        {Frame(SANE_FRAME_RED, 8, 1, 1, 1, {1}), Frame(SANE_FRAME_GREEN, 8, 2, 1, 2, {1, 1}),
         Frame(SANE_FRAME_BLUE, 8, 1, 1, 1, {1})},                               // widths differ
        {Frame(SANE_FRAME_RED, 8, 1, 1, 1, {1}), Frame(SANE_FRAME_RED, 8, 1, 1, 1, {1}),
         Frame(SANE_FRAME_BLUE, 8, 1, 1, 1, {1})},                               // red twice
        {Frame(SANE_FRAME_GRAY, 8, platform::twain::kMaxSaneSide + 1, 1, platform::twain::kMaxSaneSide + 1, {})},
    };
    // The streamed index names the failing case.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(DibFromSaneFrames(cases[i], 200, 200), nullptr) << "case " << i;
}

}  // namespace
