/*
 * Builds PDF functions from their dictionaries or streams and evaluates them. CreatePDFFunction
 * resolves the object, reads FunctionType, Domain and Range, and hands off to a builder per type
 * (0 sampled, 2 exponential, 3 stitching, 4 calculator); the builder fills defaults for missing
 * entries or returns nullptr. Stitching functions build their sub-functions through the same
 * create, one level deeper, and share one Budget per top-level call. Each Evaluate clips its input
 * to Domain, computes, adds its work to steps_ and clips to Range; a stitching function folds in
 * the steps of the sub-function it chose.
 */
#include "pdf/render/paint/pdf_function.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/objects/objects.h"
#include "pdf/render/paint/calculator_function.h"
#include "pdf/render/paint/object_lookup.h"
#include "platform/exceptions.h"
#include "platform/numeric.h"

namespace pdf {

// Written as slope times x plus an intercept; e.g. x 0.5 mapped from [0 1] onto [10 20] gives
// slope 10 and intercept 20 − 1·10 = 10, so 15.
double InterpolateValue(double x, double xmin, double xmax, double ymin, double ymax) {
    // This throws even when ymin equals ymax, so a Domain, Encode or Decode pair with equal ends
    // ends the evaluation.
    if (xmax == xmin)
        throw platform::EZeroDivide(platform::msg::SZeroDivide);
    const double slope = (ymax - ymin) / (xmax - xmin);
    return slope * x + (ymax - xmax * slope);
}

namespace {

// Reads the entries of a function dictionary, references resolved.
class EntryReader {
public:
    EntryReader(const TPDFDictionary &dict, TPDFResolver *resolve) : dict_(dict), resolve_(resolve) {}

    TPDFObject *Resolve(TPDFObject *obj) const { return ResolveObject(obj, resolve_); }
    TPDFObject *Value(std::string_view key) const { return Resolve(dict_.GetValue(key)); }
    // Only an array entry counts as present: a C0 or C1 given as a bare number or anything else is
    // treated as absent, and its default is used.
    bool Has(std::string_view key) const { return pdf_cast<TPDFArray>(Value(key)) != nullptr; }
    // The numbers of an array entry; items that are no numbers read as 0.
    std::vector<double> Numbers(std::string_view key) const {
        std::vector<double> values;
        if (const auto *array = pdf_cast<TPDFArray>(Value(key)))
            for (int i = 0; i < array->GetCount(); ++i) {
                // Each item is resolved separately, so an array of references to numbers reads as
                // those numbers.
                const auto *n = pdf_cast<TPDFNumeric>(Resolve(array->GetItem(i)));
                values.push_back(n ? n->GetValue() : 0);
            }
        return values;
    }
    double Number(std::string_view key, double def) const {
        const auto *n = pdf_cast<TPDFNumeric>(Value(key));
        return n ? n->GetValue() : def;
    }

private:
    const TPDFDictionary &dict_;
    TPDFResolver *resolve_;
};

// a·b and a + b for sample offsets, stuck at the maximum instead of wrapping (the maximum lies
// past every sample and reads as 0).
std::uint64_t satMul(std::uint64_t a, std::uint64_t b) {
    // Checked before multiplying: b above max/a would overflow, so the result saturates; a zero a
    // always gives 0.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}
// Saturates when a + b would pass the maximum, so an offset built from saturated parts stays at
// the maximum.
std::uint64_t satAdd(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Type 0: a table of samples, interpolated linearly between the nearest ones in every input.
class TPDFType0Function final : public TPDFFunction {
public:
    TPDFType0Function(const TPDFDictionary &dict, std::vector<double> domain, std::vector<double> range,
                      std::string samples, std::vector<std::uint64_t> size, int bits, std::vector<double> encode,
                      std::vector<double> decode)
        : TPDFFunction(dict, std::move(domain), std::move(range)), samples_(std::move(samples)), size_(std::move(size)),
          bits_(bits), encode_(std::move(encode)), decode_(std::move(decode)) {}
    std::unique_ptr<TPDFFunction> Clone() const override { return std::make_unique<TPDFType0Function>(*this); }

    // Finds a lower sample index and an upper weight for each input, then sums the samples at
    // every corner of the cell they span, each weighted by the product of its per-input weights
    // (multilinear interpolation). The sum is then mapped through Decode and clipped to Range.
    void Evaluate(std::span<const double> inputs, std::vector<double> &outputs) override {
        const int m = InputCount(), n = OutputCount();
        // Per input: the lower sample index, the weight of the upper one.
        std::vector<std::uint64_t> lower(static_cast<std::size_t>(m));
        std::vector<double> weight(static_cast<std::size_t>(m));
        std::vector<int> blended;
        for (int i = 0; i < m; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            // Inputs the caller did not supply read as 0 before clipping.
            const double x = ClipToDomain(i, k < inputs.size() ? inputs[k] : 0);
            // createType0 keeps every size at least 1, so top is never negative and the clamp
            // below is well formed.
            const double top = static_cast<double>(size_[k] - 1);
            double e = InterpolateValue(x, domain_[2 * k], domain_[2 * k + 1], encode_[2 * k], encode_[2 * k + 1]);
            // e is held on the sample grid; e.g. Domain [0 1], Encode [0 9] and x 0.35 give e
            // 3.15, so lower sample 3 with weight 0.15.
            e = std::isnan(e) ? 0 : std::clamp(e, 0.0, top);
            double base = std::floor(e);
            double w = e - base;
            // Up to eight inputs are blended; the rest take the nearest sample.
            if (w > 0 && blended.size() >= 8) {
                base = platform::RoundHalfEven(e);
                w = 0;
            }
            lower[k] = static_cast<std::uint64_t>(base);
            weight[k] = w;
            // An input that falls exactly on a sample (weight 0) adds no corner and always uses
            // its lower index.
            if (w > 0)
                blended.push_back(i);
        }
        outputs.assign(static_cast<std::size_t>(n), 0.0);
        // Bit b of a corner number picks the upper (1) or lower (0) sample of blended input b.
        const std::uint32_t corners = 1u << blended.size();
        // The work counted is one step per input plus one per output at each corner.
        steps_ += m + static_cast<std::int64_t>(corners) * n;
        for (std::uint32_t corner = 0; corner < corners; ++corner) {
            double factor = 1;
            // The first input varies fastest: the stride grows by each input's Size, so the index
            // is idx0 + idx1·size0 + idx2·size0·size1 and so on.
            std::uint64_t index = 0, stride = 1;
            for (int i = 0, b = 0; i < m; ++i) {
                const std::size_t k = static_cast<std::size_t>(i);
                std::uint64_t idx = lower[k];
                if (b < static_cast<int>(blended.size()) && blended[static_cast<std::size_t>(b)] == i) {
                    const bool upper = (corner >> b) & 1u;
                    idx += upper ? 1 : 0;
                    factor *= upper ? weight[k] : 1 - weight[k];
                    ++b;
                }
                index = satAdd(index, satMul(idx, stride));
                stride = satMul(stride, size_[k]);
            }
            // This is the bit offset of the grid point's first output: the n outputs of a point
            // lie side by side, bits_ bits each. A saturated offset lies past the data, so Sample
            // reads it as 0.
            const std::uint64_t first = satMul(satMul(index, static_cast<std::uint64_t>(n)), bits_);
            for (int j = 0; j < n; ++j)
                outputs[static_cast<std::size_t>(j)] +=
                    factor * static_cast<double>(Sample(satAdd(first, static_cast<std::uint64_t>(j) * bits_)));
        }
        // The sum is mapped from 0..2^bits−1 onto the Decode pair; e.g. 8 bits, a sum of 127.5 and
        // Decode [0 1] give 127.5/255 = 0.5.
        const double maxSample = std::ldexp(1.0, bits_) - 1;
        for (int j = 0; j < n; ++j) {
            const std::size_t k = static_cast<std::size_t>(j);
            outputs[k] = InterpolateValue(outputs[k], 0, maxSample, decode_[2 * k], decode_[2 * k + 1]);
        }
        ClipToRange(outputs);
    }

private:
    // bits_ bits from the bit offset, most significant first; bytes past the end read as 0.
    std::uint64_t Sample(std::uint64_t bitOffset) const {
        // Each pass takes at most the rest of the current byte; e.g. 12 bits at bit offset 4 take
        // 4 bits and then 8.
        std::uint64_t value = 0;
        for (int got = 0; got < bits_;) {
            const std::uint64_t byteIndex = bitOffset / 8;
            const int bitInByte = static_cast<int>(bitOffset % 8);
            const int take = std::min(8 - bitInByte, bits_ - got);
            const unsigned byte =
                byteIndex < samples_.size() ? static_cast<unsigned char>(samples_[static_cast<std::size_t>(byteIndex)]) : 0;
            // Shifts the wanted bits down to the low end and masks take of them off, before
            // appending them below the bits already read.
            const unsigned part = (byte >> (8 - bitInByte - take)) & ((1u << take) - 1);
            value = (value << take) | part;
            got += take;
            bitOffset += static_cast<std::uint64_t>(take);
        }
        return value;
    }

    std::string samples_;
    std::vector<std::uint64_t> size_;
    int bits_;
    std::vector<double> encode_, decode_;
};

// Type 2: C0 + x^N · (C1 − C0) per output.
class TPDFType2Function final : public TPDFFunction {
public:
    TPDFType2Function(const TPDFDictionary &dict, std::vector<double> domain, std::vector<double> range,
                      std::vector<double> c0, std::vector<double> c1, double n)
        : TPDFFunction(dict, std::move(domain), std::move(range)), c0_(std::move(c0)), c1_(std::move(c1)), n_(n) {
        // The output count follows C0 (createType2 resizes it to the channel count), not Range,
        // which may be absent.
        outputs_ = static_cast<int>(c0_.size());
    }
    std::unique_ptr<TPDFFunction> Clone() const override { return std::make_unique<TPDFType2Function>(*this); }

    void Evaluate(std::span<const double> inputs, std::vector<double> &outputs) override {
        const double x = ClipToDomain(0, inputs.empty() ? 0 : inputs[0]);
        // A NaN from pow (for instance a negative x with a fractional N) becomes Range's lower
        // end, or 0 without Range, in ClipToRange.
        const double p = std::pow(x, n_);
        steps_ += kPowerSteps + static_cast<std::int64_t>(c0_.size());
        outputs.resize(c0_.size());
        for (std::size_t j = 0; j < c0_.size(); ++j)
            outputs[j] = c0_[j] + p * (c1_[j] - c0_[j]);
        ClipToRange(outputs);
    }

private:
    // A power takes about as long as this many calculator operators.
    static constexpr std::int64_t kPowerSteps = 8;
    std::vector<double> c0_, c1_;
    double n_;
};

// Type 3: one of several functions by the sub-domain the input falls in.
class TPDFType3Function final : public TPDFFunction {
public:
    TPDFType3Function(const TPDFDictionary &dict, std::vector<double> domain, std::vector<double> range,
                      std::vector<std::unique_ptr<TPDFFunction>> functions, std::vector<double> bounds,
                      std::vector<double> encode)
        : TPDFFunction(dict, std::move(domain), std::move(range)), functions_(std::move(functions)),
          bounds_(std::move(bounds)), encode_(std::move(encode)) {
        // Without Range, the widest sub-function sets the output count; createType3 rejects the
        // function if that is still 0.
        if (outputs_ == 0)
            for (const auto &f : functions_)
                if (f)
                    outputs_ = std::max(outputs_, f->OutputCount());
    }
    // A deep copy: each sub-function is cloned, so evaluating the copy leaves the original's step
    // counts and scratch values alone.
    TPDFType3Function(const TPDFType3Function &other)
        : TPDFFunction(other), bounds_(other.bounds_), encode_(other.encode_) {
        for (const auto &f : other.functions_)
            functions_.push_back(f ? f->Clone() : nullptr);
    }
    std::unique_ptr<TPDFFunction> Clone() const override { return std::make_unique<TPDFType3Function>(*this); }

    void Evaluate(std::span<const double> inputs, std::vector<double> &outputs) override {
        // A copy, because in[0] is replaced by the encoded value before it is passed to the
        // sub-function.
        std::vector<double> in(inputs.begin(), inputs.end());
        if (in.empty())
            in.push_back(0);
        const double x = ClipToDomain(0, in[0]);
        std::vector<double> result;
        const std::size_t k = functions_.size();
        for (std::size_t i = 0; i < k; ++i) {
            ++steps_;
            // Sub-domain i runs from the previous bound (Domain's start for the first) to
            // bounds_[i]; the last bound is Domain's end, appended by createType3.
            const double lo = i == 0 ? domain_[0] : bounds_[i - 1];
            const double hi = bounds_[i];
            const bool last = i + 1 == k;
            // Each sub-domain is half-open except the last, which also takes its upper end. E.g.
            // with Domain [0 1] and Bounds [0.5], x 0.5 and x 1 both pick function 1.
            if (!(x >= lo && (x < hi || (last && x <= hi))))
                continue;
            // A sub-domain of one point maps onto the start of its Encode range.
            in[0] = lo == hi ? encode_[2 * i] : InterpolateValue(x, lo, hi, encode_[2 * i], encode_[2 * i + 1]);
            if (functions_[i]) {
                functions_[i]->Evaluate(in, result);
                // The chosen sub-function's steps are taken from it and added here, so the caller
                // sees the whole cost through this function.
                steps_ += functions_[i]->TakeSteps();
            }
            break;
        }
        // A missing sub-function, or an x that no sub-domain takes (such as with Bounds out of
        // order), leaves result empty, so every output is 0 before clipping. Shorter results are
        // padded with zeros and longer ones are cut.
        result.resize(static_cast<std::size_t>(outputs_), 0.0);
        outputs = std::move(result);
        ClipToRange(outputs);
    }

private:
    std::vector<std::unique_ptr<TPDFFunction>> functions_;
    std::vector<double> bounds_, encode_;
};

// What one CreatePDFFunction call may build: stitching functions nest only so deep and make only so
// many functions, so that one that holds itself ends.
struct Budget {
    // Spent by one on every create call, even one that fails; once it reaches 0, createType3
    // builds no more sub-functions.
    int functions = 256;
};

std::unique_ptr<TPDFFunction> create(TPDFObject *object, TPDFResolver *resolve, int depth, Budget &budget);

std::unique_ptr<TPDFFunction> createType0(const TPDFDictionary &dict, const EntryReader &read, const TPDFStream *stream,
                                          std::vector<double> domain, std::vector<double> range) {
    const std::size_t m = domain.size() / 2, n = range.size() / 2;
    // A sampled function needs at least one Domain pair and one Range pair; they set its input and
    // output counts.
    if (m == 0 || n == 0)
        return nullptr;
    const std::vector<double> sizeEntries = read.Numbers("Size");
    // Size needs one count per input, and extra entries are ignored. Each count is rounded and
    // must be at least 1.
    if (sizeEntries.size() < m)
        return nullptr;
    std::vector<std::uint64_t> size;
    for (std::size_t i = 0; i < m; ++i) {
        const std::int64_t s = platform::RoundToInt<std::int64_t>(sizeEntries[i]);
        if (s < 1)
            return nullptr;
        size.push_back(static_cast<std::uint64_t>(s));
    }
    const std::int64_t bits = platform::RoundToInt<std::int64_t>(read.Number("BitsPerSample", 0));
    // Only these sample widths are accepted; a missing BitsPerSample reads as 0 and fails.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 12 && bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    std::vector<double> encode = read.Numbers("Encode");
    // Encode is cut to at most 2m entries, and an input without a full pair gets [0, Size−1]. E.g.
    // with sizes 6 and 4, Encode [0 5 2] loses its half pair and the second input gets [0 3].
    encode.resize(std::min(encode.size(), 2 * m));
    for (std::size_t i = encode.size() / 2; i < m; ++i) {
        encode.resize(2 * i);
        encode.push_back(0);
        encode.push_back(static_cast<double>(size[i] - 1));
    }
    std::vector<double> decode = read.Numbers("Decode");
    // Decode is cut to whole pairs (at most n), and each missing output takes its Range pair.
    decode.resize(std::min(decode.size(), 2 * n) / 2 * 2);
    for (std::size_t j = decode.size(); j < 2 * n; ++j)
        decode.push_back(range[j]);
    // A function given as a plain dictionary has no samples, so every sample reads as 0.
    std::string samples = stream ? stream->GetDecodedData() : std::string();
    return std::make_unique<TPDFType0Function>(dict, std::move(domain), std::move(range), std::move(samples),
                                               std::move(size), static_cast<int>(bits), std::move(encode),
                                               std::move(decode));
}

std::unique_ptr<TPDFFunction> createType2(const TPDFDictionary &dict, const EntryReader &read, std::vector<double> domain,
                                          std::vector<double> range) {
    // Without Range, the output count is the longer of C0 and C1; the shorter one is padded, C0
    // with 0 and C1 with 1.
    std::vector<double> c0 = read.Has("C0") ? read.Numbers("C0") : std::vector<double>{0};
    std::vector<double> c1 = read.Has("C1") ? read.Numbers("C1") : std::vector<double>{1};
    std::size_t n = range.size() / 2;
    if (n == 0)
        n = std::max(c0.size(), c1.size());
    if (n == 0 || n > TPDFFunction::kMaxChannels)
        return nullptr;
    c0.resize(n, 0.0);
    c1.resize(n, 1.0);
    // N defaults to 1, which makes the function a straight line from C0 to C1.
    return std::make_unique<TPDFType2Function>(dict, std::move(domain), std::move(range), std::move(c0), std::move(c1),
                                               read.Number("N", 1));
}

std::unique_ptr<TPDFFunction> createType3(const TPDFDictionary &dict, const EntryReader &read,
                                          TPDFResolver *resolve, int depth, Budget &budget,
                                          std::vector<double> domain, std::vector<double> range) {
    const auto *list = pdf_cast<TPDFArray>(read.Value("Functions"));
    // Stitching stops at depth 8; together with the budget, this ends a function that lists itself
    // among its own sub-functions.
    if (!list || list->GetCount() == 0 || domain.size() < 2 || depth >= 8)
        return nullptr;
    const std::size_t k = static_cast<std::size_t>(list->GetCount());
    std::vector<double> bounds = read.Numbers("Bounds");
    // Bounds needs k−1 entries, and extras are dropped; Domain's end then closes the last
    // sub-domain.
    if (bounds.size() < k - 1)
        return nullptr;
    bounds.resize(k - 1);
    bounds.push_back(domain[1]);
    std::vector<double> encode = read.Numbers("Encode");
    // Encode is cut to whole pairs, at most one per sub-function, and each missing pair becomes [0
    // 1].
    encode.resize(std::min(encode.size(), 2 * k) / 2 * 2);
    while (encode.size() < 2 * k) {
        encode.push_back(0);
        encode.push_back(1);
    }
    std::vector<std::unique_ptr<TPDFFunction>> functions;
    for (std::size_t i = 0; i < k; ++i)
        functions.push_back(budget.functions > 0 ? create(list->GetItem(static_cast<int>(i)), resolve, depth + 1, budget)
                                                 : nullptr);
    auto f = std::make_unique<TPDFType3Function>(dict, std::move(domain), std::move(range), std::move(functions),
                                                 std::move(bounds), std::move(encode));
    // Fails when neither Range nor any sub-function gives an output count, or when the count
    // passes the channel limit.
    if (f->OutputCount() == 0 || f->OutputCount() > TPDFFunction::kMaxChannels)
        return nullptr;
    return f;
}

std::unique_ptr<TPDFFunction> create(TPDFObject *object, TPDFResolver *resolve, int depth, Budget &budget) {
    // Spent before anything is read, so an unresolvable or malformed item still uses up the
    // budget.
    --budget.functions;
    object = ResolveObject(object, resolve);
    const auto *stream = pdf_cast<TPDFStream>(object);
    const TPDFDictionary *dict = stream ? &stream->Dictionary() : pdf_cast<TPDFDictionary>(object);
    if (!dict)
        return nullptr;
    const EntryReader read(*dict, resolve);
    const auto *type = pdf_cast<TPDFNumeric>(read.Value("FunctionType"));
    if (!type)
        return nullptr;
    std::vector<double> domain = read.Numbers("Domain"), range = read.Numbers("Range");
    // A trailing odd entry of Domain or Range is dropped, leaving whole pairs only.
    domain.resize(domain.size() / 2 * 2);
    range.resize(range.size() / 2 * 2);
    if (domain.size() / 2 > TPDFFunction::kMaxChannels || range.size() / 2 > TPDFFunction::kMaxChannels)
        return nullptr;
    const double kind = type->GetValue();
    // Compared as a double first, so a FunctionType like 2.5 is rejected rather than truncated to
    // 2.
    if (kind != 0 && kind != 2 && kind != 3 && kind != 4)
        return nullptr;
    switch (static_cast<int>(kind)) {
    case 0:
        return createType0(*dict, read, stream, std::move(domain), std::move(range));
    case 2:
        return createType2(*dict, read, std::move(domain), std::move(range));
    case 3:
        return createType3(*dict, read, resolve, depth, budget, std::move(domain), std::move(range));
    case 4:
        // A calculator function needs Range, because only Range sets its output count.
        if (range.empty())
            return nullptr;
        return std::make_unique<TPDFType4Function>(*dict, std::move(domain), std::move(range),
                                                   stream ? stream->GetDecodedData() : std::string());
    default:
        return nullptr;
    }
}

}  // namespace

// Each call starts with a fresh budget of 256 function builds, shared by all the sub-functions it
// makes.
std::unique_ptr<TPDFFunction> CreatePDFFunction(TPDFObject *object, TPDFResolver *resolve) {
    Budget budget;
    return create(object, resolve, 0, budget);
}

}  // namespace pdf
