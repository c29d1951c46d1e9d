// Filling in a form: the fields as the file lists them, and new values appended as an incremental
// update that qpdf, Poppler and MuPDF read back, the text shown in its field by the appearances we
// write, the original's bytes kept as a prefix through two saves.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

#include "pdf/writer/form_filling.h"
#include "pdf/writer/pdf_exception.h"
#include "support/form_fixture.h"
#include "writer_test_support.h"

namespace {

using pdfwriter::TFieldAlign;
using pdfwriter::TFormField;
using pdfwriter::TFormFieldKind;
using pdfwriter::TPDFFormFilling;

// Searches by full field name and returns the first match; a missing name records a failure and
// returns -1 so that the test runs on.
int IndexOf(const TPDFFormFilling &form, const std::string &name)
{
    const auto &fields = form.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].Name == name) return static_cast<int>(i);
    ADD_FAILURE() << "no field " << name;
    return -1;
}

// The fields' values as qpdf reads them: full name -> value in qpdf's notation ("u:" before a
// text string, "/" before a name; the items of an array joined by "|").
std::map<std::string, std::string> QpdfValues(const std::string &file)
{
    // Asks qpdf for its version 2 JSON limited to the acroform key and captures the output.
    const std::string json = writertest::Capture("qpdf --json=2 --json-key=acroform '" + file + "'");
    std::map<std::string, std::string> values;
    const QJsonArray fields = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["acroform"].toObject()["fields"].toArray();
    for (const QJsonValue &field : fields) {
        const QJsonValue value = field.toObject()["value"];
        std::string text;
        if (value.isArray())
            for (const QJsonValue &item : value.toArray()) text += (text.empty() ? "" : "|") + item.toString().toStdString();
        else
            text = value.toString().toStdString();
        // Keyed by full name, so a later field with the same name would replace an earlier one.
        values[field.toObject()["fullname"].toString().toStdString()] = text;
    }
    return values;
}

TEST(FormFields, ReadInTheFilesOrderWithTheirWidgetsAndAppearance)
{
    testsupport::TempDir temp;
    const std::string file = (temp / "form.pdf").string();
    // The fixture form is written to disk because TPDFFormFilling opens a path.
    testsupport::writeFile(file, testsupport::formPdf());
    const TPDFFormFilling form(file);
    EXPECT_FALSE(form.XfaOnly());
    const std::vector<TFormField> &fields = form.Fields();
    struct Row {
        std::string name;
        TFormFieldKind kind;
        std::vector<std::string> values;
        double fontSize;
        TFieldAlign align;
        std::size_t widgets;
        bool computed;
    };
    // One row per field in file order; Zahlung is a radio group with two widgets, Adresse.Ort is
    // marked computed, and the check box, radio group and combo box report font size 0.
    const std::vector<Row> expected = {
        {"Name", TFormFieldKind::Text, {"alt"}, 10, TFieldAlign::Left, 1, false},
        {"Zustimmung", TFormFieldKind::CheckBox, {"Off"}, 0, TFieldAlign::Left, 1, false},
        {"Zahlung", TFormFieldKind::Radio, {"Bar"}, 0, TFieldAlign::Left, 2, false},
        {"Land", TFormFieldKind::ComboBox, {"Deutschland"}, 0, TFieldAlign::Center, 1, false},
        {"Adresse.Ort", TFormFieldKind::Text, {""}, 9, TFieldAlign::Right, 1, true},
        {"Adresse.Farben", TFormFieldKind::ListBox, {}, 12, TFieldAlign::Left, 1, false},
        {"Bemerkung", TFormFieldKind::Text, {""}, 10, TFieldAlign::Left, 1, false},
    };
    // ASSERT first, so the loop never indexes past either vector.
    ASSERT_EQ(fields.size(), expected.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(fields[i].Name, expected[i].name);
        EXPECT_EQ(fields[i].Kind, expected[i].kind);
        EXPECT_EQ(fields[i].Values, expected[i].values);
        EXPECT_EQ(fields[i].FontSize, expected[i].fontSize);
        EXPECT_EQ(fields[i].Align, expected[i].align);
        EXPECT_EQ(fields[i].Widgets.size(), expected[i].widgets);
        EXPECT_EQ(fields[i].Computed, expected[i].computed);
    }
    // The rectangle x 20..220, y 250..270 on a page 300 high is the band 30..50 from the top that
    // the filling test measures.
    EXPECT_EQ(fields[0].Widgets[0], (pdfwriter::TFormWidget{1, 20, 250, 220, 270, ""}));
    EXPECT_EQ(fields[1].Widgets[0].OnState, "Ja");
    EXPECT_EQ(fields[2].Widgets[0].OnState, "Bar");
    EXPECT_EQ(fields[3].Choices[1].Display, "Österreich");
    // A choice pairs the value that is stored with the text that is shown: "g" is shown as Grün.
    EXPECT_EQ(fields[5].Choices[1], (pdfwriter::TFormChoice{"g", "Grün"}));
    EXPECT_TRUE(fields[5].MultiSelect);
    EXPECT_TRUE(fields[6].Multiline);
}

// Values of every kind saved, then read by the other readers and by ours; a second save on top.
TEST(FormFilling, SavedValuesAreWhatEveryReaderShows)
{
    if (!testsupport::requireTools({"qpdf", "pdftotext", "mutool"})) return;
    testsupport::TempDir temp;
    const std::string in = (temp / "in.pdf").string();
    const std::string once = (temp / "once.pdf").string();
    const std::string twice = (temp / "twice.pdf").string();
    const std::string original = testsupport::formPdf();
    testsupport::writeFile(in, original);
    {
        TPDFFormFilling form(in);
        // Fills every kind of field, with non-ASCII text to exercise both text encodings and a
        // line break for the multiline Bemerkung.
        form.SetValue(IndexOf(form, "Name"), {"Jürgen Groß"});
        form.SetValue(IndexOf(form, "Zustimmung"), {"Ja"});
        form.SetValue(IndexOf(form, "Zahlung"), {"Yes"});
        form.SetValue(IndexOf(form, "Land"), {"Österreich"});
        form.SetValue(IndexOf(form, "Adresse.Ort"), {"Łódź"});
        form.SetValue(IndexOf(form, "Adresse.Farben"), {"r", "g"});
        form.SetValue(IndexOf(form, "Bemerkung"), {"erste Zeile\nzweite Zeile"});
        // Finish returns only the bytes to append, so the saved file is the original followed by
        // the update.
        testsupport::writeFile(once, original + form.Finish());
    }
    const std::string saved = testsupport::readFile(once);
    // The original's bytes must survive unchanged as a prefix of the saved file.
    ASSERT_TRUE(saved.starts_with(original));
    EXPECT_TRUE(writertest::QpdfCheck(once));

    // Values: qpdf's view of the form.
    const std::map<std::string, std::string> expected = {
        {"Name", "u:Jürgen Groß"},   {"Zustimmung", "/Ja"},   {"Zahlung", "/Yes"},
        {"Land", "u:Österreich"},    {"Adresse.Ort", "u:Łódź"}, {"Adresse.Farben", "u:r|u:g"},
        {"Bemerkung", "u:erste Zeile\nzweite Zeile"},
    };
    EXPECT_EQ(QpdfValues(once), expected);
    // Ort needs UTF-16; the others fit PDFDocEncoding.
    EXPECT_NE(saved.find("<FEFF014100F3"), std::string::npos);
    // Name is written as a hex string of single-byte codes with no byte-order mark.
    EXPECT_NE(saved.find("<4AFC7267656E2047726FDF>"), std::string::npos);

    // Text in its field: Poppler's words with their boxes, MuPDF's rendered text.
    const std::vector<writertest::BoxWord> words = writertest::PdfToTextWords(once, 1);
    const auto wordAt = [&](const std::string &text) {
        for (const auto &w : words)
            if (w.Text == text) return w;
        ADD_FAILURE() << text << " not found by pdftotext";
        return writertest::BoxWord{};
    };
    // Page 300 high: the field Name spans y 30..50 from the top, x 20..220, left-aligned.
    const writertest::BoxWord name = wordAt("Jürgen");
    // Left-aligned text starts just inside x 20, within 10 units of the field's edge.
    EXPECT_GT(name.XMin, 20);
    EXPECT_LT(name.XMin, 30);
    EXPECT_GT(name.YMin, 30);
    EXPECT_LT(name.YMax, 50);
    // Ort is right-aligned in x 20..220.
    const writertest::BoxWord ort = wordAt("?ód?");
    // Right-aligned text ends past x 200 but before the field's right edge at 220.
    EXPECT_GT(ort.XMax, 200);
    EXPECT_LT(ort.XMax, 220);
    // Called only for the failure it records when the word is missing.
    wordAt("Österreich");
    wordAt("zweite");
    // Discards stderr so that only the drawn text is searched.
    const std::string drawn = writertest::Capture("mutool draw -q -F txt '" + once + "' 1 2>/dev/null");
    for (const char *text : {"Jürgen Groß", "Österreich", "erste Zeile", "zweite Zeile", "Grün"})
        EXPECT_NE(drawn.find(text), std::string::npos) << text << " in " << drawn;

    // Ours reads what it wrote; a second save keeps the first and changes one field only.
    {
        // Reopens the once-saved file, so the reader has to follow the appended update to find the
        // new values.
        TPDFFormFilling form(once);
        const auto &fields = form.Fields();
        EXPECT_EQ(fields[IndexOf(form, "Name")].Values, std::vector<std::string>{"Jürgen Groß"});
        EXPECT_EQ(fields[IndexOf(form, "Zahlung")].Values, std::vector<std::string>{"Yes"});
        EXPECT_EQ(fields[IndexOf(form, "Adresse.Ort")].Values, std::vector<std::string>{"Łódź"});
        EXPECT_EQ(fields[IndexOf(form, "Adresse.Farben")].Values, (std::vector<std::string>{"r", "g"}));
        form.SetValue(IndexOf(form, "Zustimmung"), {"Off"});
        form.SetValue(IndexOf(form, "Name"), {"Jürgen Groß"});  // unchanged: not written again
        // The second update goes on top of the first save, not on top of the original.
        testsupport::writeFile(twice, saved + form.Finish());
    }
    ASSERT_TRUE(testsupport::readFile(twice).starts_with(saved));
    EXPECT_TRUE(writertest::QpdfCheck(twice));
    std::map<std::string, std::string> second = expected;
    // Only Zustimmung differs from the first save in qpdf's view.
    second["Zustimmung"] = "/Off";
    EXPECT_EQ(QpdfValues(twice), second);
    const TPDFFormFilling reread(twice);
    EXPECT_EQ(reread.Fields()[IndexOf(reread, "Zustimmung")].Values, std::vector<std::string>{"Off"});
    EXPECT_EQ(reread.Fields()[IndexOf(reread, "Land")].Values, std::vector<std::string>{"Österreich"});
}

TEST(FormFilling, NothingChangedAppendsNothing)
{
    testsupport::TempDir temp;
    const std::string file = (temp / "form.pdf").string();
    testsupport::writeFile(file, testsupport::formPdf());
    TPDFFormFilling form(file);
    form.SetValue(IndexOf(form, "Name"), {"alt"});
    // Setting a field to the value it already has queues nothing, so Finish returns an empty
    // string.
    EXPECT_EQ(form.Finish(), "");
}

TEST(FormFilling, RefusesValuesTheFieldDoesNotHave)
{
    testsupport::TempDir temp;
    const std::string file = (temp / "form.pdf").string();
    testsupport::writeFile(file, testsupport::formPdf());
    TPDFFormFilling form(file);
    // Each value lies outside the field's own set: an on state the check box lacks, a choice the
    // combo box lacks, and an export value the list box lacks.
    const struct {
        const char *field;
        std::vector<std::string> values;
    } bad[] = {
        {"Zustimmung", {"Vielleicht"}},
        {"Land", {"Frankreich"}},
        {"Adresse.Farben", {"blau"}},
    };
    for (const auto &c : bad) EXPECT_THROW(form.SetValue(IndexOf(form, c.field), c.values), pdfwriter::TPDFException) << c.field;
    // Index 99 is beyond the fixture's seven fields.
    EXPECT_THROW(form.SetValue(99, {"x"}), pdfwriter::TPDFException);
}

// A read-only field, a limit on the text's length, a signed file, a form of XFA alone.
TEST(FormFilling, FlagsSignaturesAndXfa)
{
    testsupport::TempDir temp;
    const std::string file = (temp / "f.pdf").string();
    // Writes a one-page file whose only field is also its widget (object 4); catalog adds entries
    // to the AcroForm dictionary and field adds them to the field.
    const auto make = [&](const std::string &catalog, const std::string &field) {
        testsupport::writeFile(file, testsupport::pdfOfObjects({
                                         "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] " + catalog + " >> >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [4 0 R] >>",
                                         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (F) /Rect [0 0 50 20] " + field + " >>",
                                     }));
    };
    // /Ff 1 sets the read-only bit, so SetValue throws.
    make("", "/Ff 1");
    EXPECT_THROW(TPDFFormFilling(file).SetValue(0, {"x"}), pdfwriter::TPDFException);
    make("", "/MaxLen 3");
    {
        TPDFFormFilling form(file);
        // MaxLen counts characters, not bytes: "Größe" is cut to G, r, ö, which is three
        // characters but four UTF-8 bytes.
        form.SetValue(0, {"Größe"});
        EXPECT_EQ(form.Fields()[0].Values, std::vector<std::string>{"Grö"});
        EXPECT_EQ(form.InPlaceRefusal(), "");
    }
    // /SigFlags 3 marks the file as signed, and InPlaceRefusal then gives a reason.
    make("/SigFlags 3", "");
    EXPECT_NE(TPDFFormFilling(file).InPlaceRefusal(), "");

    // An AcroForm with no fields and an XFA stream; Length 7 counts "<xdp/>" and one newline.
    testsupport::writeFile(file, testsupport::pdfOfObjects({
                                     "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA 4 0 R >> >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
                                     "<< /Length 7 >>\nstream\n<xdp/>\n\nendstream",
                                 }));
    const TPDFFormFilling xfa(file);
    EXPECT_TRUE(xfa.XfaOnly());
    EXPECT_TRUE(xfa.Fields().empty());
}

TEST(FormFilling, TextStringsInPdfDocEncodingWhereItHoldsThem)
{
    // Characters that PDFDocEncoding holds become single bytes (ß 0xDF, € 0xA0, the German quotes
    // 0x8C and 0x8D); otherwise the text becomes UTF-16BE after FE FF, with a surrogate pair for
    // the emoji. Literals containing 0x00 bytes are given explicit lengths so that those bytes are
    // kept.
    const struct {
        std::string utf8, encoded;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"Groß €", "Gro\xDF \xA0"},
        {"„x“", "\x8Cx\x8D"},
        {"Łódź", std::string("\xFE\xFF\x01\x41\x00\xF3\x00\x64\x01\x7A", 10)},
        {"😀", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},
    };
    for (const auto &c : cases) EXPECT_EQ(pdfwriter::EncodePDFTextString(c.utf8), c.encoded) << c.utf8;
}

}  // namespace
