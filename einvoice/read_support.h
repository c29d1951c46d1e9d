#pragma once
// What both syntax readers share: terms read from elements, numbers checked as they are read, and
// locations built from the parent's so that no path is walked again per element.
#include "einvoice/invoice.h"
#include "einvoice/xml_document.h"

#include <optional>
#include <string>

namespace einvoice {

class ReadContext {
public:
    // The first number that could not be read makes the document refused.
    const std::string &Refusal() const { return refusal_; }

    static Text TextOf(const XmlElement &element) {
        return element ? Text(element.Text()) : std::nullopt;
    }
    static Text AttributeOf(const XmlElement &element, std::string_view name) {
        return element ? element.Attribute(name) : std::nullopt;
    }
    OptAmount AmountOf(const XmlElement &element);
    std::optional<Decimal> NumberOf(const XmlElement &element, Text *text = nullptr);
    // "parent/prefix:name[index]", index counting from 1 among the element's namesakes.
    static std::string Where(const std::string &parent, const XmlElement &element, size_t index = 1);

private:
    std::string refusal_;
};

// An identifier with its scheme (schemeID in both syntaxes, listID for CII's item classes).
inline std::optional<Identifier> IdentifierOf(const XmlElement &element, const char *schemeAttribute = "schemeID") {
    if (!element)
        return std::nullopt;
    return Identifier{element.Text(), element.Attribute(schemeAttribute)};
}

// normalize-space(x): outer white space dropped, inner runs made one space.
std::string NormalizeSpace(std::string_view text);
inline std::string Normalized(const Text &text) { return text ? NormalizeSpace(*text) : std::string(); }
// Present with more than white space: normalize-space(x) != ''.
inline bool NonBlank(const Text &text) { return text && !NormalizeSpace(*text).empty(); }

// A referenced document from its elements in either syntax; an attachment's content stays its
// Base64 text, decoded only when it is saved.
AdditionalDocument ReferencedDocument(std::string where, const XmlElement &id, const XmlElement &description,
                                      const XmlElement &location, const XmlElement &attachment);

}  // namespace einvoice
