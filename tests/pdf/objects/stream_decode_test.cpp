// The one filter chain: a budget shared by all its steps and bounded by the input's size, one
// table of short names, and images decoded through it up to their codec.
#include "pdf/filters/flate.h"
#include "pdf/images/image_decoder.h"
#include "pdf/images/inline_image.h"
#include "pdf/objects/stream_decode.h"
#include "pdf/objects/structure.h"

#include <gtest/gtest.h>

namespace pdf {
namespace {

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out + ">";
}

std::vector<TFilterStep> steps(TPDFStructure &s, const char *filter) {
    return ReadFilterSteps(s.ParseObject(filter), nullptr, nullptr);
}

TEST(StreamDecode, OneBudgetForAllStepsTogether) {
    const std::string zeros(100000, '\0');
    const std::string data = hex(FlateEncode(zeros));
    TPDFStructure s;
    const auto chain = steps(s, "[/AHx /Fl]");
    const std::size_t hexOut = (data.size() - 1) / 2;
    struct Case {
        std::size_t budget;
        bool decodes;
    };
    // The Flate step alone fits every budget here; with the bytes of the hex step it does not.
    for (const Case c : {Case{zeros.size() + hexOut, true}, Case{zeros.size() + hexOut - 1, false}, Case{zeros.size(), false}}) {
        std::string bytes = data;
        TDecodeOptions options;
        options.budget = c.budget;
        DecodeFilterSteps(bytes, chain, options);
        EXPECT_EQ(bytes.size(), c.decodes ? zeros.size() : 0u) << c.budget;
    }
}

TEST(StreamDecode, ExpansionIsBoundedByTheInputSize) {
    // Flate twice over zeros expands far more than any one filter can: a bomb, not a real file.
    const std::string zeros(8 << 20, '\0');
    const std::string once = FlateEncode(zeros);
    const std::string twice = FlateEncode(once);
    ASSERT_LT(twice.size() * kMaxChainExpansion, zeros.size());
    TPDFStructure s;
    std::string bytes = twice;
    DecodeFilterSteps(bytes, steps(s, "[/FlateDecode /FlateDecode]"), {});
    EXPECT_TRUE(bytes.empty());
    // The same output from one Flate step is within what Flate can do.
    bytes = once;
    DecodeFilterSteps(bytes, steps(s, "/FlateDecode"), {});
    EXPECT_EQ(bytes.size(), zeros.size());
    EXPECT_EQ(ChainBudget(10), kMinChainBudget);
    EXPECT_EQ(ChainBudget(std::size_t{1} << 40), kMaxDecodedSize);
}

TEST(StreamDecode, ShortAndFullNamesAreOneTable) {
    struct Case {
        const char *name;
        TFilterKind kind;
        const char *full;
    };
    const Case cases[] = {
        {"Fl", TFilterKind::Flate, "FlateDecode"},        {"FlateDecode", TFilterKind::Flate, "FlateDecode"},
        {"LZW", TFilterKind::LZW, "LZWDecode"},           {"A85", TFilterKind::ASCII85, "ASCII85Decode"},
        {"AHx", TFilterKind::ASCIIHex, "ASCIIHexDecode"}, {"RL", TFilterKind::RunLength, "RunLengthDecode"},
        {"CCF", TFilterKind::CCITTFax, "CCITTFaxDecode"}, {"DCT", TFilterKind::DCT, "DCTDecode"},
        {"Crypt", TFilterKind::Crypt, "Crypt"},           {"JPXDecode", TFilterKind::JPX, "JPXDecode"},
        {"Flate", TFilterKind::Unknown, "Flate"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FilterKindOf(c.name), c.kind) << c.name;
        EXPECT_EQ(FullFilterName(c.name), c.full) << c.name;
    }
}

TEST(StreamDecode, StreamAndImageDecodeAlike) {
    // Rows of a gray gradient, PNG Up predictor, Flate; then hex: the stream gives the samples, the
    // image decoder the same samples as pixels.
    std::string rows;
    for (int y = 0; y < 4; ++y) {
        rows += '\x02';
        for (int x = 0; x < 8; ++x)
            rows += static_cast<char>(y == 0 ? 16 * x : 1);
    }
    TPDFStructure s;
    TPDFStream *stream = s.NewStream(hex(FlateEncode(rows)));
    stream->SetDictionary(*pdf_cast<TPDFDictionary>(s.ParseObject(
        "<< /Width 8 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/AHx /Fl] "
        "/DecodeParms [null << /Predictor 12 /Columns 8 >>] >>")));
    const std::string samples = stream->GetDecodedData();
    ASSERT_EQ(samples.size(), 32u);
    EXPECT_EQ(static_cast<unsigned char>(samples[31]), 16 * 7 + 3);
    TPDFImageDecoder decoder;
    decoder.SetImage(stream);
    ASSERT_EQ(decoder.Picture().Width(), 8);
    ASSERT_EQ(decoder.Picture().Height(), 4);
}

TEST(StreamDecode, HostileChainOnAnImageGivesTheFailureResult) {
    // 2048 x 2048 of one gray through Flate twice: the image XObject and the inline image stop at
    // the chain's budget instead of doing the work of every step, and show no samples.
    const std::string gray(2048 * 2048, '\x55');
    const std::string once = FlateEncode(gray);
    const std::string twice = FlateEncode(once);
    TPDFStructure s;
    for (const auto &[filter, data, decodes] : {std::tuple{"/FlateDecode", once, true}, std::tuple{"[/FlateDecode /FlateDecode]", twice, false}}) {
        TPDFStream *image = s.NewStream(data);
        image->SetDictionary(*pdf_cast<TPDFDictionary>(s.ParseObject(
            std::string("<< /Width 2048 /Height 2048 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter ") + filter + " >>")));
        TPDFImageDecoder decoder;
        decoder.SetImage(image);
        EXPECT_TRUE(decoder.Decoded()) << filter;
        const bool shown = !decoder.Picture().Empty() && decoder.Picture().Row(2047)[4 * 2047] == 0x55;
        EXPECT_EQ(shown, decodes) << filter;
    }
    std::string content = "BI /W 2048 /H 2048 /CS /G /BPC 8 /F [/Fl /Fl] ID " + twice + " EI";
    TPDFInlineImage inlineImage;
    std::size_t pos = 0;
    ASSERT_TRUE(ReadInlineImage(content, pos, inlineImage, nullptr, nullptr));
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(inlineImage);
    EXPECT_TRUE(decoder.Decoded());
    EXPECT_TRUE(decoder.Picture().Empty() || decoder.Picture().Row(0)[0] != 0x55);
}

}  // namespace
}  // namespace pdf
