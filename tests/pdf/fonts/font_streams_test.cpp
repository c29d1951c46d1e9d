/*
 * Tests two font-stream helpers: applying a /Differences array over a StandardEncoding name table,
 * and loading a Type 1 program from a PDF stream. The loading test runs twice. Once the Length1
 * and Length2 entries give the real sizes of the clear and encrypted parts. Once they are
 * references that resolve to nothing.
 */
#include "pdf/fonts/font_streams.h"

#include <gtest/gtest.h>

#include "pdf/fonts/font_program_builder.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"

namespace pdf {
namespace {

TEST(FontStreams, ApplyDifferences) {
    TPDFStructure structure;
    TGlyphNames names;
    GetEncodingGlyphNames(StandardEncoding, names);
    // A number sets the code for the names after it. So 32 /space /exclam fills 32 and 33, and 66
    // keeps StandardEncoding's B next to the explicit 65 /B.
    ApplyDifferences(names, pdf_cast<TPDFArray>(structure.ParseObject("[32 /space /exclam 65 /B 300 /x -1 /y]")));
    EXPECT_EQ(names[32], "space");
    EXPECT_EQ(names[33], "exclam");
    EXPECT_EQ(names[65], "B");
    EXPECT_EQ(names[66], "B");
    // Passing no array must be accepted; the test only needs the call to return.
    ApplyDifferences(names, nullptr);
}

TEST(FontStreams, FontFileLengthsComeFromTheStream) {
    fonttest::Type1Options options;
    // Type 1 charstring: 0 500 hsbw (13), 0 0 rmoveto (21), 10 hlineto (6), endchar (14), giving
    // one glyph named A.
    options.glyphs = {{"A", fonttest::CharString().n(0).n(500).op(13).n(0).n(0).op(21).n(10).op(6).op(14).bytes()}};
    const auto program = fonttest::BuildType1(options);
    TPDFStructure structure;
    TPDFStream *stream = structure.NewStream(program.whole());
    stream->Dictionary().SetValue("Length1", structure.NewNumeric(static_cast<double>(program.clear.size())));
    stream->Dictionary().SetValue("Length2", structure.NewNumeric(static_cast<double>(program.encrypted.size())));
    TPDFType1Decoder decoder;
    // With correct lengths the load reports success, and the program and private part then yield
    // exactly the glyph A.
    EXPECT_TRUE(LoadFontFile(decoder, *stream));
    decoder.LoadType1Program();
    decoder.LoadPrivatePart();
    EXPECT_EQ(decoder.CharStringNames(), std::vector<std::string>{"A"});
    // Lengths behind references that resolve to nothing count as 0: the parts are found by their content.
    TPDFStream *referring = structure.NewStream(program.whole());
    referring->Dictionary().SetValue("Length1", structure.NewIndRef(7, 0));
    referring->Dictionary().SetValue("Length2", structure.NewIndRef(8, 0));
    TPDFType1Decoder unresolved;
    // Every lookup answers nullptr, so both length references resolve to nothing.
    TPDFLookupResolver nothing([](std::int32_t, std::int32_t) { return nullptr; });
    // The load reports failure here, yet the private part still yields the one charstring.
    EXPECT_FALSE(LoadFontFile(unresolved, *referring, &nothing));
    unresolved.LoadPrivatePart();
    EXPECT_EQ(unresolved.CharStringNames().size(), 1u);
}

}  // namespace
}  // namespace pdf
