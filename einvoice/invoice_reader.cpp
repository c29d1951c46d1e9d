#include "einvoice/invoice_reader.h"

#include "einvoice/syntax_readers.h"

namespace einvoice {
namespace {

constexpr std::string_view kUblInvoice = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr std::string_view kUblCreditNote = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
constexpr std::string_view kCii = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The version after "xrechnung_" ("3.0"), or "".
std::string XRechnungVersion(std::string_view id) {
    const size_t at = id.find("xrechnung_");
    if (at == std::string_view::npos)
        return {};
    std::string version;
    for (size_t i = at + 10; i < id.size() && (std::isdigit(static_cast<unsigned char>(id[i])) || id[i] == '.'); ++i)
        version += id[i];
    return version;
}

}  // namespace

Profile ProfileOf(std::string_view raw) {
    const std::string id = NormalizeSpace(raw);
    std::string lower = id;
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool facturX = Contains(lower, "factur-x.eu");
    const bool zugferd = Contains(lower, "zugferd.de");
    if (facturX || zugferd) {
        const std::string family = facturX ? "Factur-X" : (Contains(lower, "2p0") ? "ZUGFeRD 2.0" : "ZUGFeRD");
        if (lower.ends_with(":minimum"))
            return {family, "MINIMUM", false};
        if (lower.ends_with(":basicwl"))
            return {family, "BASIC WL", false};
        if (lower.ends_with(":basic"))
            return {family, "BASIC", true};
        if (lower.ends_with(":extended"))
            return {family, "EXTENDED", true};
        return {family, "EN 16931", true};
    }
    if (Contains(lower, "xrechnung")) {
        const std::string version = XRechnungVersion(lower);
        return {version.empty() ? "XRechnung" : "XRechnung " + version, "XRechnung", true};
    }
    if (Contains(lower, "peppol.eu"))
        return {"Peppol BIS Billing 3.0", "EN 16931", true};
    if (lower == "urn:cen.eu:en16931:2017")
        return {"EN 16931", "EN 16931", true};
    if (lower.starts_with("urn:cen.eu:en16931:2017"))
        return {id, "EN 16931", true};
    return {id.empty() ? "unbekannt" : id, "unbekannt", true};
}

std::string IncompleteProfileNote(const Profile &profile) {
    return "Kein vollständiger E-Rechnungsinhalt (Profil " + profile.profile + ")";
}

bool IsInvoiceAttachmentName(std::string_view name) {
    std::string lower(name);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "factur-x.xml" || lower == "zugferd-invoice.xml" || lower == "xrechnung.xml";
}

std::string SyntaxName(Syntax syntax) {
    switch (syntax) {
    case Syntax::UblInvoice:
        return "UBL-Rechnung";
    case Syntax::UblCreditNote:
        return "UBL-Gutschrift";
    case Syntax::Cii:
        return "CII-Rechnung";
    }
    return {};
}

ReadResult ReadInvoice(std::string_view bytes) {
    ReadResult result;
    auto document = XmlDocument::Parse(bytes, &result.reason);
    if (!document)
        return result;
    const XmlElement root = document->Root();
    ReadContext context;
    if (root.Name() == "Invoice" && root.Namespace() == kUblInvoice)
        result.invoice = ReadUbl(root, Syntax::UblInvoice, context);
    else if (root.Name() == "CreditNote" && root.Namespace() == kUblCreditNote)
        result.invoice = ReadUbl(root, Syntax::UblCreditNote, context);
    else if (root.Name() == "CrossIndustryInvoice" && root.Namespace() == kCii)
        result.invoice = ReadCii(root, context);
    else {
        result.status = ReadStatus::NotInvoice;
        result.reason = "keine E-Rechnung (Wurzelelement " + root.QualifiedName() + ")";
        return result;
    }
    if (!context.Refusal().empty()) {
        result.reason = context.Refusal();
        result.invoice = Invoice();
        return result;
    }
    result.status = ReadStatus::Invoice;
    result.profile = ProfileOf(result.invoice.specificationId.value_or(""));
    return result;
}

}  // namespace einvoice
