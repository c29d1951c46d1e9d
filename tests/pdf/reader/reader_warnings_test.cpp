// What the reader, the filter chain, images and fonts repaired or dropped reaches the warning sink
// with the object's number and offset; without a sink nothing is reported.
#include "pdf/base/warnings.h"
#include "pdf/filters/flate.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/images/image_decoder.h"
#include "pdf/objects/structure.h"
#include "support/pdf_builder.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pdf::TPDFWarning;
using testpdf::PdfBuilder;

namespace {

// Collects the warnings raised while it lives.
struct Collected {
    // list is declared before scope, so it is built before the sink can be called and destroyed
    // only after scope has ended.
    std::vector<TPDFWarning> list;
    pdf::TWarningScope scope{[this](const TPDFWarning &w) { list.push_back(w); }};

    // The first warning whose text contains part, or nullptr.
    const TPDFWarning *find(const std::string &part) const {
        for (const auto &w : list)
            if (w.Text.find(part) != std::string::npos)
                return &w;
        return nullptr;
    }
};

// stream is declared before reader, so the reader is built over a stream that already exists and
// is destroyed before it.
struct Opened {
    explicit Opened(const std::string &bytes) : stream(bytes), reader(stream) {}
    platform::TMemoryStream stream;
    pdf::TSmartPDFReader reader;
};

}  // namespace

TEST(Warnings, ScopesNestAndTheObjectNamesWhatIsReported) {
    std::vector<TPDFWarning> outer, inner;
    // Raised with no scope alive, so it has nowhere to go; it appears in neither list.
    pdf::Warn("nobody listens");
    {
        pdf::TWarningScope a([&](const TPDFWarning &w) { outer.push_back(w); });
        EXPECT_TRUE(pdf::WarningsWanted());
        {
            pdf::TWarningScope b([&](const TPDFWarning &w) { inner.push_back(w); });
            // While object lives, warnings carry object 7 and offset 1234. An explicit offset,
            // such as 1300 on the next line but one, replaces only the offset.
            const pdf::TWarningObject object(7, 1234);
            pdf::Warn("in object");
            pdf::Warn("at a place of its own", 1300);
        }
        // Goes to a alone. outer ends up with just this one warning, which shows the inner scope
        // kept its warnings to itself. Outside any TWarningObject the warning has ObjNum 0 and
        // Offset -1.
        pdf::Warn("outside any object");
    }
    EXPECT_FALSE(pdf::WarningsWanted());
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].Text, "in object");
    EXPECT_EQ(inner[0].ObjNum, 7);
    EXPECT_EQ(inner[0].Offset, 1234);
    EXPECT_EQ(inner[1].Offset, 1300);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].ObjNum, 0);
    EXPECT_EQ(outer[0].Offset, -1);
}

TEST(Warnings, ReaderReportsALengthPastTheObjectAndAnUnreadableSection) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // /Length 500 runs past this object's end, and /Prev 9999 points beyond the file.
    b.object(3, "<< /Length 500 >>\nstream\nshort data\nendstream");
    const auto xref = b.classicXref("/Size 4 /Root 1 0 R /Prev 9999");
    b.finish(xref);
    Collected warnings;
    Opened opened(b.bytes());
    const TPDFWarning *section = warnings.find("cross-reference section unreadable");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->Offset, 9999);

    auto *stream = pdf::pdf_cast<pdf::TPDFStream>(opened.reader.GetObject(3));
    ASSERT_NE(stream, nullptr);
    const TPDFWarning *length = warnings.find("stream Length 500 passes the end of the object");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->ObjNum, 3);
    // The warning names object 3 at the offset of its header.
    EXPECT_EQ(length->Offset, static_cast<std::int64_t>(b.offsetOf(3)));
}

// The table sends object 2 to bytes that hold no object header.
TEST(Warnings, ReaderReportsAnObjectMissingAtItsOffset) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>");
    const std::size_t two = b.size();
    b.raw("garbage where the second should be\n");
    std::string bytes = b.bytes();
    const std::size_t xref = bytes.size();
    bytes += "xref\n0 3\n0000000000 65535 f \n" + PdfBuilder::entry(b.offsetOf(1), 0, 'n') +
             PdfBuilder::entry(two, 0, 'n') + "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    Collected warnings;
    Opened opened(bytes);
    // Opening alone does not repair anything. The rebuild happens when object 2 is first asked
    // for.
    EXPECT_FALSE(opened.reader.WasRepaired());
    // The object missing at its offset makes the reader rebuild the table, which has no object 2.
    EXPECT_EQ(opened.reader.GetObject(2), nullptr);
    const TPDFWarning *missing = warnings.find("cross-reference data unusable; the table is rebuilt");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(opened.reader.WasRepaired());
    EXPECT_EQ(missing->ObjNum, 2);
    // The warning carries the number asked for and the offset the old table gave.
    EXPECT_EQ(missing->Offset, static_cast<std::int64_t>(two));
}

TEST(Warnings, FilterChainReportsDamagedFlateAndTooManyFilters) {
    pdf::TPDFStructure s;
    Collected warnings;
    auto *damaged = s.NewStream("not flate at all");
    damaged->Dictionary().SetValue("Filter", s.NewName("FlateDecode"));
    // Damaged Flate data decode to nothing, and a warning is raised.
    EXPECT_TRUE(damaged->GetDecodedData().empty());
    EXPECT_NE(warnings.find("Flate data damaged"), nullptr);

    // Twenty hex-decode filters are named; only the first 16 are applied, and a warning is raised
    // for the rest.
    auto *many = s.NewStream("41");
    auto *filters = s.NewArray();
    for (int i = 0; i < 20; ++i)
        filters->Add(s.NewName("AHx"));
    many->Dictionary().SetValue("Filter", filters);
    many->GetDecodedData();
    EXPECT_NE(warnings.find("20 filters on one stream; those past 16 ignored"), nullptr);
}

TEST(Warnings, ImageReportsShortDataAndAnUnsupportedCoding) {
    pdf::TPDFStructure s;
    Collected warnings;
    // A 4 × 4 image with 8-bit gray needs 4 · 4 · 1 = 16 bytes, so the 8 bytes given below are
    // reported as "8 of 16". SetImage is enough to raise the warnings.
    const auto image = [&](const std::string &data, const char *filter) {
        auto *stream = s.NewStream(data);
        auto &d = stream->Dictionary();
        d.SetValue("Width", s.NewNumeric(4));
        d.SetValue("Height", s.NewNumeric(4));
        d.SetValue("BitsPerComponent", s.NewNumeric(8));
        d.SetValue("ColorSpace", s.NewName("DeviceGray"));
        if (filter)
            d.SetValue("Filter", s.NewName(filter));
        pdf::TPDFImageDecoder decoder;
        decoder.SetImage(stream);
    };
    image("12345678", nullptr);
    EXPECT_NE(warnings.find("image data short: 8 of 16 bytes"), nullptr);
    // The 16 bytes are the full size, so only the unsupported coding is reported.
    image(std::string(16, 'x'), "JBIG2Decode");
    EXPECT_NE(warnings.find("not drawn"), nullptr);
}
