/*
 * Reading helpers shared by the syntax readers: white space collapsed as normalize-space does,
 * numbers and amounts read from elements, location paths and referenced documents. ReadContext
 * records the first number that fails to parse as the document's refusal; later failures leave
 * that message unchanged.
 */
#include "einvoice/read_support.h"

#include <utility>

namespace einvoice {

std::string NormalizeSpace(std::string_view text) {
    std::string out;
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // The pending space is kept only after output has begun, and it is written only before
            // a further character, so leading and trailing white space vanish: " a \t b " becomes
            // "a b".
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::optional<Decimal> ReadContext::NumberOf(const XmlElement &element, Text *text) {
    if (!element)
        return std::nullopt;
    const std::string written = element.Text();
    // The caller gets the raw text even when it is blank or no number.
    if (text)
        *text = written;
    // An empty element is there without a value; only a written non-number refuses the document.
    if (NormalizeSpace(written).empty())
        return std::nullopt;
    std::string reason;
    auto value = Decimal::Parse(written, &reason);
    // Only the first failure is recorded, with its element and line; the value is still returned
    // empty.
    if (!value && refusal_.empty())
        refusal_ = reason + " in " + element.QualifiedName() + " (Zeile " + std::to_string(element.Line()) + ")";
    return value;
}

OptAmount ReadContext::AmountOf(const XmlElement &element) {
    if (!element)
        return std::nullopt;
    Amount amount;
    auto value = NumberOf(element, nullptr);
    amount.text = element.Text();
    // A blank or unparseable amount keeps its written text but gets Decimal's default value.
    amount.value = value.value_or(Decimal());
    amount.currency = element.Attribute("currencyID");
    return amount;
}

std::string ReadContext::Where(const std::string &parent, const XmlElement &element, size_t index) {
    return parent + "/" + element.QualifiedName() + "[" + std::to_string(index) + "]";
}

AdditionalDocument ReferencedDocument(std::string where, const XmlElement &id, const XmlElement &description,
                                      const XmlElement &location, const XmlElement &attachment) {
    AdditionalDocument d;
    d.where = std::move(where);
    d.id = ReadContext::TextOf(id);
    d.description = ReadContext::TextOf(description);
    d.externalLocation = ReadContext::TextOf(location);
    if (attachment) {
        d.attachmentMimeCode = attachment.Attribute("mimeCode");
        d.attachmentFilename = attachment.Attribute("filename");
        d.attachmentBase64 = attachment.Text();
        // The Base64 text is kept as written; its size is recorded here.
        d.attachmentBase64Size = d.attachmentBase64.size();
    }
    return d;
}

}  // namespace einvoice
