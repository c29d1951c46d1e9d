// The form as Pelmora reads it for Orvik, and the values it writes back: into the file itself
// through the safe-write road, never into a signed one, and as a copy with "Speichern unter".
#include "foundation/document_form.h"
#include "pdf/document/smart_pdf_link.h"
#include "renderserver/document_form_reader.h"
#include "support/form_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using foundation::FormSave;

foundation::DocumentForm formOf(const std::string &file)
{
    pdf::TSmartPDFLink link(file, "", true);
    EXPECT_TRUE(link.OK() && link.Document()) << file;
    if (!link.OK() || !link.Document()) return {};
    return renderserver::ReadDocumentForm(*link.Document(), file);
}

std::optional<foundation::FormSaveResult> save(const std::string &file, const FormSave &values)
{
    const renderserver::DocumentAnswer answer = renderserver::SaveDocumentForm(file, values);
    EXPECT_EQ(answer.errorText, "");
    return foundation::ReadFormSaveResult(answer.bytes);
}

TEST(DocumentForm, FieldsWithTheirBoxesOnThePageTravelWhole)
{
    testsupport::TempDir temp;
    const std::string file = (temp / "form.pdf").string();
    testsupport::writeFile(file, testsupport::formPdf());
    const foundation::DocumentForm form = formOf(file);
    // The fixture's form has seven fields. The checks below rely on their order: field 0 is
    // "Name", field 1 takes "Ja", field 2 has a widget whose on-state is "Bar", and field 4 is
    // computed.
    ASSERT_EQ(form.fields.size(), 7u);
    EXPECT_EQ(form.inPlaceRefusal, "");
    EXPECT_EQ(form.unfillable, "");
    const foundation::FormFieldInfo &name = form.fields[0];
    EXPECT_EQ(name.name, "Name");
    ASSERT_EQ(name.widgets.size(), 1u);
    // Rect [20 250 220 270] on a page 300 high: 30..50 from the top.
    EXPECT_EQ(name.widgets[0].box, (foundation::DocRect{20, 30, 220, 50}));
    EXPECT_EQ(name.widgets[0].geometry, (foundation::PageGeometry{400, 300, 0}));
    EXPECT_TRUE(form.fields[4].computed);
    EXPECT_EQ(form.fields[2].widgets[0].onState, "Bar");
    // Writing the form to its reply text and reading it back must give an equal form, with every
    // field and widget intact.
    EXPECT_EQ(foundation::ReadDocumentForm(foundation::WriteDocumentForm(form)), form);
    // What is no reply of the kind is none.
    for (const char *bad : {"", "[]", R"({"fields":[{"kind":9,"align":0,"fontSize":0,"choices":[],"widgets":[]}]})",
                            R"({"fields":[{"kind":0,"align":0,"fontSize":0,"choices":[],"widgets":[[0,1,1,0,0,0,1,1,""]]}]})"})
        EXPECT_FALSE(foundation::ReadDocumentForm(bad)) << bad;
}

TEST(DocumentForm, SavedInPlaceKeepsTheOldBytesAsAPrefix)
{
    testsupport::TempDir temp;
    const std::string file = (temp / "form.pdf").string();
    const std::string original = testsupport::formPdf();
    testsupport::writeFile(file, original);
    // Field 0 gets "Neu" and field 1 gets "Ja". The target is the file itself, so the save happens
    // in place. The last flag is the user's consent to replace an existing file, which is not
    // needed here.
    const FormSave values{{{0, {"Neu"}}, {1, {"Ja"}}}, file, false};
    ASSERT_EQ(foundation::ReadFormSave(foundation::WriteFormSave(values)), values);
    EXPECT_EQ(save(file, values), (foundation::FormSaveResult{true, ""}));
    const std::string once = testsupport::readFile(file);
    // An in-place save only appends after the old bytes, so the file's first bytes stay exactly as
    // they were.
    EXPECT_TRUE(once.starts_with(original));
    const foundation::DocumentForm form = formOf(file);
    EXPECT_EQ(form.fields[0].values, std::vector<std::string>{"Neu"});
    EXPECT_EQ(form.fields[1].values, std::vector<std::string>{"Ja"});
    // A value the field does not have is refused with the reason, and nothing is written.
    const renderserver::DocumentAnswer bad = renderserver::SaveDocumentForm(file, {{{1, {"Vielleicht"}}}, file, false});
    EXPECT_NE(bad.errorText.find("Vielleicht"), std::string::npos) << bad.errorText;
    // The refused value left the file byte for byte as it was after the first save.
    EXPECT_EQ(testsupport::readFile(file), once);
}

TEST(DocumentForm, ASignedFileIsNeverWrittenInPlace)
{
    testsupport::TempDir temp;
    const std::string file = (temp / "signed.pdf").string();
    const std::string copy = (temp / "copy.pdf").string();
    // The extra entry sets SigFlags 3, which in PDF means signatures exist and the file is to be
    // changed by appending only. The reader reports this as an in-place refusal.
    const std::string original = testsupport::formPdf("/SigFlags 3");
    testsupport::writeFile(file, original);
    EXPECT_NE(formOf(file).inPlaceRefusal, "");
    // Saving to the file's own path is refused. The refusal comes back inside the result, with
    // saved false and a reason, rather than as error text.
    const std::optional<foundation::FormSaveResult> refused = save(file, {{{0, {"Neu"}}}, file, false});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->saved);
    EXPECT_NE(refused->refusal.find("signiert"), std::string::npos) << refused->refusal;
    EXPECT_EQ(testsupport::readFile(file), original);
    // Through another name of the same file it is refused too.
    const std::string link = (temp / "link.pdf").string();
    // A hard link gives the same file a second path. The save must recognise the target as the
    // file itself, not just compare path strings.
    std::filesystem::create_hard_link(file, link);
    EXPECT_FALSE(save(file, {{{0, {"Neu"}}}, link, false})->saved);
    EXPECT_EQ(testsupport::readFile(file), original);

    // "Speichern unter": the copy takes the values after the signed bytes.
    EXPECT_EQ(save(file, {{{0, {"Neu"}}}, copy, false}), (foundation::FormSaveResult{true, ""}));
    // The copy begins with the signed file's bytes, and the new values follow after them.
    EXPECT_TRUE(testsupport::readFile(copy).starts_with(original));
    EXPECT_EQ(formOf(copy).fields[0].values, std::vector<std::string>{"Neu"});
    EXPECT_EQ(testsupport::readFile(file), original);
    // An existing copy is replaced only when the user agreed.
    const renderserver::DocumentAnswer existing = renderserver::SaveDocumentForm(file, {{{0, {"Wieder"}}}, copy, false});
    // Without consent, an existing target yields error text and no result.
    EXPECT_NE(existing.errorText, "");
    // With the flag set, the same save replaces the copy.
    EXPECT_EQ(save(file, {{{0, {"Wieder"}}}, copy, true}), (foundation::FormSaveResult{true, ""}));
    EXPECT_EQ(formOf(copy).fields[0].values, std::vector<std::string>{"Wieder"});
}

TEST(DocumentForm, AFormOfXfaAloneAndAnEncryptedFileSaySo)
{
    testsupport::TempDir temp;
    const std::string file = (temp / "xfa.pdf").string();
    // The catalog's AcroForm has no fields but points to an XFA stream, so the form exists only as
    // XFA.
    testsupport::writeFile(file, testsupport::pdfOfObjects({
                                     "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA 4 0 R >> >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
                                     "<< /Length 6 >>\nstream\n<xdp/>\nendstream",
                                 }));
    EXPECT_TRUE(formOf(file).xfaOnly);
    // The encrypted case needs qpdf and is skipped when the tool is missing.
    if (!testsupport::haveTool("qpdf")) return;
    const std::string plain = (temp / "plain.pdf").string();
    const std::string encrypted = (temp / "enc.pdf").string();
    testsupport::writeFile(plain, testsupport::formPdf());
    // Empty user password, owner password "o", 256-bit keys. The file opens without a password,
    // yet the reader must mark its form as unfillable with a reason that mentions encryption.
    testsupport::runCommand("qpdf --encrypt '' o 256 -- '" + plain + "' '" + encrypted + "'");
    EXPECT_NE(formOf(encrypted).unfillable.find("verschlüsselt"), std::string::npos);
}

}  // namespace
