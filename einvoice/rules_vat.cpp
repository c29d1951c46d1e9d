// The VAT category rules: standard rate (BR-S), the Canary Islands' IGIC (BR-AF) and Ceuta and
// Melilla's IPSI (BR-AG), zero rate (BR-Z), exempt (BR-E), reverse charge (BR-AE), intra-community
// supply (BR-IC), export (BR-G) and not subject to VAT (BR-O). The families share one shape; what
// differs is said by each family's row.
#include "einvoice/rule_findings.h"

namespace einvoice {
namespace {

enum class RateRule { Positive, NonNegative, Zero, Absent };
enum class PartyRule {
    SellerAnyTaxId,         // the seller's tax id of any scheme, or the representative's VAT id
    SellerVatId,            // the seller's or the representative's VAT id
    SellerAndBuyerId,       // as SellerAnyTaxId, and the buyer's VAT id or legal registration id
    SellerVatAndBuyerVat,   // as SellerVatId, and the buyer's VAT id
    NoVatIds,               // no VAT id of seller, representative or buyer
};

struct Family {
    std::string_view prefix;  // "BR-S-"
    std::string_view code;    // the category code, "S"
    RateRule rate;
    PartyRule parties;
    bool exemptionReason;     // the breakdown must (true) or must not (false) give one
    // Rated categories are broken down per rate, their amounts compared within one unit.
    bool perRate = false;
};

constexpr Family kFamilies[] = {
    {"BR-S-", "S", RateRule::Positive, PartyRule::SellerAnyTaxId, false, true},
    {"BR-AF-", "L", RateRule::NonNegative, PartyRule::SellerAnyTaxId, false, true},
    {"BR-AG-", "M", RateRule::NonNegative, PartyRule::SellerAnyTaxId, false, true},
    {"BR-Z-", "Z", RateRule::Zero, PartyRule::SellerAnyTaxId, false},
    {"BR-E-", "E", RateRule::Zero, PartyRule::SellerAnyTaxId, true},
    {"BR-AE-", "AE", RateRule::Zero, PartyRule::SellerAndBuyerId, true},
    {"BR-IC-", "K", RateRule::Zero, PartyRule::SellerVatAndBuyerVat, true},
    {"BR-G-", "G", RateRule::Zero, PartyRule::SellerVatId, true},
    {"BR-O-", "O", RateRule::Absent, PartyRule::NoVatIds, true},
};

std::string Id(const Family &family, int number) {
    return std::string(family.prefix) + (number < 10 ? "0" : "") + std::to_string(number);
}

// The code of a category whatever its scheme (some rules do not ask for the scheme).
std::string AnyCode(const std::optional<VatCategory> &category) {
    return category ? Normalized(category->code) : std::string();
}

bool PartiesHold(const Invoice &inv, PartyRule rule) {
    const bool sellerVat = inv.seller && !inv.seller->vatIds.empty();
    const bool sellerAny = inv.seller && (sellerVat || inv.seller->taxRegistrationId);
    const bool representativeVat = inv.taxRepresentative && !inv.taxRepresentative->vatIds.empty();
    const bool buyerVat = inv.buyer && !inv.buyer->vatIds.empty();
    const bool buyerLegal = inv.buyer && inv.buyer->legalRegistrationId;
    switch (rule) {
    case PartyRule::SellerAnyTaxId:
        return sellerAny || representativeVat;
    case PartyRule::SellerVatId:
        return sellerVat || representativeVat;
    case PartyRule::SellerAndBuyerId:
        return (sellerAny || representativeVat) && (buyerVat || buyerLegal);
    case PartyRule::SellerVatAndBuyerVat:
        return (sellerVat || representativeVat) && buyerVat;
    case PartyRule::NoVatIds:
        return !sellerVat && !representativeVat && !buyerVat;
    }
    return true;
}

bool RateHolds(const VatCategory &category, RateRule rule) {
    switch (rule) {
    case RateRule::Positive:
        return category.rate && *category.rate > Decimal();
    case RateRule::NonNegative:
        return category.rate && *category.rate >= Decimal();
    case RateRule::Zero:
        return category.rate && category.rate->IsZero();
    case RateRule::Absent:
        return !category.rate;
    }
    return true;
}

void CheckFamily(const Invoice &inv, const Family &family, Findings &f) {
    const std::string code(family.code);
    const bool standard = family.code == "S";
    // Where the category occurs: lines, document allowances and charges, breakdowns.
    bool onLine = false;        // with the VAT scheme
    int linesAnyScheme = 0;
    for (const Line &line : inv.lines)
        for (const VatCategory &category : line.vat) {
            linesAnyScheme += Normalized(category.code) == code;
            onLine = onLine || (category.vatScheme && Normalized(category.code) == code);
        }
    bool onAllowance = false;
    bool onCharge = false;
    int allowancesChargesAnyScheme = 0;
    for (const AllowanceCharge &ac : inv.allowancesCharges) {
        allowancesChargesAnyScheme += AnyCode(ac.vat) == code;
        if (ac.kindGiven && CodeOf(ac.vat) == code)
            (ac.charge ? onCharge : onAllowance) = true;
    }
    std::vector<const VatBreakdown *> breakdowns;
    int breakdownsAnyScheme = 0;
    for (const VatTotal &total : inv.vatTotals)
        for (const VatBreakdown &b : total.breakdown) {
            breakdownsAnyScheme += AnyCode(b.category) == code;
            if (CodeOf(b.category) == code)
                breakdowns.push_back(&b);
        }

    // -01: a category used needs its breakdown (exactly one, except for the rated categories).
    // The two syntaxes' artefacts read this differently; each gets its own.
    const bool usedAnyScheme = linesAnyScheme > 0 || allowancesChargesAnyScheme > 0;
    if (inv.syntax == Syntax::Cii) {
        const int b = breakdownsAnyScheme;
        bool holds;
        if (family.perRate)
            holds = (linesAnyScheme + b >= 2 || linesAnyScheme == 0) &&
                    (allowancesChargesAnyScheme + b >= 2 || allowancesChargesAnyScheme == 0);
        else if (family.code == "O")
            holds = b == 0 || (b == 1 && usedAnyScheme);
        else
            holds = (b == 0 && !usedAnyScheme) || (b == 1 && usedAnyScheme);
        f.Expect(holds, Id(family, 1), inv.where);
    } else if (family.perRate) {
        // The standard rate's artefact counts its uses whatever the scheme; the other rated ones with VAT only.
        const bool used = standard ? usedAnyScheme : onLine || onAllowance || onCharge;
        const int counted = standard ? breakdownsAnyScheme : int(breakdowns.size());
        f.Expect(used ? counted > 0 : counted == 0, Id(family, 1), inv.where);
    } else if (onLine || onAllowance || onCharge || !breakdowns.empty()) {
        f.Expect(breakdowns.size() == 1, Id(family, 1), inv.where);
    }
    // -02 … -04: who must (or must not) have a VAT identifier.
    const bool parties = PartiesHold(inv, family.parties);
    const bool ubl = inv.syntax != Syntax::Cii;
    // UBL's artefact: BR-S-02 is asked by a line of code S whatever its scheme (and met only by
    // one of scheme VAT); BR-AF-04 only by a charge whose code is "L" as written.
    const bool lineAsks = ubl && standard ? linesAnyScheme > 0 : onLine;
    bool chargeAsks = onCharge;
    if (ubl && family.code == "L") {
        chargeAsks = false;
        for (const AllowanceCharge &ac : inv.allowancesCharges)
            chargeAsks = chargeAsks || (ac.kindGiven && ac.charge && ac.vat && ac.vat->vatScheme && ac.vat->code == "L");
    }
    f.Expect(!lineAsks || (onLine && parties), Id(family, 2), inv.where);
    f.Expect(!onAllowance || parties, Id(family, 3), inv.where);
    f.Expect(!chargeAsks || parties, Id(family, 4), inv.where);
    // -05 … -07: the rate on lines, allowances and charges.
    for (const Line &line : inv.lines)
        for (const VatCategory &category : line.vat)
            if (category.vatScheme && Normalized(category.code) == code)
                f.Expect(RateHolds(category, family.rate), Id(family, 5), line.where);
    for (const AllowanceCharge &ac : inv.allowancesCharges)
        if (ac.kindGiven && CodeOf(ac.vat) == code)
            f.Expect(RateHolds(*ac.vat, family.rate), Id(family, ac.charge ? 7 : 6), ac.where);
    // -08 … -10 on each breakdown of the category.
    for (const VatBreakdown *b : breakdowns) {
        const auto sumFor = [&](const std::optional<Decimal> &rate) {
            Decimal sum;
            bool any = false;
            const auto matches = [&](const VatCategory &category) {
                return AnyCode(category) == code && (!rate || (category.rate && *category.rate == *rate));
            };
            for (const Line &line : inv.lines)
                for (const VatCategory &category : line.vat)
                    if (matches(category)) {
                        any = true;
                        if (line.netAmount)
                            sum = sum + line.netAmount->value;
                        break;
                    }
            for (const AllowanceCharge &ac : inv.allowancesCharges)
                if (ac.kindGiven && ac.vat && matches(*ac.vat)) {
                    any = true;
                    if (ac.amount)
                        sum = ac.charge ? sum + ac.amount->value : sum - ac.amount->value;
                }
            return std::pair(sum, any);
        };
        if (family.perRate) {
            bool holds = true;
            if (b->category->rate) {
                const auto [sum, any] = sumFor(b->category->rate);
                // The standard rate asks for a line or allowance of the rate; the others for any line.
                holds = (standard ? any : !inv.lines.empty()) && b->taxableAmount && b->taxableAmount->value - Decimal::FromInt(1) < sum &&
                        b->taxableAmount->value + Decimal::FromInt(1) > sum;
            }
            f.Expect(holds, Id(family, 8), b->where);
            bool taxHolds = false;
            if (b->taxAmount && b->taxableAmount && b->category->rate) {
                const Decimal expected = (b->taxableAmount->value.Abs() * b->category->rate->Percent()).RoundCents();
                taxHolds = b->taxAmount->value.Abs() - Decimal::FromInt(1) < expected &&
                           b->taxAmount->value.Abs() + Decimal::FromInt(1) > expected;
            }
            f.Expect(taxHolds, Id(family, 9), b->where);
        } else {
            const auto [sum, any] = sumFor(std::nullopt);
            f.Expect(!inv.lines.empty() && b->taxableAmount && b->taxableAmount->value == sum, Id(family, 8), b->where);
            f.Expect(b->taxAmount && b->taxAmount->value.IsZero(), Id(family, 9), b->where);
        }
        const bool reason = b->exemptionReason || b->exemptionReasonCode;
        f.Expect(family.exemptionReason ? reason : !reason, Id(family, 10), b->where);
    }
}

// Intra-community supply needs a delivery date or period and the deliver-to country; a document
// not subject to VAT carries no other category.
void CheckIntraCommunityAndOutOfScope(const Invoice &inv, Findings &f) {
    bool intraCommunity = false;
    bool outOfScope = false;
    bool otherBreakdown = false;
    for (const VatTotal &total : inv.vatTotals)
        for (const VatBreakdown &b : total.breakdown) {
            const std::string code = CodeOf(b.category);
            intraCommunity = intraCommunity || code == "K";
            outOfScope = outOfScope || code == "O";
            otherBreakdown = otherBreakdown || (b.category && b.category->vatScheme && code != "O");
        }
    if (intraCommunity) {
        const bool dated = (inv.delivery && inv.delivery->actualDate && inv.delivery->actualDate->size() > 1) ||
                           (inv.period && (inv.period->start || inv.period->end || inv.period->descriptionCode));
        f.Expect(dated, "BR-IC-11", inv.where);
        const bool country = inv.delivery && inv.delivery->address && inv.delivery->address->countryCode &&
                             inv.delivery->address->countryCode->size() > 1;
        f.Expect(country, "BR-IC-12", inv.where);
    }
    if (inv.syntax == Syntax::Cii) {
        // CII's artefact: a breakdown coded "O" as written, of scheme VAT in any case, and then no
        // tax anywhere (breakdowns and lines alike, any scheme) coded otherwise.
        outOfScope = false;
        otherBreakdown = false;
        for (const VatTotal &total : inv.vatTotals)
            for (const VatBreakdown &b : total.breakdown) {
                std::string scheme = b.category ? b.category->scheme.value_or("") : "";
                for (char &c : scheme)
                    c = char(std::toupper(static_cast<unsigned char>(c)));
                outOfScope = outOfScope || (b.category && b.category->code == "O" && scheme == "VAT");
                otherBreakdown = otherBreakdown || (b.category && b.category->code && *b.category->code != "O");
            }
        for (const Line &line : inv.lines)
            for (const VatCategory &category : line.vat)
                otherBreakdown = otherBreakdown || (category.code && *category.code != "O");
    }
    if (!outOfScope)
        return;
    f.Expect(!otherBreakdown, "BR-O-11", inv.where);
    bool otherLine = false;
    for (const Line &line : inv.lines)
        for (const VatCategory &category : line.vat)
            otherLine = otherLine || (category.vatScheme && Normalized(category.code) != "O");
    f.Expect(!otherLine, "BR-O-12", inv.where);
    bool otherAllowance = false;
    bool otherCharge = false;
    for (const AllowanceCharge &ac : inv.allowancesCharges)
        if (ac.kindGiven && ac.vat && ac.vat->vatScheme && Normalized(ac.vat->code) != "O")
            (ac.charge ? otherCharge : otherAllowance) = true;
    f.Expect(!otherAllowance, "BR-O-13", inv.where);
    f.Expect(!otherCharge, "BR-O-14", inv.where);
}

// Italy's split payment (B): only between Italian addresses, and never beside the standard rate.
// The artefacts compare the codes as written, whatever the scheme.
void CheckSplitPayment(const Invoice &inv, Findings &f) {
    bool split = false;
    bool standard = false;
    const auto see = [&](const Text &code) {
        split = split || (code && *code == "B");
        standard = standard || (code && *code == "S");
    };
    for (const VatTotal &total : inv.vatTotals)
        for (const VatBreakdown &b : total.breakdown)
            if (b.category)
                see(b.category->code);
    for (const AllowanceCharge &ac : inv.allowancesCharges)
        if (ac.vat)
            see(ac.vat->code);
    for (const Line &line : inv.lines)
        for (const VatCategory &category : line.vat)
            see(category.code);
    if (!split)
        return;
    bool italianOnly = true;
    const auto country = [&](const Text &code) { italianOnly = italianOnly && (!code || *code == "IT"); };
    for (const std::optional<Party> *party : {&inv.seller, &inv.buyer})
        if (*party && (*party)->address)
            country((*party)->address->countryCode);
    if (inv.taxRepresentative && inv.taxRepresentative->address)
        country(inv.taxRepresentative->address->countryCode);
    if (inv.delivery && inv.delivery->address)
        country(inv.delivery->address->countryCode);
    if (inv.syntax != Syntax::Cii)
        for (const Line &line : inv.lines)
            country(line.item.originCountry);
    f.Expect(italianOnly, "BR-B-01", inv.where);
    f.Expect(!standard, "BR-B-02", inv.where);
}

}  // namespace

void CheckVatRules(const Invoice &inv, Findings &f) {
    for (const Family &family : kFamilies)
        CheckFamily(inv, family, f);
    CheckIntraCommunityAndOutOfScope(inv, f);
    CheckSplitPayment(inv, f);
}

}  // namespace einvoice
