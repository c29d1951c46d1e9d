// Optional content (layers): the default configuration's states, memberships and expressions, and
// what hidden content leaves out of the drawing while its graphics state still applies.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/render/interpret/optional_content.h"
#include "pdf/render/interpreter_fixture.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "platform/stream.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

namespace pdf {
namespace {

using pdftest::InterpreterFixture;

// Groups A (10), B (11), C (12: print on, view off by its usage) and D (13: meant for design),
// and what is asked about them: the groups, memberships over A and B and expressions.
void addGroups(InterpreterFixture &f) {
    f.Add(10, "<< /Type /OCG /Name (A) >>");
    f.Add(11, "<< /Type /OCG /Name (B) >>");
    f.Add(12, "<< /Type /OCG /Name (C) /Usage << /Print << /PrintState /ON >> /View << /ViewState /OFF >> >> >>");
    f.Add(13, "<< /Type /OCG /Name (D) /Intent /Design >>");
    f.Add(20, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn >>");
    f.Add(21, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] >>");
    f.Add(22, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AnyOff >>");
    f.Add(23, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOff >>");
    f.Add(24, "<< /Type /OCMD /VE [/And 10 0 R [/Not 11 0 R]] >>");
    f.Add(25, "<< /Type /OCMD /OCGs 11 0 R /VE [/Or [/Not 10 0 R] [/And 11 0 R 12 0 R]] >>");
    f.Add(26, "<< /Type /OCMD /OCGs [null 99 0 R] /P /AllOff >>");
    // Past the nesting bound an expression hides nothing, whatever its terms say.
    std::string deep = "10 0 R";
    for (int i = 0; i <= TPDFOptionalContent::kMaxExpressionDepth; ++i)
        deep = "[/Not " + deep + "]";
    f.Add(27, "<< /Type /OCMD /VE " + deep + " >>");
    // An expression that holds itself ends at the bound too.
    f.Add(28, "<< /Type /OCMD /VE 29 0 R >>");
    f.Add(29, "[/And 11 0 R 29 0 R]");
}

const int kAsked[] = {10, 11, 12, 13, 20, 21, 22, 23, 24, 25, 26, 27, 28};

std::string visibility(InterpreterFixture &f, const std::string &catalog, TPDFContentUsage usage) {
    const auto *dict = pdf_cast<TPDFDictionary>(f.Parse(catalog));
    const TPDFOptionalContent layers(dict, nullptr, usage);
    std::string seen;
    for (int n : kAsked)
        seen += layers.Visible(f.Parse(std::to_string(n) + " 0 R"), nullptr) ? '1' : '0';
    return seen;
}

TEST(OptionalContent, ConfigurationsMembershipsAndExpressions) {
    struct Case {
        const char *name;
        std::string properties;
        TPDFContentUsage usage;
        // For A B C D, AllOn AnyOn AnyOff AllOff, A and not B, not A or (B and C), no groups, deep, loop.
        std::string visible;
    };
    const std::string groups = "/OCGs [10 0 R 11 0 R 12 0 R 13 0 R]";
    const std::string printC = "/AS [<< /Event /View /Category [/View] /OCGs [12 0 R] >> "
                               "<< /Event /Print /Category /Print /OCGs [12 0 R] >>]";
    const Case cases[] = {
        {"no layers", "", TPDFContentUsage::View, "1111111111111"},
        {"no configuration", "/OCProperties << " + groups + " >>", TPDFContentUsage::View, "1111110001111"},
        {"B off", "/OCProperties << " + groups + " /D << /OFF [11 0 R] >> >>", TPDFContentUsage::View,
         "1011011010110"},
        {"base state off, A on", "/OCProperties << " + groups + " /D << /BaseState /OFF /ON [10 0 R] >> >>",
         TPDFContentUsage::View, "1001011010110"},
        {"base state off", "/OCProperties << " + groups + " /D << /BaseState /OFF >> >>", TPDFContentUsage::View,
         "0001001101110"},
        {"C seen by its view state", "/OCProperties << " + groups + " /D << " + printC + " >> >>",
         TPDFContentUsage::View, "1101110000111"},
        {"C printed by its print state though off", "/OCProperties << " + groups + " /D << /OFF [12 0 R] " + printC + " >> >>",
         TPDFContentUsage::Print, "1111110001111"},
        {"C off when printed without automatic states", "/OCProperties << " + groups + " /D << /OFF [12 0 R] >> >>",
         TPDFContentUsage::Print, "1101110000111"},
        {"a design group plays no part in a view", "/OCProperties << " + groups + " /D << /OFF [13 0 R] >> >>",
         TPDFContentUsage::View, "1111110001111"},
        {"unless the configuration takes all intents",
         "/OCProperties << " + groups + " /D << /Intent /All /OFF [13 0 R] >> >>", TPDFContentUsage::View,
         "1110110001111"},
        {"groups the document does not list hide nothing", "/OCProperties << /OCGs [12 0 R] /D << /OFF [10 0 R 11 0 R] >> >>",
         TPDFContentUsage::View, "1111110001111"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InterpreterFixture f;
        addGroups(f);
        EXPECT_EQ(visibility(f, "<< /Type /Catalog " + c.properties + " >>", c.usage), c.visible);
    }
}

TEST(OptionalContent, OrderListsLayersWithTheirStatesAndLabels) {
    InterpreterFixture f;
    addGroups(f);
    const auto *catalog = pdf_cast<TPDFDictionary>(
        f.Parse("<< /OCProperties << /OCGs [10 0 R 11 0 R 12 0 R] /D << /OFF [11 0 R] "
                "/Order [10 0 R [11 0 R] [(Labels) 12 0 R]] >> >> >>"));
    const TPDFOptionalContent layers(catalog, nullptr, TPDFContentUsage::View);
    std::string order;
    for (const TPDFOptionalContent::TLayer &layer : layers.Order())
        order += layer.name + ":" + std::to_string(layer.depth) + ":" + std::to_string(layer.objNum) + ":" +
                 (layer.on ? "on" : "off") + " ";
    EXPECT_EQ(order, "A:0:10:on B:1:11:off Labels:0:0:on C:1:12:on ");

    // An order that holds itself many times over, and automatic states over as many groups, end
    // within the reading's bound.
    std::string loop = "[", many = "[";
    for (int i = 0; i < 16; ++i)
        loop += " 40 0 R";
    for (int i = 0; i < 2000; ++i)
        many += " 10 0 R";
    f.Add(40, loop + " ]");
    f.Add(41, many + " ]");
    std::string applications;
    for (int i = 0; i < 2000; ++i)
        applications += " << /Event /View /Category /View /OCGs 41 0 R >>";
    const auto *hostile = pdf_cast<TPDFDictionary>(
        f.Parse("<< /OCProperties << /OCGs 41 0 R /D << /Order 40 0 R /AS [" + applications + " ] >> >> >>"));
    const TPDFOptionalContent bounded(hostile, nullptr, TPDFContentUsage::View);
    EXPECT_TRUE(bounded.Order().empty());
    EXPECT_EQ(bounded.Groups().size(), 1u);
}

// The calls that show what is drawn (the saved states' numbers count on from run to run).
const std::vector<std::string> kDrawn = {"BeginPath", "MoveTo", "LineTo", "ClosePath", "Clip", "FillPath",
                                         "StrokePath", "FillStrokePath", "FlushPath", "DrawImage", "SetFillColor"};

// Content in a hidden section draws as the same content with its painting operators made n, its
// XObjects, shadings, inline images and text left out.
TEST(OptionalContent, HiddenContentPaintsNothingButKeepsItsState) {
    struct Case {
        const char *content;
        const char *same;
    };
    const Case cases[] = {
        {"/OC /Off BDC 0 0 10 10 re f EMC 5 5 5 5 re f", "0 0 10 10 re n 5 5 5 5 re f"},
        {"/OC /On BDC 0 0 10 10 re f EMC", "0 0 10 10 re f"},
        {"/OC /On BDC /OC /Off BDC 0 0 10 10 re S EMC 1 1 2 2 re f EMC", "0 0 10 10 re n 1 1 2 2 re f"},
        {"/OC /Off BDC /Span BMC 0 0 1 1 re f EMC 0 0 2 2 re B EMC 3 3 3 3 re f", "0 0 1 1 re n 0 0 2 2 re n 3 3 3 3 re f"},
        {"/OC /Off BDC 1 0 0 1 50 50 cm 0 0 100 100 re W n 1 0 0 rg 0 0 5 5 re f EMC 0 0 10 10 re f",
         "1 0 0 1 50 50 cm 0 0 100 100 re W n 1 0 0 rg 0 0 5 5 re n 0 0 10 10 re f"},
        {"q /OC /Off BDC 2 0 0 2 0 0 cm 0 0 1 1 re W f EMC 0 0 1 1 re f Q 0 0 1 1 re f",
         "q 2 0 0 2 0 0 cm 0 0 1 1 re W n 0 0 1 1 re f Q 0 0 1 1 re f"},
        {"/OC /Off BDC /Fm Do /Im Do /Sh sh BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI EMC 0 0 1 1 re f", "0 0 1 1 re f"},
        {"/OC /AllOn BDC 0 0 1 1 re f EMC /OC /AnyOn BDC 0 0 2 2 re f EMC", "0 0 1 1 re n 0 0 2 2 re f"},
        {"/FmOff Do /Fm Do /ImOff Do /Im Do", "/Fm Do /Im Do"},
        {"EMC EMC /OC /Off BDC 0 0 1 1 re f", "0 0 1 1 re n"},
        {"/Span /Off BDC /OC /Gone BDC /OC << /Type /OCG >> BDC 0 0 1 1 re f", "0 0 1 1 re f"},
    };
    InterpreterFixture f;
    f.Add(10, "<< /Type /OCG /Name (On) >>");
    f.Add(11, "<< /Type /OCG /Name (Off) >>");
    f.Add(12, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn >>");
    f.Add(13, "<< /Type /OCMD /OCGs [10 0 R 11 0 R] >>");
    f.AddStream(20, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "0 0 3 3 re f");
    f.AddStream(21, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /OC 11 0 R >>", "0 0 4 4 re f");
    f.AddStream(22, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                "\x40");
    f.AddStream(23, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                    "/OC 12 0 R >>",
                "\x40");
    f.Add(30, "<< /OCProperties << /OCGs [10 0 R 11 0 R] /D << /OFF [11 0 R 12 0 R] >> >> >>");
    const TPDFOptionalContent layers(pdf_cast<TPDFDictionary>(f.objects[30]), nullptr, TPDFContentUsage::View);
    const std::string resources =
        "<< /Properties << /On 10 0 R /Off 11 0 R /AllOn 12 0 R /AnyOn 13 0 R /Gone 99 0 R >> "
        "/XObject << /Fm 20 0 R /FmOff 21 0 R /Im 22 0 R /ImOff 23 0 R >> "
        "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] "
        "/Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0] /C1 [1] >> >> >> >>";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        // A cm of the page's content stays in the interpreter's matrix: each run starts afresh.
        f.interpreter.SetDeviceMatrix({1, 0, 0, -1, 0, 792});
        f.context.OptionalContent = &layers;
        const std::string calls = f.Run(c.content, resources, kDrawn);
        f.context.OptionalContent = nullptr;
        f.interpreter.SetDeviceMatrix({1, 0, 0, -1, 0, 792});
        EXPECT_EQ(calls, f.Run(c.same, resources, kDrawn));
    }
    // Without the document's layers every section is drawn.
    EXPECT_EQ(f.Run("/OC /Off BDC 0 0 10 10 re f EMC", resources, kDrawn), f.Run("0 0 10 10 re f", resources, kDrawn));
}

// A draft layer the document turns off for viewing and on for printing (ENTWURF), a form and a
// stamp annotation shown only with it, and text on no layer.
std::string draftFile() {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /Order [5 0 R 6 0 R] "
                "/OFF [5 0 R] /AS [<< /Event /Print /Category [/Print] /OCGs [5 0 R] >>] >> >> >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [9 0 R] /Resources << "
                "/Font << /F1 7 0 R >> /Properties << /Draft 5 0 R >> /XObject << /Form 8 0 R >> >> >>");
    b.stream(4, "", "BT /F1 24 Tf 72 700 Td (Rechnung) Tj ET /OC /Draft BDC BT /F1 48 Tf 72 400 Td (ENTWURF) Tj ET EMC "
                    "/Form Do");
    b.object(5, "<< /Type /OCG /Name (Entwurf) /Usage << /Print << /PrintState /ON >> >> >>");
    b.object(6, "<< /Type /OCG /Name (Notizen) >>");
    b.object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.stream(8, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /OC 5 0 R /Resources << /Font << /F1 7 0 R >> >>",
             "BT /F1 20 Tf 72 300 Td (FORMULAR) Tj ET");
    b.object(9, "<< /Type /Annot /Subtype /Stamp /Rect [300 600 500 650] /F 4 /OC 5 0 R /AP << /N 11 0 R >> >>");
    b.object(10, "null");
    b.stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 200 50] /Resources << /Font << /F1 7 0 R >> >>",
             "BT /F1 20 Tf 10 10 Td (STEMPEL) Tj ET");
    b.finish(b.classicXref("/Size 12 /Root 1 0 R"));
    return b.bytes();
}

// The words of the list the text holds, in the list's order.
std::string wordsIn(const std::string &text, const std::vector<std::string> &words) {
    std::string found;
    for (const std::string &word : words)
        if (text.find(word) != std::string::npos)
            found += (found.empty() ? "" : " ") + word;
    return found;
}

// The text of page one's funnel, drawn for usage.
std::string funnelText(const std::string &file, TPDFContentUsage usage) {
    platform::TMemoryStream stream(file);
    TSmartPDFLink link(stream, "");
    EXPECT_TRUE(link.OK());
    if (!link.OK())
        return "";
    TPDFRenderer renderer;
    renderer.Options.Usage = usage;
    TPDFFunnelTarget target;
    std::string error;
    link.Document()->RenderPage(renderer, target, *link.Document()->GetPageRef(1), error);
    EXPECT_EQ(error, "");
    std::string text;
    for (const TPDFFunnelRun &run : target.TextFunnel().Runs())
        text += run.text + " ";
    return text;
}

// What an outside tool prints for the file, named between the command and its end.
std::string toolText(const std::string &command, const std::string &file, const std::string &end = "") {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "page.pdf", file);
    std::string text;
    if (FILE *pipe = popen((command + " '" + (dir / "page.pdf").string() + "' " + end + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

TEST(OptionalContent, AHiddenLayerIsNeitherDrawnNorInTheFunnel) {
    const std::string file = draftFile();
    const std::vector<std::string> words = {"Rechnung", "ENTWURF", "FORMULAR", "STEMPEL"};
    EXPECT_EQ(wordsIn(funnelText(file, TPDFContentUsage::View), words), "Rechnung");
    EXPECT_EQ(wordsIn(funnelText(file, TPDFContentUsage::Print), words), "Rechnung ENTWURF FORMULAR STEMPEL");
    // MuPDF shows the same words of the page for viewing.
    if (!testsupport::requireTools({"mutool"}))
        return;
    const std::string theirs = toolText("mutool draw -q -F txt -o -", file);
    EXPECT_EQ(wordsIn(theirs, words), "Rechnung") << theirs;
}

// A membership of each policy and expression over a group that is off and one that is on.
TEST(OptionalContent, MembershipsShowWhatPopplerShows) {
    const std::pair<const char *, const char *> memberships[] = {
        {"AllOn", "/P /AllOn"},          {"AnyOn", "/P /AnyOn"},   {"AnyOff", "/P /AnyOff"},
        {"AllOff", "/P /AllOff"},        {"Both", "/VE [/And 5 0 R 6 0 R]"}, {"NotOff", "/VE [/Not 5 0 R]"},
        {"OffOrNotOn", "/VE [/Or 5 0 R [/Not 6 0 R]]"},
    };
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] >> >> >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    std::string properties, content;
    std::vector<std::string> words;
    int number = 8, y = 700;
    for (const auto &[word, entry] : memberships) {
        b.object(number, std::string("<< /Type /OCMD /OCGs [5 0 R 6 0 R] ") + entry + " >>");
        properties += "/M" + std::to_string(number) + " " + std::to_string(number) + " 0 R ";
        content += "/OC /M" + std::to_string(number) + " BDC BT /F1 12 Tf 72 " + std::to_string(y) + " Td (W" + word +
                   ") Tj ET EMC ";
        words.push_back(std::string("W") + word);
        ++number;
        y -= 20;
    }
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << "
                "/Font << /F1 7 0 R >> /Properties << " + properties + ">> >> >>");
    b.stream(4, "", content);
    b.object(5, "<< /Type /OCG /Name (Off) >>");
    b.object(6, "<< /Type /OCG /Name (On) >>");
    b.object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.finish(b.classicXref("/Size " + std::to_string(number) + " /Root 1 0 R"));
    const std::string file = b.bytes();
    EXPECT_EQ(wordsIn(funnelText(file, TPDFContentUsage::View), words), "WAnyOn WAnyOff WNotOff");
    // MuPDF shows some that the policy hides and hides an AnyOff; Poppler follows the rules.
    if (!testsupport::requireTools({"pdftotext"}))
        return;
    const std::string theirs = toolText("pdftotext -q", file, "-");
    EXPECT_EQ(wordsIn(theirs, words), "WAnyOn WAnyOff WNotOff") << theirs;
}

}  // namespace
}  // namespace pdf
