#pragma once
// The two syntaxes' bindings of the business terms: each reads its root element into the model.
#include "einvoice/invoice.h"
#include "einvoice/read_support.h"

namespace einvoice {

Invoice ReadUbl(const XmlElement &root, Syntax syntax, ReadContext &context);
Invoice ReadCii(const XmlElement &root, ReadContext &context);

}  // namespace einvoice
