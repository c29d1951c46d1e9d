// UN/CEFACT Cross Industry Invoice (D16B) into the model, after the standard's syntax binding.
#include "einvoice/syntax_readers.h"

namespace einvoice {
namespace {

// Format 102 (CCYYMMDD) as an ISO date; any other form stays as written.
Text DateOf(const XmlElement &element) {
    if (!element)
        return std::nullopt;
    const std::string text = NormalizeSpace(element.Text());
    if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos)
        return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
    return text;
}

// Where CII (D16B) and ZUGFeRD 1.0, its predecessor of the same design, name things apart.
struct CiiNames {
    std::string_view documentContext, document, transaction;
    std::string_view agreement, delivery, settlement, summation;
    std::string_view lineAgreement, lineDelivery, lineSettlement, lineSummation;
    std::string_view documentId;  // a referenced document's number
    std::string_view despatchAdvice;
};

constexpr CiiNames kCii = {"ExchangedDocumentContext", "ExchangedDocument", "SupplyChainTradeTransaction",
                           "ApplicableHeaderTradeAgreement", "ApplicableHeaderTradeDelivery", "ApplicableHeaderTradeSettlement",
                           "SpecifiedTradeSettlementHeaderMonetarySummation",
                           "SpecifiedLineTradeAgreement", "SpecifiedLineTradeDelivery", "SpecifiedLineTradeSettlement",
                           "SpecifiedTradeSettlementLineMonetarySummation", "IssuerAssignedID", "DespatchAdviceReferencedDocument"};
constexpr CiiNames kZugferd1 = {"SpecifiedExchangedDocumentContext", "HeaderExchangedDocument", "SpecifiedSupplyChainTradeTransaction",
                                "ApplicableSupplyChainTradeAgreement", "ApplicableSupplyChainTradeDelivery",
                                "ApplicableSupplyChainTradeSettlement", "SpecifiedTradeSettlementMonetarySummation",
                                "SpecifiedSupplyChainTradeAgreement", "SpecifiedSupplyChainTradeDelivery",
                                "SpecifiedSupplyChainTradeSettlement", "SpecifiedTradeSettlementMonetarySummation", "ID",
                                "DeliveryNoteReferencedDocument"};

class CiiReader {
public:
    CiiReader(ReadContext &context, const CiiNames &names) : context_(context), n_(names) {}

    Address ReadAddress(const XmlElement &e, const std::string &where) {
        Address a;
        a.line1 = ReadContext::TextOf(e.Child("LineOne"));
        a.line2 = ReadContext::TextOf(e.Child("LineTwo"));
        a.line3 = ReadContext::TextOf(e.Child("LineThree"));
        a.city = ReadContext::TextOf(e.Child("CityName"));
        a.postCode = ReadContext::TextOf(e.Child("PostcodeCode"));
        a.subdivision = ReadContext::TextOf(e.Child("CountrySubDivisionName"));
        a.countryCode = ReadContext::TextOf(e.Child("CountryID"));
        a.where = where;
        return a;
    }

    // ApplicableTradeTax or CategoryTradeTax: the category, its rate and whether it is VAT.
    std::optional<VatCategory> ReadCategory(const XmlElement &e) {
        if (!e)
            return std::nullopt;
        VatCategory c;
        c.code = ReadContext::TextOf(e.Child("CategoryCode"));
        XmlElement rate = e.Child("RateApplicablePercent");
        if (!rate)
            rate = e.Child("ApplicablePercent");
        c.rate = context_.NumberOf(rate, &c.rateText);
        c.scheme = ReadContext::TextOf(e.Child("TypeCode"));
        // The CEN artefact asks upper-case(TypeCode) = 'VAT', without normalize-space.
        std::string scheme = c.scheme.value_or("");
        for (char &ch : scheme)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        c.vatScheme = scheme == "VAT";
        c.wholeTextIsVat = e.StringValue() == "VAT";
        return c;
    }

    Party ReadParty(const XmlElement &e, const std::string &where) {
        Party p;
        p.where = where;
        for (const XmlElement &id : e.Children("ID"))
            p.identifiers.push_back(*IdentifierOf(id));
        for (const XmlElement &id : e.Children("GlobalID"))
            p.identifiers.push_back(*IdentifierOf(id));
        p.name = ReadContext::TextOf(e.Child("Name"));
        p.legalForm = ReadContext::TextOf(e.Child("Description"));
        if (const XmlElement legal = e.Child("SpecifiedLegalOrganization")) {
            p.legalRegistrationId = IdentifierOf(legal.Child("ID"));
            p.tradingName = ReadContext::TextOf(legal.Child("TradingBusinessName"));
        }
        if (const XmlElement contact = e.Child("DefinedTradeContact")) {
            // BT-41 is the person or, where that is blank, the department.
            Text point = ReadContext::TextOf(contact.Child("PersonName"));
            if (!NonBlank(point))
                if (const Text department = ReadContext::TextOf(contact.Child("DepartmentName")))
                    point = department;
            p.contact = Contact{point, ReadContext::TextOf(contact.Path("TelephoneUniversalCommunication/CompleteNumber")),
                                ReadContext::TextOf(contact.Path("EmailURIUniversalCommunication/URIID"))};
        }
        if (const XmlElement address = e.Child("PostalTradeAddress"))
            p.address = ReadAddress(address, ReadContext::Where(where, address));
        p.electronicAddress = IdentifierOf(e.Path("URIUniversalCommunication/URIID"));
        for (const XmlElement &registration : e.Children("SpecifiedTaxRegistration")) {
            const XmlElement id = registration.Child("ID");
            const std::string scheme = NormalizeSpace(id.Attribute("schemeID").value_or(""));
            if (scheme == "VA")
                p.vatIds.push_back(id.Text());
            else if (scheme == "FC")
                p.taxRegistrationId = id.Text();
        }
        return p;
    }

    Period ReadPeriod(const XmlElement &e, const std::string &where) {
        return Period{DateOf(e.Path("StartDateTime/DateTimeString")), DateOf(e.Path("EndDateTime/DateTimeString")),
                      std::nullopt, where};
    }

    AllowanceCharge ReadAllowanceCharge(const XmlElement &e, const std::string &where) {
        AllowanceCharge ac;
        ac.indicator = ReadContext::TextOf(e.Path("ChargeIndicator/Indicator"));
        ac.charge = ac.indicator == "true";
        ac.kindGiven = ac.charge || ac.indicator == "false";
        ac.amount = context_.AmountOf(e.Child("ActualAmount"));
        ac.baseAmount = context_.AmountOf(e.Child("BasisAmount"));
        ac.percentage = context_.NumberOf(e.Child("CalculationPercent"), &ac.percentageText);
        ac.vat = ReadCategory(e.Child("CategoryTradeTax"));
        ac.reason = ReadContext::TextOf(e.Child("Reason"));
        ac.reasonCode = ReadContext::TextOf(e.Child("ReasonCode"));
        ac.where = where;
        return ac;
    }

    Line ReadLine(const XmlElement &e, const std::string &where) {
        Line l;
        l.where = where;
        const XmlElement document = e.Child("AssociatedDocumentLineDocument");
        l.id = ReadContext::TextOf(document.Child("LineID"));
        l.note = ReadContext::TextOf(document.Path("IncludedNote/Content"));
        const XmlElement product = e.Child("SpecifiedTradeProduct");
        l.item.name = ReadContext::TextOf(product.Child("Name"));
        l.item.description = ReadContext::TextOf(product.Child("Description"));
        l.item.sellerId = ReadContext::TextOf(product.Child("SellerAssignedID"));
        l.item.buyerId = ReadContext::TextOf(product.Child("BuyerAssignedID"));
        for (const XmlElement &id : product.Children("GlobalID"))
            l.item.standardIds.push_back(*IdentifierOf(id));
        for (const XmlElement &c : product.Children("DesignatedProductClassification"))
            if (auto identifier = IdentifierOf(c.Child("ClassCode"), "listID"))
                l.item.classifications.push_back(*identifier);
        l.item.originCountry = ReadContext::TextOf(product.Path("OriginTradeCountry/ID"));
        size_t index = 0;
        for (const XmlElement &property : product.Children("ApplicableProductCharacteristic"))
            l.item.attributes.push_back(ItemAttribute{ReadContext::TextOf(property.Child("Description")),
                                                      ReadContext::TextOf(property.Child("Value")),
                                                      ReadContext::Where(where, property, ++index)});
        const XmlElement agreement = e.Child(n_.lineAgreement);
        l.orderLineReference = ReadContext::TextOf(agreement.Path("BuyerOrderReferencedDocument/LineID"));
        const XmlElement net = agreement.Child("NetPriceProductTradePrice");
        const XmlElement gross = agreement.Child("GrossPriceProductTradePrice");
        if (net || gross) {
            Price p;
            p.where = ReadContext::Where(where, net ? net : gross);
            p.netPrice = context_.AmountOf(net.Child("ChargeAmount"));
            const XmlElement base = net.Child("BasisQuantity");
            p.baseQuantity = context_.NumberOf(base, &p.baseQuantityText);
            p.baseQuantityUnit = ReadContext::AttributeOf(base, "unitCode");
            const XmlElement grossBase = gross.Child("BasisQuantity");
            p.grossBaseQuantityText = ReadContext::TextOf(grossBase);
            p.grossBaseQuantityUnit = ReadContext::AttributeOf(grossBase, "unitCode");
            p.grossPrice = context_.AmountOf(gross.Child("ChargeAmount"));
            p.discount = context_.AmountOf(gross.Path("AppliedTradeAllowanceCharge/ActualAmount"));
            l.price = p;
        }
        const XmlElement quantity = e.Child(n_.lineDelivery).Child("BilledQuantity");
        l.quantity = context_.NumberOf(quantity, &l.quantityText);
        l.unitCode = ReadContext::AttributeOf(quantity, "unitCode");
        const XmlElement settlement = e.Child(n_.lineSettlement);
        for (const XmlElement &tax : settlement.Children("ApplicableTradeTax"))
            l.vat.push_back(*ReadCategory(tax));
        if (const XmlElement period = settlement.Child("BillingSpecifiedPeriod"))
            l.period = ReadPeriod(period, ReadContext::Where(where, period));
        index = 0;
        for (const XmlElement &ac : settlement.Children("SpecifiedTradeAllowanceCharge"))
            l.allowancesCharges.push_back(ReadAllowanceCharge(ac, ReadContext::Where(where, ac, ++index)));
        l.netAmount = context_.AmountOf(settlement.Child(n_.lineSummation).Child("LineTotalAmount"));
        for (const XmlElement &doc : settlement.Children("AdditionalReferencedDocument"))
            if (NormalizeSpace(doc.Child("TypeCode").Text()) == "130")
                if (const XmlElement id = doc.Child(n_.documentId))
                    l.objectId = Identifier{id.Text(), ReadContext::TextOf(doc.Child("ReferenceTypeCode"))};
        l.accountingReference = ReadContext::TextOf(settlement.Path("ReceivableSpecifiedTradeAccountingAccount/ID"));
        return l;
    }

    // The invoiced object (130), the tender (50) and every other referenced document of the
    // agreement, with its attachment.
    void ReadReferencedDocuments(const XmlElement &agreement, const std::string &aw, Invoice &inv) {
        size_t index = 0;
        for (const XmlElement &doc : agreement.Children("AdditionalReferencedDocument")) {
            const std::string where = ReadContext::Where(aw, doc, ++index);
            const std::string type = NormalizeSpace(doc.Child("TypeCode").Text());
            if (type == "130") {
                if (const XmlElement id = doc.Child(n_.documentId))
                    inv.invoicedObjectId = Identifier{id.Text(), ReadContext::TextOf(doc.Child("ReferenceTypeCode"))};
                continue;
            }
            if (type == "50") {
                inv.tenderReference = ReadContext::TextOf(doc.Child(n_.documentId));
                continue;
            }
            inv.documents.push_back(ReferencedDocument(where, doc.Child(n_.documentId), doc.Child("Name"), doc.Child("URIID"),
                                                       doc.Child("AttachmentBinaryObject")));
            inv.documents.back().typeCode = ReadContext::TextOf(doc.Child("TypeCode"));
        }
    }

    // The delivery's place and date and the advices that go with it; no delivery without either.
    void ReadDelivery(const XmlElement &delivery, const std::string &where, Invoice &inv) {
        Delivery d;
        d.where = where;
        const XmlElement shipTo = delivery.Child("ShipToTradeParty");
        d.name = ReadContext::TextOf(shipTo.Child("Name"));
        d.locationId = IdentifierOf(shipTo.Child("ID"));
        if (!d.locationId)
            d.locationId = IdentifierOf(shipTo.Child("GlobalID"));
        if (const XmlElement address = shipTo.Child("PostalTradeAddress"))
            d.address = ReadAddress(address, ReadContext::Where(d.where + "/ram:ShipToTradeParty[1]", address));
        d.actualDate = DateOf(delivery.Path("ActualDeliverySupplyChainEvent/OccurrenceDateTime/DateTimeString"));
        inv.despatchAdviceReference = ReadContext::TextOf(delivery.Child(n_.despatchAdvice).Child(n_.documentId));
        inv.receivingAdviceReference = ReadContext::TextOf(delivery.Child("ReceivingAdviceReferencedDocument").Child(n_.documentId));
        if (shipTo || d.actualDate)
            inv.delivery = d;
    }

    const CiiNames &Names() const { return n_; }

private:
    ReadContext &context_;
    const CiiNames &n_;
};

}  // namespace

Invoice ReadCii(const XmlElement &root, ReadContext &context, bool zugferd1) {
    const CiiNames &n = zugferd1 ? kZugferd1 : kCii;
    CiiReader reader(context, n);
    Invoice inv;
    inv.syntax = zugferd1 ? Syntax::Zugferd1 : Syntax::Cii;
    inv.where = "/" + root.QualifiedName();
    const std::string &w = inv.where;
    const XmlElement documentContext = root.Child(n.documentContext);
    inv.specificationId = ReadContext::TextOf(documentContext.Path("GuidelineSpecifiedDocumentContextParameter/ID"));
    inv.businessProcess = ReadContext::TextOf(documentContext.Path("BusinessProcessSpecifiedDocumentContextParameter/ID"));
    const XmlElement document = root.Child(n.document);
    inv.number = ReadContext::TextOf(document.Child("ID"));
    inv.typeCode = ReadContext::TextOf(document.Child("TypeCode"));
    inv.issueDate = DateOf(document.Path("IssueDateTime/DateTimeString"));
    for (const XmlElement &note : document.Children("IncludedNote"))
        inv.notes.push_back(Note{ReadContext::TextOf(note.Child("SubjectCode")), ReadContext::TextOf(note.Child("Content"))});
    const XmlElement transaction = root.Child(n.transaction);
    const std::string tw = transaction ? ReadContext::Where(w, transaction) : w;
    size_t index = 0;
    // Made to measure: a vector of thousands of lines that doubles holds them twice for a moment.
    const std::vector<XmlElement> lineElements = transaction.Children("IncludedSupplyChainTradeLineItem");
    inv.lines.reserve(lineElements.size());
    for (const XmlElement &line : lineElements)
        inv.lines.push_back(reader.ReadLine(line, ReadContext::Where(tw, line, ++index)));

    const XmlElement agreement = transaction.Child(n.agreement);
    const std::string aw = agreement ? ReadContext::Where(tw, agreement) : tw;
    inv.buyerReference = ReadContext::TextOf(agreement.Child("BuyerReference"));
    if (const XmlElement seller = agreement.Child("SellerTradeParty"))
        inv.seller = reader.ReadParty(seller, ReadContext::Where(aw, seller));
    if (const XmlElement buyer = agreement.Child("BuyerTradeParty"))
        inv.buyer = reader.ReadParty(buyer, ReadContext::Where(aw, buyer));
    if (const XmlElement rep = agreement.Child("SellerTaxRepresentativeTradeParty")) {
        const Party party = reader.ReadParty(rep, ReadContext::Where(aw, rep));
        inv.taxRepresentative = TaxRepresentative{party.name, party.vatIds, party.address, party.where};
    }
    inv.salesOrderReference = ReadContext::TextOf(agreement.Child("SellerOrderReferencedDocument").Child(n.documentId));
    inv.purchaseOrderReference = ReadContext::TextOf(agreement.Child("BuyerOrderReferencedDocument").Child(n.documentId));
    inv.contractReference = ReadContext::TextOf(agreement.Child("ContractReferencedDocument").Child(n.documentId));
    inv.projectReference = ReadContext::TextOf(agreement.Path("SpecifiedProcuringProject/ID"));
    reader.ReadReferencedDocuments(agreement, aw, inv);
    if (const XmlElement delivery = transaction.Child(n.delivery))
        reader.ReadDelivery(delivery, ReadContext::Where(tw, delivery), inv);

    const XmlElement settlement = transaction.Child(n.settlement);
    const std::string sw = settlement ? ReadContext::Where(tw, settlement) : tw;
    inv.creditorId = ReadContext::TextOf(settlement.Child("CreditorReferenceID"));
    const Text remittance = ReadContext::TextOf(settlement.Child("PaymentReference"));
    inv.vatCurrency = ReadContext::TextOf(settlement.Child("TaxCurrencyCode"));
    inv.currency = ReadContext::TextOf(settlement.Child("InvoiceCurrencyCode"));
    if (const XmlElement payee = settlement.Child("PayeeTradeParty")) {
        const Party party = reader.ReadParty(payee, ReadContext::Where(sw, payee));
        inv.payee = Payee{party.name, party.identifiers, party.legalRegistrationId, party.where};
    }
    index = 0;
    for (const XmlElement &means : settlement.Children("SpecifiedTradeSettlementPaymentMeans")) {
        PaymentInstructions p;
        p.where = ReadContext::Where(sw, means, ++index);
        p.meansCode = ReadContext::TextOf(means.Child("TypeCode"));
        p.meansText = ReadContext::TextOf(means.Child("Information"));
        p.remittanceInformation = remittance;
        const XmlElement card = means.Child("ApplicableTradeSettlementFinancialCard");
        p.cardGiven = bool(card);
        p.payeeInstitutionGiven = bool(means.Child("PayeeSpecifiedCreditorFinancialInstitution"));
        p.payerInstitutionGiven = bool(means.Child("PayerSpecifiedDebtorFinancialInstitution"));
        p.cardAccountNumber = ReadContext::TextOf(card.Child("ID"));
        p.cardHolderName = ReadContext::TextOf(card.Child("CardholderName"));
        p.debitedAccountId = ReadContext::TextOf(means.Path("PayerPartyDebtorFinancialAccount/IBANID"));
        const XmlElement account = means.Child("PayeePartyCreditorFinancialAccount");
        if (account) {
            Text id = ReadContext::TextOf(account.Child("IBANID"));
            const bool proprietary = !id;
            if (proprietary)
                id = ReadContext::TextOf(account.Child("ProprietaryID"));
            p.creditTransfers.push_back(CreditTransfer{id, ReadContext::TextOf(account.Child("AccountName")),
                                                       ReadContext::TextOf(means.Path("PayeeSpecifiedCreditorFinancialInstitution/BICID")),
                                                       proprietary, ReadContext::Where(p.where, account)});
        }
        inv.payments.push_back(std::move(p));
    }
    VatTotal vatTotal;
    vatTotal.where = sw;
    index = 0;
    for (const XmlElement &tax : settlement.Children("ApplicableTradeTax")) {
        VatBreakdown b;
        b.where = ReadContext::Where(sw, tax, ++index);
        b.taxableAmount = context.AmountOf(tax.Child("BasisAmount"));
        b.taxAmount = context.AmountOf(tax.Child("CalculatedAmount"));
        b.category = reader.ReadCategory(tax);
        b.exemptionReason = ReadContext::TextOf(tax.Child("ExemptionReason"));
        b.exemptionReasonCode = ReadContext::TextOf(tax.Child("ExemptionReasonCode"));
        if (!inv.taxPointDate)
            inv.taxPointDate = DateOf(tax.Path("TaxPointDate/DateString"));
        if (!inv.taxPointDateCode)
            inv.taxPointDateCode = ReadContext::TextOf(tax.Child("DueDateTypeCode"));
        vatTotal.breakdown.push_back(std::move(b));
    }
    if (const XmlElement period = settlement.Child("BillingSpecifiedPeriod"))
        inv.period = reader.ReadPeriod(period, ReadContext::Where(sw, period));
    index = 0;
    for (const XmlElement &ac : settlement.Children("SpecifiedTradeAllowanceCharge"))
        inv.allowancesCharges.push_back(reader.ReadAllowanceCharge(ac, ReadContext::Where(sw, ac, ++index)));
    const XmlElement terms = settlement.Child("SpecifiedTradePaymentTerms");
    inv.paymentTerms = ReadContext::TextOf(terms.Child("Description"));
    inv.dueDate = DateOf(terms.Path("DueDateDateTime/DateTimeString"));
    // Any of the terms may carry the mandate; it is the document's, not a payment means'.
    for (const XmlElement &term : settlement.Children("SpecifiedTradePaymentTerms"))
        if (!inv.mandateReference)
            inv.mandateReference = ReadContext::TextOf(term.Child("DirectDebitMandateID"));
    if (const XmlElement sums = settlement.Child(n.summation)) {
        Totals t;
        t.where = ReadContext::Where(sw, sums);
        t.lineNetSum = context.AmountOf(sums.Child("LineTotalAmount"));
        t.chargesSum = context.AmountOf(sums.Child("ChargeTotalAmount"));
        t.allowancesSum = context.AmountOf(sums.Child("AllowanceTotalAmount"));
        t.totalWithoutVat = context.AmountOf(sums.Child("TaxBasisTotalAmount"));
        t.roundingAmount = context.AmountOf(sums.Child("RoundingAmount"));
        t.totalWithVat = context.AmountOf(sums.Child("GrandTotalAmount"));
        t.paidAmount = context.AmountOf(sums.Child("TotalPrepaidAmount"));
        t.amountDue = context.AmountOf(sums.Child("DuePayableAmount"));
        inv.totals = t;
        // CII writes the VAT total per currency in the summation; the breakdown goes with the first.
        bool first = true;
        for (const XmlElement &amount : sums.Children("TaxTotalAmount")) {
            VatTotal total;
            total.where = t.where;
            total.amount = context.AmountOf(amount);
            if (first)
                total.breakdown = std::move(vatTotal.breakdown);
            first = false;
            inv.vatTotals.push_back(std::move(total));
        }
    }
    if (!vatTotal.breakdown.empty())
        inv.vatTotals.push_back(std::move(vatTotal));
    index = 0;
    for (const XmlElement &reference : settlement.Children("InvoiceReferencedDocument"))
        inv.precedingInvoices.push_back(PrecedingInvoice{ReadContext::TextOf(reference.Child(n.documentId)),
                                                         DateOf(reference.Path("FormattedIssueDateTime/DateTimeString")), true,
                                                         ReadContext::Where(sw, reference, ++index)});
    inv.buyerAccountingReference = ReadContext::TextOf(settlement.Path("ReceivableSpecifiedTradeAccountingAccount/ID"));
    return inv;
}

}  // namespace einvoice
