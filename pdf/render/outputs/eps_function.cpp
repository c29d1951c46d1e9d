/*
 * Turns a PDF function object into the text of a PostScript procedure for the EPS output. body
 * picks a writer by FunctionType. Type 2 becomes a clip, an optional exp and one multiply-add per
 * output. Type 3 becomes nested ifelse branches whose parts recurse through body with a depth
 * bound. A type 4 stream has its tokens checked against a fixed operator list. Any other function,
 * or one whose writer fails, is sampled 256 times into a hex lookup string. EPSFunctionProcedure
 * adds the outer braces and refuses text past kMaxProcedure, and EPSNumbers reads the arrays
 * (Domain, Range, C0, Bounds…) the writers use.
 */
#include "pdf/render/outputs/eps_function.h"

#include "pdf/objects/objects.h"
#include "pdf/objects/resolver.h"
#include "pdf/render/outputs/eps_numbers.h"
#include "pdf/render/paint/pdf_function.h"
#include "pdf/render/paint/shading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace pdf {

namespace {

// Stitching functions nest; deeper ones are taken as malformed.
constexpr int kMaxDepth = 8;
// Samples of a one-input function written as a lookup string: enough for 8-bit colour.
constexpr int kLookupSamples = 256;
// The most text one procedure may take (a calculator function is copied token by token).
constexpr std::size_t kMaxProcedure = 64 * 1024;

std::string num(double v) { return EPSNumberText(v, 6); }

// The key's value is resolved first, so an indirect array works; a missing key or non-numeric item
// gives nothing.
std::optional<std::vector<double>> numbers(const TPDFDictionary &d, std::string_view key, TPDFResolver *resolve) {
    return EPSNumbers(ResolveObject(d.GetValue(key), resolve), resolve);
}

// Calculator and sampled functions are streams that keep their keys in the stream dictionary; the
// other types are plain dictionaries; anything else yields null.
const TPDFDictionary *dictionaryOf(TPDFObject *object) {
    if (const auto *stream = pdf_cast<TPDFStream>(object))
        return &stream->Dictionary();
    return pdf_cast<TPDFDictionary>(object);
}

// "lo max hi min": the input clipped to its domain.
std::string clipped(double lo, double hi) { return num(lo) + " max " + num(hi) + " min "; }

// The operators a calculator function may use; each is PostScript's own of the same name.
constexpr std::string_view kCalculatorOperators[] = {
    "abs", "add",  "atan", "ceiling", "cos",   "cvi",  "cvr",  "div",  "exp",      "floor", "idiv",
    "ln",  "log",  "mod",  "mul",     "neg",   "round", "sin", "sqrt", "sub",      "truncate",
    "and", "bitshift", "eq", "false", "ge",    "gt",   "le",   "lt",   "ne",       "not",   "or",
    "true", "xor", "copy", "dup",     "exch",  "index", "pop", "roll", "if",       "ifelse",
};

// PostScript's white-space characters (NUL among them), and the characters that end a token.
constexpr std::string_view kWhite{" \t\r\n\f\0", 6};
// Both views carry an explicit length because the literal holds a NUL, which would otherwise end
// the view; '{', '}' and '%' end a token, so "1{" splits into "1" and "{".
constexpr std::string_view kDelimiters{" \t\r\n\f\0{}%", 9};

// The character filter rejects anything with a letter, so "1e5" or a name is refused before
// parsing.
bool isNumberToken(std::string_view token) {
    if (token.find_first_not_of("+-.0123456789") != std::string_view::npos)
        return false;
    // PostScript reads a leading "+" as a number too; from_chars does not.
    if (token.starts_with('+'))
        token.remove_prefix(1);
    double value = 0;
    // The parse must consume the whole token: "1-2" stops after "1" and is refused, as are "-" and
    // "1.2.3".
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size();
}

// The calculator function's body between its outer braces, its tokens one blank apart; nothing
// when a token is not a number, a brace or one of the operators.
std::optional<std::string> calculatorBody(const TPDFStream &stream) {
    const std::string code = stream.GetDecodedData();
    std::vector<std::string_view> tokens;
    const std::string_view text(code);
    std::size_t i = 0;
    // Comments run to the end of their line, each brace is its own token, white space is skipped
    // and anything else runs to the next delimiter.
    while (i < text.size()) {
        const char c = text[i];
        if (c == '%') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r')
                ++i;
        } else if (c == '{' || c == '}') {
            tokens.push_back(text.substr(i++, 1));
        } else if (kWhite.find(c) != std::string_view::npos) {
            ++i;
        } else {
            // With no delimiter left, the token runs to the end of the text.
            const std::size_t end = text.find_first_of(kDelimiters, i);
            tokens.push_back(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            i = end == std::string_view::npos ? text.size() : end;
        }
    }
    // The code must be one outer brace pair, e.g. "{ 1 add }" gives the tokens {, 1, add, }.
    if (tokens.size() < 2 || tokens.front() != "{" || tokens.back() != "}")
        return std::nullopt;
    std::string body;
    int depth = 0;
    // The outer braces are skipped; depth counts the inner procedures that if and ifelse take, and
    // a close below zero (as in "{ } { }") is refused.
    for (std::size_t t = 1; t + 1 < tokens.size(); ++t) {
        const std::string_view token = tokens[t];
        if (token == "{")
            ++depth;
        else if (token == "}" && --depth < 0)
            return std::nullopt;
        else if (token != "}" && !isNumberToken(token) &&
                 std::find(std::begin(kCalculatorOperators), std::end(kCalculatorOperators), token) ==
                     std::end(kCalculatorOperators))
            return std::nullopt;
        // Tokens are rejoined one blank apart; the size is checked after each token so an
        // oversized body stops early.
        body += std::string(token) + " ";
        if (body.size() > kMaxProcedure)
            return std::nullopt;
    }
    // An inner brace left open is refused.
    if (depth != 0)
        return std::nullopt;
    return body;
}

// The function's one input sampled into a lookup string, each output a byte over its Range (0 to
// 1 without one) and scaled back when read.
std::optional<std::string> lookupBody(TPDFObject *object, const TPDFDictionary &dict, TPDFResolver *resolve,
                                      TPDFShadingMeter *meter) {
    // Only one-input functions with a domain whose upper end exceeds the lower are sampled; a NaN
    // end fails the comparison.
    std::unique_ptr<TPDFFunction> function = CreatePDFFunction(object, resolve);
    const auto domain = numbers(dict, "Domain", resolve);
    if (!function || function->InputCount() != 1 || !domain || domain->size() < 2 || !((*domain)[1] > (*domain)[0]))
        return std::nullopt;
    const int outputs = function->OutputCount();
    std::vector<double> range = numbers(dict, "Range", resolve).value_or(std::vector<double>{});
    // Range is padded with zeros to two numbers per output; a missing or empty pair fails the test
    // below and becomes 0 to 1.
    range.resize(static_cast<std::size_t>(2 * outputs), 0);
    for (int j = 0; j < outputs; ++j)
        if (!(range[2 * j + 1] > range[2 * j])) {
            range[2 * j] = 0;
            range[2 * j + 1] = 1;
        }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string table = "<";
    std::vector<double> out;
    try {
        for (int i = 0; i < kLookupSamples; ++i) {
            // Samples run over the whole domain, both ends included: for [0, 1], sample i is at
            // i/255.
            const double x = (*domain)[0] + ((*domain)[1] - (*domain)[0]) * i / (kLookupSamples - 1);
            function->Evaluate(std::span<const double>(&x, 1), out);
            if (meter)
                meter->Steps(function->TakeSteps());
            for (int j = 0; j < outputs; ++j) {
                // Each output is scaled into its range and rounded to a byte; a non-finite output
                // counts as the low end. Range [0, 2] and output 1.5 give 0.75, then 191, written
                // "bf".
                const double v = std::isfinite(out[j]) ? (out[j] - range[2 * j]) / (range[2 * j + 1] - range[2 * j]) : 0;
                const auto byte = static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
                table += kDigits[byte >> 4];
                table += kDigits[byte & 15];
            }
        }
    } catch (const std::exception &) {
        // A function that throws while evaluated cannot be sampled and yields nothing.
        return std::nullopt;
    }
    // x → the sample's index times the outputs, under the string; each output then read beside it.
    std::string body = clipped((*domain)[0], (*domain)[1]) + num((*domain)[0]) + " sub " +
                       num((kLookupSamples - 1) / ((*domain)[1] - (*domain)[0])) + " mul round cvi " +
                       std::to_string(outputs) + " mul " + table + "> exch ";
    // Each output: "2 copy" duplicates string and offset, "j add get" reads byte j, the value is
    // scaled back and "3 1 roll" sinks it under string and offset; the final "pop pop" leaves the
    // outputs in order.
    for (int j = 0; j < outputs; ++j)
        body += "2 copy " + (j ? std::to_string(j) + " add " : std::string()) + "get 255 div " +
                num(range[2 * j + 1] - range[2 * j]) + " mul " + num(range[2 * j]) + " add 3 1 roll ";
    return body + "pop pop ";
}

// Declared ahead because stitching parts recurse into body.
std::optional<std::string> body(TPDFObject *object, TPDFResolver *resolve, int depth, TPDFShadingMeter *meter);

// C0 + x^N · (C1 − C0) for each output.
std::optional<std::string> exponentialBody(const TPDFDictionary &dict, TPDFResolver *resolve) {
    // C0 defaults to [0] and C1 to [1]; their sizes must agree, be non-zero and stay within
    // kMaxChannels.
    const auto domain = numbers(dict, "Domain", resolve);
    const auto *exponent = pdf_cast<TPDFNumeric>(ResolveObject(dict.GetValue("N"), resolve));
    const std::vector<double> c0 = numbers(dict, "C0", resolve).value_or(std::vector<double>{0});
    const std::vector<double> c1 = numbers(dict, "C1", resolve).value_or(std::vector<double>{1});
    if (!domain || domain->size() < 2 || !exponent || !std::isfinite(exponent->GetValue()) || c0.size() != c1.size() ||
        c0.empty() || c0.size() > static_cast<std::size_t>(TPDFFunction::kMaxChannels))
        return std::nullopt;
    const double n = exponent->GetValue();
    // A fractional power of a negative number has no value: such inputs stop at 0.
    const bool whole = n == std::floor(n);
    // With N = 0.5 and domain [-1, 1], the input is clipped to [0, 1]; a whole exponent keeps
    // negative inputs.
    std::string text = clipped(whole ? (*domain)[0] : std::max((*domain)[0], 0.0), (*domain)[1]);
    if (n != 1)
        text += num(n) + " exp ";
    // "dup d mul c0 add exch" turns x into v x, so after all outputs "pop" drops x and leaves v0,
    // v1, … in order.
    for (std::size_t i = 0; i < c0.size(); ++i)
        text += "dup " + num(c1[i] - c0[i]) + " mul " + num(c0[i]) + " add exch ";
    return text + "pop ";
}

// The input clipped, then the part whose interval holds it, its input mapped by Encode.
std::optional<std::string> stitchingBody(const TPDFDictionary &dict, TPDFResolver *resolve, int depth,
                                         TPDFShadingMeter *meter) {
    const auto domain = numbers(dict, "Domain", resolve);
    const auto bounds = numbers(dict, "Bounds", resolve);
    const auto encode = numbers(dict, "Encode", resolve);
    const auto *functions = pdf_cast<TPDFArray>(ResolveObject(dict.GetValue("Functions"), resolve));
    if (!domain || domain->size() < 2 || !bounds || !encode || !functions || functions->GetCount() < 1 ||
        bounds->size() + 1 != static_cast<std::size_t>(functions->GetCount()) ||
        encode->size() != 2 * static_cast<std::size_t>(functions->GetCount()))
        return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(functions->GetCount());
    std::string text = clipped((*domain)[0], (*domain)[1]);
    for (std::size_t i = 0; i < k; ++i) {
        // Part i covers lo up to hi; the first starts at the domain's low end and the last ends at
        // its high end.
        const double lo = i ? (*bounds)[i - 1] : (*domain)[0], hi = i + 1 < k ? (*bounds)[i] : (*domain)[1];
        const double e0 = (*encode)[2 * i], e1 = (*encode)[2 * i + 1];
        const auto part = body(functions->GetItem(static_cast<int>(i)), resolve, depth + 1, meter);
        if (!part)
            return std::nullopt;
        // Maps x to e0 + (x − lo)·(e1 − e0)/(hi − lo): bounds [0.5] over [0, 1] with Encode [0 1 0
        // 1] gives 2x in the first part. An empty interval drops x and pushes e0.
        const std::string mapped = hi > lo ? num(lo) + " sub " + num((e1 - e0) / (hi - lo)) + " mul " + num(e0) + " add "
                                           : "pop " + num(e0) + " ";
        // An input below hi takes part i, otherwise the else branch tests the next bound, so an
        // input equal to a bound goes to the later part; the braces are closed after the loop.
        if (i + 1 < k)
            text += "dup " + num(hi) + " lt { " + mapped + *part + "} { ";
        else
            text += mapped + *part;
        // Checked per part so that deep or wide stitching stops before the whole text is built.
        if (text.size() > kMaxProcedure)
            return std::nullopt;
    }
    for (std::size_t i = 0; i + 1 < k; ++i)
        text += "} ifelse ";
    return text;
}

std::optional<std::string> body(TPDFObject *object, TPDFResolver *resolve, int depth, TPDFShadingMeter *meter) {
    object = ResolveObject(object, resolve);
    const TPDFDictionary *dict = dictionaryOf(object);
    // The depth bound stops stitching functions that nest too deeply or refer back to themselves.
    if (!dict || depth > kMaxDepth)
        return std::nullopt;
    const auto *type = pdf_cast<TPDFNumeric>(ResolveObject(dict->GetValue("FunctionType"), resolve));
    std::optional<std::string> text;
    // A missing or non-numeric FunctionType becomes -1 and goes to the lookup.
    switch (type ? type->AsInteger() : -1) {
    case 2:
        text = exponentialBody(*dict, resolve);
        break;
    case 3:
        text = stitchingBody(*dict, resolve, depth, meter);
        break;
    case 4:
        if (const auto *stream = pdf_cast<TPDFStream>(object)) {
            text = calculatorBody(*stream);
            // One input is clipped to its domain first, as the function would clip it.
            const auto domain = numbers(*dict, "Domain", resolve);
            // Clipping is added only with exactly two Domain numbers, that is one input; other
            // calculator functions are written unclipped.
            if (text && domain && domain->size() == 2)
                text = clipped((*domain)[0], (*domain)[1]) + *text;
        }
        break;
    default:
        break;
    }
    // A failed writer, or any other type, falls back to sampling, which itself needs one input.
    return text ? text : lookupBody(object, *dict, resolve, meter);
}

}  // namespace

// obj itself is not resolved here, only its items; one non-number or non-finite item rejects the
// array, and an empty array gives an empty vector.
std::optional<std::vector<double>> EPSNumbers(const TPDFObject *obj, TPDFResolver *resolve) {
    const auto *array = pdf_cast<TPDFArray>(obj);
    if (!array)
        return std::nullopt;
    std::vector<double> out;
    for (int i = 0; i < array->GetCount(); ++i) {
        const auto *n = pdf_cast<TPDFNumeric>(ResolveObject(array->GetItem(i), resolve));
        if (!n || !std::isfinite(n->GetValue()))
            return std::nullopt;
        out.push_back(n->GetValue());
    }
    return out;
}

std::optional<std::string> EPSFunctionProcedure(TPDFObject *function, TPDFResolver *resolve,
                                                TPDFShadingMeter *meter) {
    const auto text = body(function, resolve, 0, meter);
    // The size is checked again here because the lookup and the clipped calculator text are not
    // measured against kMaxProcedure where they are built.
    if (!text || text->size() > kMaxProcedure)
        return std::nullopt;
    return "{ " + *text + "}";
}

}  // namespace pdf
