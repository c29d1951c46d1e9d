#pragma once
// The standard's business rules on the model: each finding carries the rule's id as the standard
// spells it, fatal or warning, a German text and where in the document it fired.
#include "einvoice/invoice.h"

#include <string>
#include <string_view>
#include <vector>

namespace einvoice {

enum class Flag { Fatal, Warning };

struct Finding {
    std::string id;
    Flag flag = Flag::Fatal;
    std::string text;
    std::string location;
};

std::vector<Finding> CheckInvoice(const Invoice &invoice);

// The rule sets these rules follow, as the standard's validators name them.
inline constexpr std::string_view kRulesVersion = "EN 16931 1.3.16 (CEN-Artefakte); XRechnung-Schematron 2.5.0 (XRechnung 3.0)";

// The standard's rules this checker does not build, each with the reason (also in the README).
struct RuleLeftOut {
    std::string_view id;
    std::string_view reason;
};
bool IsRuleLeftOut(std::string_view id);

// The German text and flag of a built rule; nullptr for an id not built.
struct RuleText {
    std::string_view id;
    Flag flag;
    std::string_view text;
};
const RuleText *FindRule(std::string_view id);

std::string_view FlagName(Flag flag);  // "fatal" / "warning", as the standard's reports spell them

}  // namespace einvoice
