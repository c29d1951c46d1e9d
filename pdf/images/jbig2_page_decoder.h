#pragma once
// The engine's own JBIG2 page decoder, for the streams the JBIG2 library cannot decode, or cannot
// decode within a budget: those with symbol dictionaries, refinement (of regions, in text
// regions) or intermediate regions. jbig2dec 0.19 rejects intermediate regions and retained
// contexts as not implemented, refines a part of the page against the wrong place, codes template
// 1's typical-prediction bit in another context than the standard's, misreads refinement in
// Huffman-coded text regions and symbol dictionaries, and misreads a dictionary that exports some
// of the symbols it takes in. It decodes a refinement of whatever size a segment claims in one
// call, where no work budget can count or stop it: this decoder counts each refinement before
// decoding it. And a dictionary whose coder runs on past its bytes can find empty height classes
// for ever in the library, which allocates nothing there for its allocator to refuse: this
// decoder ends such a dictionary with an error.
//
// Where this decoder leaves a segment to the library after all (an MMR halftone, say), it still
// decodes the symbol dictionaries of the stream before handing it over, so that the library gets
// no dictionary that would not end.

#include <cstddef>
#include <string>

#include "pdf/images/decode_progress.h"

namespace pdf {

struct TJBIG2Page;

// Whether the stream (with its globals) holds any segment that goes to the engine's own decoder.
bool JBIG2NeedsOwnDecoder(const std::string &globals, const std::string &data);

enum class TJBIG2OwnOutcome {
    Page,         // a page, perhaps cut short by damage or the memory limit (the error says so)
    Failed,       // no page; the error says why
    Unsupported,  // the stream uses what this decoder leaves to the library (MMR halftones, ...)
};

// Decodes the page of an embedded stream (segments of the globals first), as DecodeJBIG2Page does.
TJBIG2OwnOutcome DecodeJBIG2OwnPage(const std::string &globals, const std::string &data, TJBIG2Page &out, std::string &error,
                                    std::size_t memoryLimit, TPDFDecodeProgress *progress);

}  // namespace pdf
