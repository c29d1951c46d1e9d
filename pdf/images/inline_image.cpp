/*
 * Parses an inline image's parameters between BI and ID into a TPDFInlineImage, then locates the
 * image bytes. Keys are matched in both short and full form. Colour-space and filter values are
 * expanded from abbreviations, and a named colour space is looked up in the page resources. From
 * width, components, depth and height it computes the size unfiltered data would take, which
 * FindInlineImageEnd uses together with the first filter to find EI.
 */
#include "pdf/images/inline_image.h"

#include <cmath>

#include "pdf/base/pdf_number.h"
#include "pdf/images/inline_tokens.h"
#include "pdf/objects/resolver.h"
#include "pdf/objects/structure.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// No real inline array holds more items (a Decode array has eight).
constexpr int kMaxArrayTokens = 1024;

enum class Key { Width, Height, Bits, ImageMask, ColorSpace, Decode, Filter, DecodeParms, Other };

struct KeyName {
    std::string_view name;
    Key key;
};
// Each key in its abbreviated and full spelling; keys not listed, such as /Intent, map to Other.
constexpr KeyName kKeys[] = {
    {"/W", Key::Width},         {"/Width", Key::Width},       {"/H", Key::Height},
    {"/Height", Key::Height},   {"/BPC", Key::Bits},          {"/BitsPerComponent", Key::Bits},
    {"/IM", Key::ImageMask},    {"/ImageMask", Key::ImageMask}, {"/CS", Key::ColorSpace},
    {"/ColorSpace", Key::ColorSpace}, {"/D", Key::Decode},    {"/Decode", Key::Decode},
    {"/F", Key::Filter},        {"/Filter", Key::Filter},     {"/DP", Key::DecodeParms},
    {"/DecodeParms", Key::DecodeParms},
};

Key keyOf(const std::string &token) {
    for (const auto &k : kKeys)
        if (k.name == token)
            return k.key;
    return Key::Other;
}

int integerOf(const std::string &token) { return platform::RoundToInt(PDFTextToFloat(token)); }

// "[ a b c ]" from the tokens up to "]", each expanded when asked.
std::string arrayText(std::string_view content, std::size_t &pos, bool expand) {
    std::string text = "[";
    // Stops at ], at the end of the content, or after kMaxArrayTokens items, so an unclosed array
    // cannot run on; [1 0] comes back as "[ 1 0 ]".
    for (int n = 0; n < kMaxArrayTokens; ++n) {
        const std::string token = ReadInlineToken(content, pos);
        if (token.empty() || token == "]")
            break;
        text += ' ';
        text += expand ? ExpandInlineImageKey(token) : token;
    }
    return text + " ]";
}

std::string valueText(std::string_view content, std::size_t &pos, bool expand) {
    const std::string token = ReadInlineToken(content, pos);
    // Only arrays are gathered; any other value is a single token, a simple << … >> dictionary
    // included.
    if (token == "[")
        return arrayText(content, pos, expand);
    return expand ? ExpandInlineImageKey(token) : token;
}

// Components per pixel of a colour space, for the size of unfiltered data.
int componentsOf(const TPDFInlineImage &image, TPDFResolver *resolve) {
    // Masks have one component. For a resource array, ICCBased takes N clamped to 1..4, and CalRGB
    // and Lab take 3. DeviceN takes the count of its names clamped to 1..32, and every other
    // family (Indexed, Separation, CalGray) takes 1.
    if (image.ImageMask)
        return 1;
    if (const auto *array = pdf_cast<TPDFArray>(image.ColorSpaceObject)) {
        const auto *family = pdf_cast<TPDFName>(ResolveObject(array->GetItem(0), resolve));
        const std::string name = family ? family->GetValue() : std::string();
        if (name == "ICCBased")
            if (const auto *profile = pdf_cast<TPDFStream>(ResolveObject(array->GetItem(1), resolve)))
                return static_cast<int>(std::clamp<std::int64_t>(profile->Dictionary().GetInteger("N", 1), 1, 4));
        if (name == "CalRGB" || name == "Lab")
            return 3;
        if (name == "DeviceN")
            if (const auto *names = pdf_cast<TPDFArray>(ResolveObject(array->GetItem(1), resolve)))
                return std::clamp(names->GetCount(), 1, 32);
        return 1;
    }
    // The short names RGB and CMYK are accepted beside the device names; array texts fall through
    // to 1.
    const std::string &cs = image.ColorSpace;
    if (cs == "DeviceRGB" || cs == "RGB")
        return 3;
    if (cs == "DeviceCMYK" || cs == "CMYK")
        return 4;
    return 1;
}

// A colour space given by name: a device space itself, else the page's resource of that name.
void resolveNamedSpace(TPDFInlineImage &image, const std::string &name, TPDFResolver *resolve,
                       TPDFDictionary *resources) {
    // name carries its leading /; device names and Indexed are taken directly without a resource
    // lookup.
    const std::string bare = name.substr(1);
    if (bare == "DeviceGray" || bare == "DeviceRGB" || bare == "DeviceCMYK" || bare == "Indexed") {
        image.ColorSpace = bare;
        return;
    }
    // DeviceRGB stays when there are no resources, no entry of that name, or an entry that is
    // neither a name nor an array of two or more items.
    image.ColorSpace = "DeviceRGB";
    const auto *spaces = resources ? pdf_cast<TPDFDictionary>(ResolveObject(resources->GetValue("ColorSpace"), resolve))
                                   : nullptr;
    TPDFObject *space = spaces ? ResolveObject(spaces->GetValue(bare), resolve) : nullptr;
    if (const auto *alias = pdf_cast<TPDFName>(space)) {
        image.ColorSpace = alias->GetValue();
    } else if (const auto *array = pdf_cast<TPDFArray>(space); array && array->GetCount() > 1) {
        // The array itself is kept for the decoder, with its family name, e.g. ICCBased, as
        // ColorSpace.
        image.ColorSpaceObject = space;
        const auto *family = pdf_cast<TPDFName>(ResolveObject(array->GetItem(0), resolve));
        image.ColorSpace = family ? family->GetValue() : std::string();
    }
}

// From "[ /A /B ]" the first token after [ is returned; "[ ]" gives an empty name, and a plain
// name comes back unchanged.
std::string firstFilter(const std::string &filter) {
    if (filter.empty() || filter.front() != '[')
        return filter;
    std::size_t pos = 1;
    const std::string first = ReadInlineToken(filter, pos);
    return first == "]" ? std::string() : first;
}

}  // namespace

bool ReadInlineImage(std::string_view content, std::size_t &position, TPDFInlineImage &image,
                     TPDFResolver *resolve, TPDFDictionary *resources) {
    image = {};
    std::size_t pos = position;
    {
        // BI is consumed only when present, so position may point at BI or just past it.
        std::size_t probe = pos;
        if (ReadInlineToken(content, probe) == "BI")
            pos = probe;
    }
    for (;;) {
        const std::string key = ReadInlineToken(content, pos);
        if (key.empty())
            return false;
        if (key == "ID")
            break;
        // An Other key's value is not consumed; its tokens come round as keys and also fall to
        // Other.
        switch (keyOf(key)) {
        case Key::Width: image.Width = integerOf(ReadInlineToken(content, pos)); break;
        case Key::Height: image.Height = integerOf(ReadInlineToken(content, pos)); break;
        case Key::Bits: image.BitsPerComponent = integerOf(ReadInlineToken(content, pos)); break;
        case Key::ImageMask:
            if (ReadInlineToken(content, pos) == "true") {
                image.ImageMask = true;
                // A mask is gray by definition; a later /CS still replaces this.
                image.ColorSpace = "G";
            }
            break;
        case Key::ColorSpace: {
            const std::string value = valueText(content, pos, true);
            if (!value.empty() && value.front() == '/')
                resolveNamedSpace(image, value, resolve, resources);
            else
                image.ColorSpace = value;
            break;
        }
        case Key::Decode: image.Decode = valueText(content, pos, false); break;
        case Key::Filter: image.Filter = valueText(content, pos, true); break;
        case Key::DecodeParms: {
            const std::string value = valueText(content, pos, false);
            // A single parameter dictionary is wrapped as "[ << … >> ]", so DecodeParms is always
            // bracketed text.
            image.DecodeParms = !value.empty() && value.front() == '[' ? value : "[ " + value + " ]";
            break;
        }
        case Key::Other: break;
        }
    }
    // One white-space byte separates ID from the image bytes.
    const std::size_t start = std::min(pos + 1, content.size());
    TInlineDataLayout layout;
    layout.FirstFilter = firstFilter(image.Filter);
    // Width and height clamp to 0..2^24 and depth to 0..32, keeping the product in 64 bits. Width
    // 10, RGB, depth 8 is 240 bits, 30 bytes a row; height 4 makes ExpectedSize 120.
    const std::int64_t rowBits = std::int64_t{std::clamp(image.Width, 0, 1 << 24)} * componentsOf(image, resolve) *
                                 std::clamp(image.BitsPerComponent, 0, 32);
    layout.ExpectedSize = static_cast<std::size_t>(
        (rowBits + 7) / 8 * std::clamp(image.Height, 0, 1 << 24));
    const std::size_t end = FindInlineImageEnd(content, start, layout);
    // end equals the content size when no EI was found.
    if (end >= content.size())
        return false;
    image.Start = start;
    image.End = end;
    image.Data = std::string(content.substr(start, end - start));
    // Skips the two letters of EI; Data and End stop before them.
    position = end + 2;
    return true;
}

}  // namespace pdf
