#pragma once
// Collects findings by rule id; the rule files share it.
#include "einvoice/invoice.h"
#include "einvoice/read_support.h"
#include "einvoice/rules.h"

#include <map>

namespace einvoice {

class Findings {
public:
    void Fire(std::string_view id, const std::string &where);
    // Fires when the condition the rule asks for does not hold.
    void Expect(bool holds, std::string_view id, const std::string &where) {
        if (!holds)
            Fire(id, where);
    }
    std::vector<Finding> Take() { return std::move(findings_); }

    static constexpr size_t kMaxPlacesPerRule = 1000;

private:
    std::vector<Finding> findings_;
    std::map<std::string, size_t, std::less<>> fired_;
};

inline bool Exists(const Text &text) { return text.has_value(); }
// A category that names VAT as its scheme, with its code: normalize-space(ID).
inline std::string CodeOf(const std::optional<VatCategory> &category) {
    return category && category->vatScheme ? Normalized(category->code) : std::string();
}

// XPath's sum over amounts that are present.
template <typename Range, typename Get>
Decimal SumOf(const Range &range, Get get) {
    Decimal sum;
    for (const auto &item : range)
        if (const OptAmount &amount = get(item))
            sum = sum + amount->value;
    return sum;
}

void CheckCoreRules(const Invoice &invoice, Findings &findings);
void CheckVatRules(const Invoice &invoice, Findings &findings);
void CheckDecimalRules(const Invoice &invoice, Findings &findings);
void CheckCodeRules(const Invoice &invoice, Findings &findings);
// XRechnung's national rules: nothing unless BT-24 names XRechnung.
void CheckGermanRules(const Invoice &invoice, Findings &findings);
const RuleText *FindGermanRule(std::string_view id);

}  // namespace einvoice
