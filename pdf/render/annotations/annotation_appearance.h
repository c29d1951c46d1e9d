#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pdf {

class TPDFObject;
class TPDFDictionary;
class TPDFArray;
class TAppearanceBuilder;

// An appearance made from an annotation's own entries, for annotations and form fields that carry
// none: content operators in default user space and the text of its Resources dictionary.
struct TPDFMadeAppearance {
    std::string content;
    std::string resources;
};

// Draws the common annotation kinds (shapes, lines, ink, text markup, free text, stamps) and form
// fields (text, buttons, choices) from their dictionaries, the way other readers show them when the
// file leaves the appearance out.
class TPDFAppearanceMaker {
public:
    // The object a reference leads to (the object itself when it is none; nullptr for nullptr).
    using TResolve = std::function<TPDFObject *(TPDFObject *)>;

    // acroForm: the document's interactive form (its DA, Q and DR fonts), nullptr when none.
    TPDFAppearanceMaker(TResolve resolve, const TPDFDictionary *acroForm);

    // The appearance of the annotation with the rectangle (left, bottom, right, top); nothing for
    // the kinds drawn only from an appearance stream.
    std::optional<TPDFMadeAppearance> Make(const TPDFDictionary &annotation, const double rect[4]) const;

private:
    // The value of key in the field or, when absent, along its Parent chain; nullptr at the end.
    TPDFObject *Inherited(const TPDFDictionary *dict, std::string_view key) const;
    // The standard font a default appearance's font resource stands for.
    std::string BaseFontOf(std::string_view resourceName) const;
    // The shown texts of a list box's options, one a line.
    std::string OptionLines(const TPDFDictionary &field) const;
    void Markup(TAppearanceBuilder &b, std::string_view subtype, const TPDFDictionary &a, const double r[4]) const;
    bool Widget(TAppearanceBuilder &b, const TPDFDictionary &a, const double r[4]) const;

    // The value of key in dict, a reference resolved; nullptr when absent.
    TPDFObject *Resolved(const TPDFDictionary *dict, std::string_view key) const;
    // The item of an array, a reference resolved; nullptr out of range.
    TPDFObject *Resolved(const TPDFArray *array, int index) const;

    TResolve resolve_;
    const TPDFDictionary *acroForm_;
};

}  // namespace pdf
