// Colour spaces and colour operators of the content interpreter.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "pdf/base/pdf_number.h"
#include "pdf/objects/objects.h"
#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/paint/object_lookup.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// A colour-space string with this prefix names a separation; the rest is the Key of a cached
// TPDFSeparationColor, which SetColorFromOperands looks up.
constexpr std::string_view kSeparationPrefix = "Separation:";

// The device space a colour-space family name stands for; empty for the families that need more.
std::string deviceSpaceOf(std::string_view family) {
    // The Cal and Lab families are treated as their device counterparts, and the short forms G,
    // RGB and CMYK are accepted as well.
    if (family == "DeviceGray" || family == "CalGray" || family == "G")
        return kDeviceGray;
    if (family == "DeviceRGB" || family == "CalRGB" || family == "Lab" || family == "RGB")
        return kDeviceRGB;
    if (family == "DeviceCMYK" || family == "CMYK")
        return kDeviceCMYK;
    if (family == "Pattern")
        return kPatternSpace;
    return {};
}

}  // namespace

// The four plain names are answered without a resource lookup. Any other operand, such as "/CS0",
// goes through the ColorSpace resources.
std::string TPDFContentInterpreter::ColorSpaceOfOperand(std::string_view name) {
    if (name == "/DeviceRGB" || name == "/DeviceGray" || name == "/DeviceCMYK" || name == "/Pattern")
        return deviceSpaceOf(name.substr(1));
    const auto [entry, space] = Resource("ColorSpace", name);
    return ColorSpaceOf(name, entry, space);
}

// A name family that maps to no device space, and any space that is neither a name nor an array
// starting with a name, falls back to DeviceRGB.
std::string TPDFContentInterpreter::ColorSpaceOf(std::string_view name, TPDFObject *entry, TPDFObject *space) {
    if (const auto *family = pdf_cast<TPDFName>(space)) {
        const std::string device = deviceSpaceOf(family->GetValue());
        return device.empty() ? kDeviceRGB : device;
    }
    auto *array = pdf_cast<TPDFArray>(space);
    const auto *family = array ? pdf_cast<TPDFName>(array->GetItem(0)) : nullptr;
    if (!family)
        return kDeviceRGB;
    const std::string &kind = family->GetValue();
    if (kind == "ICCBased" && array->GetCount() >= 2) {
        const auto *profile = pdf_cast<TPDFStream>(ResolveObject(array->GetItem(1), context_.OnResolve));
        if (!profile)
            return kDeviceRGB;
        const auto *alternate = pdf_cast<TPDFName>(ResolvedValue(&profile->Dictionary(), "Alternate"));
        if (alternate) {
            const std::string device = deviceSpaceOf(alternate->GetValue());
            if (!device.empty())
                return device;
        }
        // Without a usable Alternate the profile's channel count tells the device space.
        const auto *n = pdf_cast<TPDFNumeric>(ResolvedValue(&profile->Dictionary(), "N"));
        // A missing N counts as 3 channels. N of 1 gives DeviceGray, 4 gives DeviceCMYK, and any
        // other count, such as 2, gives DeviceRGB.
        const std::int64_t channels = n ? n->AsInteger() : 3;
        return channels == 1 ? kDeviceGray : channels == 4 ? kDeviceCMYK : kDeviceRGB;
    }
    // DeviceN needs at least four items here. A shorter DeviceN array falls through to
    // deviceSpaceOf, which returns empty, so it becomes DeviceRGB.
    if (kind == "Separation" || (kind == "DeviceN" && array->GetCount() >= 4))
        return std::string(kSeparationPrefix) + SeparationFor(name, entry, *array)->Key();
    const std::string device = deviceSpaceOf(kind);
    return device.empty() ? kDeviceRGB : device;
}

TPDFSeparationColor *TPDFContentInterpreter::SeparationFor(std::string_view resourceName, TPDFObject *entry,
                                                          TPDFArray &array) {
    // One resource name may stand for different inks in different resource dictionaries: the
    // object itself tells them apart.
    std::string identity;
    // An indirect entry for object 12, generation 0, gets identity "R12.0". A direct array is told
    // apart by its address, which lasts only while the array does.
    if (const auto *ref = pdf_cast<TPDFIndRef>(entry)) {
        identity = "R" + std::to_string(ref->ObjNum()) + "." + std::to_string(ref->Generation());
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "@%p", static_cast<const void *>(&array));
        identity = buf;
    }
    // Cached separations are matched on resource name and identity together, so an ink is loaded
    // only once per object.
    for (const auto &sep : context_.Caches.Separations)
        if (sep->ResourceName() == resourceName && sep->Identity() == identity)
            return sep.get();
    // The key is the cache size before the push, so the first separation gets key "0" and keys
    // stay unique while entries are only appended.
    auto sep = std::make_unique<TPDFSeparationColor>(std::string(resourceName), identity,
                                                     std::to_string(context_.Caches.Separations.size()));
    sep->Load(array, context_.OnResolve);
    context_.Caches.Separations.push_back(std::move(sep));
    return context_.Caches.Separations.back().get();
}

// Returns the base space given as the second item of a [/Pattern base] array, or empty when there
// is none or it yields no colours.
std::string TPDFContentInterpreter::PatternBaseSpace(std::string_view name) {
    const auto *array = pdf_cast<TPDFArray>(Resource("ColorSpace", name).object);
    const auto *family = array ? pdf_cast<TPDFName>(array->GetItem(0)) : nullptr;
    if (!family || family->GetValue() != "Pattern" || array->GetCount() < 2)
        return {};
    TPDFObject *entry = array->GetItem(1);
    TPDFObject *base = ResolveObject(entry, context_.OnResolve);
    if (const auto *device = pdf_cast<TPDFName>(base)) {
        const std::string space = deviceSpaceOf(device->GetValue());
        // A base space named by a resource of its own, or one that is a pattern again: neither
        // gives colours.
        return space == kPatternSpace ? std::string() : space.empty() ? ColorSpaceOfOperand("/" + device->GetValue()) : space;
    }
    const std::string space = ColorSpaceOf(name, entry, base);
    return space == kPatternSpace ? std::string() : space;
}

// When colour is locked the operands stay on the stack. Otherwise components are popped
// last-first, because the final operand lies on top.
void TPDFContentInterpreter::SetColorFromOperands(bool fill) {
    Frame &f = frame();
    if (f.colorLocked)
        return;
    TPDFOperandStack &s = f.operands;
    TPDFGraphicsState &st = f.state;
    const std::string &space = fill ? st.FillColorSpace : st.StrokeColorSpace;
    platform::TColor &color = fill ? st.FillColor : st.StrokeColor;
    std::string &ps = fill ? st.FillPSColor : st.StrokePSColor;
    // The PostScript form is written into the state's own string: a colour is set for nearly every
    // path of a plot, and joining a string per number took heap blocks each time.
    const auto setPS = [&ps](std::initializer_list<double> values, std::string_view op) {
        ps.clear();
        for (const double v : values)
            AppendPSNumber(ps, v);
        ps += op;
    };
    // For "1 0 0 rg" this pops b=0, g=0, r=1 and writes "1 0 0 setrgbcolor"-style text through
    // AppendPSNumber.
    if (space == kDeviceRGB) {
        const double b = s.PopNumber(), g = s.PopNumber(), r = s.PopNumber();
        color = Colors().RGBToColor({r, g, b});
        setPS({r, g, b}, "setrgbcolor");
    } else if (space == kDeviceCMYK) {
        const double k = s.PopNumber(), y = s.PopNumber(), m = s.PopNumber(), c = s.PopNumber();
        color = Colors().RGBToColor(Colors().CMYKToRGB({c, m, y, k}));
        setPS({c, m, y, k}, "setcmykcolor");
    } else if (space == kDeviceGray) {
        const double g = s.PopNumber();
        // The grey level is clamped to 0..1 first, so g=1.7 gives the same colour as g=1, while
        // the PostScript text keeps the unclamped 1.7.
        color = platform::RoundToInt(std::clamp(g, 0.0, 1.0) * 255) * 65793;
        setPS({g}, "setgray");
    } else if (space == kPatternSpace) {
        SetPatternFromOperands(fill);
    } else if (space.starts_with(kSeparationPrefix)) {
        const std::string_view key = std::string_view(space).substr(kSeparationPrefix.size());
        // The separation is found by its key. If none matches, nothing is popped and the change is
        // reported below without a separation.
        for (const auto &sep : context_.Caches.Separations)
            if (sep->Key() == key) {
                std::vector<double> tints(static_cast<std::size_t>(sep->Components()));
                for (std::size_t i = tints.size(); i-- > 0;)
                    tints[i] = s.PopNumber();
                sep->Evaluate(tints, color, ps);
                // The evaluation steps the separation has gathered are turned into work units, so
                // costly tint functions count against the interpreter's work budget.
                CountWork(sep->TakeSteps() / TPDFFunction::kStepsPerWork);
                output_->ColorChanged(fill, st, sep.get());
                return;
            }
    }
    // Reached by the device spaces, the Pattern space, an unmatched separation and any other space
    // string; an unknown space leaves the colour as it was.
    output_->ColorChanged(fill, st, nullptr);
}

void TPDFContentInterpreter::OpColorSpace(std::string_view op) {
    Frame &f = frame();
    // The operand is popped and resolved even when colour is locked, so the stack stays balanced
    // and a separation may still enter the cache.
    const std::string_view name = f.operands.PopOperand();
    std::string space = ColorSpaceOfOperand(name);
    if (f.colorLocked)
        return;
    // A new space starts with its initial colour, no pattern; a Pattern space may name the space
    // of its colours.
    TPDFPatternColor &pattern = op == "cs" ? f.state.FillPattern : f.state.StrokePattern;
    // Clears the pattern and shading of the side being changed, so nothing from the previous space
    // carries over.
    pattern = {};
    (op == "cs" ? f.state.FillShading : f.state.StrokeShading).reset();
    if (space == kPatternSpace)
        pattern.space = PatternBaseSpace(name);
    (op == "cs" ? f.state.FillColorSpace : f.state.StrokeColorSpace) = std::move(space);
}

// "sc" and "scn" set the fill; "SC" and "SCN" set the stroke.
void TPDFContentInterpreter::OpColor(std::string_view op) { SetColorFromOperands(op.front() == 's'); }

void TPDFContentInterpreter::OpDeviceColor(std::string_view op) {
    Frame &f = frame();
    const char c = op.front();
    // Lowercase "g", "rg" and "k" set the fill. Uppercase letters are shifted to lowercase, so
    // "RG" maps to 'r' and selects DeviceRGB for the stroke.
    const bool fill = c >= 'a';
    const char lower = fill ? c : static_cast<char>(c - 'A' + 'a');
    if (!f.colorLocked) {
        (fill ? f.state.FillColorSpace : f.state.StrokeColorSpace) =
            lower == 'g' ? kDeviceGray : lower == 'r' ? kDeviceRGB : kDeviceCMYK;
        (fill ? f.state.FillShading : f.state.StrokeShading).reset();
    }
    // The space is set before the colour because SetColorFromOperands reads the current space to
    // know how many operands to pop.
    SetColorFromOperands(fill);
}

}  // namespace pdf
