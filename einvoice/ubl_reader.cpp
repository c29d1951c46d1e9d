// UBL 2.1 Invoice and CreditNote into the model, after the standard's syntax binding.
#include "einvoice/syntax_readers.h"

namespace einvoice {
namespace {

// Reads the scheme's ID through Normalized and then upper-cases it byte by byte, so "vat" or "Vat"
// count as VAT as well. The unsigned char cast keeps bytes above 127 in the range std::toupper
// accepts.
bool IsVatScheme(const XmlElement &taxScheme) {
    std::string id = Normalized(ReadContext::TextOf(taxScheme.Child("ID")));
    for (char &c : id)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return id == "VAT";
}

// Reads one UBL element into one model type at a time. Each reader takes the element and the
// `where` path that the caller built for it, and stores that path on the result. Numbers and
// amounts go through the shared ReadContext, while plain texts use its static helpers.
class UblReader {
public:
    explicit UblReader(ReadContext &context) : context_(context) {}

    // Each field comes from its own child. Path follows the first child at each step, so only the
    // first AddressLine/Line reaches line3, and any further address lines are not read.
    Address ReadAddress(const XmlElement &e, const std::string &where) {
        Address a;
        a.line1 = ReadContext::TextOf(e.Child("StreetName"));
        a.line2 = ReadContext::TextOf(e.Child("AdditionalStreetName"));
        a.line3 = ReadContext::TextOf(e.Path("AddressLine/Line"));
        a.city = ReadContext::TextOf(e.Child("CityName"));
        a.postCode = ReadContext::TextOf(e.Child("PostalZone"));
        a.subdivision = ReadContext::TextOf(e.Child("CountrySubentity"));
        a.countryCode = ReadContext::TextOf(e.Path("Country/IdentificationCode"));
        a.where = where;
        return a;
    }

    // An absent element gives nullopt rather than an empty category. The rate's raw text is kept
    // in rateText beside the parsed number, and scheme holds the raw TaxScheme/ID while vatScheme
    // holds the case-insensitive VAT test.
    std::optional<VatCategory> ReadCategory(const XmlElement &e) {
        if (!e)
            return std::nullopt;
        VatCategory c;
        c.code = ReadContext::TextOf(e.Child("ID"));
        c.rate = context_.NumberOf(e.Child("Percent"), &c.rateText);
        c.scheme = ReadContext::TextOf(e.Path("TaxScheme/ID"));
        c.vatScheme = IsVatScheme(e.Child("TaxScheme"));
        return c;
    }

    // The caller passes the Party child, which may be a null element. Child on a null element
    // returns null and Children returns an empty list, so a missing Party yields a Party with only
    // `where` filled from this reader.
    Party ReadParty(const XmlElement &e, const std::string &where) {
        Party p;
        p.where = where;
        p.electronicAddress = IdentifierOf(e.Child("EndpointID"));
        // Only identifiers that IdentifierOf accepts are kept, so an identification without a
        // usable ID adds no entry.
        for (const XmlElement &id : e.Children("PartyIdentification"))
            if (auto identifier = IdentifierOf(id.Child("ID")))
                p.identifiers.push_back(*identifier);
        p.tradingName = ReadContext::TextOf(e.Path("PartyName/Name"));
        if (const XmlElement address = e.Child("PostalAddress"))
            p.address = ReadAddress(address, ReadContext::Where(where, address));
        // Schemes without a CompanyID are skipped. Every VAT scheme adds to vatIds, while each
        // non-VAT scheme overwrites taxRegistrationId, so with two non-VAT schemes the later one
        // wins.
        for (const XmlElement &scheme : e.Children("PartyTaxScheme")) {
            const Text id = ReadContext::TextOf(scheme.Child("CompanyID"));
            if (!id)
                continue;
            if (IsVatScheme(scheme.Child("TaxScheme")))
                p.vatIds.push_back(*id);
            else
                p.taxRegistrationId = id;
        }
        // The party's name comes only from the legal entity's RegistrationName; PartyName/Name
        // went to tradingName above.
        if (const XmlElement legal = e.Child("PartyLegalEntity")) {
            p.name = ReadContext::TextOf(legal.Child("RegistrationName"));
            p.legalRegistrationId = IdentifierOf(legal.Child("CompanyID"));
            p.legalForm = ReadContext::TextOf(legal.Child("CompanyLegalForm"));
        }
        // A contact is only created when the Contact element exists, even if all three of its
        // texts are absent.
        if (const XmlElement contact = e.Child("Contact"))
            p.contact = Contact{ReadContext::TextOf(contact.Child("Name")), ReadContext::TextOf(contact.Child("Telephone")),
                                ReadContext::TextOf(contact.Child("ElectronicMail"))};
        return p;
    }

    Period ReadPeriod(const XmlElement &e, const std::string &where) {
        return Period{ReadContext::TextOf(e.Child("StartDate")), ReadContext::TextOf(e.Child("EndDate")),
                      ReadContext::TextOf(e.Child("DescriptionCode")), where};
    }

    // The raw indicator text is kept. After Normalized, "true" or "1" mean a charge and "false" or
    // "0" mean an allowance. Any other value, such as "yes", leaves charge false and kindGiven
    // false, so it stays distinguishable from a stated allowance.
    AllowanceCharge ReadAllowanceCharge(const XmlElement &e, const std::string &where) {
        AllowanceCharge ac;
        ac.indicator = ReadContext::TextOf(e.Child("ChargeIndicator"));
        const std::string indicator = Normalized(ac.indicator);
        ac.charge = indicator == "true" || indicator == "1";
        ac.kindGiven = ac.charge || indicator == "false" || indicator == "0";
        ac.amount = context_.AmountOf(e.Child("Amount"));
        ac.baseAmount = context_.AmountOf(e.Child("BaseAmount"));
        // MultiplierFactorNumeric is read as the percentage, with its raw text kept in
        // percentageText.
        ac.percentage = context_.NumberOf(e.Child("MultiplierFactorNumeric"), &ac.percentageText);
        ac.vat = ReadCategory(e.Child("TaxCategory"));
        ac.reason = ReadContext::TextOf(e.Child("AllowanceChargeReason"));
        ac.reasonCode = ReadContext::TextOf(e.Child("AllowanceChargeReasonCode"));
        ac.where = where;
        return ac;
    }

    // creditNote only decides which quantity element is tried first; everything else reads the
    // same for both line kinds.
    Line ReadLine(const XmlElement &e, const std::string &where, bool creditNote) {
        Line l;
        l.where = where;
        l.id = ReadContext::TextOf(e.Child("ID"));
        l.note = ReadContext::TextOf(e.Child("Note"));
        // Only the line's first DocumentReference is examined, and it becomes the object
        // identifier only when its type code is "130" after NormalizeSpace. A missing reference
        // yields an empty code and no match.
        if (const XmlElement reference = e.Child("DocumentReference");
            NormalizeSpace(reference.Child("DocumentTypeCode").Text()) == "130")
            l.objectId = IdentifierOf(reference.Child("ID"));
        // A credit note prefers CreditedQuantity and an invoice prefers InvoicedQuantity; each
        // falls back to the other, so a line of the other document's kind still gets its quantity
        // and unitCode.
        XmlElement quantity = e.Child(creditNote ? "CreditedQuantity" : "InvoicedQuantity");
        if (!quantity)
            quantity = e.Child(creditNote ? "InvoicedQuantity" : "CreditedQuantity");
        l.quantity = context_.NumberOf(quantity, &l.quantityText);
        l.unitCode = ReadContext::AttributeOf(quantity, "unitCode");
        l.netAmount = context_.AmountOf(e.Child("LineExtensionAmount"));
        l.accountingReference = ReadContext::TextOf(e.Child("AccountingCost"));
        l.orderLineReference = ReadContext::TextOf(e.Path("OrderLineReference/LineID"));
        if (const XmlElement period = e.Child("InvoicePeriod"))
            l.period = ReadPeriod(period, ReadContext::Where(where, period));
        // Positions passed to Where count from 1 within this line, one run per repeated element
        // name.
        size_t index = 0;
        for (const XmlElement &ac : e.Children("AllowanceCharge"))
            l.allowancesCharges.push_back(ReadAllowanceCharge(ac, ReadContext::Where(where, ac, ++index)));
        if (const XmlElement price = e.Child("Price")) {
            Price p;
            p.where = ReadContext::Where(where, price);
            p.netPrice = context_.AmountOf(price.Child("PriceAmount"));
            const XmlElement base = price.Child("BaseQuantity");
            p.baseQuantity = context_.NumberOf(base, &p.baseQuantityText);
            p.baseQuantityUnit = ReadContext::AttributeOf(base, "unitCode");
            // Only the first AllowanceCharge under Price is read: its Amount is the price discount
            // and its BaseAmount is taken as the gross price.
            if (const XmlElement discount = price.Child("AllowanceCharge")) {
                p.discount = context_.AmountOf(discount.Child("Amount"));
                p.grossPrice = context_.AmountOf(discount.Child("BaseAmount"));
            }
            l.price = p;
        }
        // The item may be a null element; the lookups below then yield absent texts and empty
        // lists instead of failing.
        const XmlElement item = e.Child("Item");
        l.item.name = ReadContext::TextOf(item.Child("Name"));
        l.item.description = ReadContext::TextOf(item.Child("Description"));
        l.item.sellerId = ReadContext::TextOf(item.Path("SellersItemIdentification/ID"));
        l.item.buyerId = ReadContext::TextOf(item.Path("BuyersItemIdentification/ID"));
        for (const XmlElement &id : item.Children("StandardItemIdentification"))
            if (auto identifier = IdentifierOf(id.Child("ID")))
                l.item.standardIds.push_back(*identifier);
        for (const XmlElement &c : item.Children("CommodityClassification"))
            if (auto identifier = IdentifierOf(c.Child("ItemClassificationCode"), "listID"))
                l.item.classifications.push_back(*identifier);
        l.item.originCountry = ReadContext::TextOf(item.Path("OriginCountry/IdentificationCode"));
        // Children only returns existing elements, so ReadCategory never gives nullopt here and
        // the dereference holds.
        for (const XmlElement &category : item.Children("ClassifiedTaxCategory"))
            l.vat.push_back(*ReadCategory(category));
        // The counter is reset so that item attributes are numbered from 1. Their path is built
        // under "/cac:Item" by hand because no `where` is computed for the item itself.
        index = 0;
        for (const XmlElement &property : item.Children("AdditionalItemProperty"))
            l.item.attributes.push_back(ItemAttribute{ReadContext::TextOf(property.Child("Name")),
                                                      ReadContext::TextOf(property.Child("Value")),
                                                      ReadContext::Where(where + "/cac:Item", property, ++index)});
        return l;
    }

    // The invoiced object (130) and every other referenced document, with its attachment.
    static void ReadReferencedDocuments(const XmlElement &root, const std::string &w, Invoice &inv) {
        // Each AdditionalDocumentReference gets its position, counted from 1, whether or not it is
        // the invoiced object.
        size_t index = 0;
        for (const XmlElement &doc : root.Children("AdditionalDocumentReference")) {
            const std::string where = ReadContext::Where(w, doc, ++index);
            // A type code of "130" marks the invoiced object. If several appear, the last one's ID
            // stays in invoicedObjectId, and every one with a blank ID has its path recorded.
            // `continue` keeps these references out of documents.
            if (NormalizeSpace(doc.Child("DocumentTypeCode").Text()) == "130") {
                inv.invoicedObjectId = IdentifierOf(doc.Child("ID"));
                if (!NonBlank(ReadContext::TextOf(doc.Child("ID"))))
                    inv.blankObjectReferences.push_back(where);
                continue;
            }
            inv.documents.push_back(ReferencedDocument(where, doc.Child("ID"), doc.Child("DocumentDescription"),
                                                       doc.Path("Attachment/ExternalReference/URI"),
                                                       doc.Path("Attachment/EmbeddedDocumentBinaryObject")));
            // typeCode and externalReferenceGiven are set on the element just appended. An
            // ExternalReference without a URI still counts as given.
            inv.documents.back().typeCode = ReadContext::TextOf(doc.Child("DocumentTypeCode"));
            inv.documents.back().externalReferenceGiven = bool(doc.Path("Attachment/ExternalReference"));
        }
    }

private:
    // The reader holds only a reference, so the ReadContext must outlive it.
    ReadContext &context_;
};

}  // namespace

// Fills the invoice in the order the root's parts are read, reusing one UblReader for parties,
// periods, categories, allowances and lines. All paths derive from the root's path.
Invoice ReadUbl(const XmlElement &root, Syntax syntax, ReadContext &context) {
    UblReader reader(context);
    // A credit note differs only in the element names chosen below: the due date, the type code
    // and the preferred quantity.
    const bool creditNote = syntax == Syntax::UblCreditNote;
    Invoice inv;
    inv.syntax = syntax;
    // The root path uses the prefixed name as written: for example "/ubl:Invoice" if the root had
    // the prefix ubl, or "/Invoice" with no prefix.
    inv.where = "/" + root.QualifiedName();
    const std::string &w = inv.where;
    inv.specificationId = ReadContext::TextOf(root.Child("CustomizationID"));
    inv.businessProcess = ReadContext::TextOf(root.Child("ProfileID"));
    inv.number = ReadContext::TextOf(root.Child("ID"));
    inv.issueDate = ReadContext::TextOf(root.Child("IssueDate"));
    // A credit note's due date comes from the first PaymentMeans/PaymentDueDate, while an
    // invoice's comes from its own DueDate.
    inv.dueDate = ReadContext::TextOf(creditNote ? root.Path("PaymentMeans/PaymentDueDate") : root.Child("DueDate"));
    inv.typeCode = ReadContext::TextOf(root.Child(creditNote ? "CreditNoteTypeCode" : "InvoiceTypeCode"));
    // Text() joins only the note's own text segments, so text inside child elements is left out,
    // and no subject code is read.
    for (const XmlElement &note : root.Children("Note"))
        inv.notes.push_back(Note{std::nullopt, note.Text()});
    inv.taxPointDate = ReadContext::TextOf(root.Child("TaxPointDate"));
    inv.currency = ReadContext::TextOf(root.Child("DocumentCurrencyCode"));
    inv.vatCurrency = ReadContext::TextOf(root.Child("TaxCurrencyCode"));
    inv.buyerAccountingReference = ReadContext::TextOf(root.Child("AccountingCost"));
    inv.buyerReference = ReadContext::TextOf(root.Child("BuyerReference"));
    // The tax point date code is taken from the period's DescriptionCode, so it stays absent
    // without an InvoicePeriod.
    if (const XmlElement period = root.Child("InvoicePeriod")) {
        inv.period = reader.ReadPeriod(period, ReadContext::Where(w, period));
        inv.taxPointDateCode = inv.period->descriptionCode;
    }
    inv.purchaseOrderReference = ReadContext::TextOf(root.Path("OrderReference/ID"));
    inv.salesOrderReference = ReadContext::TextOf(root.Path("OrderReference/SalesOrderID"));
    size_t index = 0;
    // One entry is added per BillingReference even when it has no InvoiceDocumentReference;
    // bool(reference) records whether that element was present.
    for (const XmlElement &billing : root.Children("BillingReference")) {
        const XmlElement reference = billing.Child("InvoiceDocumentReference");
        inv.precedingInvoices.push_back(PrecedingInvoice{ReadContext::TextOf(reference.Child("ID")),
                                                         ReadContext::TextOf(reference.Child("IssueDate")), bool(reference),
                                                         ReadContext::Where(w, billing, ++index)});
    }
    inv.despatchAdviceReference = ReadContext::TextOf(root.Path("DespatchDocumentReference/ID"));
    inv.receivingAdviceReference = ReadContext::TextOf(root.Path("ReceiptDocumentReference/ID"));
    inv.tenderReference = ReadContext::TextOf(root.Path("OriginatorDocumentReference/ID"));
    inv.contractReference = ReadContext::TextOf(root.Path("ContractDocumentReference/ID"));
    inv.projectReference = ReadContext::TextOf(root.Path("ProjectReference/ID"));
    UblReader::ReadReferencedDocuments(root, w, inv);
    // The seller's and buyer's paths point at the AccountingSupplierParty or
    // AccountingCustomerParty element, not at the Party inside it.
    if (const XmlElement seller = root.Child("AccountingSupplierParty")) {
        const std::string where = ReadContext::Where(w, seller);
        inv.seller = reader.ReadParty(seller.Child("Party"), where);
    }
    if (const XmlElement buyer = root.Child("AccountingCustomerParty"))
        inv.buyer = reader.ReadParty(buyer.Child("Party"), ReadContext::Where(w, buyer));
    if (const XmlElement payee = root.Child("PayeeParty")) {
        Payee p;
        p.where = ReadContext::Where(w, payee);
        p.name = ReadContext::TextOf(payee.Path("PartyName/Name"));
        for (const XmlElement &id : payee.Children("PartyIdentification"))
            if (auto identifier = IdentifierOf(id.Child("ID")))
                p.identifiers.push_back(*identifier);
        p.legalRegistrationId = IdentifierOf(payee.Path("PartyLegalEntity/CompanyID"));
        inv.payee = p;
    }
    if (const XmlElement rep = root.Child("TaxRepresentativeParty")) {
        TaxRepresentative t;
        t.where = ReadContext::Where(w, rep);
        t.name = ReadContext::TextOf(rep.Path("PartyName/Name"));
        // Only VAT schemes that carry a CompanyID add a VAT identifier for the tax representative.
        for (const XmlElement &scheme : rep.Children("PartyTaxScheme"))
            if (IsVatScheme(scheme.Child("TaxScheme")))
                if (const Text id = ReadContext::TextOf(scheme.Child("CompanyID")))
                    t.vatIds.push_back(*id);
        if (const XmlElement address = rep.Child("PostalAddress"))
            t.address = reader.ReadAddress(address, ReadContext::Where(t.where, address));
        inv.taxRepresentative = t;
    }
    if (const XmlElement delivery = root.Child("Delivery")) {
        Delivery d;
        d.where = ReadContext::Where(w, delivery);
        d.actualDate = ReadContext::TextOf(delivery.Child("ActualDeliveryDate"));
        const XmlElement location = delivery.Child("DeliveryLocation");
        d.locationId = IdentifierOf(location.Child("ID"));
        // The location's segment is appended by hand as the first DeliveryLocation. Without a
        // DeliveryLocation, location is null and no address is read.
        if (const XmlElement address = location.Child("Address"))
            d.address = reader.ReadAddress(address, ReadContext::Where(d.where + "/cac:DeliveryLocation[1]", address));
        d.name = ReadContext::TextOf(delivery.Path("DeliveryParty/PartyName/Name"));
        inv.delivery = d;
    }
    index = 0;
    // Each PaymentMeans becomes its own instruction. cardGiven and mandateGiven record whether
    // those elements are present apart from whether their texts are.
    for (const XmlElement &means : root.Children("PaymentMeans")) {
        PaymentInstructions p;
        p.where = ReadContext::Where(w, means, ++index);
        const XmlElement code = means.Child("PaymentMeansCode");
        p.meansCode = ReadContext::TextOf(code);
        p.meansText = ReadContext::AttributeOf(code, "name");
        p.remittanceInformation = ReadContext::TextOf(means.Child("PaymentID"));
        size_t accountIndex = 0;
        for (const XmlElement &account : means.Children("PayeeFinancialAccount"))
            p.creditTransfers.push_back(CreditTransfer{ReadContext::TextOf(account.Child("ID")),
                                                       ReadContext::TextOf(account.Child("Name")),
                                                       ReadContext::TextOf(account.Path("FinancialInstitutionBranch/ID")), false,
                                                       ReadContext::Where(p.where, account, ++accountIndex)});
        p.cardAccountNumber = ReadContext::TextOf(means.Path("CardAccount/PrimaryAccountNumberID"));
        p.cardHolderName = ReadContext::TextOf(means.Path("CardAccount/HolderName"));
        p.cardGiven = bool(means.Child("CardAccount"));
        p.mandateGiven = bool(means.Child("PaymentMandate"));
        p.mandateReference = ReadContext::TextOf(means.Path("PaymentMandate/ID"));
        p.debitedAccountId = ReadContext::TextOf(means.Path("PaymentMandate/PayerFinancialAccount/ID"));
        inv.payments.push_back(std::move(p));
    }
    // Only the first PaymentTerms/Note is read.
    inv.paymentTerms = ReadContext::TextOf(root.Path("PaymentTerms/Note"));
    index = 0;
    for (const XmlElement &ac : root.Children("AllowanceCharge"))
        inv.allowancesCharges.push_back(reader.ReadAllowanceCharge(ac, ReadContext::Where(w, ac, ++index)));
    index = 0;
    // Each TaxTotal keeps its subtotals in document order. A subtotal without TaxCategory gets no
    // category, and its exemption reasons read from the null element as absent.
    for (const XmlElement &total : root.Children("TaxTotal")) {
        VatTotal t;
        t.where = ReadContext::Where(w, total, ++index);
        t.amount = context.AmountOf(total.Child("TaxAmount"));
        size_t subIndex = 0;
        for (const XmlElement &sub : total.Children("TaxSubtotal")) {
            VatBreakdown b;
            b.where = ReadContext::Where(t.where, sub, ++subIndex);
            b.taxableAmount = context.AmountOf(sub.Child("TaxableAmount"));
            b.taxAmount = context.AmountOf(sub.Child("TaxAmount"));
            const XmlElement category = sub.Child("TaxCategory");
            b.category = reader.ReadCategory(category);
            b.exemptionReason = ReadContext::TextOf(category.Child("TaxExemptionReason"));
            b.exemptionReasonCode = ReadContext::TextOf(category.Child("TaxExemptionReasonCode"));
            t.breakdown.push_back(std::move(b));
        }
        inv.vatTotals.push_back(std::move(t));
    }
    // Totals exist only when LegalMonetaryTotal is present; each sum inside may still be absent.
    if (const XmlElement sums = root.Child("LegalMonetaryTotal")) {
        Totals t;
        t.where = ReadContext::Where(w, sums);
        t.lineNetSum = context.AmountOf(sums.Child("LineExtensionAmount"));
        t.totalWithoutVat = context.AmountOf(sums.Child("TaxExclusiveAmount"));
        t.totalWithVat = context.AmountOf(sums.Child("TaxInclusiveAmount"));
        t.allowancesSum = context.AmountOf(sums.Child("AllowanceTotalAmount"));
        t.chargesSum = context.AmountOf(sums.Child("ChargeTotalAmount"));
        t.paidAmount = context.AmountOf(sums.Child("PrepaidAmount"));
        t.roundingAmount = context.AmountOf(sums.Child("PayableRoundingAmount"));
        t.amountDue = context.AmountOf(sums.Child("PayableAmount"));
        inv.totals = t;
    }
    index = 0;
    // Either kind of line is read in either document, as the rules' contexts name both.
    // Made to measure: a vector of thousands of lines that doubles holds them twice for a moment.
    const std::vector<XmlElement> kinds[] = {root.Children("InvoiceLine"), root.Children("CreditNoteLine")};
    inv.lines.reserve(kinds[0].size() + kinds[1].size());
    // InvoiceLine elements come before CreditNoteLine elements, and positions restart for each
    // name. For example, after three InvoiceLines the first CreditNoteLine still gets position 1,
    // matching its own element name in the path.
    for (const std::vector<XmlElement> &lines : kinds) {
        index = 0;
        for (const XmlElement &line : lines)
            inv.lines.push_back(reader.ReadLine(line, ReadContext::Where(w, line, ++index), creditNote));
    }
    return inv;
}

}  // namespace einvoice
