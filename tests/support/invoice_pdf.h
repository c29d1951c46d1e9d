#pragma once
// PDFs of the project's writer: a plain letter, and one carrying an e-invoice as ZUGFeRD and
// Factur-X do (the XML embedded under the name the formats give it, a page showing some lines of
// text). Tests that use them link pdf_writer.
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "support/test_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The first line's baseline of writeLetterPdf's page (A4, points from the bottom) and the gap
// between its lines.
inline constexpr double kLetterTop = 780, kLetterLineGap = 18;

// A one-page A4 letter of the project's writer, its lines (Windows-1252) in 11 pt Helvetica from
// the top, as a letter the index reads facts from.
inline void writeLetterPdf(const std::filesystem::path &file, const std::vector<std::string> &lines) {
    pdfwriter::TPDFWriterDocument writer;
    writer.SetFileName(file.string());
    writer.BeginDoc();
    pdfwriter::TPDFPage &page = *writer.CurrentPage();
    page.SetActiveFont("Helvetica", 0, 11);
    double y = kLetterTop;
    for (const std::string &line : lines) {
        page.TextOut(line, 56, y, 0);
        y -= kLetterLineGap;
    }
    writer.EndDoc();
}

// Writes pdf embedding xml (the bytes of xmlFile) as attachmentName (the writer names an
// attachment after its file), its page showing pageLines (Windows-1252) in Helvetica. Returns the
// name the writer used.
inline std::string writeInvoicePdf(const std::filesystem::path &pdf, const std::filesystem::path &xmlFile,
                                   const std::string &attachmentName, const std::vector<std::string> &pageLines = {}) {
    const std::filesystem::path named = pdf.parent_path() / (pdf.filename().string() + ".embed") / attachmentName;
    std::filesystem::create_directories(named.parent_path());
    std::filesystem::copy_file(xmlFile, named, std::filesystem::copy_options::overwrite_existing);
    pdfwriter::TPDFWriterDocument writer;
    writer.SetFileName(pdf.string());
    writer.BeginDoc();
    pdfwriter::TPDFPage &page = *writer.CurrentPage();
    page.SetActiveFont("Helvetica", 0, 12);
    double y = 780;
    for (const std::string &line : pageLines) {
        page.TextOut(line, 56, y, 0);
        y -= 18;
    }
    writer.EmbeddedFiles.push_back({attachmentName, named.string(), 0});
    writer.EndDoc();
    std::filesystem::remove_all(named.parent_path());
    return writer.UsedFileName();
}

}  // namespace testsupport
