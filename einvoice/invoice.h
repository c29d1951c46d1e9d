#pragma once
// One model of an e-invoice's business terms and groups, whichever syntax carried it. Fields are
// named after the terms; each comment gives the term's number. A term absent from the document is
// nullopt, one present but empty an empty string: several rules tell the two apart. Every group
// keeps where it was read ("where"), so a rule's finding points into the document.
#include "einvoice/decimal.h"

#include <optional>
#include <string>
#include <vector>

namespace einvoice {

using Text = std::optional<std::string>;

struct Amount {
    std::string text;      // as written, for the rules on decimal places
    Decimal value;
    Text currency;         // the currencyID attribute
};
using OptAmount = std::optional<Amount>;

struct Identifier {
    std::string value;
    Text scheme;           // schemeID / listID
};

struct Address {           // BG-5, BG-8, BG-12, BG-15
    Text line1;            // BT-35
    Text line2;            // BT-36
    Text line3;            // BT-162
    Text city;             // BT-37
    Text postCode;         // BT-38
    Text subdivision;      // BT-39
    Text countryCode;      // BT-40
    std::string where;
};

struct Contact {           // BG-6, BG-9
    Text point;            // BT-41
    Text telephone;        // BT-42
    Text email;            // BT-43
};

struct Party {             // BG-4 seller, BG-7 buyer
    Text name;                             // BT-27 / BT-44
    Text tradingName;                      // BT-28 / BT-45
    std::vector<Identifier> identifiers;   // BT-29 / BT-46
    std::optional<Identifier> legalRegistrationId;  // BT-30 / BT-47
    std::vector<std::string> vatIds;       // BT-31 / BT-48 (VAT scheme)
    Text taxRegistrationId;                // BT-32 (other tax scheme)
    Text legalForm;                        // BT-33
    std::optional<Identifier> electronicAddress;    // BT-34 / BT-49
    std::optional<Address> address;        // BG-5 / BG-8
    std::optional<Contact> contact;        // BG-6 / BG-9
    std::string where;
};

struct Payee {             // BG-10
    Text name;                             // BT-59
    std::vector<Identifier> identifiers;   // BT-60
    std::optional<Identifier> legalRegistrationId;  // BT-61
    std::string where;
};

struct TaxRepresentative { // BG-11
    Text name;                             // BT-62
    std::vector<std::string> vatIds;       // BT-63
    std::optional<Address> address;        // BG-12
    std::string where;
};

struct Delivery {          // BG-13
    Text name;                             // BT-70
    std::optional<Identifier> locationId;  // BT-71
    Text actualDate;                       // BT-72
    std::optional<Address> address;        // BG-15
    std::string where;
};

struct Period {            // BG-14, BG-26
    Text start;            // BT-73 / BT-134 (ISO date)
    Text end;              // BT-74 / BT-135
    Text descriptionCode;  // BT-8 where the syntax carries it in the period
    std::string where;
};

struct CreditTransfer {    // BG-17
    Text accountId;        // BT-84 (IBAN or other account)
    Text accountName;      // BT-85
    Text serviceProviderId;  // BT-86 (BIC)
    bool proprietaryId = false;  // CII: BT-84 written as ProprietaryID, not as IBANID
    std::string where;
};

struct PaymentInstructions {  // BG-16
    Text meansCode;        // BT-81
    Text meansText;        // BT-82
    Text remittanceInformation;  // BT-83
    std::vector<CreditTransfer> creditTransfers;  // BG-17
    Text cardAccountNumber;  // BT-87 (BG-18)
    Text cardHolderName;     // BT-88
    Text mandateReference;   // BT-89 (BG-19; UBL: CII keeps it once, in Invoice)
    Text debitedAccountId;   // BT-91
    // Which groups the means writes, even empty: the national rules ask for the elements.
    bool cardGiven = false;            // BG-18 (CardAccount, ApplicableTradeSettlementFinancialCard)
    bool mandateGiven = false;         // BG-19 (UBL's PaymentMandate)
    bool payeeInstitutionGiven = false;  // CII's PayeeSpecifiedCreditorFinancialInstitution (BT-86)
    bool payerInstitutionGiven = false;  // CII's PayerSpecifiedDebtorFinancialInstitution
    std::string where;
};

// The VAT category of a line, an allowance or a charge, or a breakdown entry.
struct VatCategory {
    Text code;             // BT-95 / BT-102 / BT-118 / BT-151
    std::optional<Decimal> rate;  // BT-96 / BT-103 / BT-119 / BT-152
    Text rateText;
    bool vatScheme = true; // the tax scheme says VAT (UBL names it; CII's TypeCode)
    Text scheme;           // the scheme as written (UBL's TaxScheme/ID, CII's TypeCode)
    // CII: the category element's whole text is "VAT" (a national rule compares the element so).
    bool wholeTextIsVat = false;
};

struct AllowanceCharge {   // BG-20 / BG-21 on the document, BG-27 / BG-28 on a line
    bool charge = false;   // ChargeIndicator
    // The indicator reads as allowance or charge the way the CEN artefact reads it (UBL: as a
    // boolean; CII: "true" or "false" as written); without, no allowance or charge rule applies.
    bool kindGiven = true;
    Text indicator;        // as written
    OptAmount amount;      // BT-92 / BT-99 / BT-136 / BT-141
    OptAmount baseAmount;  // BT-93 / BT-100 / BT-137 / BT-142
    std::optional<Decimal> percentage;  // BT-94 / BT-101 / BT-138 / BT-143
    Text percentageText;
    std::optional<VatCategory> vat;     // BT-95/96, BT-102/103 (document level)
    Text reason;           // BT-97 / BT-104 / BT-139 / BT-144
    Text reasonCode;       // BT-98 / BT-105 / BT-140 / BT-145
    std::string where;
};

struct Totals {            // BG-22
    OptAmount lineNetSum;          // BT-106
    OptAmount allowancesSum;       // BT-107
    OptAmount chargesSum;          // BT-108
    OptAmount totalWithoutVat;     // BT-109
    OptAmount totalWithVat;        // BT-112
    OptAmount paidAmount;          // BT-113
    OptAmount roundingAmount;      // BT-114
    OptAmount amountDue;           // BT-115
    std::string where;
};

struct VatBreakdown {      // BG-23
    OptAmount taxableAmount;       // BT-116
    OptAmount taxAmount;           // BT-117
    std::optional<VatCategory> category;  // BT-118, BT-119
    Text exemptionReason;          // BT-120
    Text exemptionReasonCode;      // BT-121
    std::string where;
};

struct VatTotal {          // one total of VAT with its breakdown (UBL's TaxTotal; CII's summation)
    OptAmount amount;              // BT-110 or BT-111, by currency
    std::vector<VatBreakdown> breakdown;
    std::string where;
};

struct AdditionalDocument {  // BG-24
    Text id;               // BT-122
    Text description;      // BT-123
    Text externalLocation; // BT-124
    Text attachmentMimeCode;  // BT-125-1
    Text attachmentFilename;  // BT-125-2
    Text typeCode;         // the document's type code (CII), e.g. 916
    bool externalReferenceGiven = false;  // UBL: Attachment/ExternalReference, even without URI
    size_t attachmentBase64Size = 0;  // BT-125's length
    std::string attachmentBase64;     // BT-125 as written (Base64), for opening the document
    std::string where;
};

struct PrecedingInvoice {  // BG-3
    Text reference;        // BT-25
    Text issueDate;        // BT-26
    bool documentGiven = true;  // UBL: the BillingReference holds an InvoiceDocumentReference
    std::string where;
};

struct Note {              // BG-1
    Text subjectCode;      // BT-21
    Text text;             // BT-22
};

struct ItemAttribute {     // BG-32
    Text name;             // BT-160
    Text value;            // BT-161
    std::string where;
};

struct Price {             // BG-29
    OptAmount netPrice;    // BT-146
    OptAmount discount;    // BT-147
    OptAmount grossPrice;  // BT-148
    std::optional<Decimal> baseQuantity;  // BT-149
    Text baseQuantityText; // as written
    Text baseQuantityUnit; // BT-150
    Text grossBaseQuantityText;  // CII writes BT-149 and BT-150 with the gross price too
    Text grossBaseQuantityUnit;
    std::optional<Decimal> baseAmountOfDiscount;  // the price allowance's base amount
    std::string where;
};

struct Item {              // BG-31
    Text name;             // BT-153
    Text description;      // BT-154
    Text sellerId;         // BT-155
    Text buyerId;          // BT-156
    std::vector<Identifier> standardIds;       // BT-157
    std::vector<Identifier> classifications;   // BT-158
    Text originCountry;    // BT-159
    std::vector<ItemAttribute> attributes;     // BG-32
};

struct Line {              // BG-25
    Text id;               // BT-126
    Text note;             // BT-127
    std::optional<Identifier> objectId;  // BT-128
    std::optional<Decimal> quantity;  // BT-129
    Text quantityText;
    Text unitCode;         // BT-130
    OptAmount netAmount;   // BT-131
    Text orderLineReference;  // BT-132
    Text accountingReference; // BT-133
    std::optional<Period> period;  // BG-26
    std::vector<AllowanceCharge> allowancesCharges;  // BG-27, BG-28
    std::optional<Price> price;    // BG-29
    std::vector<VatCategory> vat;  // BG-30 (BT-151, BT-152); more than one is a fault
    Item item;             // BG-31
    std::string where;
};

// Zugferd1: ZUGFeRD 1.0 (CrossIndustryDocument), before the standard: read, never checked by its rules.
enum class Syntax { UblInvoice, UblCreditNote, Cii, Zugferd1 };

struct Invoice {
    Syntax syntax = Syntax::UblInvoice;
    Text number;                   // BT-1
    Text issueDate;                // BT-2 (ISO date)
    Text typeCode;                 // BT-3
    Text currency;                 // BT-5
    Text vatCurrency;              // BT-6
    Text taxPointDate;             // BT-7
    Text taxPointDateCode;         // BT-8
    Text dueDate;                  // BT-9
    Text buyerReference;           // BT-10
    Text projectReference;         // BT-11
    Text contractReference;        // BT-12
    Text purchaseOrderReference;   // BT-13
    Text salesOrderReference;      // BT-14
    Text receivingAdviceReference; // BT-15
    Text despatchAdviceReference;  // BT-16
    Text tenderReference;          // BT-17
    std::optional<Identifier> invoicedObjectId;  // BT-18
    // UBL: where each reference of type 130 (the invoiced object) stands whose id is blank; the
    // standard asks every referenced document for an id (BR-52), this one too.
    std::vector<std::string> blankObjectReferences;
    Text buyerAccountingReference; // BT-19
    Text paymentTerms;             // BT-20
    std::vector<Note> notes;       // BG-1
    Text businessProcess;          // BT-23
    Text specificationId;          // BT-24
    std::vector<PrecedingInvoice> precedingInvoices;  // BG-3
    std::optional<Party> seller;   // BG-4
    std::optional<Party> buyer;    // BG-7
    std::optional<Payee> payee;    // BG-10
    std::optional<TaxRepresentative> taxRepresentative;  // BG-11
    std::optional<Delivery> delivery;  // BG-13
    std::optional<Period> period;  // BG-14
    std::vector<PaymentInstructions> payments;  // BG-16
    // BG-19 as CII keeps it: the mandate in the payment terms and the creditor in the settlement,
    // once for the document, beside each means' debited account.
    Text mandateReference;         // BT-89 (CII)
    Text creditorId;               // BT-90 (CII)
    std::vector<AllowanceCharge> allowancesCharges;  // BG-20, BG-21
    std::optional<Totals> totals;  // BG-22
    std::vector<VatTotal> vatTotals;  // BT-110, BT-111 with BG-23
    std::vector<AdditionalDocument> documents;  // BG-24
    std::vector<Line> lines;       // BG-25
    std::string where;             // the root element
};

}  // namespace einvoice
