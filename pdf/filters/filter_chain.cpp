// The filter chain of a stream, and compression back.

#include "pdf/filters/ascii85.h"
#include "pdf/filters/flate.h"
#include "pdf/filters/lzw.h"
#include "pdf/filters/predictor.h"
#include "pdf/filters/simple_filters.h"
#include "pdf/objects/structure.h"

#include <algorithm>
#include <vector>

namespace pdf {

namespace {

// More filters than this on one stream is no real file; the rest pass unchanged.
constexpr std::size_t kMaxFilters = 16;

// Other covers unknown names and items that are not names; such a step leaves the data unchanged.
enum class Filter { Flate, ASCII85, LZW, ASCIIHex, RunLength, Other };

struct FilterName {
    std::string_view name;
    Filter filter;
};
// Each filter is listed twice, under its full name and its abbreviation; a match must be exact.
constexpr FilterName kFilterNames[] = {
    {"FlateDecode", Filter::Flate},   {"Fl", Filter::Flate},          {"ASCII85Decode", Filter::ASCII85},
    {"A85", Filter::ASCII85},         {"LZWDecode", Filter::LZW},     {"LZW", Filter::LZW},
    {"ASCIIHexDecode", Filter::ASCIIHex}, {"AHx", Filter::ASCIIHex}, {"RunLengthDecode", Filter::RunLength},
    {"RL", Filter::RunLength}};

// A name, also behind one reference; empty for anything else.
TPDFObject *Resolved(TPDFObject *obj) {
    if (const auto *ref = pdf_cast<TPDFIndRef>(obj))
        return ref->Resolve();
    return obj;
}

// This follows at most one indirect reference, through Resolved.
Filter FilterOf(TPDFObject *obj) {
    const auto *name = pdf_cast<TPDFName>(Resolved(obj));
    if (!name)
        return Filter::Other;
    for (const auto &f : kFilterNames)
        if (f.name == name->GetValue())
            return f.filter;
    return Filter::Other;
}

// Each key missing from the dictionary gets its default: Predictor 1, Colors 1, BitsPerComponent
// 8, Columns 1.
TPDFPredictorParams PredictorParams(const TPDFDictionary &parms) {
    TPDFPredictorParams p;
    p.Predictor = static_cast<std::int32_t>(parms.GetInteger("Predictor", 1));
    p.Colors = static_cast<std::int32_t>(parms.GetInteger("Colors", 1));
    p.BitsPerComponent = static_cast<std::int32_t>(parms.GetInteger("BitsPerComponent", 8));
    p.Columns = static_cast<std::int32_t>(parms.GetInteger("Columns", 1));
    return p;
}

}  // namespace

// KeepPrefix only changes Flate steps, which then return what inflated before damage instead of
// nothing.
std::string TPDFStream::GetDecodedData(Truncated truncated) const {
    const TPDFDictionary &dict = *dictionary_;
    // Filters keep their places even when an item is no name, so DecodeParms stay aligned.
    std::vector<Filter> filters;
    TPDFObject *filterObj = dict.GetValue("Filter", true);
    // Entries past kMaxFilters are never decoded.
    if (const auto *array = pdf_cast<TPDFArray>(filterObj)) {
        for (int i = 0; i < array->GetCount() && filters.size() < kMaxFilters; ++i)
            filters.push_back(FilterOf(array->GetItem(i)));
    } else if (pdf_cast<TPDFName>(filterObj)) {
        filters.push_back(FilterOf(filterObj));
    }
    // Without filters the stored bytes are returned as they are.
    if (filters.empty())
        return raw_;

    std::vector<const TPDFDictionary *> parms(filters.size(), nullptr);
    // DecodeParms wins over DP whenever the key exists, even if its value is not usable.
    TPDFObject *parmsObj = dict.IndexOfKey("DecodeParms") >= 0 ? dict.GetValue("DecodeParms", true)
                                                               : dict.GetValue("DP", true);
    // A lone dictionary belongs to the first filter only; later filters get none.
    if (const auto *one = pdf_cast<TPDFDictionary>(parmsObj)) {
        parms[0] = one;
    } else if (const auto *array = pdf_cast<TPDFArray>(parmsObj)) {
        // A short array leaves the remaining filters with nullptr, and so does any item that is
        // not a dictionary.
        for (std::size_t k = 0; k < parms.size() && k < static_cast<std::size_t>(array->GetCount()); ++k)
            parms[k] = pdf_cast<TPDFDictionary>(Resolved(array->GetItem(static_cast<int>(k))));
    }

    std::string data = raw_;
    // One output budget for the whole chain: a chain of expanding filters (LZW on LZW on ...) would
    // otherwise do the work of the cap once per filter.
    std::size_t budget = kMaxDecodedSize;
    for (std::size_t k = 0; k < filters.size(); ++k) {
        // Earlier steps used up the whole budget, so the chain fails as a whole. For example, if
        // Flate yields exactly 256 MiB, a second filter returns empty.
        if (budget == 0)
            return {};
        const TPDFDictionary *p = parms[k];
        switch (filters[k]) {
        case Filter::Flate:
            // The predictor runs only when the filter has parameters.
            data = truncated == Truncated::KeepPrefix ? FlateDecodeKeepPrefix(data, budget) : FlateDecode(data, budget);
            if (p)
                data = ReversePredictor(std::move(data), PredictorParams(*p));
            break;
        case Filter::LZW: {
            TPDFLZWDecompressor lzw;
            lzw.limit = budget;
            if (p) {
                const auto *early = pdf_cast<TPDFNumeric>(Resolved(p->GetValue("EarlyChange")));
                // EarlyChange counts as on when it is missing, not numeric, or equal to 1; any
                // other number turns it off.
                lzw.earlyChange = !early || early->GetValue() == 1;
            }
            data = lzw.Decompress(data);
            // PDF allows predictors after LZW just as after Flate.
            if (p)
                data = ReversePredictor(std::move(data), PredictorParams(*p));
            break;
        }
        // ASCII85 and ASCIIHex take no budget; their output size is charged afterwards, below.
        case Filter::ASCII85: data = ASCII85DecodeText(data); break;
        case Filter::ASCIIHex: data = ASCIIHexDecode(data); break;
        case Filter::RunLength: data = RunLengthDecode(data, budget); break;
        case Filter::Other: break;
        }
        // Each step's output is charged, clamped at zero. For example, 100 MiB from Flate leaves
        // 156 MiB for the next filter.
        budget -= std::min(budget, data.size());
    }
    return data;
}

// With compress set, Filter is deleted and then set to FlateDecode, so it is a single name.
void TPDFStream::SetData(std::string_view data, bool compress) {
    if (compress) {
        SetRawData(FlateEncode(data));
        dictionary_->DeleteKey("Filter");
        dictionary_->SetValue("Filter", Owner().NewName("FlateDecode"));
    } else {
        SetRawData(std::string(data));
        // Without compression the Filter key is removed, so the raw data reads back unchanged.
        dictionary_->DeleteKey("Filter");
    }
}

}  // namespace pdf
