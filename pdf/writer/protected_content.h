#pragma once

// What a PDF file carries that a change in place would spoil: a signature (any byte appended
// after it breaks what the signer signed, or at least what a reader shows of it) and an
// e-invoice (its XML is the legal invoice; the file is archived as it was received).

#include <string>

namespace pdf {
class TSmartPDFDocument;
}

namespace pdfwriter {

// SigFlags' "signatures exist", or a signature field with a value.
bool HasSignature(pdf::TSmartPDFDocument &document);

// An embedded file named as ZUGFeRD, Factur-X or XRechnung name theirs, or an XML file the
// document relates to as its Data or Alternative.
bool CarriesInvoice(pdf::TSmartPDFDocument &document);

// Why the file must not be changed in place (the user is offered "Speichern unter"), or "".
std::string InPlaceRefusal(pdf::TSmartPDFDocument &document);

}  // namespace pdfwriter
