#pragma once
// The two syntaxes' bindings of the business terms: each reads its root element into the model.
#include "einvoice/invoice.h"
#include "einvoice/read_support.h"

namespace einvoice {

Invoice ReadUbl(const XmlElement &root, Syntax syntax, ReadContext &context);
// zugferd1: ZUGFeRD 1.0's CrossIndustryDocument, CII's predecessor, whose elements map onto the
// model as CII's do under names of their own.
Invoice ReadCii(const XmlElement &root, ReadContext &context, bool zugferd1 = false);

}  // namespace einvoice
