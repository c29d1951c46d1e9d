// PDF/A-2b output: each rule the writer could break, checked on a written scan page with a text
// layer, and the refusals of what the format forbids.
#include <gtest/gtest.h>

#include <regex>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/objects/objects.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/dib.h"
#include "platform/file_stream.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "pdf/writer/pdfa_metadata.h"
#include "writer_test_support.h"

namespace {

using pdfwriter::TPDFWriterDocument;

// A scan page: a colour picture and its recognised words; information with umlauts.
void WriteScan(TPDFWriterDocument &doc, const std::string &file)
{
    doc.PDFA = true;
    doc.Compression = pdfwriter::ctFlate;
    doc.NowFunction = writertest::FixedNow;
    pdfwriter::TPDFDocInfo info;
    info.Title = "Rechnung März";
    info.Author = "Jürgen Öhler & Co";
    info.Subject = "Scan <1>";
    info.Keywords = "Größe";
    info.Creator = "Orvik";
    info.CreationDate = writertest::FixedNow();
    doc.SetDocumentInfo(info);
    doc.SetFileName(file);
    doc.BeginDoc();
    platform::Dib picture;
    picture.NewImage(40, 30, platform::dfTrueColor);
    for (int row = 0; row < 30; ++row)
        for (int x = 0; x < 40 * 3; ++x) picture.ScanLine(row)[x] = static_cast<std::uint8_t>(row * 8 + x);
    // Drawn on the canvas as the scan road draws, the layer added before the canvas is played.
    auto *canvas = dynamic_cast<pdfwriter::TPDFMetafileCanvas *>(doc.GetCanvas());
    ASSERT_NE(canvas, nullptr);
    canvas->Metafile.StretchDIBits(0, 0, canvas->Width, canvas->Height, picture);
    doc.CurrentPage()->ShowTextLayer({{"Größe", 72, 100, 130, 114, 111, 0}});
    doc.EndDoc();
}

// "Key: value" of pdfinfo's listing.
std::string InfoLine(const std::string &listing, const std::string &key)
{
    std::smatch m;
    const std::regex line("(^|\n)" + key + ": *([^\n]*)");
    return std::regex_search(listing, m, line) ? m[2].str() : "(missing)";
}

std::string XmpValue(const std::string &xmp, const std::string &element)
{
    std::smatch m;
    const std::regex value("<" + element + ">(<rdf:(Alt|Seq)><rdf:li[^>]*>)?([^<]*)<");
    if (!std::regex_search(xmp, m, value)) return "(missing)";
    // Back from XML's escapes, as pdfinfo shows the information.
    std::string text = m[3].str();
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    return text;
}

TEST(PDFA, WrittenScanKeepsEveryRule)
{
    if (!testsupport::requireTools({"qpdf", "pdfinfo", "pdffonts"})) return;
    testsupport::TempDir temp;
    const std::string file = (temp / "a.pdf").string();
    TPDFWriterDocument doc;
    ASSERT_NO_FATAL_FAILURE(WriteScan(doc, file));
    EXPECT_TRUE(writertest::QpdfCheck(file));
    const std::string bytes = testsupport::readFile(file);
    EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
    EXPECT_NE(writertest::Capture("pdftotext '" + file + "' -").find("Größe"), std::string::npos);

    // Metadata in step with the document information, with the PDF/A identification.
    const std::string info = writertest::Capture("pdfinfo -isodates '" + file + "'");
    const std::string xmp = writertest::Capture("pdfinfo -meta '" + file + "'");
    EXPECT_EQ(XmpValue(xmp, "pdfaid:part"), "2");
    EXPECT_EQ(XmpValue(xmp, "pdfaid:conformance"), "B");
    const std::pair<const char *, const char *> pairs[] = {
        {"Title", "dc:title"},       {"Author", "dc:creator"},      {"Subject", "dc:description"},
        {"Keywords", "pdf:Keywords"}, {"Producer", "pdf:Producer"}, {"Creator", "xmp:CreatorTool"},
    };
    for (const auto &[key, element] : pairs) EXPECT_EQ(InfoLine(info, key), XmpValue(xmp, element)) << key;
    EXPECT_EQ(InfoLine(info, "Title"), "Rechnung März");
    EXPECT_EQ(InfoLine(info, "Author"), "Jürgen Öhler & Co");
    const int offset = pdfwriter::UtcOffsetMinutes(writertest::FixedNow());
    // pdfinfo writes the offset as "Z", "+HH" or "+HH:MM".
    std::string created = XmpValue(xmp, "xmp:CreateDate");
    if (created.ends_with(":00")) created.resize(created.size() - 3);
    if (created.ends_with("+00")) created.replace(created.size() - 3, 3, "Z");
    EXPECT_EQ(InfoLine(info, "CreationDate"), created);
    EXPECT_EQ(XmpValue(xmp, "xmp:CreateDate"), pdfwriter::XmpDate(writertest::FixedNow(), offset));
    EXPECT_NE(bytes.find("/CreationDate (" + pdfwriter::PdfDateWithOffset(writertest::FixedNow(), offset) + ")"),
              std::string::npos);

    // Output intent with the embedded sRGB profile; a file identifier; no encryption.
    platform::TFileStream stream(file, platform::fmOpenRead);
    pdf::TSmartPDFReader reader(stream);
    pdf::TSmartPDFDocument document(reader);
    const auto *intents = pdf::pdf_cast<pdf::TPDFArray>(document.Catalog()->GetValue("OutputIntents", true));
    ASSERT_TRUE(intents && intents->GetCount() == 1);
    const auto *intent = pdf::pdf_cast<pdf::TPDFDictionary>(intents->GetItem(0));
    ASSERT_TRUE(intent);
    EXPECT_EQ(intent->GetValue("S")->GetAsText(), "/GTS_PDFA1");
    const auto *profile = pdf::pdf_cast<pdf::TPDFStream>(intent->GetValue("DestOutputProfile", true));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->GetDecodedData(), testsupport::readFile(pdfwriter::kSRGBProfilePath));
    const auto *id = pdf::pdf_cast<pdf::TPDFArray>(reader.GetNewestTrailer()->GetValue("ID"));
    ASSERT_TRUE(id && id->GetCount() == 2);
    EXPECT_EQ(reader.GetNewestTrailer()->GetValue("Encrypt"), nullptr);

    // Every font embedded, the glyphless one included.
    const std::string fonts = writertest::Capture("pdffonts '" + file + "'");
    EXPECT_NE(fonts.find("GlyphLessFont"), std::string::npos) << fonts;
    EXPECT_EQ(std::regex_search(fonts, std::regex("\n\\S+ .* no +(yes|no) +(yes|no) +[0-9]+ +[0-9]+")), false) << fonts;

    // No LZW, no JavaScript or launch actions, no group without a colour space.
    for (const char *forbidden : {"/LZWDecode", "/JavaScript", "/JS ", "/Launch"})
        EXPECT_EQ(bytes.find(forbidden), std::string::npos) << forbidden;
    EXPECT_FALSE(std::regex_search(bytes, std::regex("/Group *<<(?:(?!/CS)[^>])*>>"))) << "group without /CS";
}

// What the format forbids is refused, with the reason: encryption at the start; a font without
// its program, JavaScript and a missing profile at the end (the file is not written).
TEST(PDFA, RefusesWhatTheFormatForbids)
{
    testsupport::TempDir temp;
    {
        TPDFWriterDocument doc;
        doc.PDFA = true;
        doc.SetProtectionEnabled(true);
        doc.SetFileName((temp / "enc.pdf").string());
        EXPECT_THROW(doc.BeginDoc(), pdfwriter::TPDFException);
    }
    struct Case {
        const char *name;
        void (*spoil)(TPDFWriterDocument &);
        const char *reason;
    };
    const Case cases[] = {
        {"standard font", [](TPDFWriterDocument &d) { d.CurrentPage()->TextOut("Hallo", 72, 700, 0); }, "embedded"},
        {"JavaScript", [](TPDFWriterDocument &d) { d.JSFunctions.Add({0, "app.alert(1)", "f", ""}); }, "JavaScript"},
        {"profile", [](TPDFWriterDocument &d) { d.RGBProfilePath = "/nonexistent/sRGB.icc"; }, "icc-profiles-free"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (temp / (std::string(c.name) + ".pdf")).string();
        TPDFWriterDocument doc;
        doc.PDFA = true;
        doc.SetFileName(file);
        doc.BeginDoc();
        c.spoil(doc);
        try {
            doc.EndDoc();
            ADD_FAILURE() << "written";
        } catch (const pdfwriter::TPDFException &error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
