#pragma once
// "Als PDF speichern" for a bare XML e-invoice in the list: the readable invoice written as a PDF
// beside the XML (NAME.pdf, NAME[1].pdf, ... while taken), which stays the record.
#include <QString>

#include <filesystem>

namespace explorer {

// The file may be an XML e-invoice, told from its first kilobytes alone (its root element is one an
// e-invoice has): quick enough for the list's menu on the window's thread. Whether it is one is
// known only when it is read, which SaveInvoiceAsPdf does (on a worker). A PDF is no bare invoice.
bool MayBeBareXmlInvoice(const std::filesystem::path &file);

struct TSavedInvoicePdf {
    QString fileName;  // the name written, in the XML's folder; empty on failure
    QString error;     // why nothing was written
};

TSavedInvoicePdf SaveInvoiceAsPdf(const std::filesystem::path &xml);

}  // namespace explorer
