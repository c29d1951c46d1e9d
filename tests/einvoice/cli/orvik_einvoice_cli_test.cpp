// orvik-einvoice run as a process: its output, its exit codes and extract's bytes.
#include "einvoice/einvoice_material.h"

#include "pdf/writer/pdf_writer_document.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out, err;
};

std::string Quoted(const std::string &arg) {
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class OrvikEinvoiceCli : public ::testing::Test {
protected:
    RunResult Run(const std::vector<std::string> &args) {
        std::string line = Quoted(ORVIK_EINVOICE);
        for (const std::string &a : args)
            line += " " + Quoted(a);
        line += " >" + Quoted((dir_ / "out.txt").string()) + " 2>" + Quoted((dir_ / "err.txt").string());
        RunResult r;
        r.status = testsupport::runCommand(line);
        r.out = testsupport::readFile(dir_ / "out.txt");
        r.err = testsupport::readFile(dir_ / "err.txt");
        return r;
    }
    void SetUp() override {
        material_ = einvoicetest::StandardMaterial();
        if (material_.empty())
            GTEST_SKIP() << "the standard's material (../shared/einvoice) is absent";
        ubl_ = (material_ / "ubl/examples/ubl-tc434-example1.xml").string();
        cii_ = (material_ / "cii/examples/CII_example2.xml").string();
    }
    // A copy of an example with one text replaced.
    std::string Mutated(const std::string &file, const std::string &from, const std::string &to, const std::string &name) {
        std::string xml = testsupport::readFile(file);
        const size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            xml.replace(at, from.size(), to);
        testsupport::writeFile(dir_ / name, xml);
        return (dir_ / name).string();
    }
    // A PDF of our writer embedding the file's bytes under attachmentName (the writer names an
    // attachment after its file).
    std::string PdfCarrying(const std::string &file, const std::string &attachmentName) {
        const fs::path named = dir_ / "embed" / attachmentName;
        fs::create_directories(named.parent_path());
        fs::copy_file(file, named, fs::copy_options::overwrite_existing);
        pdfwriter::TPDFWriterDocument writer;
        writer.SetFileName((dir_ / "rechnung.pdf").string());
        writer.BeginDoc();
        writer.EmbeddedFiles.push_back({attachmentName, named.string(), 0});
        writer.EndDoc();
        return writer.UsedFileName();
    }

    testsupport::TempDir dir_;
    fs::path material_;
    std::string ubl_, cii_;
};

TEST_F(OrvikEinvoiceCli, CheckReportsKindProfileAndFiredRules) {
    RunResult r = Run({"check", ubl_, cii_});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Art: UBL-Rechnung\nSyntax: UBL\nSpezifikation: EN 16931\nProfil: EN 16931\nErgebnis: gültig"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Art: CII-Rechnung\nSyntax: CII"), std::string::npos) << r.out;

    const std::string broken = Mutated(cii_, "<ram:LineTotalAmount>1273<", "<ram:LineTotalAmount>1274<", "broken.xml");
    r = Run({"check", ubl_, broken});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nBR-CO-10\tfatal\tDie Summe der Nettobeträge der Positionen (BT-106) muss der Summe der "
                         "Positionsbeträge (BT-131) entsprechen.\t/rsm:CrossIndustryInvoice/"),
              std::string::npos) << r.out;

    r = Run({"check", "--json", broken});
    EXPECT_EQ(r.status, 1);
    for (const char *part : {"{\"file\":", "\"kind\":\"CII-Rechnung\"", "\"syntax\":\"CII\"", "\"specification\":\"EN 16931\"",
                             "\"profile\":\"EN 16931\"", "\"valid\":false", "{\"id\":\"BR-CO-10\",\"flag\":\"fatal\",\"text\":",
                             "\"location\":\"/rsm:CrossIndustryInvoice/"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one object per file";
}

TEST_F(OrvikEinvoiceCli, ExitCodesForOtherXmlIncompleteProfilesAndRefusals) {
    testsupport::writeFile(dir_ / "other.xml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    RunResult r = Run({"check", (dir_ / "other.xml").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("keine E-Rechnung"), std::string::npos) << r.out;

    const std::string minimum = Mutated(cii_, ">urn:cen.eu:en16931:2017<", ">urn:factur-x.eu:1p0:minimum<", "minimum.xml");
    r = Run({"check", minimum});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Ergebnis: Kein vollständiger E-Rechnungsinhalt (Profil MINIMUM)\n\n"), std::string::npos) << r.out;

    testsupport::writeFile(dir_ / "dtd.xml", "<!DOCTYPE r [<!ENTITY x \"y\">]><r>&x;</r>");
    r = Run({"check", ubl_, (dir_ / "dtd.xml").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("dtd.xml: Dokumenttypdeklaration (DTD) nicht erlaubt"), std::string::npos) << r.err;

    r = Run({"check", (dir_ / "missing.xml").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.xml: nicht lesbar"), std::string::npos) << r.err;
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_EQ(Run({"frobnicate"}).status, 2);
}

TEST_F(OrvikEinvoiceCli, ShowPrintsAReadableGermanInvoice) {
    RunResult r = Run({"show", cii_});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *part : {"Rechnung\n", "Rechnungsnummer: ", "Verkäufer\n", "Käufer\n", "Positionen\n", "Summen\n",
                             "Zahlbetrag: 801,78 NOK", "Gesamt ohne USt: 1.436,50 NOK"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in\n" << r.out;
    r = Run({"show", (dir_ / "missing.xml").string()});
    EXPECT_EQ(r.status, 2);
}

TEST_F(OrvikEinvoiceCli, ExtractWritesTheEmbeddedXmlByteForByteAndNeverOverwrites) {
    const std::string pdf = PdfCarrying(cii_, "factur-x.xml");
    const std::string out = (dir_ / "aus.xml").string();
    RunResult r = Run({"extract", pdf, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::readFile(out), testsupport::readFile(cii_));
    // The embedded invoice is checked like a bare one.
    r = Run({"check", pdf});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Art: CII-Rechnung (in PDF eingebettet: factur-x.xml)"), std::string::npos) << r.out;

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

}  // namespace
