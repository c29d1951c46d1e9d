#pragma once

// A PDF file written anew from an existing one and the objects a change gives it: every object the
// trailer's Root and Info reach, each in its newest form, behind one cross-reference table. The
// file's own objects are copied byte for byte as the file holds them (a stream from its dictionary
// through "endstream"), so nothing of them is read into numbers or names and written back
// differently; what no page reaches any more (a picture replaced, pages left out, earlier
// revisions, object streams, cross-reference streams) stays behind.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pdf {
class TPDFDictionary;
class TSmartPDFReader;
}

namespace pdfwriter {

// An object written anew: its generation and its text, "N G obj ... endobj".
struct TWrittenObject {
    int Generation = 0;
    std::string Text;
};

// Objects at their offsets: number -> offset, generation.
using TObjectOffsets = std::map<int, std::pair<std::int64_t, int>>;
// The runs of consecutive object numbers a cross-reference section lists: (first, count).
std::vector<std::pair<int, int>> XrefRuns(const TObjectOffsets &offsets);
// The subsections of a classic cross-reference table listing the objects: each run's first number
// and count, then its entries.
std::string XrefSubsections(const TObjectOffsets &offsets);
// What a file written from another keeps of its newest trailer: Root, Info and ID, as entries.
std::string KeptTrailerEntries(const pdf::TPDFDictionary *trailer);

// The whole file: header (the original's version), the objects reached from the newest trailer's
// Root and Info (changed ones from changed, the rest from reader), a classic table and a trailer
// keeping Root, Info and ID. An object that cannot be read is left out (a reference to it then
// reads as null, as in the original). keepGoing is asked before each object: false ends the
// work, and the result is empty. Raises TPDFException when the trailer names no Root.
std::string WholeFile(pdf::TSmartPDFReader &reader, const std::map<int, TWrittenObject> &changed,
                      const std::function<bool()> &keepGoing = {});

}  // namespace pdfwriter
