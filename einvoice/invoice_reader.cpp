#include "einvoice/invoice_reader.h"

#include "einvoice/syntax_readers.h"

namespace einvoice {
namespace {

constexpr std::string_view kUblInvoice = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr std::string_view kUblCreditNote = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
constexpr std::string_view kCii = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr std::string_view kZugferd1 = "urn:ferd:CrossIndustryDocument:invoice:1p0";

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

// An identifier no name is known for, cut to what tells it apart: its last part (after the last '#',
// without "urn:" and "fdc:"), at most kShortId characters ending in "…", never the whole long URN.
constexpr size_t kShortId = 32;

std::string Shortened(std::string_view id) {
    if (const size_t hash = id.rfind('#'); hash != std::string_view::npos && hash + 1 < id.size())
        id.remove_prefix(hash + 1);
    for (std::string_view prefix : {"urn:", "fdc:"})
        if (id.starts_with(prefix))
            id.remove_prefix(prefix.size());
    if (id.size() <= kShortId)
        return std::string(id);
    // Whole characters of UTF-8 only: a cut never splits one.
    size_t cut = kShortId - 1;
    while (cut > 0 && (static_cast<unsigned char>(id[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(id.substr(0, cut)) + "…";
}

// What the model may hold of one document. Each repeated group is read from an element of its
// own, even an empty one: 16 MB of empty invoice lines would make gigabytes of model. The groups'
// elements are counted before anything is read (wherever they stand, so never too few), each
// weighed with what its group costs; a real invoice within 16 MB stays far below.
constexpr size_t kMaxModelBytes = 96u * 1024u * 1024u;

struct GroupCost {
    std::string_view element;
    size_t bytes;
};
constexpr size_t kWhere = 64;  // a group's location, as the rules report it
constexpr GroupCost kGroupCosts[] = {
    {"InvoiceLine", sizeof(Line) + kWhere}, {"CreditNoteLine", sizeof(Line) + kWhere},
    {"IncludedSupplyChainTradeLineItem", sizeof(Line) + kWhere},
    {"AllowanceCharge", sizeof(AllowanceCharge) + kWhere}, {"SpecifiedTradeAllowanceCharge", sizeof(AllowanceCharge) + kWhere},
    {"AdditionalDocumentReference", sizeof(AdditionalDocument) + kWhere},
    {"AdditionalReferencedDocument", sizeof(AdditionalDocument) + kWhere},
    {"TaxSubtotal", sizeof(VatBreakdown) + kWhere}, {"ApplicableTradeTax", sizeof(VatBreakdown) + kWhere},
    {"TaxTotal", sizeof(VatTotal) + kWhere}, {"TaxTotalAmount", sizeof(VatTotal) + kWhere},
    {"PaymentMeans", sizeof(PaymentInstructions) + kWhere},
    {"SpecifiedTradeSettlementPaymentMeans", sizeof(PaymentInstructions) + kWhere},
    {"PayeeFinancialAccount", sizeof(CreditTransfer) + kWhere},
    {"Note", sizeof(Note)}, {"IncludedNote", sizeof(Note)},
    {"AdditionalItemProperty", sizeof(ItemAttribute) + kWhere}, {"ApplicableProductCharacteristic", sizeof(ItemAttribute) + kWhere},
    {"BillingReference", sizeof(PrecedingInvoice) + kWhere}, {"InvoiceReferencedDocument", sizeof(PrecedingInvoice) + kWhere},
    {"PartyIdentification", sizeof(Identifier)}, {"GlobalID", sizeof(Identifier)},
    {"StandardItemIdentification", sizeof(Identifier)}, {"CommodityClassification", sizeof(Identifier)},
    {"DesignatedProductClassification", sizeof(Identifier)}, {"ClassifiedTaxCategory", sizeof(VatCategory)},
    {"PartyTaxScheme", sizeof(std::string)}, {"SpecifiedTaxRegistration", sizeof(std::string)},
};

bool ModelFits(const XmlDocument &document) {
    size_t bytes = 0;
    for (const GroupCost &group : kGroupCosts)
        bytes += document.CountNamed(group.element) * group.bytes;
    return bytes <= kMaxModelBytes;
}

}  // namespace

Profile ProfileOf(std::string_view raw) {
    const std::string id = NormalizeSpace(raw);
    std::string lower = id;
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // ZUGFeRD 1.0 (before the standard: its own profiles, all of them whole invoices).
    if (lower.starts_with("urn:ferd:crossindustrydocument:invoice:1p0")) {
        for (const char *profile : {"basic", "comfort", "extended"})
            if (lower.ends_with(std::string(":") + profile)) {
                std::string upper = profile;
                for (char &c : upper)
                    c = char(std::toupper(static_cast<unsigned char>(c)));
                return {"ZUGFeRD 1.0", upper, true};
            }
        return {"ZUGFeRD 1.0", "unbekannt", true};
    }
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
        // The extension names its own version after the core's; the core's is the first.
        return {version.empty() ? "XRechnung" : "XRechnung " + version, "XRechnung", true};
    }
    if (Contains(lower, "peppol.eu"))
        return {"Peppol BIS Billing 3.0", "EN 16931", true};
    if (lower == "urn:cen.eu:en16931:2017")
        return {"EN 16931", "EN 16931", true};
    // Another national or sector specification on the standard: named by its own part.
    if (lower.starts_with("urn:cen.eu:en16931:2017"))
        return {"EN 16931 (" + Shortened(id) + ")", "EN 16931", true};
    return {id.empty() ? "unbekannt" : Shortened(id), "unbekannt", true};
}

std::string IncompleteProfileNote(const Profile &profile) {
    return "Kein vollständiger E-Rechnungsinhalt (Profil " + profile.profile + ")";
}

std::string RulesNotApplicableNote(const Profile &profile) {
    return "Prüfung nach EN 16931 nicht anwendbar (" + profile.specification + " ist älter als die Norm)";
}

std::string ProfileNote(const Profile &profile) {
    if (!profile.standardRules)
        return RulesNotApplicableNote(profile);
    return profile.complete ? std::string() : IncompleteProfileNote(profile);
}

bool IsInvoiceAttachmentName(std::string_view name) {
    std::string lower(name);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "factur-x.xml" || lower == "zugferd-invoice.xml" || lower == "xrechnung.xml";
}

std::vector<size_t> InvoiceCandidates(const std::vector<AttachmentEntry> &attachments) {
    std::vector<size_t> chosen;
    const auto fits = [](const AttachmentEntry &a) { return a.size < 0 || a.size <= (long long)(kMaxXmlBytes); };
    const auto isXml = [](const AttachmentEntry &a) {
        std::string lower(a.name);
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return lower.ends_with(".xml") || a.mimeType.find("xml") != std::string_view::npos;
    };
    for (const bool named : {true, false})
        for (size_t i = 0; i < attachments.size() && chosen.size() < kMaxInvoiceCandidates; ++i)
            if (fits(attachments[i]) && IsInvoiceAttachmentName(attachments[i].name) == named && (named || isXml(attachments[i])))
                chosen.push_back(i);
    return chosen;
}

std::string SyntaxName(Syntax syntax) {
    switch (syntax) {
    case Syntax::UblInvoice:
        return "UBL-Rechnung";
    case Syntax::UblCreditNote:
        return "UBL-Gutschrift";
    case Syntax::Cii:
        return "CII-Rechnung";
    case Syntax::Zugferd1:
        return "ZUGFeRD-1.0-Rechnung";
    }
    return {};
}

namespace {

ReadResult ReadDocument(std::optional<XmlDocument> document, ReadResult result);

}  // namespace

ReadResult ReadInvoice(std::string_view bytes) {
    ReadResult result;
    auto document = XmlDocument::Parse(bytes, &result.reason);
    return ReadDocument(std::move(document), std::move(result));
}

ReadResult ReadInvoiceTaking(std::string &&bytes) {
    ReadResult result;
    auto document = XmlDocument::Parse(bytes, &result.reason);
    // The tree holds what is read from here on: the bytes go before the model is made.
    std::string().swap(bytes);
    return ReadDocument(std::move(document), std::move(result));
}

namespace {

ReadResult ReadDocument(std::optional<XmlDocument> document, ReadResult result) {
    if (!document)
        return result;
    if (!ModelFits(*document)) {
        result.reason = "zu viele Positionen und Gruppen (Rechnungsdaten über " + std::to_string(kMaxModelBytes >> 20) + " MB)";
        return result;
    }
    const XmlElement root = document->Root();
    ReadContext context;
    if (root.Name() == "Invoice" && root.Namespace() == kUblInvoice)
        result.invoice = ReadUbl(root, Syntax::UblInvoice, context);
    else if (root.Name() == "CreditNote" && root.Namespace() == kUblCreditNote)
        result.invoice = ReadUbl(root, Syntax::UblCreditNote, context);
    else if (root.Name() == "CrossIndustryInvoice" && root.Namespace() == kCii)
        result.invoice = ReadCii(root, context);
    else if (root.Name() == "CrossIndustryDocument" && root.Namespace() == kZugferd1)
        result.invoice = ReadCii(root, context, true);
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
    if (result.invoice.syntax == Syntax::Zugferd1) {
        // Told by its root, whatever its BT-24 says; the standard's rules came after it.
        result.profile.specification = "ZUGFeRD 1.0";
        result.profile.standardRules = false;
    }
    return result;
}

}  // namespace

}  // namespace einvoice
