#pragma once

#include "pdf/filters/decode_limit.h"
#include "pdf/filters/predictor.h"
#include "pdf/objects/objects.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Stream decoding: the one filter chain of the engine. Stream data (TPDFStream::GetDecodedData)
// and image data (up to the image codec) both go through DecodeFilterSteps, with one output budget
// for the whole chain and one table of the filters' short names.
namespace pdf {

enum class TFilterKind { Flate, LZW, ASCII85, ASCIIHex, RunLength, Crypt, DCT, CCITTFax, JBIG2, JPX, Unknown };

// The kind of a filter name, full or short as inline images write it ("Fl", "AHx", "CCF", ...).
TFilterKind FilterKindOf(std::string_view name);
// The full name of a short filter name ("Fl" gives "FlateDecode"); any other name unchanged.
std::string_view FullFilterName(std::string_view name);

struct TFilterStep {
    TFilterKind kind = TFilterKind::Unknown;
    const TPDFDictionary *parms = nullptr;
};

// The predictor parameters of a Flate or LZW step (the PDF defaults where an entry is missing).
TPDFPredictorParams PredictorParamsOf(const TPDFDictionary &parms);

class TPDFResolver;

// More filters than this on one stream is no real file; the rest are ignored.
constexpr std::size_t kMaxFilters = 16;

// The steps of a Filter value (a name or an array of names) with their DecodeParms (a dictionary
// or an array of them, kept aligned with the filters); items behind references are resolved
// through resolver (through their owner when it is nullptr).
std::vector<TFilterStep> ReadFilterSteps(TPDFObject *filter, TPDFObject *parms, TPDFResolver *resolver);

struct TDecodeOptions {
    // Flate that breaks off: nothing (Empty) or what did inflate (KeepPrefix).
    TPDFStream::Truncated truncated = TPDFStream::Truncated::Empty;
    // Stop at the first image codec (DCT, CCITT, JBIG2, JPX, unknown) instead of passing it by.
    bool stopAtCodec = false;
    // Bytes all steps together may produce, at most ChainBudget of the input (decode_limit.h):
    // a chain of expanding filters does no more work than its size allows. Passing it gives the
    // failure result (empty data).
    std::size_t budget = kMaxDecodedSize;
    // The size of the chain's result when the caller knows it (an image's samples, /DL), else 0:
    // the last Flate step sizes its output by it.
    std::size_t expectedSize = 0;
    // Set when the data passed the budget (they are then dropped), when given.
    bool *passedBudget = nullptr;
};

// Runs data through the steps in place. Returns the index of the step it stopped at (a codec,
// with stopAtCodec), steps.size() when every step ran.
std::size_t DecodeFilterSteps(std::string &data, const std::vector<TFilterStep> &steps, const TDecodeOptions &options);

}  // namespace pdf
