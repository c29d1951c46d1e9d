/*
 * Reads a Separation or DeviceN colour space array into an alternate space name, a colorant name
 * and a tint transform, then turns tints into a screen colour and a PostScript fill command. Load
 * resets every field and the cache, so Evaluate only gives real colours once a Load has set a tint
 * transform. Evaluate keeps each result under the raw bytes of its tints. A result is kept only
 * when the output count fits one of four alternate-space cases; anything else stays black with
 * "0.5 setgray". PostScriptString quotes the colorant name for the custom-colour command.
 */
#include "pdf/render/paint/separation_color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/base/pdf_number.h"
#include "pdf/objects/objects.h"
#include "pdf/render/paint/object_lookup.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// A channel 0..1 (NaN as 0) as a byte.
int byteOf(double v) { return platform::RoundToInt((std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0)) * 255); }

// The device space an ICC profile stream stands for: its Alternate, else its channel count.
std::string iccAlternate(const TPDFStream &profile, TPDFResolver *resolve) {
    const TPDFDictionary &dict = profile.Dictionary();
    if (const auto *alternate = pdf_cast<TPDFName>(ResolveObject(dict.GetValue("Alternate"), resolve)))
        return alternate->GetValue();
    const auto *n = pdf_cast<TPDFNumeric>(ResolveObject(dict.GetValue("N"), resolve));
    // Without N the profile counts as three channels: N 1 gives DeviceGray, N 4 gives DeviceCMYK,
    // and 3, 2, 5 or no N all give DeviceRGB.
    const std::int64_t channels = n ? n->AsInteger() : 3;
    return channels == 1 ? "DeviceGray" : channels == 4 ? "DeviceCMYK" : "DeviceRGB";
}

}  // namespace

std::string PostScriptString(std::string_view bytes) {
    static constexpr char kOctal[] = "01234567";
    std::string out = "(";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Unescaped parentheses or a backslash would end the literal early or start an escape, so
        // each gets a backslash, e.g. "a(b" becomes "(a\(b)".
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 32 || u > 126) {
            // Three octal digits from the top two bits down to the low three, e.g. byte 10 gives
            // "\012".
            out += {'\\', kOctal[u >> 6], kOctal[(u >> 3) & 7], kOctal[u & 7]};
        } else {
            out += c;
        }
    }
    return out + ')';
}

void TPDFSeparationColor::Load(const TPDFArray &array, TPDFResolver *resolve) {
    // Each field is cleared first so that reloading over an earlier space leaves nothing of it
    // behind; the cache must go because its colours came from the old tint transform.
    alternate_.clear();
    colorant_.clear();
    tintTransform_.reset();
    cache_.clear();
    const auto *family = pdf_cast<TPDFName>(ResolveObject(array.GetItem(0), resolve));
    // Any first item other than the name DeviceN is read as a Separation.
    deviceN_ = family && family->GetValue() == "DeviceN";
    components_ = 1;
    TPDFObject *colorants = ResolveObject(array.GetItem(1), resolve);
    // For DeviceN the colorants are an array, so colorant_ stays empty and only components_
    // changes; an empty array still counts as one component.
    if (const auto *colorant = pdf_cast<TPDFName>(colorants))
        colorant_ = colorant->GetValue();
    if (const auto *names = pdf_cast<TPDFArray>(colorants); names && deviceN_)
        components_ = std::clamp(names->GetCount(), 1, TPDFFunction::kMaxChannels);
    TPDFObject *alternate = ResolveObject(array.GetItem(2), resolve);
    if (const auto *name = pdf_cast<TPDFName>(alternate)) {
        alternate_ = name->GetValue();
    } else if (const auto *space = pdf_cast<TPDFArray>(alternate)) {
        if (const auto *family = pdf_cast<TPDFName>(ResolveObject(space->GetItem(0), resolve))) {
            alternate_ = family->GetValue();
            // An ICCBased alternate is replaced by the device space its profile stands for, so
            // Evaluate's name tests see DeviceRGB and the like; when the profile stream is not
            // found the name stays "ICCBased".
            if (alternate_ == "ICCBased" && space->GetCount() >= 2)
                if (const auto *profile = pdf_cast<TPDFStream>(ResolveObject(space->GetItem(1), resolve)))
                    alternate_ = iccAlternate(*profile, resolve);
        }
    }
    if (array.GetCount() >= 4)
        tintTransform_ = CreatePDFFunction(ResolveObject(array.GetItem(3), resolve), resolve);
}

void TPDFSeparationColor::Evaluate(double tint, platform::TColor &color, std::string &psColor) {
    const double tints[1] = {tint};
    Evaluate(tints, color, psColor);
}

void TPDFSeparationColor::Evaluate(std::span<const double> tints, platform::TColor &color, std::string &psColor) {
    std::string key;
    for (double t : tints) {
        // -0 compares equal to 0, and the assignment clears its sign bit so both tints share one
        // cache entry.
        if (t == 0)
            t = 0;  // one key for 0 and -0
        char bytes[sizeof t];
        std::memcpy(bytes, &t, sizeof t);
        key.append(bytes, sizeof t);
    }
    if (const auto it = cache_.find(key); it != cache_.end()) {
        color = it->second.color;
        psColor = it->second.psColor;
        return;
    }
    color = 0;
    psColor = "0.5 setgray";
    // The function must take exactly as many inputs as there are tints; a one-input function given
    // three DeviceN tints leaves the defaults.
    if (tintTransform_ && tintTransform_->InputCount() == static_cast<int>(tints.size())) {
        ++evaluations_;
        const int n = tintTransform_->OutputCount();
        std::vector<double> out;
        tintTransform_->Evaluate(tints, out);
        // DeviceN with a CMYK alternate goes through the plain CMYK-to-RGB conversion and is sent
        // as a process colour.
        if (n == 4 && alternate_ == "DeviceCMYK" && deviceN_) {
            const TPDFSimpleColorManager plain;
            color = plain.RGBToColor(plain.CMYKToRGB({out[0], out[1], out[2], out[3]}));
            psColor = FormatPSNumber(out[0]) + FormatPSNumber(out[1]) + FormatPSNumber(out[2]) +
                      FormatPSNumber(out[3]) + "setcmykcolor";
        } else if (n == 4 && alternate_ == "DeviceCMYK") {
            const double tint = tints[0];
            auto ink = [&](double v) {
                const double k = std::isnan(out[3]) ? 0 : std::clamp(out[3], 0.0, 1.0);
                v = std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
                return 1 - std::min(k + (1 - k) * v, 1.0);
            };
            color = platform::RGB(static_cast<std::uint8_t>(byteOf(ink(out[0]))),
                                  static_cast<std::uint8_t>(byteOf(ink(out[1]))),
                                  static_cast<std::uint8_t>(byteOf(ink(out[2]))));
            // The transform is run again at tint 1 to get the colorant's full-strength CMYK for
            // findcmykcustomcolor; setcustomcolor then applies the actual tint to that named
            // colour.
            std::vector<double> full;
            const double one[1] = {1};
            tintTransform_->Evaluate(one, full);
            psColor = FormatPSNumber(full[0]) + FormatPSNumber(full[1]) + FormatPSNumber(full[2]) +
                      FormatPSNumber(full[3]) + PostScriptString(colorant_) + " findcmykcustomcolor " + FormatPSNumber(tint) +
                      "setcustomcolor";
        } else if (n == 3 && (alternate_ == "DeviceRGB" || alternate_ == "CalRGB" || alternate_ == "ICCBased")) {
            color = platform::RGB(static_cast<std::uint8_t>(byteOf(out[0])), static_cast<std::uint8_t>(byteOf(out[1])),
                                  static_cast<std::uint8_t>(byteOf(out[2])));
            psColor = FormatPSNumber(out[0]) + FormatPSNumber(out[1]) + FormatPSNumber(out[2]) + "setrgbcolor";
        } else if (n == 1 && (alternate_ == "DeviceGray" || alternate_ == "CalGray")) {
            const auto g = static_cast<std::uint8_t>(byteOf(out[0]));
            color = platform::RGB(g, g, g);
            psColor = FormatPSNumber(out[0]) + "setgray";
        }
    }
    // Every new tint is kept; a render that meets very many starts the cache afresh.
    if (cache_.size() >= 65536)
        cache_.clear();
    // Default results are cached as well, so a tint that gives no colour is not evaluated again.
    cache_.emplace(key, Cached{color, psColor});
}

}  // namespace pdf
