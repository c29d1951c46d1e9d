/*
 * Turns a PDF shading dictionary into the lines of a PostScript shading dictionary, and its
 * Background into PostScript that sets a colour. deviceSpace first reduces the ColorSpace entry to
 * a TSpace: the colour space as PostScript text, its channel count, the top of its values and, for
 * an ink space that can only be written as its alternate, the tint function. sampledFunction then
 * needs that TSpace to evaluate the Function entry on a grid and write it as a type 0 sampled
 * function. hexLines is the one writer of binary data, for Indexed tables, samples and mesh
 * streams. Function evaluations in both steps are counted through one TPDFShadingMeter.
 */
#include "pdf/render/outputs/eps_shading.h"

#include "pdf/objects/objects.h"
#include "pdf/objects/resolver.h"
#include "pdf/render/outputs/eps_function.h"
#include "pdf/render/outputs/eps_numbers.h"
#include "pdf/render/paint/pdf_function.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

namespace pdf {

namespace {

// Samples of a sampled function per input: enough for 8-bit output along one input, a coarser grid
// for the two inputs of a function-based shading (PostScript interpolates between them).
constexpr int kSamples1D = 256, kSamples2D = 64;
// Hex digits per written line, and the most mesh data written for one shading.
constexpr std::size_t kHexPerLine = 128;
// 16 << 20 is 16,777,216 bytes; a mesh stream that decodes to more is not written at all.
constexpr std::size_t kMaxMeshBytes = std::size_t{16} << 20;

// Every number this file writes goes through EPSNumberText with the same second argument, so all
// shading output is formatted alike.
std::string num(double v) { return EPSNumberText(v, 4); }

TPDFObject *resolved(const TPDFDictionary &d, std::string_view key, TPDFResolver *resolve) {
    return ResolveObject(d.GetValue(key), resolve);
}

// Numbers separated by single spaces inside brackets; an empty vector gives "[]".
std::string numberArray(const std::vector<double> &values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? " " : "") + num(values[i]);
    return out + "]";
}

// Bytes as hex lines: the first opens the string, the last closes it.
void hexLines(std::string_view bytes, std::string_view head, std::string_view tail, std::vector<std::string> &lines) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // head goes only on the first line, before "<"; later lines hold digits alone, which
    // PostScript reads as part of the same hex string because it skips whitespace there.
    std::string line = std::string(head) + "<";
    for (unsigned char c : bytes) {
        // The length is checked before a byte's two digits are added, so a line may reach a little
        // past kHexPerLine (the first line also counts head and "<"). No bytes at all still give
        // one line: head, "<>" and tail.
        if (line.size() >= kHexPerLine) {
            lines.push_back(std::move(line));
            line.clear();
        }
        // High nibble first: byte 0xA7 is written "a7".
        line += kDigits[c >> 4];
        line += kDigits[c & 15];
    }
    lines.push_back(line + ">" + std::string(tail));
}

// A name as PostScript reads it: "/name" when its characters allow, else built from a string.
std::string postScriptName(std::string_view name) {
    // Only non-empty names of letters, digits, '_', '-' and '.' are written as a literal name; an
    // empty name falls to the string form and becomes "() cvn".
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
    if (plain)
        return "/" + std::string(name);
    std::string text = "(";
    for (unsigned char c : name) {
        // Parentheses and backslash are escaped so the string stays balanced when PostScript reads
        // it.
        if (c == '(' || c == ')' || c == '\\')
            text += '\\';
        // Printable ASCII is kept as is; any other byte becomes a three-digit octal escape: byte
        // 233 gives 233>>6 = 3, (233>>3)&7 = 5, 233&7 = 1, so "\351".
        if (c >= 32 && c < 127) {
            text += static_cast<char>(c);
        } else {
            static constexpr char kOctal[] = "01234567";
            text += {'\\', kOctal[c >> 6], kOctal[(c >> 3) & 7], kOctal[c & 7]};
        }
    }
    return text + ") cvn";
}

// A device colour space the shading's colours are in: its name and channel count, with the
// Indexed array when it is one.
struct TSpace {
    // The operand written after /ColorSpace or before setcolorspace: a name such as "/DeviceRGB"
    // or a whole array.
    std::string text;
    // Colour values per sample in this space; 1 for Indexed, the ink count for Separation and
    // DeviceN, and the alternate's count when tint is set.
    int channels = 0;
    // sampledFunction divides function outputs by this before quantizing and writes it as each
    // channel's Range top.
    double high = 1;  // the top of the colour values: 1, or hival of an Indexed space
    // Set when an ink space is written as its alternate: the tint transform (which PostScript
    // could not be given) that the Function's samples go through. Only a shading with a Function
    // can be written so.
    std::shared_ptr<TPDFFunction> tint;
};

// Gives nullopt for any space it cannot write. allowIndexed is false on the recursive calls, so
// neither an Indexed base nor a Separation/DeviceN alternate may itself be Indexed, which also
// stops deeper recursion.
std::optional<TSpace> deviceSpace(TPDFObject *obj, TPDFResolver *resolve, TPDFShadingMeter *meter = nullptr,
                                  bool allowIndexed = true) {
    static constexpr std::pair<std::string_view, int> kDevice[] = {
        {"DeviceGray", 1}, {"G", 1}, {"DeviceRGB", 3}, {"RGB", 3}, {"DeviceCMYK", 4}, {"CMYK", 4}};
    // Indexed by channel count; entries 0 and 2 are never reached because only 1, 3 and 4 get
    // here.
    static constexpr std::string_view kByChannels[] = {"", "/DeviceGray", "", "/DeviceRGB", "/DeviceCMYK"};
    // The short names G, RGB and CMYK are accepted alongside the device names; any other name, for
    // example Pattern, is rejected.
    if (const auto *name = pdf_cast<TPDFName>(obj)) {
        for (const auto &[n, channels] : kDevice)
            if (name->GetValue() == n)
                return TSpace{std::string(kByChannels[channels]), channels, 1, nullptr};
        return std::nullopt;
    }
    const auto *array = pdf_cast<TPDFArray>(obj);
    // Anything other than an array whose first item resolves to a name is rejected.
    const auto *family = array ? pdf_cast<TPDFName>(ResolveObject(array->GetItem(0), resolve)) : nullptr;
    if (!family)
        return std::nullopt;
    // An ICCBased space is written as the device space with the same number of channels, taken
    // from N of its stream; N missing or 2 gives nullopt.
    if (family->GetValue() == "ICCBased") {
        const auto *stream = pdf_cast<TPDFStream>(ResolveObject(array->GetItem(1), resolve));
        const auto *n = stream ? pdf_cast<TPDFNumeric>(resolved(stream->Dictionary(), "N", resolve)) : nullptr;
        const std::int64_t channels = n ? n->AsInteger() : 0;
        if (channels == 1 || channels == 3 || channels == 4)
            return TSpace{std::string(kByChannels[channels]), static_cast<int>(channels), 1, nullptr};
        return std::nullopt;
    }
    // Only a four-item Indexed array is handled; the base is checked after the lookup is read.
    if (family->GetValue() == "Indexed" && allowIndexed && array->GetCount() == 4) {
        const std::optional<TSpace> base = deviceSpace(ResolveObject(array->GetItem(1), resolve), resolve, meter, false);
        const auto *hival = pdf_cast<TPDFNumeric>(ResolveObject(array->GetItem(2), resolve));
        TPDFObject *lookup = ResolveObject(array->GetItem(3), resolve);
        std::string table;
        if (const auto *s = pdf_cast<TPDFString>(lookup))
            table = s->GetValue();
        else if (const auto *stream = pdf_cast<TPDFStream>(lookup))
            table = stream->GetDecodedData();
        // hival is kept within 0..255; a missing base or a non-numeric hival also rejects the
        // space.
        if (!base || !hival || hival->AsInteger() < 0 || hival->AsInteger() > 255)
            return std::nullopt;
        // Bytes the lookup must have: (hival + 1) × base channels, e.g. hival 255 over DeviceRGB
        // needs 256 × 3 = 768. A shorter table is rejected; a longer one is cut to this length
        // below.
        const auto entries = static_cast<std::size_t>(hival->AsInteger() + 1) * static_cast<std::size_t>(base->channels);
        if (table.size() < entries)
            return std::nullopt;
        std::vector<std::string> lines;
        // The hex lines are joined with nothing between them into one string token inside the
        // array.
        hexLines(std::string_view(table).substr(0, entries), "", "", lines);
        std::string text = "[/Indexed " + base->text + " " + std::to_string(hival->AsInteger()) + " ";
        for (const std::string &line : lines)
            text += line;
        // One index per sample, with high = hival, so sampled outputs are divided by hival and the
        // Range becomes 0..hival.
        return TSpace{text + "]", 1, static_cast<double>(hival->AsInteger()), nullptr};
    }
    if ((family->GetValue() == "Separation" || family->GetValue() == "DeviceN") && array->GetCount() >= 4) {
        // PostScript has both spaces: the names, the alternate space and the tint transform as a
        // procedure. The shading's colour values stay in the space itself (tints of 0 to 1).
        const bool separation = family->GetValue() == "Separation";
        TPDFObject *names = ResolveObject(array->GetItem(1), resolve);
        std::vector<const TPDFName *> inks;
        // A Separation needs a single name and a DeviceN an array of names; the other pairing
        // leaves inks empty and the space is rejected below.
        if (const auto *one = pdf_cast<TPDFName>(names); one && separation)
            inks.push_back(one);
        else if (const auto *list = pdf_cast<TPDFArray>(names); list && !separation)
            for (int i = 0; i < list->GetCount(); ++i)
                inks.push_back(pdf_cast<TPDFName>(ResolveObject(list->GetItem(i), resolve)));
        const std::optional<TSpace> alternate = deviceSpace(ResolveObject(array->GetItem(2), resolve), resolve, meter, false);
        // The tint transform is tried as a PostScript procedure first; the alternate and the
        // procedure are both worked out before the inks are checked.
        const std::optional<std::string> tint = EPSFunctionProcedure(array->GetItem(3), resolve, meter);
        // More inks than TPDFFunction::kMaxChannels, any non-name ink, or an alternate that cannot
        // be written rejects the space.
        if (inks.empty() || inks.size() > static_cast<std::size_t>(TPDFFunction::kMaxChannels) ||
            std::count(inks.begin(), inks.end(), nullptr) || !alternate)
            return std::nullopt;
        // Without a procedure the space falls back to its alternate, keeping the tint function for
        // sampledFunction to apply; its input count must equal the number of inks.
        if (!tint) {
            std::shared_ptr<TPDFFunction> function = CreatePDFFunction(array->GetItem(3), resolve);
            if (!function || function->InputCount() != static_cast<int>(inks.size()))
                return std::nullopt;
            return TSpace{alternate->text, alternate->channels, 1, std::move(function)};
        }
        // E.g. ink Spot over DeviceCMYK gives "[/Separation /Spot /DeviceCMYK <procedure>]"; two
        // inks A and B over DeviceRGB give "[/DeviceN [/A /B ] /DeviceRGB <procedure>]".
        std::string text = separation ? "[/Separation " : "[/DeviceN [";
        for (const TPDFName *ink : inks)
            text += postScriptName(ink->GetValue()) + " ";
        text += (separation ? "" : "] ") + alternate->text + " " + *tint + "]";
        return TSpace{text, static_cast<int>(inks.size()), 1, nullptr};
    }
    return std::nullopt;
}

// The Function entry (one function or an array of one-output functions) sampled over the domain
// into a sampled function of the space's channels; empty when it cannot be evaluated.
std::vector<std::string> sampledFunction(TPDFObject *entry, TPDFResolver *resolve, const std::vector<double> &domain,
                                          const TSpace &space, TPDFShadingMeter &meter) {
    // An array entry gives one function per item, at most kMaxChannels of them; further items are
    // ignored.
    std::vector<std::unique_ptr<TPDFFunction>> functions;
    if (const auto *array = pdf_cast<TPDFArray>(entry)) {
        for (int i = 0; i < array->GetCount() && i < TPDFFunction::kMaxChannels; ++i)
            functions.push_back(CreatePDFFunction(array->GetItem(i), resolve));
    } else {
        functions.push_back(CreatePDFFunction(entry, resolve));
    }
    // The number of inputs is half the domain's length; only one or two inputs are sampled, and
    // any function that could not be created empties the result.
    const int inputs = static_cast<int>(domain.size() / 2);
    if (functions.empty() || (inputs != 1 && inputs != 2))
        return {};
    for (const auto &f : functions)
        if (!f)
            return {};
    // 256 samples along one input, or a 64 × 64 grid for two.
    const int samples = inputs == 1 ? kSamples1D : kSamples2D;
    std::string data;
    std::vector<double> in(static_cast<std::size_t>(inputs)), out, all;
    try {
        // The second input is the outer loop, so within the data the first input varies fastest,
        // the order a sampled function's samples are laid out in.
        for (int j = 0; j < (inputs == 2 ? samples : 1); ++j)
            for (int i = 0; i < samples; ++i) {
                // Dividing by samples − 1 puts both ends of the domain on the grid: with domain [0
                // 1] and 256 samples, i = 255 gives exactly 1.
                in[0] = domain[0] + (domain[1] - domain[0]) * i / (samples - 1);
                if (inputs == 2)
                    in[1] = domain[2] + (domain[3] - domain[2]) * j / (samples - 1);
                all.clear();
                // Outputs of all the functions are joined in order, so three one-output functions
                // give the three values of an RGB sample.
                for (const auto &f : functions) {
                    f->Evaluate(in, out);
                    meter.Steps(f->TakeSteps());
                    all.insert(all.end(), out.begin(), out.end());
                }
                // With a tint, the joined tints are cut to the tint function's input count and
                // replaced by its outputs in the alternate space.
                if (space.tint) {
                    if (static_cast<int>(all.size()) < space.tint->InputCount())
                        return {};
                    all.resize(static_cast<std::size_t>(space.tint->InputCount()));
                    space.tint->Evaluate(all, out);
                    meter.Steps(space.tint->TakeSteps());
                    all = out;
                }
                // Too few values empties the whole function; values past the channel count are
                // ignored.
                if (static_cast<int>(all.size()) < space.channels)
                    return {};
                for (int c = 0; c < space.channels; ++c) {
                    // Non-finite values become 0; others are divided by high, clamped to 0..1 and
                    // rounded to a byte. For Indexed with hival 15, output 7 gives 7/15 × 255 =
                    // 119, which the Range [0 15] maps back to 7.
                    const double v = std::isfinite(all[c]) ? std::clamp(all[c] / space.high, 0.0, 1.0) : 0;
                    data += static_cast<char>(std::lround(v * 255));
                }
            }
    } catch (const std::exception &) {
        return {};
    }
    std::string range;
    // One "0 high" pair per channel.
    for (int c = 0; c < space.channels; ++c)
        range += (c ? " 0 " : "0 ") + num(space.high);
    std::vector<std::string> lines;
    // The first line opens the function dictionary; the DataSource line after it closes it with "
    // >>".
    lines.push_back("/Function << /FunctionType 0 /Domain " + numberArray(domain) + " /Range [" + range + "] /Size [" +
                    std::to_string(samples) + (inputs == 2 ? " " + std::to_string(samples) : "") + "] /BitsPerSample 8");
    hexLines(data, "/DataSource ", " >>", lines);
    return lines;
}

}  // namespace

// Needs a Background whose number count equals the space's channels, e.g. three numbers for
// DeviceRGB, giving "/DeviceRGB setcolorspace", the three values and "setcolor". A space written
// as its alternate is refused, since Background values are tints of the inks.
std::string EPSShadingBackground(const TPDFDictionary &shading, TPDFResolver *resolve) {
    const auto values = EPSNumbers(resolved(shading, "Background", resolve), resolve);
    const std::optional<TSpace> space = values ? deviceSpace(resolved(shading, "ColorSpace", resolve), resolve) : std::nullopt;
    if (!space || space->tint || values->size() != static_cast<std::size_t>(space->channels))
        return {};
    std::string text = space->text + " setcolorspace ";
    for (const double v : *values)
        text += num(v) + " ";
    return text + "setcolor";
}

std::vector<std::string> EPSShadingDictionary(const TPDFDictionary &shading, const TPDFStream *mesh, TPDFResolver *resolve,
                                              const TPDFShadingWork &work) {
    // One meter covers the tint procedure, the tint function and every sampled function of this
    // shading.
    TPDFShadingMeter meter(work);
    const auto *typeNumber = pdf_cast<TPDFNumeric>(resolved(shading, "ShadingType", resolve));
    const std::int64_t type = typeNumber ? typeNumber->AsInteger() : 0;
    // A missing or non-numeric ShadingType is read as 0 and, like any type outside 1..7, yields no
    // lines.
    if (type < 1 || type > 7)
        return {};
    const std::optional<TSpace> space = deviceSpace(resolved(shading, "ColorSpace", resolve), resolve, &meter);
    TPDFObject *function = resolved(shading, "Function", resolve);
    // A tint can be applied only while sampling a Function, so a space needing one with no
    // Function cannot be written.
    if (!space || (space->tint && !function))
        return {};
    // The returned lines end with "/AntiAlias true" and contain no closing ">>" for this outer
    // dictionary.
    std::vector<std::string> lines = {"<< /ShadingType " + std::to_string(type) + " /ColorSpace " + space->text};
    // A Background in inks has no place in the alternate space.
    for (const std::string_view key : {"BBox", "Background"})
        if (const auto values = EPSNumbers(resolved(shading, key, resolve), resolve); values && !(space->tint && key == "Background"))
            lines.push_back("/" + std::string(key) + " " + numberArray(*values));
    // Appends the sampled function's lines and reports whether there were any, so each branch can
    // give up on an empty result.
    const auto addFunction = [&](const std::vector<double> &domain) {
        const std::vector<std::string> f = sampledFunction(function, resolve, domain, *space, meter);
        lines.insert(lines.end(), f.begin(), f.end());
        return !f.empty();
    };
    if (type == 1) {
        // A function-based shading's Domain defaults to [0 1 0 1] and must have four numbers, one
        // pair per input.
        const std::vector<double> domain = EPSNumbers(resolved(shading, "Domain", resolve), resolve).value_or(std::vector<double>{0, 1, 0, 1});
        if (domain.size() != 4 || !addFunction(domain))
            return {};
        lines.push_back("/Domain " + numberArray(domain));
        // A Matrix without exactly six numbers is left out, not treated as an error.
        if (const auto m = EPSNumbers(resolved(shading, "Matrix", resolve), resolve); m && m->size() == 6)
            lines.push_back("/Matrix " + numberArray(*m));
    } else if (type == 2 || type == 3) {
        const auto coords = EPSNumbers(resolved(shading, "Coords", resolve), resolve);
        const std::vector<double> domain = EPSNumbers(resolved(shading, "Domain", resolve), resolve).value_or(std::vector<double>{0, 1});
        // Axial shadings need four Coords and radial ones six; Domain defaults to [0 1].
        if (!coords || coords->size() != (type == 2 ? 4u : 6u) || domain.size() != 2 || !addFunction(domain))
            return {};
        lines.push_back("/Coords " + numberArray(*coords) + " /Domain " + numberArray(domain));
        // Extend is written only for a two-item array; an item that is not a boolean becomes
        // false.
        if (const auto *extend = pdf_cast<TPDFArray>(resolved(shading, "Extend", resolve)); extend && extend->GetCount() == 2) {
            std::string text = "/Extend [";
            for (int i = 0; i < 2; ++i) {
                const auto *b = pdf_cast<TPDFBoolean>(ResolveObject(extend->GetItem(i), resolve));
                text += (i ? " " : "") + std::string(b && b->GetValue() ? "true" : "false");
            }
            lines.push_back(text + "]");
        }
    } else {
        // A mesh shading is a stream: its data are the vertices.
        const auto decode = EPSNumbers(resolved(shading, "Decode", resolve), resolve);
        // Mesh types need their stream and at least six Decode numbers: x and y ranges, then the
        // first colour range at indices 4 and 5.
        if (!mesh || !decode || decode->size() < 6)
            return {};
        bool tooLarge = false;
        // Decoding stops at kMaxMeshBytes; too large or empty data writes nothing.
        const std::string data = mesh->GetDecodedData(TPDFStream::Truncated::Empty, kMaxMeshBytes, tooLarge);
        if (tooLarge || data.empty())
            return {};
        std::string keys;
        // These integers are copied only when present and numeric; absent keys are omitted.
        for (const std::string_view key : {"BitsPerCoordinate", "BitsPerComponent", "BitsPerFlag", "VerticesPerRow"})
            if (const auto *n = pdf_cast<TPDFNumeric>(resolved(shading, key, resolve)))
                keys += "/" + std::string(key) + " " + std::to_string(n->AsInteger()) + " ";
        lines.push_back(keys + "/Decode " + numberArray(*decode));
        // For a mesh the Function is optional; when present it is sampled over one input, the
        // range at Decode indices 4 and 5, and vertex colours are then that single parameter.
        if (function && !addFunction({(*decode)[4], (*decode)[5]}))
            return {};
        // The mesh bytes are written unchanged as one hex string, with no tail.
        hexLines(data, "/DataSource ", "", lines);
    }
    lines.push_back("/AntiAlias true");
    return lines;
}

}  // namespace pdf
