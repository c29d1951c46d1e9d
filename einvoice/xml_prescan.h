#pragma once
// What an XML document may cost, told from its bytes in one pass before the XML parser sees them:
// the parser checks attributes against each other (quadratic in their number) and keeps every node,
// so a small file can hold it for minutes. Counted: attributes and namespace declarations of each
// element, nodes (elements, attributes, runs of text) and the depth of elements. A document type
// declaration is refused here too. Nothing else is judged: a document that is not well-formed
// passes on to the parser, which says so.
#include <cstddef>
#include <string>
#include <string_view>

namespace einvoice {

struct XmlBounds {
    size_t attributes = 256;        // per element
    size_t namespaces = 64;         // declarations per element
    size_t nodes = 2'000'000;       // in the whole document
    size_t depth = 64;              // levels of elements
};

// What the pre-scan counted: the parser's tree is made to measure from it.
struct XmlCounts {
    size_t elements = 0;
    size_t attributes = 0;
    size_t texts = 0;  // runs of text between markup, CDATA sections
};

// "" when the document keeps within the bounds, else the German reason it is refused. counts, when
// given, receives what was counted.
std::string PrescanXml(std::string_view bytes, const XmlBounds &bounds = {}, XmlCounts *counts = nullptr);

}  // namespace einvoice
