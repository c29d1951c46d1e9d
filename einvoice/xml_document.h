#pragma once
// The one XML reader for e-invoices. Hostile input is refused with a reason before anything of it
// is read: first by the pre-scan's bounds (attributes, namespace declarations, nodes, depth: see
// xml_prescan.h), then by libxml2, which parses with no document type declaration (and with it no
// entity and no external resource), no network access, no entity substitution, at most 16 MB.
// libxml2 reports what it parses; the document is kept as a compact tree of our own (names held
// once, the text in one buffer), a few times smaller than libxml2's and read in one pass.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace einvoice {

constexpr size_t kMaxXmlBytes = 16u * 1024u * 1024u;
constexpr int kMaxXmlDepth = 64;

struct XmlTree;

// An element of a parsed document; valid only while its XmlDocument lives.
class XmlElement {
public:
    XmlElement() = default;
    XmlElement(const XmlTree *tree, std::uint32_t index) : tree_(tree), index_(index) {}
    explicit operator bool() const { return tree_ != nullptr; }
    std::string_view Name() const;
    std::string_view Namespace() const;
    // prefix:name as written, for locations.
    std::string QualifiedName() const;
    // The element's own text (its text children joined, outer white space kept; white space that
    // stands alone between its child elements is not kept).
    std::string Text() const;
    // XPath's string value: the text of the element and of all its descendants, in document order;
    // nullopt where white space standing between child elements (indentation, not kept) is part of
    // it, so that it is never taken for a value it is not.
    std::optional<std::string> StringValue() const;
    std::optional<std::string> Attribute(std::string_view name) const;
    // The first child element of that local name, or an empty element.
    XmlElement Child(std::string_view name) const;
    // Child(a).Child(b)...: a path of local names separated by '/'.
    XmlElement Path(std::string_view path) const;
    std::vector<XmlElement> Children(std::string_view name) const;
    std::vector<XmlElement> Children() const;
    int Line() const;

private:
    const XmlTree *tree_ = nullptr;
    std::uint32_t index_ = 0;
};

class XmlDocument {
public:
    ~XmlDocument();
    XmlDocument(XmlDocument &&) noexcept;
    XmlDocument &operator=(XmlDocument &&) noexcept;
    // The document in bytes, or nullopt with the German reason in *reason.
    static std::optional<XmlDocument> Parse(std::string_view bytes, std::string *reason);
    XmlElement Root() const;
    // How many elements of that local name the document holds, wherever they stand.
    size_t CountNamed(std::string_view localName) const;

private:
    explicit XmlDocument(std::unique_ptr<XmlTree> tree);
    std::unique_ptr<XmlTree> tree_;
};

}  // namespace einvoice
