#pragma once

#include <string>
#include <vector>

#include <QDate>
#include <QString>

#include "facts/document_facts.h"
#include "scan/scan_documents.h"
#include "scan/scan_profile.h"

namespace scan {
class TScanner;
}

// The scan road's documents: a profile's run from the scanner to one PDF file per document, each
// named by the profile's template and made safe as renamed files are.
namespace explorer {

// A document's name at most this long (characters), so that "[n]" and ".pdf" still fit a file
// name of the file system.
inline constexpr int kMaxDocumentName = 120;

// The template's fields: {Name} the document's barcode text, else the name typed; {Datum} the
// scan's date as yyyy-MM-dd, {Datum:FORMAT} in a date format of its own (dd.MM.yyyy ...); {Nr} the
// document's number in the run (1, 2, ...). The document's facts as filing names take them:
// {Belegdatum} (a format of yyyy, yy, MM and dd after a colon), {Absender}, {Art}, {Nummer} and
// {Betrag}; one the document does not say is left out with the blank before it, and when it says
// none of those the template names, the document is named as without a template: {Name}. Any
// other text stays as it is.
QString ExpandNameTemplate(const QString &nameTemplate, const QString &name, const QDate &date, int number,
                           const facts::TDocumentFacts &facts = {});
// Whether the template names a fact of the document (recognition must then read its facts).
bool NamesFacts(const QString &nameTemplate);

// Text made a file name: the characters a rename refuses taken out, no "..", no leading dot, at
// most kMaxDocumentName characters.
QString CleanDocumentName(const QString &text);

// What a scan is asked to make.
struct TScanRequest {
    scan::TScanProfile Profile;
    QString Folder;        // where the documents go, ending in "/"
    QString TypedName;     // the name the user typed
    QDate Date = QDate::currentDate();
    std::string Target;    // not empty: every page into this one file (the profile's name unused)
};

// The file name of document number (1-based) in request's folder: the template's name cleaned (the
// typed name's, then "Scan", when nothing of it is left), as "NAME.pdf" or the first free
// "NAME[n].pdf". The document's facts are read from its recognised words when the template names
// one.
QString DocumentFileName(const TScanRequest &request, const scan::TScanDocument &document, int number);

// Writes each document as its own PDF file; the paths written, in order. Stops at the first one the
// writer could not write (it said why).
std::vector<std::string> WriteScanDocuments(const TScanRequest &request, std::vector<scan::TScanDocument> documents);

// The whole road: the scanner (the process's own with the user's dialogs when none is given) as
// the profile says, recognition, separator sheets, the files. Empty after a cancel, when no page
// was left or after a failure; every message the user needs has been shown.
std::vector<std::string> ScanDocuments(const TScanRequest &request, scan::TScanner *scanner = nullptr);

}  // namespace explorer
