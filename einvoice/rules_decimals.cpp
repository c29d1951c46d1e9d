#include "einvoice/rule_findings.h"
namespace einvoice {
void CheckDecimalRules(const Invoice &, Findings &) {}
}  // namespace einvoice
