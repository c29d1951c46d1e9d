#pragma once
// A PDF of the project's writer carrying an e-invoice as ZUGFeRD and Factur-X do: the XML embedded
// under the name the formats give it, a page showing some lines of text. Tests that use it link
// pdf_writer.
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "support/test_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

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
