#pragma once
// The engine's own JBIG2 page decoder, for the streams the JBIG2 library cannot decode, or cannot
// decode within a budget: those with refinement (of regions, in text regions, in symbol
// dictionaries), intermediate regions, or symbol dictionaries that hand their coding contexts on.
// jbig2dec 0.19 rejects intermediate regions and retained contexts as not implemented, refines a
// part of the page against the wrong place, codes template 1's typical-prediction bit in another
// context than the standard's, and misreads refinement in Huffman-coded text regions and symbol
// dictionaries. And it decodes a refinement of whatever size a segment claims in one call, where
// no work budget can count or stop it: this decoder counts each refinement before decoding it.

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
