// An e-invoice as anyone could send it: any bytes read as UBL or CII XML, then checked against the
// business rules and written out as the readable text. The reader refuses what it cannot bound
// (a DTD, entities, depth, size, overlong numbers); what it reads must survive every rule.
#include "einvoice/invoice_reader.h"
#include "einvoice/invoice_text.h"
#include "einvoice/readable_invoice.h"
#include "einvoice/rules.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const einvoice::ReadResult read =
        einvoice::ReadInvoice(std::string_view(reinterpret_cast<const char *>(data), size));
    if (read.status == einvoice::ReadStatus::Refused && read.reason.empty())
        __builtin_trap();  // every refusal says why
    if (read.status != einvoice::ReadStatus::Invoice)
        return 0;
    const auto findings = einvoice::CheckInvoice(read.invoice);
    volatile std::size_t shown = einvoice::InvoiceText(read.invoice).size() + findings.size();
    (void)shown;
    return 0;
}
