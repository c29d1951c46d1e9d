#include "einvoice/rule_findings.h"
namespace einvoice {
void CheckCodeRules(const Invoice &, Findings &) {}
}  // namespace einvoice
