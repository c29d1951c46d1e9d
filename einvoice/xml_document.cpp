#include "einvoice/xml_document.h"

#include "einvoice/xml_prescan.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace einvoice {

namespace {
constexpr std::uint32_t kNone = UINT32_MAX;
}

// The parsed document: elements in document order, each one's own text as a chain of segments
// of one buffer; a subtree's segments lie in one range, so its string value is that range.
struct XmlTree {
    struct Element {
        std::uint32_t name = 0, prefix = 0, ns = 0;  // indexes into names (0: none)
        std::uint32_t firstChild = kNone, nextSibling = kNone;
        std::uint32_t firstOwnText = kNone;          // the element's own segments, chained
        std::uint32_t subtreeTextBegin = 0, subtreeTextEnd = 0;
        std::uint32_t attributesBegin = 0, attributeCount = 0;
        std::uint32_t line : 31 = 0;
        std::uint32_t spaceLeftOut : 1 = 0;  // white space between its child elements was not kept
    };
    struct Segment {
        std::uint32_t offset = 0, length = 0, nextOwn = kNone;
    };
    struct Attr {
        std::uint32_t name = 0, offset = 0, length = 0;
    };
    std::vector<Element> elements;
    std::vector<Segment> segments;
    std::vector<Attr> attributes;
    std::string text;               // texts and attribute values
    std::deque<std::string> names{std::string()};  // a deque: the views handed out stay valid

    std::string_view NameOf(std::uint32_t id) const { return names[id]; }
    std::string_view TextOf(std::uint32_t offset, std::uint32_t length) const { return std::string_view(text).substr(offset, length); }
};

namespace {

// What the parser's callbacks build, and what they found wrong; the parser stops at the first.
class Builder {
public:
    // Made to measure: a text run may come in several pieces, each a segment, so that vector may grow.
    Builder(xmlParserCtxtPtr context, const XmlCounts &counts, size_t bytes)
        : context_(context), tree_(std::make_unique<XmlTree>()) {
        tree_->elements.reserve(counts.elements);
        tree_->attributes.reserve(counts.attributes);
        tree_->segments.reserve(counts.texts);
        tree_->text.reserve(bytes / 2);
    }

    static Builder *Of(void *ctx) { return static_cast<Builder *>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

    void Refuse(std::string reason) {
        if (refusal_.empty())
            refusal_ = std::move(reason);
        xmlStopParser(context_);
    }
    const std::string &Refusal() const { return refusal_; }
    std::unique_ptr<XmlTree> Take() { return std::move(tree_); }
    bool HasRoot() const { return !tree_->elements.empty(); }

    void Start(const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri, int nbAttributes,
               const xmlChar **attributes) {
        if (open_.size() >= size_t(kMaxXmlDepth))
            return Refuse("mehr als " + std::to_string(kMaxXmlDepth) + " Ebenen verschachtelter Elemente");
        // Before anything of the child goes into the text buffer, the space before it goes out of it.
        if (!open_.empty())
            DropPendingSpace(open_.back());
        const auto index = std::uint32_t(tree_->elements.size());
        XmlTree::Element element;
        element.name = Intern(localname);
        element.prefix = Intern(prefix);
        element.ns = Intern(uri);
        element.line = std::uint32_t(context_->input ? std::min(context_->input->line, INT32_MAX) : 0) & 0x7fffffffu;
        element.subtreeTextBegin = std::uint32_t(tree_->segments.size());
        element.attributesBegin = std::uint32_t(tree_->attributes.size());
        element.attributeCount = std::uint32_t(nbAttributes);
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar **a = attributes + 5 * i;  // localname, prefix, URI, value, end
            const std::string_view value(reinterpret_cast<const char *>(a[3]), size_t(a[4] - a[3]));
            const auto offset = std::uint32_t(tree_->text.size());
            AppendAttributeValue(value);
            tree_->attributes.push_back({Intern(a[0]), offset, std::uint32_t(tree_->text.size() - offset)});
        }
        if (!open_.empty()) {
            Open &parent = open_.back();
            if (parent.lastChild == kNone)
                tree_->elements[parent.element].firstChild = index;
            else
                tree_->elements[parent.lastChild].nextSibling = index;
            parent.lastChild = index;
        }
        tree_->elements.push_back(element);
        open_.push_back(Open{index, kNone, kNone, kNone, kNone});
    }

    void End() {
        if (open_.empty())
            return;
        if (open_.back().lastChild != kNone)
            DropPendingSpace(open_.back());
        tree_->elements[open_.back().element].subtreeTextEnd = std::uint32_t(tree_->segments.size());
        open_.pop_back();
    }

    void Characters(const xmlChar *chars, int length) {
        if (open_.empty() || length <= 0)
            return;
        Open &current = open_.back();
        const bool space = std::all_of(chars, chars + length, [](xmlChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        const auto last = std::uint32_t(tree_->segments.size()) - 1;
        if (!tree_->segments.empty() && current.lastOwnText == last) {
            tree_->segments.back().length += std::uint32_t(length);
            if (!space)
                current.pendingSpace = kNone;
        } else {
            const auto segment = std::uint32_t(tree_->segments.size());
            tree_->segments.push_back({std::uint32_t(tree_->text.size()), std::uint32_t(length), kNone});
            current.previousOwnText = current.lastOwnText;
            if (current.lastOwnText == kNone)
                tree_->elements[current.element].firstOwnText = segment;
            else
                tree_->segments[current.lastOwnText].nextOwn = segment;
            current.lastOwnText = segment;
            current.pendingSpace = space ? segment : kNone;
        }
        tree_->text.append(reinterpret_cast<const char *>(chars), size_t(length));
    }

private:
    struct Open {
        std::uint32_t element, lastChild, lastOwnText;
        std::uint32_t previousOwnText;  // the own segment before the last
        std::uint32_t pendingSpace;     // the last segment, when it is white space standing after a tag
    };

    // White space standing alone between a tag and a child's tag (or the end tag after a child) is
    // the document's indentation: a third of a pretty-printed invoice's text runs. It is left out
    // and the element marked so; a leaf's white space and space beside other text are kept.
    void DropPendingSpace(Open &open) {
        if (open.pendingSpace == kNone || open.pendingSpace + 1 != tree_->segments.size())
            return;
        tree_->text.resize(tree_->segments.back().offset);
        tree_->segments.pop_back();
        if (open.previousOwnText == kNone)
            tree_->elements[open.element].firstOwnText = kNone;
        else
            tree_->segments[open.previousOwnText].nextOwn = kNone;
        open.lastOwnText = open.previousOwnText;
        open.previousOwnText = kNone;
        open.pendingSpace = kNone;
        tree_->elements[open.element].spaceLeftOut = 1;
    }

    // Without entity substitution the parser hands an '&' in an attribute's value on as "&#38;".
    void AppendAttributeValue(std::string_view value) {
        for (size_t at = 0; at < value.size();) {
            if (value.compare(at, 5, "&#38;") == 0) {
                tree_->text += '&';
                at += 5;
            } else {
                tree_->text += value[at++];
            }
        }
    }

    // The parser hands each name out from its dictionary, always at the same address.
    std::uint32_t Intern(const xmlChar *name) {
        if (!name)
            return 0;
        const auto [found, added] = ids_.try_emplace(name, std::uint32_t(tree_->names.size()));
        if (added)
            tree_->names.emplace_back(reinterpret_cast<const char *>(name));
        return found->second;
    }

    xmlParserCtxtPtr context_;
    std::unique_ptr<XmlTree> tree_;
    std::vector<Open> open_;
    std::unordered_map<const xmlChar *, std::uint32_t> ids_;
    std::string refusal_;
};

// A document type declaration is where entities and external resources come from: none is read.
void OnDoctype(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
    Builder::Of(ctx)->Refuse("Dokumenttypdeklaration (DTD) nicht erlaubt");
}

void OnEntityReference(void *ctx, const xmlChar *name) {
    Builder::Of(ctx)->Refuse("Entität \"" + std::string(reinterpret_cast<const char *>(name)) + "\" nicht erlaubt");
}

xmlEntityPtr OnGetEntity(void *ctx, const xmlChar *name) {
    // The five predefined entities never reach here; any other is undeclared without a DTD.
    OnEntityReference(ctx, name);
    return nullptr;
}

void OnStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri, int, const xmlChar **,
                    int nbAttributes, int, const xmlChar **attributes) {
    Builder::Of(ctx)->Start(localname, prefix, uri, nbAttributes, attributes);
}

void OnEndElement(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) { Builder::Of(ctx)->End(); }

void OnCharacters(void *ctx, const xmlChar *chars, int length) { Builder::Of(ctx)->Characters(chars, length); }

void OnNothing(void *) {}

}  // namespace

std::string_view XmlElement::Name() const {
    return tree_ ? tree_->NameOf(tree_->elements[index_].name) : std::string_view();
}

std::string_view XmlElement::Namespace() const {
    return tree_ ? tree_->NameOf(tree_->elements[index_].ns) : std::string_view();
}

std::string XmlElement::QualifiedName() const {
    if (!tree_)
        return {};
    const XmlTree::Element &e = tree_->elements[index_];
    std::string name(tree_->NameOf(e.prefix));
    if (!name.empty())
        name += ':';
    return name + std::string(tree_->NameOf(e.name));
}

std::string XmlElement::Text() const {
    std::string text;
    if (!tree_)
        return text;
    for (std::uint32_t s = tree_->elements[index_].firstOwnText; s != kNone; s = tree_->segments[s].nextOwn)
        text += tree_->TextOf(tree_->segments[s].offset, tree_->segments[s].length);
    return text;
}

namespace {

bool SpaceLeftOutBelow(const XmlTree &tree, std::uint32_t index) {
    if (tree.elements[index].spaceLeftOut)
        return true;
    for (std::uint32_t c = tree.elements[index].firstChild; c != kNone; c = tree.elements[c].nextSibling)
        if (SpaceLeftOutBelow(tree, c))
            return true;
    return false;
}

}  // namespace

std::optional<std::string> XmlElement::StringValue() const {
    std::string text;
    if (!tree_)
        return text;
    if (SpaceLeftOutBelow(*tree_, index_))
        return std::nullopt;
    const XmlTree::Element &e = tree_->elements[index_];
    for (std::uint32_t s = e.subtreeTextBegin; s < e.subtreeTextEnd; ++s)
        text += tree_->TextOf(tree_->segments[s].offset, tree_->segments[s].length);
    return text;
}

std::optional<std::string> XmlElement::Attribute(std::string_view name) const {
    if (!tree_)
        return std::nullopt;
    const XmlTree::Element &e = tree_->elements[index_];
    for (std::uint32_t i = e.attributesBegin; i < e.attributesBegin + e.attributeCount; ++i) {
        const XmlTree::Attr &a = tree_->attributes[i];
        if (tree_->NameOf(a.name) == name)
            return std::string(tree_->TextOf(a.offset, a.length));
    }
    return std::nullopt;
}

XmlElement XmlElement::Child(std::string_view name) const {
    if (tree_)
        for (std::uint32_t c = tree_->elements[index_].firstChild; c != kNone; c = tree_->elements[c].nextSibling)
            if (tree_->NameOf(tree_->elements[c].name) == name)
                return XmlElement(tree_, c);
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
    if (tree_)
        for (std::uint32_t c = tree_->elements[index_].firstChild; c != kNone; c = tree_->elements[c].nextSibling)
            if (tree_->NameOf(tree_->elements[c].name) == name)
                found.emplace_back(tree_, c);
    return found;
}

std::vector<XmlElement> XmlElement::Children() const {
    std::vector<XmlElement> found;
    if (tree_)
        for (std::uint32_t c = tree_->elements[index_].firstChild; c != kNone; c = tree_->elements[c].nextSibling)
            found.emplace_back(tree_, c);
    return found;
}

int XmlElement::Line() const { return tree_ ? int(tree_->elements[index_].line) : 0; }

XmlDocument::XmlDocument(std::unique_ptr<XmlTree> tree) : tree_(std::move(tree)) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument &&) noexcept = default;
XmlDocument &XmlDocument::operator=(XmlDocument &&) noexcept = default;

XmlElement XmlDocument::Root() const {
    return tree_ && !tree_->elements.empty() ? XmlElement(tree_.get(), 0) : XmlElement();
}

size_t XmlDocument::CountNamed(std::string_view localName) const {
    if (!tree_)
        return 0;
    const auto id = std::find(tree_->names.begin(), tree_->names.end(), localName);
    if (id == tree_->names.end())
        return 0;
    const auto wanted = std::uint32_t(id - tree_->names.begin());
    return size_t(std::count_if(tree_->elements.begin(), tree_->elements.end(),
                                [&](const XmlTree::Element &e) { return e.name == wanted; }));
}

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
    // What the parser would spend on is bounded before it sees a byte.
    XmlCounts counts;
    if (std::string refusal = PrescanXml(bytes, {}, &counts); !refusal.empty())
        return fail(std::move(refusal));
    // Fed in pieces, the parser holds a piece at a time, not a second copy of the document.
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(
        xmlCreatePushParserCtxt(nullptr, nullptr, bytes.data(), int(std::min<size_t>(4, bytes.size())), nullptr), xmlFreeParserCtxt);
    if (!context || !context->sax)
        return fail("XML-Leser nicht verfügbar");
    // No XML_PARSE_NOENT (substitution), XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or XML_PARSE_HUGE.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
    Builder builder(context.get(), counts, bytes.size());
    context->_private = &builder;
    xmlSAXHandler *sax = context->sax;
    // Only our callbacks: libxml2 builds no document of its own.
    sax->startDocument = OnNothing;
    sax->endDocument = OnNothing;
    sax->internalSubset = OnDoctype;
    sax->externalSubset = OnDoctype;
    sax->reference = OnEntityReference;
    sax->getEntity = OnGetEntity;
    sax->getParameterEntity = OnGetEntity;
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    sax->characters = OnCharacters;
    sax->ignorableWhitespace = OnCharacters;
    sax->cdataBlock = OnCharacters;
    sax->comment = nullptr;
    sax->processingInstruction = nullptr;
    constexpr size_t kPiece = 64 * 1024;
    // The first four bytes came with the context: the parser tells the encoding by them.
    for (size_t at = std::min<size_t>(4, bytes.size()); at < bytes.size() && builder.Refusal().empty() && context->wellFormed; at += kPiece) {
        const size_t piece = std::min(kPiece, bytes.size() - at);
        xmlParseChunk(context.get(), bytes.data() + at, int(piece), 0);
    }
    if (builder.Refusal().empty() && context->wellFormed)
        xmlParseChunk(context.get(), nullptr, 0, 1);
    if (!builder.Refusal().empty())
        return fail(builder.Refusal());
    if (!context->wellFormed) {
        std::string message = "kein wohlgeformtes XML";
        const xmlError *error = &context->lastError;
        if (error->message) {
            std::string detail = error->message;
            while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' '))
                detail.pop_back();
            message += " (Zeile " + std::to_string(error->line) + ": " + detail + ")";
        }
        return fail(message);
    }
    if (!builder.HasRoot())
        return fail("kein Wurzelelement");
    return XmlDocument(builder.Take());
}

}  // namespace einvoice
