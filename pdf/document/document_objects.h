#pragma once

#include "pdf/document/smart_pdf_document.h"
#include "pdf/objects/objects.h"

#include <functional>
#include <string>

// Small readers of document objects that the words, links and attachment readers share. Every
// walk is bounded: the objects come from the file.
namespace pdf {

// value resolved as a dictionary (a stream's own dictionary too), an array, a stream; nullptr when
// it is another thing.
TPDFDictionary *DictOf(TSmartPDFDocument &document, TPDFObject *value);
TPDFArray *ArrayOf(TSmartPDFDocument &document, TPDFObject *value);
TPDFStream *StreamOf(TSmartPDFDocument &document, TPDFObject *value);
// A PDF text string (a string value) as UTF-8; "" for anything else.
std::string TextOf(TSmartPDFDocument &document, TPDFObject *value);

// Calls visit with each key and value of a name tree (keys as their raw bytes), in the tree's
// order, until visit returns false. Loops and depth past 32 levels end the walk.
void WalkNameTree(TSmartPDFDocument &document, TPDFDictionary *root,
                  const std::function<bool(const std::string &key, TPDFObject *value)> &visit);

}  // namespace pdf
