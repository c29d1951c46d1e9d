// The whole file written anew from an update: the original's objects copied byte for byte, the
// changes in their place, what nothing reaches any more left behind; read by qpdf, Poppler and the
// engine's own reader, for originals with a table, with object streams and with earlier updates.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/filters/flate.h"
#include "pdf/objects/objects.h"
#include "pdf/writer/incremental_update.h"
#include "pdf/writer/pdf_exception.h"
#include "writer_test_support.h"

namespace {

using pdfwriter::TOcrWord;
using pdfwriter::TPDFIncrementalUpdate;

constexpr int kSide = 128;
// The content of page 2, whose Length a test makes wrong.
const std::string kDraw2 = "q 100 0 0 100 0 0 cm /Im0 Do Q";

// Grey samples of a picture of grain, which Flate cannot pack.
std::string Samples(unsigned seed)
{
    std::mt19937 random(seed);
    std::string samples(kSide * kSide, '\0');
    for (char &sample : samples) sample = static_cast<char>(random() & 0xFF);
    return samples;
}

// Two pages, each showing a picture of its own (object 6 on page 1, 7 on page 2); object 8 is
// reached by nothing. A form with a number of many places (object 9) is drawn on page 1: it must
// come through as the file has it.
std::string Original()
{
    const std::string picture1 = pdf::FlateCompressText(Samples(1), 3);
    const std::string picture2 = pdf::FlateCompressText(Samples(2), 3);
    const std::string side = std::to_string(kSide);
    const std::string image = "/Type /XObject /Subtype /Image /Width " + side + " /Height " + side +
                              " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length ";
    const std::string draw1 = "q 100 0 0 100 0 0 cm /Im0 Do Q q /Fm0 Do Q";
    const std::string form = "BT /F1 9 Tf 10 150 Td (Form) Tj ET";
    return testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /XObject << /Im0 6 0 R /Fm0 9 0 R >> "
        "/Font << /F1 10 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Resources << /XObject << /Im0 7 0 R >> >> >>",
        "<< /Length " + std::to_string(draw1.size()) + " >>\nstream\n" + draw1 + "\nendstream",
        "<< " + image + std::to_string(picture1.size()) + " >>\nstream\n" + picture1 + "\nendstream",
        "<< " + image + std::to_string(picture2.size()) + " >>\nstream\n" + picture2 + "\nendstream",
        "(nobody reaches this object)",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Matrix [1 0 0 1 0.0000125 0] /Resources << /Font << "
        "/F1 10 0 R >> >> /Length " + std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + std::to_string(kDraw2.size()) + " >>\nstream\n" + kDraw2 + "\nendstream",
    });
}

// The object number of the picture page (1-based) names Im0; 0 when there is none.
int PictureOfPage(TPDFIncrementalUpdate &update, int page)
{
    pdf::TSmartPDFDocument &document = update.Document();
    const pdf::TPDFIndRef *ref = document.GetPageRef(page);
    const pdf::TPDFDictionary *dict = ref ? document.GetPageDict(*ref, document.LocalStructure()) : nullptr;
    const auto *resources = dict ? pdf::pdf_cast<pdf::TPDFDictionary>(dict->GetValue("Resources", true)) : nullptr;
    const auto *pictures = resources ? pdf::pdf_cast<pdf::TPDFDictionary>(resources->GetValue("XObject", true)) : nullptr;
    const auto *picture = pictures ? pdf::pdf_cast<pdf::TPDFIndRef>(pictures->GetValue("Im0")) : nullptr;
    return picture ? picture->ObjNum() : 0;
}

// A plain grey picture of 16 x 16 in place of page 1's picture (object 6 of the original, another
// number where qpdf has written the file anew).
void ReplacePicture(TPDFIncrementalUpdate &update)
{
    const int number = PictureOfPage(update, 1);
    ASSERT_GT(number, 0);
    update.ReplaceStream(number, 0,
                         "/Type /XObject\r\n/Subtype /Image\r\n/Width 16\r\n/Height 16\r\n/ColorSpace /DeviceGray\r\n"
                         "/BitsPerComponent 8\r\n/Filter /FlateDecode\r\n",
                         pdf::FlateCompressText(std::string(16 * 16, '\x80'), 3));
}

const std::vector<TOcrWord> kWords = {{"Straße", 20, 20, 80, 32, 30, 0}};

struct WholeCase {
    const char *name;
    const char *prepare;  // a qpdf transform of the original, or none
    bool updated;         // an earlier update replaced page 2's content
};

class WholeFile : public testing::TestWithParam<WholeCase> {};

TEST_P(WholeFile, CopiesWhatIsReachedAndLeavesTheRestBehind)
{
    if (!testsupport::requireTools({"qpdf", "pdftotext", "mutool"})) return;
    testsupport::TempDir temp;
    const std::string plain = (temp / "plain.pdf").string(), in = (temp / "in.pdf").string();
    const std::string out = (temp / "out.pdf").string(), tailed = (temp / "tailed.pdf").string();
    testsupport::writeFile(plain, Original());
    if (*GetParam().prepare)
        ASSERT_EQ(testsupport::runCommand(std::string("qpdf ") + GetParam().prepare + " '" + plain + "' '" + in + "'"), 0);
    else
        testsupport::writeFile(in, Original());
    if (GetParam().updated) {
        TPDFIncrementalUpdate earlier(in);
        earlier.AddTextLayer(1, {{"Früher", 20, 20, 80, 32, 30, 0}});
        testsupport::writeFile(in, testsupport::readFile(in) + earlier.Finish());
    }
    const std::string original = testsupport::readFile(in);

    TPDFIncrementalUpdate update(in);
    update.AddTextLayer(0, kWords);
    ReplacePicture(update);
    const std::string whole = update.FinishWhole();
    // The tail can still be had after the whole file, without the replaced picture.
    const std::string tail = update.Finish();
    testsupport::writeFile(out, whole);
    testsupport::writeFile(tailed, original + tail);
    EXPECT_EQ(testsupport::readFile(in), original);

    EXPECT_TRUE(writertest::QpdfCheck(out));
    EXPECT_EQ(writertest::Capture("mutool draw -F txt '" + out + "' 2>&1").find("error"), std::string::npos);
    const std::string text = writertest::Capture("pdftotext -enc UTF-8 '" + out + "' -");
    for (const char *word : {"Straße", "Form"}) EXPECT_NE(text.find(word), std::string::npos) << text;
    EXPECT_EQ(text.find("Früher") != std::string::npos, GetParam().updated) << text;
    // Page 1 shows the new picture, page 2 its own, as in the file with the tail.
    const auto picture = [&](const std::string &file, int page) {
        return writertest::Capture("mutool draw -r 18 -F pgm -o - '" + file + "' " + std::to_string(page) + " 2>/dev/null");
    };
    EXPECT_NE(picture(out, 1), picture(tailed, 1));
    EXPECT_EQ(picture(out, 2), picture(tailed, 2));
    // The old picture and the object nothing reaches are gone; the form's number stands as written.
    EXPECT_LT(whole.size(), original.size());
    EXPECT_EQ(whole.find("nobody reaches"), std::string::npos);
    EXPECT_NE(whole.find("0.0000125"), std::string::npos);
    EXPECT_EQ(whole.find("/ObjStm"), std::string::npos);
    EXPECT_EQ(tail.find("/Width 16"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Originals, WholeFile,
                         testing::Values(WholeCase{"Table", "", false},
                                         WholeCase{"ObjectStreams", "--object-streams=generate", false},
                                         WholeCase{"Linearized", "--linearize", false},
                                         WholeCase{"EarlierUpdate", "", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Pages left out of the tree take their objects with them; a stream whose Length is wrong is
// copied with its data as the reader finds them; a stop asked for gives nothing.
TEST(WholeFileEdges, DroppedPagesWrongLengthsAndAStop)
{
    if (!testsupport::requireTools({"qpdf", "pdftotext"})) return;
    testsupport::TempDir temp;
    const std::string in = (temp / "in.pdf").string(), out = (temp / "out.pdf").string();
    std::string original = Original();
    // Page 2's content claims more bytes than it has: readers find its end at "endstream".
    const std::string length = "<< /Length " + std::to_string(kDraw2.size()) + " >>";
    const std::size_t at = original.find(length);
    ASSERT_NE(at, std::string::npos);
    original.replace(at, length.size(), "<< /Length 99 >>");
    testsupport::writeFile(in, original);
    {
        TPDFIncrementalUpdate update(in);
        update.DropPages({0});
        const std::string whole = update.FinishWhole();
        testsupport::writeFile(out, whole);
        EXPECT_EQ(whole.find("/Fm0 Do"), std::string::npos);
        EXPECT_EQ(whole.find("0.0000125"), std::string::npos);
        EXPECT_NE(whole.find("/Length 99"), std::string::npos);
        const std::string info = writertest::Capture("qpdf --show-npages '" + out + "'");
        EXPECT_EQ(info, "1\n");
    }
    TPDFIncrementalUpdate update(in);
    update.AddTextLayer(0, kWords);
    EXPECT_EQ(update.FinishWhole([] { return false; }), "");
    EXPECT_FALSE(update.Finish().empty());
    EXPECT_THROW(update.FinishWhole(), pdfwriter::TPDFException);
}

}  // namespace
