/*
 * Turns a stream's Filter and DecodeParms into a list of steps and runs the data through them in
 * order. ReadFilterSteps pairs each filter with its parameters; DecodeFilterSteps picks the step
 * that may use a known result size, gives RunStep the budget left after earlier steps, and passes
 * image codecs by or stops at them. GetDecodedData wires this up for a stream's own dictionary,
 * and SetData writes raw data back.
 */
#include "pdf/objects/stream_decode.h"

#include "pdf/base/warnings.h"
#include "pdf/filters/ascii85.h"
#include "pdf/filters/flate.h"
#include "pdf/filters/lzw.h"
#include "pdf/filters/predictor.h"
#include "pdf/filters/simple_filters.h"
#include "pdf/objects/resolver.h"
#include "pdf/objects/structure.h"

#include <algorithm>
#include <optional>

namespace pdf {

namespace {

struct FilterName {
    std::string_view name;
    std::string_view shortName;
    TFilterKind kind;
};
constexpr FilterName kFilterNames[] = {
    {"FlateDecode", "Fl", TFilterKind::Flate},         {"LZWDecode", "LZW", TFilterKind::LZW},
    {"ASCII85Decode", "A85", TFilterKind::ASCII85},    {"ASCIIHexDecode", "AHx", TFilterKind::ASCIIHex},
    {"RunLengthDecode", "RL", TFilterKind::RunLength}, {"Crypt", "", TFilterKind::Crypt},
    {"DCTDecode", "DCT", TFilterKind::DCT},            {"CCITTFaxDecode", "CCF", TFilterKind::CCITTFax},
    {"JBIG2Decode", "", TFilterKind::JBIG2},           {"JPXDecode", "", TFilterKind::JPX},
};

// A name matches its full or its short form; filters without a short form skip the short test, so
// an empty name never matches one.
const FilterName *FindFilter(std::string_view name) {
    for (const auto &f : kFilterNames)
        if (f.name == name || (!f.shortName.empty() && f.shortName == name))
            return &f;
    return nullptr;
}


// The size of Flate's output when the step's result has `expected` bytes: a PNG predictor adds
// one tag byte to every row.
std::size_t BeforePredictor(std::size_t expected, const TPDFDictionary *parms) {
    // Sizes stay unchanged without parameters or a known size, and for predictors under 10, which
    // add no tag byte; the range limits keep the row product from overflowing.
    if (expected == 0 || !parms)
        return expected;
    const TPDFPredictorParams p = PredictorParamsOf(*parms);
    if (p.Predictor < 10 || p.Columns <= 0 || p.Colors <= 0 || p.BitsPerComponent <= 0 || p.Columns > (1 << 24) ||
        p.Colors > 64 || p.BitsPerComponent > 32)
        return expected;
    const std::size_t rowBytes = (static_cast<std::size_t>(p.Columns) * p.Colors * p.BitsPerComponent + 7) / 8;
    // Only whole rows count: Columns 100, Colors 3 and 8 bits give 300-byte rows, so 3000 expected
    // bytes are 10 rows and Flate is asked for 10 × 301 = 3010.
    return expected / rowBytes * (rowBytes + 1);
}

// One step on data; false when it passed the budget (data is then empty). expected: the size of
// the step's result when known, else 0.
bool RunStep(std::string &data, const TFilterStep &step, const TDecodeOptions &options, std::size_t budget,
             std::size_t expected) {
    const TPDFDictionary *p = step.parms;
    switch (step.kind) {
    case TFilterKind::Flate:
    case TFilterKind::LZW: {
        if (step.kind == TFilterKind::Flate) {
            const std::size_t size = std::min(BeforePredictor(expected, p), budget);
            const bool hadData = !data.empty();
            bool tooLarge = false;
            data = options.truncated == TPDFStream::Truncated::KeepPrefix
                       ? FlateDecodeKeepPrefix(data, budget, size, &tooLarge)
                       : FlateDecode(data, budget, size, &tooLarge);
            if (hadData && data.empty())
                Warn("Flate data damaged, cut short or past the budget of " + std::to_string(budget) +
                     " bytes; the stream's data dropped");
            // Flate reports passing the budget itself; the step then fails at once, without
            // running the predictor.
            if (tooLarge) {
                if (options.passedBudget)
                    *options.passedBudget = true;
                return false;
            }
        } else {
            TPDFLZWDecompressor lzw;
            lzw.limit = budget;
            if (p) {
                const auto *early = pdf_cast<TPDFNumeric>(p->GetValue("EarlyChange", true));
                lzw.earlyChange = !early || early->GetValue() == 1;
            }
            data = lzw.Decompress(data);
        }
        // Predictors follow LZW just as Flate.
        if (p)
            data = DecodePredictedRows(std::move(data), PredictorParamsOf(*p));
        break;
    }
    case TFilterKind::ASCII85: data = ASCII85DecodeText(data); break;
    case TFilterKind::ASCIIHex: data = ASCIIHexDecode(data); break;
    case TFilterKind::RunLength: data = RunLengthDecode(data, budget); break;
    default: break;
    }
    // Every kind is checked here, including ASCII85, ASCIIHex and a predictor's output; Crypt
    // falls through the switch unchanged.
    if (data.size() > budget) {
        Warn("decoded data pass the budget of " + std::to_string(budget) + " bytes; the stream's data dropped");
        data.clear();
        if (options.passedBudget)
            *options.passedBudget = true;
        return false;
    }
    return true;
}

// Unknown filters count as codecs: they are passed by unchanged or stopped at, never decoded.
bool IsCodec(TFilterKind kind) {
    return kind == TFilterKind::DCT || kind == TFilterKind::CCITTFax || kind == TFilterKind::JBIG2 ||
           kind == TFilterKind::JPX || kind == TFilterKind::Unknown;
}

}  // namespace

TPDFPredictorParams PredictorParamsOf(const TPDFDictionary &parms) {
    const auto integer = [&](std::string_view key, std::int64_t def) {
        // Values beyond the 32-bit range clamp to its ends instead of wrapping, so a huge Columns
        // stays huge and fails BeforePredictor's range test.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(parms.GetInteger(key, def), INT32_MIN, INT32_MAX));
    };
    TPDFPredictorParams p;
    p.Predictor = integer("Predictor", 1);
    p.Colors = integer("Colors", 1);
    p.BitsPerComponent = integer("BitsPerComponent", 8);
    p.Columns = integer("Columns", 1);
    return p;
}

TFilterKind FilterKindOf(std::string_view name) {
    const FilterName *f = FindFilter(name);
    return f ? f->kind : TFilterKind::Unknown;
}

std::string_view FullFilterName(std::string_view name) {
    const FilterName *f = FindFilter(name);
    return f ? f->name : name;
}

std::vector<TFilterStep> ReadFilterSteps(TPDFObject *filter, TPDFObject *parms, TPDFResolver *resolver) {
    // Filters keep their places even when an item is no name, so DecodeParms stay aligned.
    std::vector<TFilterStep> steps;
    const auto kindOf = [&](TPDFObject *obj) {
        const auto *name = pdf_cast<TPDFName>(ResolveObject(obj, resolver));
        return name ? FilterKindOf(name->GetValue()) : TFilterKind::Unknown;
    };
    filter = ResolveObject(filter, resolver);
    if (const auto *array = pdf_cast<TPDFArray>(filter)) {
        for (int i = 0; i < array->GetCount() && steps.size() < kMaxFilters; ++i)
            steps.push_back({kindOf(array->GetItem(i)), nullptr});
        if (array->GetCount() > static_cast<int>(kMaxFilters))
            Warn(std::to_string(array->GetCount()) + " filters on one stream; those past " +
                 std::to_string(kMaxFilters) + " ignored");
    } else if (pdf_cast<TPDFName>(filter)) {
        steps.push_back({kindOf(filter), nullptr});
    }
    // A Filter that is neither an array nor a name leaves steps empty, so the data pass undecoded
    // and any parameters are ignored.
    parms = ResolveObject(parms, resolver);
    if (const auto *one = pdf_cast<TPDFDictionary>(parms)) {
        if (!steps.empty())
            steps[0].parms = one;
    } else if (const auto *array = pdf_cast<TPDFArray>(parms)) {
        // A parameter array shorter than the filters leaves the remaining steps without
        // parameters; an item that is no dictionary also gives nullptr.
        for (std::size_t k = 0; k < steps.size() && k < static_cast<std::size_t>(array->GetCount()); ++k)
            steps[k].parms = pdf_cast<TPDFDictionary>(ResolveObject(array->GetItem(static_cast<int>(k)), resolver));
    }
    return steps;
}

std::size_t DecodeFilterSteps(std::string &data, const std::vector<TFilterStep> &steps, const TDecodeOptions &options) {
    // The known result size belongs to the last step that changes the bytes.
    std::size_t last = steps.size();
    // Example: [ASCII85, Flate, Crypt] gives last = 1, so Flate sizes its output by expectedSize.
    // With stopAtCodec, [Flate, DCT] gives no step the size, since Flate's output is the codec's
    // input.
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (IsCodec(steps[k].kind)) {
            if (options.stopAtCodec) {
                last = steps.size();  // the bytes feed a codec: their size is not the one known
                break;
            }
            continue;
        }
        if (steps[k].kind != TFilterKind::Crypt)
            last = k;
    }
    // The budget shrinks by each step's output: with 1000 bytes and a first step producing 400,
    // the second may produce 600. RunStep fails before data exceed what is left, so the
    // subtraction cannot wrap.
    std::size_t budget = ChainBudget(data.size(), options.budget);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (IsCodec(steps[k].kind)) {
            if (options.stopAtCodec)
                return k;
            continue;  // the data pass unchanged
        }
        if (!RunStep(data, steps[k], options, budget, k == last ? options.expectedSize : 0))
            return steps.size();
        budget -= data.size();
    }
    return steps.size();
}

std::string TPDFStream::GetDecodedData(Truncated truncated) const {
    bool passed = false;
    return GetDecodedData(truncated, kMaxDecodedSize, passed);
}

std::string TPDFStream::GetDecodedData(Truncated truncated, std::size_t budget, bool &passedBudget) const {
    const TPDFDictionary &dict = *dictionary_;
    // A stream the document numbered names itself in warnings; one read by the reader is named
    // by the reader's scope around it.
    std::optional<TWarningObject> warnAbout;
    if (IndirectObjNum() > 0)
        warnAbout.emplace(IndirectObjNum(), -1);
    const std::vector<TFilterStep> steps = ReadFilterSteps(
        dict.GetValue("Filter"), dict.IndexOfKey("DecodeParms") >= 0 ? dict.GetValue("DecodeParms") : dict.GetValue("DP"),
        nullptr);
    std::string data = GetRawData();
    TDecodeOptions options;
    options.truncated = truncated;
    // The caller's budget is capped at kMaxDecodedSize, and passedBudget is reset before decoding
    // so a stale true from the caller does not survive.
    options.budget = std::min(budget, kMaxDecodedSize);
    passedBudget = false;
    options.passedBudget = &passedBudget;
    // The decoded length a writer may record; only a hint for the output buffer.
    if (const auto *dl = pdf_cast<TPDFNumeric>(dict.GetValue("DL")); dl && dl->GetValue() > 0 && dl->GetValue() < static_cast<double>(options.budget))
        options.expectedSize = static_cast<std::size_t>(dl->GetValue());
    // stopAtCodec stays off, so image codecs leave their data encoded and the returned index is
    // not needed.
    DecodeFilterSteps(data, steps, options);
    return data;
}

// With compress the data are deflated and Filter becomes the single name FlateDecode; without it
// Filter is removed so the bytes are read as they are.
void TPDFStream::SetData(std::string_view data, bool compress) {
    if (compress) {
        SetRawData(FlateEncode(data));
        dictionary_->DeleteKey("Filter");
        dictionary_->SetValue("Filter", Owner().NewName("FlateDecode"));
    } else {
        SetRawData(std::string(data));
        dictionary_->DeleteKey("Filter");
    }
}

}  // namespace pdf
