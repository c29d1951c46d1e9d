#pragma once

#include <functional>
#include <string>

namespace pdf {

class TSmartPDFDocument;

// What a reader shows of two revisions of one document, compared object for object through their
// references: the page count, each page with what it inherits (resources, boxes, rotation) and its
// content, and the catalog's entries other than those later signers may change (the form, the
// security data, extensions and the pages, compared page by page). Annotations are left to the
// caller, which judges them against the signature's permissions.
// Returns the first difference a clerk would see (German: "Seite 2 neu gezeichnet", "Seitenzahl
// geändert", "Katalog geändert (/OpenAction)"), or "" when the two show the same. A comparison
// that would pass its budget, or that keepGoing (asked every few thousand objects) stops, is a
// difference too ("zu groß zum Vergleichen").
std::string ViewDifference(TSmartPDFDocument &before, TSmartPDFDocument &after, const std::function<bool()> &keepGoing = {});

}  // namespace pdf
