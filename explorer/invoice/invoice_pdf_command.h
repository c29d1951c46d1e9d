#pragma once
// "Als PDF speichern" for a bare XML e-invoice in the list: the readable invoice written as a PDF
// beside the XML (NAME.pdf, NAME[1].pdf, ... while taken), which stays the record.
#include <QString>

#include <filesystem>

namespace explorer {

// The file is an XML e-invoice (UBL or CII, told by its content), read with the e-invoice reader's
// limits. A PDF carrying one is no bare invoice.
bool IsBareXmlInvoice(const std::filesystem::path &file);

struct TSavedInvoicePdf {
    QString fileName;  // the name written, in the XML's folder; empty on failure
    QString error;     // why nothing was written
};

TSavedInvoicePdf SaveInvoiceAsPdf(const std::filesystem::path &xml);

}  // namespace explorer
