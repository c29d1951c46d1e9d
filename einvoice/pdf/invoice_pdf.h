#pragma once
// "Als PDF speichern": the readable invoice (readable_invoice.h, as `orvik-einvoice show` prints it) laid out on A4
// pages with the standard fonts, for printing and forwarding. The XML stays the record; the PDF
// is written beside it and never over a file.
#include "einvoice/invoice.h"
#include "einvoice/iso_code_names.h"

#include <filesystem>
#include <string>

namespace einvoice {

// NAME.pdf beside NAME.xml (the name the PDF asks for; a taken one gets "[n]").
std::filesystem::path InvoicePdfName(const std::filesystem::path &xml);

// Writes the invoice as a PDF at `wanted`, or at the first free name of the "[n]" rule beside it
// (NAME[1].pdf, NAME[2].pdf, ...). Returns the path written; empty with `reason` when it could not
// be written (nothing is left behind then). `source` names the XML in the page footer.
std::filesystem::path WriteInvoicePdf(const Invoice &invoice, const IsoCodeNames &names, const std::filesystem::path &wanted,
                                      const std::string &source, std::string &reason);

}  // namespace einvoice
