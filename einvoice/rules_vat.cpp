#include "einvoice/rule_findings.h"
namespace einvoice {
void CheckVatRules(const Invoice &, Findings &) {}
}  // namespace einvoice
