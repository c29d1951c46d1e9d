#pragma once

#include <string>
#include <vector>

#include "platform/date_time.h"
#include "pdf/writer/pdf_writer_document.h"
#include "support/test_support.h"

namespace writertest {

// A fixed clock for the file identifier and the creation date: 2024-03-05 14:07:09.250.
inline platform::TDateTime FixedNow() { return platform::EncodeDateTime(2024, 3, 5, 14, 7, 9, 250); }

// A document writing into a memory stream with the fixed clock.
struct MemoryDocument {
    platform::TMemoryStream stream;
    pdfwriter::TPDFWriterDocument doc;
    MemoryDocument()
    {
        doc.OutputStream = &stream;
        doc.NowFunction = FixedNow;
        doc.DocumentInfo().CreationDate = FixedNow();
    }
    std::string Bytes() const { return stream.Bytes(); }
};

// Whether qpdf --check passes on the file; its output goes to the test log when it does not.
bool QpdfCheck(const std::string &file, const std::string &password = "");

// Runs a shell command and returns its standard output.
std::string Capture(const std::string &command);

// A word as pdftotext -bbox reports it: points, origin at the top left of the page as shown.
struct BoxWord {
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};
// The words of one page (1-based).
std::vector<BoxWord> PdfToTextWords(const std::string &file, int page);

}  // namespace writertest
