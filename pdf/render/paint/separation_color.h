#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pdf/images/image_decoder.h"
#include "pdf/render/paint/pdf_function.h"
#include "platform/color.h"

namespace pdf {

class TPDFArray;

// bytes as a PostScript string literal with its parentheses: parentheses and backslash escaped, bytes
// outside the printable ASCII range as octal escapes, so that no name can end the string early or
// break its line.
std::string PostScriptString(std::string_view bytes);

// One Separation (or DeviceN) colour space met during a render: its alternate space and tint
// transform, and the colours of the tints it has given so far.
class TPDFSeparationColor {
public:
    // identity: what tells this space from others of the same resource name (its object); key: the
    // text that names this object in a graphics state's colour space.
    TPDFSeparationColor(std::string resourceName, std::string identity, std::string key)
        : resourceName_(std::move(resourceName)), identity_(std::move(identity)), key_(std::move(key)) {}

    // Reads [/Separation colorant alternate tintTransform] or [/DeviceN [colorants] alternate
    // tintTransform ...].
    void Load(const TPDFArray &array, TPDFResolver *resolve);
    // The colour of a tint and its PostScript command; black and "0.5 setgray" without a usable
    // tint transform.
    void Evaluate(double tint, platform::TColor &color, std::string &psColor);
    // The same for the tints of every colorant (DeviceN).
    void Evaluate(std::span<const double> tints, platform::TColor &color, std::string &psColor);
    // How many tints a colour of this space has: 1 for Separation, the colorants of DeviceN.
    int Components() const { return components_; }

    const std::string &ResourceName() const { return resourceName_; }
    const std::string &Identity() const { return identity_; }
    const std::string &Key() const { return key_; }
    const std::string &Alternate() const { return alternate_; }
    const std::string &Colorant() const { return colorant_; }
    // How many tints were evaluated through the tint transform (cache misses).
    int Evaluations() const { return evaluations_; }
    // The steps the tint transform took since the last call (TPDFFunction::TakeSteps).
    std::int64_t TakeSteps() { return tintTransform_ ? tintTransform_->TakeSteps() : 0; }

private:
    struct Cached {
        platform::TColor color;
        std::string psColor;
    };
    std::string resourceName_, identity_, key_;
    std::string alternate_, colorant_;
    std::unique_ptr<TPDFFunction> tintTransform_;
    int components_ = 1;
    bool deviceN_ = false;
    // By the tints' bytes.
    std::unordered_map<std::string, Cached> cache_;
    int evaluations_ = 0;
};

}  // namespace pdf
