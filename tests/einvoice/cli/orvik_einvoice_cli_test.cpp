// orvik-einvoice run as a process: its output, its exit codes and extract's bytes.
#include "einvoice/einvoice_material.h"

#include "support/invoice_pdf.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using testsupport::RunResult;

using testsupport::shellQuoted;

// Fixture that runs the built program as a child process in a fresh temporary folder per test. It
// locates the standard's example invoices in SetUp, and each test is skipped when that material is
// absent.
class OrvikEinvoiceCli : public ::testing::Test {
protected:
    // Each run gets the fixture's temporary folder. The returned status, out and err are what the
    // assertions inspect.
    RunResult Run(const std::vector<std::string> &args) { return testsupport::runProgram(ORVIK_EINVOICE, args, dir_.path()); }
    void SetUp() override {
        material_ = einvoicetest::StandardMaterial();
        // StandardMaterial gives an empty path when the material is missing. GTEST_SKIP then ends
        // SetUp, and the test body is skipped.
        if (material_.empty())
            GTEST_SKIP() << "the standard's material (../shared/einvoice) is absent";
        // The UBL and CII examples serve as known-valid inputs. The XRechnung sample is copied
        // into the temporary folder so that outputs written beside it land there.
        ubl_ = (material_ / "ubl/examples/ubl-tc434-example1.xml").string();
        cii_ = (material_ / "cii/examples/CII_example2.xml").string();
        xrechnung_ = (dir_ / "xrechnung.xml").string();
        fs::copy_file(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml", xrechnung_);
    }
    // The text of a PDF as Poppler reads it (an oracle outside the engine).
    std::string PdfText(const std::string &pdf) {
        // pdftotext writes into the temporary folder. A nonzero exit fails the test, but the file
        // is still read, so later assertions see whatever text was written.
        const fs::path out = dir_ / "pdftotext.txt";
        EXPECT_EQ(testsupport::runCommand("pdftotext -enc UTF-8 " + shellQuoted(pdf) + " " + shellQuoted(out.string())), 0) << pdf;
        return testsupport::readFile(out);
    }
    // A copy of an example with one text replaced.
    std::string Mutated(const std::string &file, const std::string &from, const std::string &to, const std::string &name) {
        // Only the first occurrence of from is replaced. If the text is missing, that is reported
        // as a failure and the file is written unchanged, so the test goes on with the original
        // content.
        std::string xml = testsupport::readFile(file);
        const size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            xml.replace(at, from.size(), to);
        testsupport::writeFile(dir_ / name, xml);
        return (dir_ / name).string();
    }
    // A PDF of our writer embedding the file's bytes under attachmentName, its page showing pageLines.
    std::string PdfCarrying(const std::string &file, const std::string &attachmentName,
                            const std::vector<std::string> &pageLines = {}) {
        // Every call writes the same rechnung.pdf, so a later call replaces the PDF an earlier
        // call returned.
        return testsupport::writeInvoicePdf(dir_ / "rechnung.pdf", file, attachmentName, pageLines);
    }

    testsupport::TempDir dir_;
    fs::path material_;
    std::string ubl_, cii_, xrechnung_;
};

// One check over two valid files, a UBL and a CII invoice, gives exit 0 and one report block for
// each.
TEST_F(OrvikEinvoiceCli, CheckReportsKindProfileAndFiredRules) {
    RunResult r = Run({"check", ubl_, cii_});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Art: UBL-Rechnung\nSyntax: UBL\nSpezifikation: EN 16931\nProfil: EN 16931\nErgebnis: gültig"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Art: CII-Rechnung\nSyntax: CII"), std::string::npos) << r.out;

    // Raising one line total from 1273 to 1274 breaks the sum rule BR-CO-10. That sets the exit
    // code to 1, even though the first file is still valid.
    const std::string broken = Mutated(cii_, "<ram:LineTotalAmount>1273<", "<ram:LineTotalAmount>1274<", "broken.xml");
    r = Run({"check", ubl_, broken});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nBR-CO-10\tfatal\tDie Summe der Nettobeträge der Positionen (BT-106) muss der Summe der "
                         "Positionsbeträge (BT-131) entsprechen.\t/rsm:CrossIndustryInvoice/"),
              std::string::npos) << r.out;

    // With --json each file becomes one line, so a single file gives exactly one newline.
    r = Run({"check", "--json", broken});
    EXPECT_EQ(r.status, 1);
    for (const char *part : {"{\"file\":", "\"kind\":\"CII-Rechnung\"", "\"syntax\":\"CII\"", "\"specification\":\"EN 16931\"",
                             "\"profile\":\"EN 16931\"", "\"valid\":false", "{\"id\":\"BR-CO-10\",\"flag\":\"fatal\",\"text\":",
                             "\"location\":\"/rsm:CrossIndustryInvoice/"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one object per file";
}

// Exit 1 is for readable XML that is not a valid, complete invoice. Exit 2 is for refused or
// unreadable files and for unknown commands.
TEST_F(OrvikEinvoiceCli, ExitCodesForOtherXmlIncompleteProfilesAndRefusals) {
    testsupport::writeFile(dir_ / "other.xml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    RunResult r = Run({"check", (dir_ / "other.xml").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("keine E-Rechnung"), std::string::npos) << r.out;

    // Swapping the specification identifier for the MINIMUM profile yields the "not complete"
    // result instead of rule failures.
    const std::string minimum = Mutated(cii_, ">urn:cen.eu:en16931:2017<", ">urn:factur-x.eu:1p0:minimum<", "minimum.xml");
    r = Run({"check", minimum});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Ergebnis: Kein vollständiger E-Rechnungsinhalt (Profil MINIMUM)\n\n"), std::string::npos) << r.out;

    // A document type declaration with an internal entity is refused with exit 2, even when a
    // valid file is checked alongside it.
    testsupport::writeFile(dir_ / "dtd.xml", "<!DOCTYPE r [<!ENTITY x \"y\">]><r>&x;</r>");
    r = Run({"check", ubl_, (dir_ / "dtd.xml").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("dtd.xml: Dokumenttypdeklaration (DTD) nicht erlaubt"), std::string::npos) << r.err;

    r = Run({"check", (dir_ / "missing.xml").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.xml: nicht lesbar"), std::string::npos) << r.err;
    // --help exits 0, while an unknown command exits 2.
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_EQ(Run({"frobnicate"}).status, 2);
}

// A script reading --json learns of every file, the ones that could not be read too: one object a
// line each, in the files' order, with the exit code it stands for and, for a refused one, why.
TEST_F(OrvikEinvoiceCli, JsonHasOneObjectPerFileEvenForFilesThatCannotBeRead) {
    // The four files cover exit 0, the DTD refusal, an absent file and a non-invoice. The process
    // exits 2 while each object carries its own exit.
    testsupport::writeFile(dir_ / "dtd.xml", "<!DOCTYPE r [<!ENTITY x \"y\">]><r>&x;</r>");
    testsupport::writeFile(dir_ / "other.xml", "<r/>");
    const RunResult r = Run({"check", "--json", ubl_, (dir_ / "dtd.xml").string(), (dir_ / "missing.xml").string(),
                             (dir_ / "other.xml").string()});
    EXPECT_EQ(r.status, 2);
    std::vector<std::string> objects;
    // Splits the output at newlines. A trailing piece with no newline is dropped, so each counted
    // object must end with one.
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        objects.push_back(r.out.substr(start, end - start));
    ASSERT_EQ(objects.size(), 4u) << r.out;
    EXPECT_NE(objects[0].find("\"valid\":true"), std::string::npos) << objects[0];
    EXPECT_NE(objects[0].find("\"exit\":0}"), std::string::npos) << objects[0];
    EXPECT_NE(objects[1].find("dtd.xml\""), std::string::npos) << objects[1];
    EXPECT_NE(objects[1].find("\"error\":\"Dokumenttypdeklaration (DTD) nicht erlaubt\",\"exit\":2}"), std::string::npos) << objects[1];
    EXPECT_NE(objects[2].find("\"error\":\"nicht lesbar\",\"exit\":2}"), std::string::npos) << objects[2];
    EXPECT_NE(objects[3].find("\"kind\":\"keine E-Rechnung\""), std::string::npos) << objects[3];
    EXPECT_NE(objects[3].find("\"exit\":1}"), std::string::npos) << objects[3];
    // The same rules_version appears in every object, including those for refused and unreadable
    // files.
    for (const std::string &object : objects)
        EXPECT_NE(object.find("\"rules_version\":\"EN 16931 1.3.16 (CEN-Artefakte); XRechnung-Schematron 2.5.0 (XRechnung 3.0)\""),
                  std::string::npos) << object;
}

// Official test invoices write amounts with many trailing zeros: read, checked, shown.
TEST_F(OrvikEinvoiceCli, TrailingZerosAreNoDigits) {
    // The amount keeps the value 850 but is written with many zero places. So BR-DEC-23 fires on
    // the written form, while BR-CO-10 must not, because the sum still agrees.
    const std::string zeros = Mutated(xrechnung_, "<cbc:LineExtensionAmount currencyID=\"EUR\">850.00<",
                                      "<cbc:LineExtensionAmount currencyID=\"EUR\">850.000000000000000000<", "zeros.xml");
    RunResult r = Run({"check", zeros});
    EXPECT_EQ(r.status, 1) << r.err;  // BR-DEC-23: more than two places as written
    EXPECT_NE(r.out.find("BR-DEC-23\tfatal"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("BR-CO-10"), std::string::npos) << r.out;
    // show accepts the same file with exit 0, since reading does not reject the extra places.
    r = Run({"show", zeros});
    EXPECT_EQ(r.status, 0) << r.err;
}

// German archives of 2014–2019 hold ZUGFeRD 1.0 PDFs: their invoice is read and shown, and the
// standard's check is named as not applicable, never passed and never "no e-invoice".
TEST_F(OrvikEinvoiceCli, Zugferd1IsAnInvoiceTheStandardsRulesDoNotJudge) {
    // A ZUGFeRD 1.0 attachment is read as an invoice and judged as not applicable. That gives exit
    // 1, no BR- rule in the output and valid null in JSON.
    const std::string pdf = PdfCarrying((testsupport::dataDir() / "einvoice" / "zugferd1-comfort.xml").string(), "ZUGFeRD-invoice.xml",
                                        {"Rechnung 471102", "Zahlbetrag 529,87 EUR"});
    RunResult r = Run({"check", pdf});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Art: ZUGFeRD-1.0-Rechnung (in PDF eingebettet: ZUGFeRD-invoice.xml)\nSyntax: CII (ZUGFeRD 1.0)\n"
                         "Spezifikation: ZUGFeRD 1.0\nProfil: COMFORT\n"
                         "Ergebnis: Prüfung nach EN 16931 nicht anwendbar (ZUGFeRD 1.0 ist älter als die Norm)\n"),
              std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("BR-"), std::string::npos) << r.out;
    r = Run({"check", "--json", pdf});
    EXPECT_NE(r.out.find("\"valid\":null"), std::string::npos) << r.out;
    // show still reads the invoice number and the payable amount from the 1.0 data.
    r = Run({"show", pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Rechnungsnummer: 471102"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("529,87"), std::string::npos) << r.out;
}

TEST_F(OrvikEinvoiceCli, ShowPrintsAReadableGermanInvoice) {
    // The CII example's amounts are printed in German number format, for example 1436.50 as
    // 1.436,50 followed by the currency code.
    RunResult r = Run({"show", cii_});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *part : {"Rechnung\n", "Rechnungsnummer: ", "Verkäufer\n", "Käufer\n", "Positionen\n", "Summen\n",
                             "Zahlbetrag: 801,78 NOK", "Gesamt ohne USt: 1.436,50 NOK"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in\n" << r.out;
    r = Run({"show", (dir_ / "missing.xml").string()});
    EXPECT_EQ(r.status, 2);
}

TEST_F(OrvikEinvoiceCli, ExtractWritesTheEmbeddedXmlByteForByteAndNeverOverwrites) {
    // extract must reproduce the embedded bytes exactly, which is checked against the source file.
    const std::string pdf = PdfCarrying(cii_, "factur-x.xml");
    const std::string out = (dir_ / "aus.xml").string();
    RunResult r = Run({"extract", pdf, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::readFile(out), testsupport::readFile(cii_));
    // The embedded invoice is checked like a bare one.
    r = Run({"check", pdf});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Art: CII-Rechnung (in PDF eingebettet: factur-x.xml)"), std::string::npos) << r.out;

    // An existing target makes extract exit 2 and leaves the file's contents untouched.
    testsupport::writeFile(out, "schon da");
    r = Run({"extract", pdf, out});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("existiert bereits"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::readFile(out), "schon da");

    // Found by content under another name; an attachment of another kind is no invoice.
    r = Run({"check", PdfCarrying(ubl_, "beleg.xml")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Art: UBL-Rechnung (in PDF eingebettet: beleg.xml)"), std::string::npos) << r.out;
    testsupport::writeFile(dir_ / "notes.txt", "keine Rechnung");
    const std::string plain = PdfCarrying((dir_ / "notes.txt").string(), "notes.txt");
    r = Run({"extract", plain, (dir_ / "none.xml").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "none.xml"));
}

TEST_F(OrvikEinvoiceCli, APageShowingAnotherTotalThanTheEmbeddedDataIsAWarningOfItsOwn) {
    // Only the prefix up to the location is fixed. The location field names which value the page
    // lacks.
    const std::string disagreement = "ORVIK-PDF-1\twarning\tSeite und Rechnungsdaten weichen ab\t";
    // Windows-1252 on the page: "€" is 0x80.
    RunResult r = Run({"check", PdfCarrying(xrechnung_, "factur-x.xml", {"Rechnung R-2026-0815", "Zahlbetrag: 1.439,90 \x80"})});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("ORVIK-PDF-1"), std::string::npos) << r.out;

    // 1.349,90 differs from the due amount, so the warning names BT-115 as missing from the page,
    // but the exit code stays 0.
    r = Run({"check", PdfCarrying(xrechnung_, "factur-x.xml", {"Rechnung R-2026-0815", "Zahlbetrag: 1.349,90 \x80"})});
    EXPECT_EQ(r.status, 0) << "a warning leaves the invoice valid: " << r.out << r.err;
    EXPECT_NE(r.out.find(disagreement + "auf der Seite fehlt: fälliger Betrag (BT-115)\n"), std::string::npos) << r.out;

    // Here the page shows invoice number R-2026-0816 against the data's R-2026-0815, and the JSON
    // object carries the BT-1 difference in location.
    r = Run({"check", "--json", PdfCarrying(xrechnung_, "factur-x.xml", {"Rechnung R-2026-0816", "Summe 1439.90 EUR"})});
    EXPECT_NE(r.out.find("{\"id\":\"ORVIK-PDF-1\",\"flag\":\"warning\",\"text\":\"Seite und Rechnungsdaten weichen ab\","
                         "\"location\":\"auf der Seite fehlt: Rechnungsnummer (BT-1)\"}"),
              std::string::npos) << r.out;

    // A bare XML file has no page to disagree with.
    r = Run({"check", xrechnung_});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("ORVIK-PDF-1"), std::string::npos) << r.out;
}

TEST_F(OrvikEinvoiceCli, ToPdfWritesAReadableInvoiceBesideTheXmlNeverOverAFile) {
    // Without a target, topdf writes beside the XML, swapping the extension for .pdf, and prints
    // the path it wrote.
    RunResult r = Run({"topdf", xrechnung_});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first = (dir_ / "xrechnung.pdf").string();
    EXPECT_EQ(r.out, first + "\n");
    const std::string text = PdfText(first);
    // The text is checked through pdftotext. "Seite 1 von 2" shows that even the sample needs two
    // pages.
    for (const char *part : {"Rechnung", "R-2026-0815", "Verkäufer", "Muster Bau GmbH", "Käufer", "Stadt Musterhausen",
                             "04011000-12345-03", "Montagearbeiten", "Zahlbetrag: 1.439,90 EUR", "DE89 3704 0044 0532 0130 00",
                             "Seite 1 von 2"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    const std::string firstBytes = testsupport::readFile(first);

    // Taken names are numbered as pastes are; the file there stays as it was.
    r = Run({"topdf", xrechnung_});
    EXPECT_EQ(r.out, (dir_ / "xrechnung[1].pdf").string() + "\n") << r.err;
    r = Run({"topdf", xrechnung_});
    EXPECT_EQ(r.out, (dir_ / "xrechnung[2].pdf").string() + "\n") << r.err;
    EXPECT_EQ(testsupport::readFile(first), firstBytes);
    testsupport::writeFile(dir_ / "aus.pdf", "schon da");
    r = Run({"topdf", xrechnung_, (dir_ / "aus.pdf").string()});
    EXPECT_EQ(r.out, (dir_ / "aus[1].pdf").string() + "\n") << r.err;
    EXPECT_EQ(testsupport::readFile(dir_ / "aus.pdf"), "schon da");

    testsupport::writeFile(dir_ / "other.xml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    // A non-invoice exits 1 and writes no PDF, and a missing file exits 2.
    EXPECT_EQ(Run({"topdf", (dir_ / "other.xml").string()}).status, 1);
    EXPECT_FALSE(fs::exists(dir_ / "other.pdf"));
    EXPECT_EQ(Run({"topdf", (dir_ / "missing.xml").string()}).status, 2);
}

TEST_F(OrvikEinvoiceCli, ToPdfBreaksLongInvoicesOverPagesAndWrapsLongLines) {
    std::string xml = testsupport::readFile(xrechnung_);
    const size_t lineAt = xml.find("  <cac:InvoiceLine>");
    // lineEnd takes in the closing tag and its newline, so the copies join as whole lines.
    const size_t lineEnd = xml.find("</cac:InvoiceLine>", lineAt) + std::string("</cac:InvoiceLine>\n").size();
    const std::string line = xml.substr(lineAt, lineEnd - lineAt);
    std::string lines;
    for (int i = 1; i <= 90; ++i) {
        std::string numbered = line;
        // The replaced lengths are fixed: "<cbc:ID>1<" is 10 characters and "Montagearbeiten" is
        // 15.
        numbered.replace(numbered.find("<cbc:ID>1<"), 10, "<cbc:ID>" + std::to_string(i) + "<");
        numbered.replace(numbered.find("Montagearbeiten"), 15, "Montagearbeiten Abschnitt " + std::to_string(i));
        lines += numbered;
    }
    xml.replace(lineAt, lineEnd - lineAt, lines);
    // Twelve words of 40 x's, each followed by its index and a space, replace the thank-you note,
    // and a marker at the end shows the note survived whole.
    const std::string note(40, 'x');
    std::string longNote;
    for (int i = 0; i < 12; ++i)
        longNote += note + std::to_string(i) + " ";
    const std::string thanks = "Vielen Dank für Ihren Auftrag.";
    xml.replace(xml.find(thanks), thanks.size(), longNote + "Bemerkungsende");
    testsupport::writeFile(dir_ / "lang.xml", xml);

    RunResult r = Run({"topdf", (dir_ / "lang.xml").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = PdfText((dir_ / "lang.pdf").string());
    // "Seite 1 von " is present while "Seite 1 von 1" followed by a newline is absent, which means
    // more than one page.
    EXPECT_NE(text.find("Seite 1 von "), std::string::npos) << text;
    EXPECT_EQ(text.find("Seite 1 von 1\n"), std::string::npos) << "more than one page";
    EXPECT_NE(text.find("Montagearbeiten Abschnitt 90"), std::string::npos) << text;
    EXPECT_NE(text.find("Bemerkungsende"), std::string::npos) << "the wrapped note is whole: " << text;
    // Every line of the page stays within the page: no line of the note holds all of it.
    EXPECT_EQ(text.find(note + "0 " + note + "1 " + note + "2 " + note + "3"), std::string::npos);
}

}  // namespace
