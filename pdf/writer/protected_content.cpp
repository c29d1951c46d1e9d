/*
 * Decides whether an existing PDF must be left as it is. When its form carries a signature, or it
 * embeds an electronic invoice file, InPlaceRefusal returns a refusal text; otherwise it returns
 * an empty string. HasSignature walks the AcroForm's field trees, and CarriesInvoice walks the
 * catalog's associated files and the EmbeddedFiles name tree. Both walk through AnyNode, which
 * bounds the work with a node budget, a depth limit and a seen set, so shared or cyclic Kids
 * cannot loop. Each check holds a ResolveScope of the document while it runs.
 */
#include "pdf/writer/protected_content.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/document/document_objects.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/objects/objects.h"

namespace pdfwriter {

namespace {

using pdf::ArrayOf;
using pdf::DictOf;
using pdf::pdf_cast;
using pdf::TPDFArray;
using pdf::TPDFDictionary;
using pdf::TPDFName;
using pdf::TPDFObject;

// Nodes visited in a field or name tree at most: hostile trees are wide and deep, and a file
// beyond this is judged by what was seen.
constexpr int kMaxNodes = 100000;
// A node at depth 32 below the root is still visited, but its Kids, at depth 33, are never pushed.
constexpr int kMaxDepth = 32;

constexpr std::string_view kInvoiceNames[] = {"factur-x.xml", "zugferd-invoice.xml", "xrechnung.xml"};

// Returns an empty string when the value does not resolve to a name.
std::string NameOf(pdf::TSmartPDFDocument &document, TPDFObject *value)
{
    const auto *name = pdf_cast<TPDFName>(document.Resolve(value));
    return name ? name->GetValue() : std::string();
}

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Calls visit with root and every dictionary of the tree below it (through Kids), each once,
// until visit returns true; true then.
template <typename Visit>
bool AnyNode(pdf::TSmartPDFDocument &document, TPDFDictionary *root, Visit visit)
{
    // seen catches nodes reached twice. The stack makes the walk depth-first and pairs each node
    // with its depth so that push can stop at kMaxDepth.
    std::set<const TPDFObject *> seen;
    std::vector<std::pair<TPDFDictionary *, int>> stack;
    const auto push = [&](TPDFArray *kids, int depth) {
        for (int i = 0; kids && depth <= kMaxDepth && i < kids->GetCount(); ++i)
            if (TPDFDictionary *kid = DictOf(document, kids->GetItem(i))) stack.emplace_back(kid, depth);
    };
    if (root) stack.emplace_back(root, 0);
    // visited counts pops, skipped repeats included, so at most kMaxNodes entries are examined
    // before the walk gives up with false.
    for (int visited = 0; !stack.empty() && visited < kMaxNodes; ++visited) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (!seen.insert(node).second) continue;
        if (visit(*node)) return true;
        push(ArrayOf(document, node->GetValue("Kids")), depth + 1);
    }
    return false;
}

// key is taken by value because a UF or F string in the specification replaces it, with UF checked
// first.
bool IsInvoiceFile(pdf::TSmartPDFDocument &document, TPDFObject *value, std::string key)
{
    TPDFDictionary *spec = DictOf(document, value);
    if (!spec) return false;
    // The file's own name, else the tree's key.
    for (const char *entry : {"UF", "F"})
        if (const auto *text = pdf_cast<pdf::TPDFString>(document.Resolve(spec->GetValue(entry)))) {
            key = text->GetValue();
            break;
        }
    key = Lower(pdf::DecodePDFTextString(key));
    if (std::find(std::begin(kInvoiceNames), std::end(kInvoiceNames), key) != std::end(kInvoiceNames)) return true;
    const std::string relation = NameOf(document, spec->GetValue("AFRelationship"));
    // Otherwise any .xml file counts when declared as Data or Alternative. For example,
    // "Invoice.XML" with /Data lowercases to "invoice.xml" and matches, but with /Source it does
    // not.
    return (relation == "Data" || relation == "Alternative") && key.ends_with(".xml");
}

}  // namespace

bool HasSignature(pdf::TSmartPDFDocument &document)
{
    pdf::TSmartPDFDocument::ResolveScope scope(document);
    TPDFDictionary *catalog = document.Catalog();
    TPDFDictionary *form = catalog ? DictOf(document, catalog->GetValue("AcroForm")) : nullptr;
    if (!form) return false;
    // The low bit of SigFlags, named SignaturesExist in the PDF standard, decides at once without
    // walking the fields.
    if ((form->GetInteger("SigFlags", 0) & 1) != 0) return true;
    // The form's Fields array stands in for a tree's root.
    TPDFArray *fields = ArrayOf(document, form->GetValue("Fields"));
    for (int i = 0; fields && i < std::min(fields->GetCount(), kMaxNodes); ++i)
        if (AnyNode(document, DictOf(document, fields->GetItem(i)), [&](TPDFDictionary &field) {
                // Only a Sig field with a dictionary value counts, so a signature field without V
                // does not.
                return NameOf(document, field.GetValue("FT")) == "Sig" && DictOf(document, field.GetValue("V"));
            }))
            return true;
    return false;
}

bool CarriesInvoice(pdf::TSmartPDFDocument &document)
{
    pdf::TSmartPDFDocument::ResolveScope scope(document);
    TPDFDictionary *catalog = document.Catalog();
    if (!catalog) return false;
    // Associated files have no tree key, so only their own UF or F names are matched.
    if (TPDFArray *related = ArrayOf(document, catalog->GetValue("AF")))
        for (int i = 0; i < std::min(related->GetCount(), kMaxNodes); ++i)
            if (IsInvoiceFile(document, related->GetItem(i), {})) return true;
    TPDFDictionary *names = DictOf(document, catalog->GetValue("Names"));
    TPDFDictionary *files = names ? DictOf(document, names->GetValue("EmbeddedFiles")) : nullptr;
    return AnyNode(document, files, [&](TPDFDictionary &node) {
        TPDFArray *pairs = ArrayOf(document, node.GetValue("Names"));
        // Names holds key/value pairs. The test i + 1 < count keeps a trailing key without a value
        // from being read, and a non-string key becomes empty, so only the specification's own
        // names decide.
        for (int i = 0; pairs && i + 1 < std::min(pairs->GetCount(), kMaxNodes); i += 2) {
            const auto *key = pdf_cast<pdf::TPDFString>(document.Resolve(pairs->GetItem(i)));
            if (IsInvoiceFile(document, pairs->GetItem(i + 1), key ? key->GetValue() : std::string())) return true;
        }
        return false;
    });
}

std::string InPlaceRefusal(pdf::TSmartPDFDocument &document)
{
    // The signature is tested first, so a signed file that also carries an invoice gets the
    // signature text.
    if (HasSignature(document)) return "Die Datei ist signiert; sie wird nicht verändert.";
    if (CarriesInvoice(document)) return "Die Datei enthält eine E-Rechnung; sie wird nicht verändert.";
    return {};
}

}  // namespace pdfwriter
