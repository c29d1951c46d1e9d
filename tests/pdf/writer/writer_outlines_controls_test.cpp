// Outlines, annotations, actions and form controls: the objects written, checked by qpdf and read
// back by MuPDF.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pdf/writer/pdf_controls.h"
#include "pdf/writer/pdf_outlines.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "pdf/writer/pinned_fonts.h"
#include "support/test_support.h"
#include "writer_test_support.h"

namespace {

using namespace pdfwriter;
using writertest::Capture;
using writertest::MemoryDocument;

// The document's bytes in a file for the outside tools.
std::string Saved(const MemoryDocument &m, const testsupport::TempDir &temp, const std::string &name) {
    // Binary mode keeps the \r\n line ends that the byte checks look for from being translated on
    // the way to disk.
    const std::string file = (temp / name).string();
    std::ofstream(file, std::ios::binary) << m.Bytes();
    return file;
}

// Counts matches that may overlap, since each search restarts one byte after the last hit:
// Count("aaa", "aa") is 2.
std::size_t Count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A tree: "Chapter 1" (collapsed, three sections), "Chapter 2" (bold italic, red, a URI action),
// "Kapitel Ü" in Windows-1252 written as UTF-16.
void BuildOutlines(TPDFWriterDocument &doc) {
    TPDFOutlines &outlines = doc.Outlines();
    TPDFOutlineNode &one = outlines.Add(nullptr, "Chapter 1");
    for (const char *title : {"Section 1.1", "Section 1.2", "Section 1.3"}) outlines.Add(&one, title);
    TPDFOutlineNode &two = outlines.Add(nullptr, "Chapter 2");
    two.Style = osBold | osItalic;
    // The low byte is taken as red, so 0x0000FF comes out as /C [1 0 0 ] when the version allows
    // colour.
    two.Color = 0x0000FF;
    // Chapter 2 is open; Chapter 1 keeps the default and so is written collapsed, with a negative
    // /Count.
    two.Expanded = true;
    doc.Actions().Add(std::make_unique<TPDFURLAction>(), doc);
    // The action list owns the new action; the last index fetches it back, and the cast gives
    // access to the URL setter.
    auto &action = static_cast<TPDFURLAction &>(doc.Actions().GetAction(doc.Actions().GetCount() - 1));
    action.SetURL("http://example.org/two");
    doc.AppendAction(action);
    // The node only points at the action, which stays owned by the document's action list.
    two.Action = &action;
    TPDFOutlineNode &three = outlines.Add(nullptr, "Kapitel \xDC");
    // Charset 1 maps to code page 1252, so the byte 0xDC is read as Ü and written as the UTF-16
    // unit 00DC after the FEFF byte-order mark.
    three.Charset = 1;
}

TEST(WriterOutlines, TreeAsToolsReadIt) {
    // Without the tools the test returns early and counts as passed.
    if (!testsupport::requireTools({"qpdf", "mutool"})) return;
    const testsupport::TempDir temp;
    MemoryDocument m;
    // Colour and style entries are written only for version 1.4, so the byte checks below need it.
    m.doc.SetVersion(v14);
    m.doc.BeginDoc();
    BuildOutlines(m.doc);
    m.doc.EndDoc();
    const std::string bytes = m.Bytes();
    const std::string file = Saved(m, temp, "outlines.pdf");
    ASSERT_TRUE(writertest::QpdfCheck(file));

    EXPECT_NE(bytes.find("/Count -3\r\n"), std::string::npos);   // collapsed, three children
    // The root's count, 6, is all three chapters plus the three sections.
    EXPECT_NE(bytes.find("/Type /Outlines\r\n/Count 6\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("/F 3\r\n"), std::string::npos);       // bold and italic
    EXPECT_NE(bytes.find("/C [1 0 0 ]\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("/Title <FEFF004B00610070006900740065006C002000DC>"), std::string::npos);

    // Only the prefix of the third title is looked for, so the check does not rest on how mutool
    // prints Ü.
    const std::string outline = Capture("mutool show " + file + " outline 2>/dev/null");
    for (const char *title : {"Chapter 1", "Section 1.1", "Section 1.2", "Section 1.3", "Chapter 2", "Kapitel"})
        EXPECT_NE(outline.find(title), std::string::npos) << title << " in\n" << outline;
    const std::string json = Capture("qpdf --json --json-key=outlines " + file + " 2>/dev/null");
    EXPECT_NE(json.find("\"title\": \"Section 1.3\""), std::string::npos) << json;
    // qpdf reports titles as UTF-8, where Ü is the two bytes C3 9C.
    EXPECT_NE(json.find("\"title\": \"Kapitel \xC3\x9C\""), std::string::npos) << json;
    // First/Next is the second top-level item, Chapter 2, and /A is its action dictionary.
    const std::string action = Capture("mutool show " + file + " trailer/Root/Outlines/First/Next/A 2>/dev/null");
    EXPECT_NE(action.find("/URI (http://example.org/two)"), std::string::npos) << action;
}

// Every other version keeps the outline tree but drops the colour and style entries; a document
// with no items writes no /Outlines at all.
TEST(WriterOutlines, NoItemsNoOutlinesAndColourOnlyInVersion14) {
    for (const TPDFVersion version : {v13, v15, v16}) {
        MemoryDocument m;
        m.doc.SetVersion(version);
        m.doc.BeginDoc();
        BuildOutlines(m.doc);
        m.doc.EndDoc();
        EXPECT_EQ(m.Bytes().find("/C ["), std::string::npos) << version;
        EXPECT_EQ(m.Bytes().find("/F 3"), std::string::npos) << version;
        EXPECT_NE(m.Bytes().find("/Outlines "), std::string::npos) << version;
    }
    MemoryDocument empty;
    empty.doc.BeginDoc();
    empty.doc.EndDoc();
    EXPECT_EQ(empty.Bytes().find("/Outlines"), std::string::npos);
}

TEST(WriterOutlines, DeleteKeepsTheSiblingsLinked) {
    MemoryDocument m;
    m.doc.BeginDoc();
    TPDFOutlines &outlines = m.doc.Outlines();
    TPDFOutlineNode &a = outlines.Add(nullptr, "A");
    TPDFOutlineNode &b = outlines.Add(nullptr, "B");
    TPDFOutlineNode &c = outlines.Add(nullptr, "C");
    outlines.Add(&a, "A1");  // after B and C in the flat list
    outlines.Add(&b, "B1");
    b.Delete();              // B1 goes with it
    // Five nodes, less B and its child, leave A, C and A1.
    EXPECT_EQ(outlines.GetCount(), 3);
    EXPECT_EQ(a.Next, &c);
    EXPECT_EQ(c.Prev, &a);
    ASSERT_EQ(a.GetCount(), 1);
    // A1, now A's only child, has no sibling on either side.
    EXPECT_EQ(a.GetFirstChild()->Prev, nullptr);
    EXPECT_EQ(a.GetFirstChild()->Next, nullptr);
    outlines.Clear();
    EXPECT_EQ(outlines.GetCount(), 0);
    // The document is closed with Abort instead of EndDoc; no output is checked here.
    m.doc.Abort();
}

TEST(WriterAnnotations, FlagsAndOwner) {
    MemoryDocument m;
    m.doc.BeginDoc();
    TPDFPage &page = *m.doc.CurrentPage();
    TPDFActionAnnotation &link = page.SetUrl(100, 50, 180, 62, "http://example.org");
    // A new link starts with no flags set.
    EXPECT_EQ(link.GetFlags(), 0);
    link.Flags = 4;  // the third member alone
    EXPECT_EQ(link.GetFlags(), 4);
    try {
        // The constructor must throw for a null page; reaching the next line means it did not.
        TPDFActionAnnotation orphan(nullptr);
        ADD_FAILURE() << "an annotation without a page";
    } catch (const TPDFException &e) {
        EXPECT_STREQ(e.what(), "Annotation must have TPDFPage as owner");
    }
    m.doc.Abort();
}

TEST(WriterControls, ButtonAndRadioGroupAsToolsReadThem) {
    if (!testsupport::requireTools({"qpdf", "mutool"})) return;
    ASSERT_TRUE(pdfwritertest::PinWriterFonts());
    const testsupport::TempDir temp;
    MemoryDocument m;
    m.doc.BeginDoc();
    TPDFPage &page = *m.doc.CurrentPage();

    TPDFButton &button = page.AddAnnotation<TPDFButton>("Send");
    button.SetRect(100, 100, 220, 130);
    button.Caption = "Send it";
    button.BackgroundColor = 0xC0C0C0;
    // The hint appears as the widget's /TU entry.
    button.Hint->Caption = "Sends the form";
    // Together with the push-button flag this gives /Ff 65538: 65536 for push button plus 2 for
    // required.
    button.Required = true;
    // Every action slot, the sixth (mouse up) included. (mutool counts array places from 1.)
    for (int slot = TPDFControl::kAction; slot < TPDFControl::kSlotCount; ++slot) {
        // Each slot gets its own URL action, ending in the slot number, so the entries are
        // distinct.
        m.doc.Actions().Add(std::make_unique<TPDFURLAction>(), m.doc);
        auto &action = static_cast<TPDFURLAction &>(m.doc.Actions().GetAction(m.doc.Actions().GetCount() - 1));
        action.SetURL("http://example.org/" + std::to_string(slot));
        button.SetAction(static_cast<TPDFControl::TSlot>(slot), action);
    }

    TPDFRadioButton &yes = page.AddAnnotation<TPDFRadioButton>("Choice");
    yes.SetRect(100, 200, 116, 216);
    // The space becomes an underscore in the written name, /Yes_please.
    yes.SetExportValue("Yes please");
    yes.Selected = true;
    TPDFRadioButton &no = page.AddAnnotation<TPDFRadioButton>("CHOICE");  // the same group
    no.SetRect(140, 200, 156, 216);
    EXPECT_EQ(&yes.Group(), &no.Group());
    EXPECT_EQ(no.ExportValue(), "CHOICE2");  // the name and the group's count
    try {
        // The duplicate check ignores case: "yes_please" matches the stored Yes_please.
        no.SetExportValue("yes_please");
        ADD_FAILURE() << "a second button with the export value";
    } catch (const TPDFException &e) {
        EXPECT_STREQ(e.what(), "In this radiogroup such exportvalue present");
    }
    try {
        no.SetExportValue("");
        ADD_FAILURE() << "an empty export value over one";
    } catch (const TPDFException &e) {
        EXPECT_STREQ(e.what(), "Cannot set empty export value for radiobutton");
    }
    m.doc.EndDoc();
    const std::string bytes = m.Bytes();
    const std::string file = Saved(m, temp, "controls.pdf");
    ASSERT_TRUE(writertest::QpdfCheck(file));

    // The button's additional actions: each key once, the sixth under /U.
    const std::size_t aa = bytes.find("/AA <<");
    ASSERT_NE(aa, std::string::npos);
    // The entries run from /AA << up to its first closing >>.
    const std::string entries = bytes.substr(aa, bytes.find(">>", aa) - aa);
    // The trailing space keeps /D and /U from matching longer keys such as /DA or /URI.
    for (const char *key : {"/E ", "/X ", "/D ", "/Bl ", "/U "}) EXPECT_EQ(Count(entries, key), 1u) << key << " in " << entries;
    EXPECT_NE(bytes.find("/Ff 65538\r\n"), std::string::npos);           // push button, required
    // 49152 is 32768, the radio flag, plus 16384, the flag that stops the selected button from
    // toggling off.
    EXPECT_NE(bytes.find("/Ff 49152\r\n"), std::string::npos);           // radio, two buttons
    EXPECT_NE(bytes.find("/AS /Yes_please\r\n"), std::string::npos);
    // The selected button's export value is both the field's value and its default.
    EXPECT_NE(bytes.find("/V /Yes_please\r\n/DV /Yes_please\r\n"), std::string::npos);

    const std::string form = Capture("mutool show " + file + " trailer/Root/AcroForm 2>/dev/null");
    EXPECT_NE(form.find("/Fields"), std::string::npos) << form;
    EXPECT_NE(form.find("/DR"), std::string::npos) << form;
    // mutool counts from 1, so this is the first field, which must be a button field with kids.
    const std::string field = Capture("mutool show " + file + " trailer/Root/AcroForm/Fields/1 2>/dev/null");
    EXPECT_NE(field.find("/FT /Btn"), std::string::npos) << field;
    EXPECT_NE(field.find("/Kids"), std::string::npos) << field;
    const std::string annots = Capture("mutool show " + file + " trailer/Root/Pages/Kids/1/Annots 2>/dev/null");
    // Three widgets: the push button and the two radio buttons.
    EXPECT_EQ(Count(annots, " 0 R"), 3u) << annots;
    // The first annotation is the push button, carrying its hint, appearance, push highlighting
    // and actions.
    const std::string widget = Capture("mutool show " + file + " trailer/Root/Pages/Kids/1/Annots/1 2>/dev/null");
    for (const char *key : {"/Subtype /Widget", "/MK", "/DA", "/TU", "/AP", "/H /P", "/AA"})
        EXPECT_NE(widget.find(key), std::string::npos) << key << " in\n" << widget;
    const std::string json = Capture("qpdf --json --json-key=acroform " + file + " 2>/dev/null");
    EXPECT_NE(json.find("\"fieldtype\": \"/Btn\""), std::string::npos) << json;
    // The group takes the spelling of its first button's name, not CHOICE.
    EXPECT_NE(json.find("\"fullname\": \"Choice\""), std::string::npos) << json;
}

}  // namespace
