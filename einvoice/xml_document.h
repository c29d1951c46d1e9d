#pragma once
// The one XML reader for e-invoices, over libxml2. Hostile input is refused with a reason before
// anything of it is read: a document type declaration (and with it every entity and external
// resource), more than 64 levels of elements, more than 16 MB, or anything not well-formed. No
// network access, no entity substitution, no DTD loading; one pass, time linear in the size.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace einvoice {

constexpr size_t kMaxXmlBytes = 16u * 1024u * 1024u;
constexpr int kMaxXmlDepth = 64;

// An element of a parsed document; valid only while its XmlDocument lives.
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(const _xmlNode *node) : node_(node) {}
    explicit operator bool() const { return node_ != nullptr; }
    std::string_view Name() const;
    std::string_view Namespace() const;
    // prefix:name as written, for locations.
    std::string QualifiedName() const;
    // The element's own text (its text children joined, outer white space kept).
    std::string Text() const;
    std::optional<std::string> Attribute(std::string_view name) const;
    // The first child element of that local name, or an empty element.
    XmlElement Child(std::string_view name) const;
    // Child(a).Child(b)...: a path of local names separated by '/'.
    XmlElement Path(std::string_view path) const;
    std::vector<XmlElement> Children(std::string_view name) const;
    std::vector<XmlElement> Children() const;
    int Line() const;

private:
    const _xmlNode *node_ = nullptr;
};

class XmlDocument {
public:
    ~XmlDocument();
    XmlDocument(XmlDocument &&) noexcept;
    XmlDocument &operator=(XmlDocument &&) noexcept;
    // The document in bytes, or nullopt with the German reason in *reason.
    static std::optional<XmlDocument> Parse(std::string_view bytes, std::string *reason);
    XmlElement Root() const;

private:
    explicit XmlDocument(_xmlDoc *doc) : doc_(doc) {}
    _xmlDoc *doc_ = nullptr;
};

}  // namespace einvoice
