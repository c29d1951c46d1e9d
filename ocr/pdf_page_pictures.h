#pragma once

namespace pdf {
class TSmartPDFDocument;
}
namespace pdfwriter {
class TPDFIncrementalUpdate;
}

// A scanned PDF page's picture stored again in the smallest form that keeps what a reader sees
// (page_forms.h), for a file written anew (the update's whole file): a scanner's deflated grey page
// of grain costs five times its JPEG. Only pictures read exactly as their samples are: grey or RGB
// (device colour, 8 bits, or 1-bit grey), deflated, LZW- or run-length-packed or plain, with no
// decode array, mask or colour key. A JPEG keeps its own bytes (its loss is taken once); JPEG 2000,
// JBIG2 and fax pictures are compact already and stay too.
namespace ocr {

// Queues the image object (number, generation) of document anew in update (ReplaceStream) when a
// smaller form keeps what it shows: black and white as Group 4; grey and colour whole (Flate) or as
// JPEG of kPictureJpegQuality, whichever is smaller. True when it was queued; false leaves it as it
// is (any other kind of picture, one that cannot be read, or no smaller form). Pictures of more
// pixels than kMaxPagePixels are left as they are.
bool StoreSmaller(pdfwriter::TPDFIncrementalUpdate &update, pdf::TSmartPDFDocument &document, int number,
                  int generation);

}  // namespace ocr
