#include "einvoice/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

namespace einvoice {
namespace {

// What the parser's callbacks found wrong; the parser stops at the first.
struct ParseGuard {
    xmlParserCtxtPtr context = nullptr;
    startElementNsSAX2Func startElement = nullptr;
    endElementNsSAX2Func endElement = nullptr;
    int depth = 0;
    std::string refusal;
};

ParseGuard *GuardOf(void *ctx) {
    return static_cast<ParseGuard *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void Refuse(ParseGuard *guard, std::string reason) {
    if (guard->refusal.empty())
        guard->refusal = std::move(reason);
    xmlStopParser(guard->context);
}

// A document type declaration is where entities and external resources come from: none is read.
void OnDoctype(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
    Refuse(GuardOf(ctx), "Dokumenttypdeklaration (DTD) nicht erlaubt");
}

void OnEntityReference(void *ctx, const xmlChar *name) {
    Refuse(GuardOf(ctx), "Entität \"" + std::string(reinterpret_cast<const char *>(name)) + "\" nicht erlaubt");
}

xmlEntityPtr OnGetEntity(void *ctx, const xmlChar *name) {
    // The five predefined entities never reach here; any other is undeclared without a DTD.
    Refuse(GuardOf(ctx), "Entität \"" + std::string(reinterpret_cast<const char *>(name)) + "\" nicht erlaubt");
    return nullptr;
}

void OnStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri,
                    int nbNamespaces, const xmlChar **namespaces, int nbAttributes, int nbDefaulted,
                    const xmlChar **attributes) {
    ParseGuard *guard = GuardOf(ctx);
    if (++guard->depth > kMaxXmlDepth) {
        Refuse(guard, "mehr als " + std::to_string(kMaxXmlDepth) + " Ebenen verschachtelter Elemente");
        return;
    }
    guard->startElement(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
}

void OnEndElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri) {
    ParseGuard *guard = GuardOf(ctx);
    --guard->depth;
    guard->endElement(ctx, localname, prefix, uri);
}

bool IsElement(const xmlNode *node) { return node && node->type == XML_ELEMENT_NODE; }

bool NameIs(const xmlNode *node, std::string_view name) {
    return IsElement(node) && name == reinterpret_cast<const char *>(node->name);
}

}  // namespace

std::string_view XmlElement::Name() const {
    return node_ ? std::string_view(reinterpret_cast<const char *>(node_->name)) : std::string_view();
}

std::string_view XmlElement::Namespace() const {
    if (!node_ || !node_->ns || !node_->ns->href)
        return {};
    return reinterpret_cast<const char *>(node_->ns->href);
}

std::string XmlElement::QualifiedName() const {
    if (!node_)
        return {};
    std::string name;
    if (node_->ns && node_->ns->prefix) {
        name = reinterpret_cast<const char *>(node_->ns->prefix);
        name += ':';
    }
    return name + reinterpret_cast<const char *>(node_->name);
}

std::string XmlElement::Text() const {
    std::string text;
    if (!node_)
        return text;
    for (const xmlNode *child = node_->children; child; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char *>(child->content);
    return text;
}

std::optional<std::string> XmlElement::Attribute(std::string_view name) const {
    if (!node_)
        return std::nullopt;
    for (const xmlAttr *attr = node_->properties; attr; attr = attr->next) {
        if (name != reinterpret_cast<const char *>(attr->name))
            continue;
        std::string value;
        for (const xmlNode *child = attr->children; child; child = child->next)
            if (child->content)
                value += reinterpret_cast<const char *>(child->content);
        return value;
    }
    return std::nullopt;
}

XmlElement XmlElement::Child(std::string_view name) const {
    if (node_)
        for (const xmlNode *child = node_->children; child; child = child->next)
            if (NameIs(child, name))
                return XmlElement(child);
    return {};
}

XmlElement XmlElement::Path(std::string_view path) const {
    XmlElement element = *this;
    while (element && !path.empty()) {
        const size_t slash = path.find('/');
        element = element.Child(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return element;
}

std::vector<XmlElement> XmlElement::Children(std::string_view name) const {
    std::vector<XmlElement> found;
    if (node_)
        for (const xmlNode *child = node_->children; child; child = child->next)
            if (NameIs(child, name))
                found.emplace_back(child);
    return found;
}

std::vector<XmlElement> XmlElement::Children() const {
    std::vector<XmlElement> found;
    if (node_)
        for (const xmlNode *child = node_->children; child; child = child->next)
            if (IsElement(child))
                found.emplace_back(child);
    return found;
}

int XmlElement::Line() const { return node_ ? int(node_->line) : 0; }

XmlDocument::~XmlDocument() {
    if (doc_)
        xmlFreeDoc(doc_);
}

XmlDocument::XmlDocument(XmlDocument &&other) noexcept : doc_(other.doc_) { other.doc_ = nullptr; }

XmlDocument &XmlDocument::operator=(XmlDocument &&other) noexcept {
    if (this != &other) {
        if (doc_)
            xmlFreeDoc(doc_);
        doc_ = other.doc_;
        other.doc_ = nullptr;
    }
    return *this;
}

XmlElement XmlDocument::Root() const { return XmlElement(doc_ ? xmlDocGetRootElement(doc_) : nullptr); }

std::optional<XmlDocument> XmlDocument::Parse(std::string_view bytes, std::string *reason) {
    const auto fail = [&](std::string why) -> std::optional<XmlDocument> {
        if (reason)
            *reason = std::move(why);
        return std::nullopt;
    };
    // libxml2 takes the length as an int: the size cap keeps it far below.
    static_assert(kMaxXmlBytes <= size_t(INT32_MAX));
    if (bytes.size() > kMaxXmlBytes)
        return fail("größer als 16 MB");
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!context || !context->sax)
        return fail("XML-Leser nicht verfügbar");
    ParseGuard guard;
    guard.context = context.get();
    guard.startElement = context->sax->startElementNs;
    guard.endElement = context->sax->endElementNs;
    context->_private = &guard;
    context->sax->internalSubset = OnDoctype;
    context->sax->externalSubset = OnDoctype;
    context->sax->reference = OnEntityReference;
    context->sax->getEntity = OnGetEntity;
    context->sax->getParameterEntity = OnGetEntity;
    context->sax->startElementNs = OnStartElement;
    context->sax->endElementNs = OnEndElement;
    // No XML_PARSE_NOENT (substitution), XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or XML_PARSE_HUGE.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    xmlDocPtr doc = xmlCtxtReadMemory(context.get(), bytes.data(), int(bytes.size()), nullptr, nullptr, options);
    if (!guard.refusal.empty()) {
        if (doc)
            xmlFreeDoc(doc);
        return fail(guard.refusal);
    }
    if (!doc || !context->wellFormed) {
        if (doc)
            xmlFreeDoc(doc);
        std::string message = "kein wohlgeformtes XML";
        const xmlError *error = &context->lastError;
        if (error && error->message) {
            std::string detail = error->message;
            while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' '))
                detail.pop_back();
            message += " (Zeile " + std::to_string(error->line) + ": " + detail + ")";
        }
        return fail(message);
    }
    XmlDocument document(doc);
    if (!document.Root())
        return fail("kein Wurzelelement");
    return document;
}

}  // namespace einvoice
