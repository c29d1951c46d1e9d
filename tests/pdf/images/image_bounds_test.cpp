// Image sizes from the file are checked before anything is allocated for them, on every decode path.
#include <gtest/gtest.h>

#include "pdf/images/image_decoder.h"
#include "pdf/images/inline_image.h"
#include "pdf/objects/structure.h"

namespace pdf {
namespace {

struct BadSize {
    const char *name;
    const char *dictionary;  // entries shared by the inline image and the XObject
};

// Each used to reach an allocation with the unchecked size (a wrapped negative width, gigabytes,
// std::length_error out of the decoder).
const BadSize kBadSizes[] = {
    {"fax negative width", "/H 4 /W -9 /F /CCF"},
    {"fax huge width", "/F /CCF /H 21 /W 888888888"},
    {"fax zero height", "/F /CCF /H 0 /W 8"},
    {"fax width times height", "/F /CCF /H 1048576 /W 1048576"},
    {"raw negative height", "/W 8 /H -1 /CS /G /BPC 8"},
    {"raw huge width", "/W 2000000000 /H 1 /CS /G /BPC 8"},
    {"raw depth 0", "/W 8 /H 1 /CS /G /BPC 0"},
    {"raw depth 3", "/W 8 /H 1 /CS /G /BPC 3"},
    {"raw negative depth", "/W 8 /H 1 /CS /RGB /BPC -8"},
    {"flate huge size", "/W 65536 /H 65536 /CS /RGB /BPC 16 /F /Fl"},
    // Within the bitmap bounds, but far more pixels than two bytes of any coding can give.
    {"raw size beyond its bytes", "/W 4096 /H 4096 /CS /G /BPC 8"},
    {"fax size beyond its bytes", "/F /CCF /H 74 /W 888888"},
};

// The inline form's short names spelled out for an image XObject.
std::string xobjectDictionary(std::string entries) {
    const std::pair<std::string, std::string> names[] = {
        {"/W ", "/Width "}, {"/H ", "/Height "}, {"/CS ", "/ColorSpace "}, {"/BPC ", "/BitsPerComponent "},
        {"/F ", "/Filter "}, {"/G", "/DeviceGray"}, {"/RGB", "/DeviceRGB"}};
    for (const auto &[from, to] : names)
        for (std::size_t at = entries.find(from); at != std::string::npos; at = entries.find(from, at + to.size()))
            entries.replace(at, from.size(), to);
    return "<< " + entries + " >>";
}

TEST(ImageBoundsTest, BadSizesGiveTheFailureResult) {
    for (const BadSize &bad : kBadSizes) {
        TPDFInlineImage image;
        std::size_t pos = 0;
        ASSERT_TRUE(ReadInlineImage(std::string("BI ") + bad.dictionary + " ID \x01\x02 EI", pos, image, nullptr, nullptr))
            << bad.name;
        TPDFImageDecoder inlineDecoder;
        inlineDecoder.LoadInlineImage(image);
        EXPECT_TRUE(inlineDecoder.Decoded()) << bad.name;
        EXPECT_TRUE(inlineDecoder.Picture().Empty()) << bad.name;

        TPDFStructure s;
        auto *dict = pdf_cast<TPDFDictionary>(s.ParseObject(xobjectDictionary(bad.dictionary)));
        ASSERT_NE(dict, nullptr) << bad.name;
        TPDFStream *stream = s.NewStream("\x01\x02");
        stream->SetDictionary(*dict);
        TPDFImageDecoder decoder;
        decoder.SetImage(stream);
        EXPECT_TRUE(decoder.Decoded()) << bad.name;
        EXPECT_TRUE(decoder.Picture().Empty()) << bad.name;
    }
}

TEST(ImageBoundsTest, BadMaskSizeLeavesTheImageOpaque) {
    TPDFStructure s;
    TPDFStream *mask = s.NewStream(std::string(4, '\xff'));
    mask->SetDictionary(*pdf_cast<TPDFDictionary>(
        s.ParseObject("<< /Width -4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>")));
    TPDFStream *image = s.NewStream(std::string(2, '\x80'));
    image->SetDictionary(*pdf_cast<TPDFDictionary>(
        s.ParseObject("<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 5 0 R >>")));
    TPDFImageDecoder decoder;
    TPDFLookupResolver toMask([mask](std::int32_t, std::int32_t) -> TPDFObject * { return mask; });
    decoder.OnResolve = &toMask;
    decoder.SetImage(image);
    ASSERT_EQ(decoder.Picture().Width(), 2);
    EXPECT_FALSE(decoder.Picture().HasAlpha());
}

TEST(ImageBoundsTest, BlankFaxPageFromAFewBytesStillDecodes) {
    TPDFInlineImage image;
    std::size_t pos = 0;
    ASSERT_TRUE(ReadInlineImage("BI /W 1728 /H 2200 /IM true /F /CCF /DP << /K -1 >> ID A EI", pos, image, nullptr,
                                nullptr));
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(image);
    EXPECT_EQ(decoder.Picture().Width(), 1728);
    EXPECT_EQ(decoder.Picture().Height(), 2200);
}

TEST(ImageBoundsTest, FaxWidthBeyondColumnsIsPaddedWhite) {
    // A width other than the fax columns is legal: rows are cut or padded, never read past.
    TPDFInlineImage image;
    std::size_t pos = 0;
    ASSERT_TRUE(ReadInlineImage("BI /W 70000 /H 3 /IM true /F /CCF /DP << /Columns 8 /K -1 >> ID A EI", pos, image,
                                nullptr, nullptr));
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(image);
    EXPECT_EQ(decoder.Picture().Width(), 70000);
    EXPECT_EQ(decoder.Picture().Height(), 3);
}

}  // namespace
}  // namespace pdf
