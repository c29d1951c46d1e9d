// Plain symbol dictionaries and the text regions that place their symbols. Every symbol dictionary
// goes to the engine's own decoder (the library can loop for ever on a damaged one), so the own
// decoder must draw exactly the library's page on every stream the library decodes right: the
// writer's pages, in many shapes, decoded by both and compared pixel for pixel. A damaged
// dictionary of empty height classes ends in an error, within the work budget.
#include <gtest/gtest.h>

#include "pdf/images/jbig2_codec.h"
#include "pdf/images/jbig2_page_decoder.h"
#include "support/jbig2_symbol_cases.h"

namespace pdf {
namespace {

using namespace testsupport;

class JBIG2PlainSymbols : public testing::TestWithParam<Jbig2Case> {};

// The differential: every stream the library decodes right decodes in the own decoder to the same
// pixels (the writer's page and Poppler's check the rest, with the refinement cases).
TEST_P(JBIG2PlainSymbols, OwnDecoderDrawsTheLibrarysPage) {
    const Jbig2Case &c = GetParam();
    ASSERT_TRUE(JBIG2NeedsOwnDecoder(c.globals, c.data));
    TJBIG2Page own;
    std::string error;
    ASSERT_TRUE(DecodeJBIG2Page(c.data, c.globals, own, error)) << error;
    EXPECT_EQ(error, "");
    const BilevelRows pixels = Jbig2PageRows(own);
    EXPECT_EQ(pixels, c.page);
    if (c.oracle != Jbig2Case::Oracle::Jbig2dec)
        return;
    TJBIG2Page library;
    ASSERT_TRUE(DecodeJBIG2PageWithLibrary(c.data, c.globals, library, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(pixels, Jbig2PageRows(library));
}

INSTANTIATE_TEST_SUITE_P(Streams, JBIG2PlainSymbols, testing::ValuesIn(Jbig2PlainSymbolCases()),
                         [](const testing::TestParamInfo<Jbig2Case> &info) { return info.param.name; });

// A budget that counts what is decoded.
struct Budget : TPDFDecodeProgress {
    std::int64_t left = 1'000'000;
    bool Advance(std::int64_t work) override {
        left -= work;
        return left >= 0;
    }
};

// Plain arithmetic-coded dictionaries whose coder finds empty height class after empty height
// class, no bitmap in any: the library loops for ever on them, allocating nothing its allocator
// could refuse. Each stream goes to the own decoder (checked first, so that a regression fails
// here instead of hanging), and ends in an error within the work budget. The second is a fuzzer's
// find: 84 symbols promised, the coder past its 44 bytes.
TEST(JBIG2PlainSymbolLimits, EmptyHeightClassesEndInAnError) {
    const std::string written = Jbig2EmptyHeightClasses(0);  // plain, arithmetic
    const std::string found(
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x38\x00\x00\x03\xff\xfd\xff\x02\xfe\xfe\xfe\x00\x00\x00\x03\x00\x00\x00\x54"
        "\x75\xf0\x8e\x8d\xb1\xd0\xd7\xa1\x80\xa9\x03\x25\x9f\xff\xac\x00\x00\x00\x01\x30\x00\x01\x00\x00\x00\x13\x00\x00\x00"
        "\x5a\x00\x00\x00\x30\x00\x00\x00\x00\x00\x00\x00\x01\x30\x00\x01\x00\x00\x00\x13\x00\x00\x00\x5a\x00\x00\x00\x30\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x06\x20\x00\x01\x00\x00\x00\x82\x00\x00\x00\x5a\x00\x00\x00"
        "\x30\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff\xec\x00\x00\xff\xff\xff\xff\x00\x00\x00\x09\x10\x10\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0e\x50\x18\x80\x91\x0d\xdd\xac\x02\xc9\x0e\xeb\x85\x25\xbe\xd6\x4a\x61\x57"
        "\x9d\x0b\x65\xc6\x3f\xff\xac\x67\xb1\x17\x20\xa0\x60\x30\x3b\xb5\x10\x60\x8e\x26\xbc\x46\x93\xc8\x74\xaa\xe3\x5a\xc7"
        "\xd4\x0e\x14\x00\x52\x66\x77\x21\x20\xc7\xd4\x0e\x11\x50\x4a\x66\x77\x21\x20\xc0\xf9\x01\xc0\x7c\x21\x80\x22\x1a\x0f"
        "\x03\x7f\xdf\x80\xff\xac\x4a",
        239);
    const struct {
        const char *what;
        std::string globals, data, error;
    } cases[] = {
        {"written", jbig2Segment(0, 0, 0, written), jbig2Page(64, 48, 1),
         "JBIG2 data damaged: JBIG2 symbol dictionary of empty height classes"},
        {"found", "", found, "JBIG2 data damaged: JBIG2 symbol dictionary of empty height classes"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(JBIG2NeedsOwnDecoder(c.globals, c.data)) << c.what;
        TJBIG2Page page;
        std::string error;
        Budget budget;
        DecodeJBIG2Page(c.data, c.globals, page, error, kJBIG2MemoryLimit, &budget);
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// A segment the own decoder leaves to the library (a generic region of an extended template) before
// such a dictionary: the own decoder still decodes the dictionaries after it, so the stream ends in
// the dictionary's error instead of going to the library. Checked on the own decoder's outcome, so
// that a regression fails here instead of hanging. Without the dictionary the stream goes to the
// library as before.
TEST(JBIG2PlainSymbolLimits, DictionariesAfterASegmentLeftToTheLibraryStillEnd) {
    const std::string extended = jbig2Page(64, 48, 1) + jbig2Segment(2, 38, 1, jbig2RegionInfo(8, 8) + std::string(17, '\x10'));
    const struct {
        const char *what;
        std::string data;
        TJBIG2OwnOutcome outcome;
        std::string error;
    } cases[] = {
        {"dictionary after", extended + jbig2Segment(3, 0, 1, Jbig2EmptyHeightClasses(0)), TJBIG2OwnOutcome::Page,
         "JBIG2 data damaged: JBIG2 symbol dictionary of empty height classes"},
        {"no dictionary", extended, TJBIG2OwnOutcome::Unsupported, "JBIG2 generic region with an extended template"},
    };
    for (const auto &c : cases) {
        TJBIG2Page page;
        std::string error;
        Budget budget;
        EXPECT_EQ(DecodeJBIG2OwnPage("", c.data, page, error, kJBIG2MemoryLimit, &budget), c.outcome) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}  // namespace
}  // namespace pdf
