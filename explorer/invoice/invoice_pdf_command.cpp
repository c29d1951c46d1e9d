/*
 * Decides whether a listed file may be a bare XML e-invoice, and writes such a file as a readable
 * PDF. MayBeBareXmlInvoice scans only the first 4096 bytes for the root element's local name.
 * SaveInvoiceAsPdf reads the whole file through XmlBytes, parses it and passes the invoice to the
 * PDF writer. Any failure along the way becomes a German error text.
 */
#include "explorer/invoice/invoice_pdf_command.h"

#include "einvoice/invoice_reader.h"
#include "einvoice/pdf/invoice_pdf.h"
#include "einvoice/xml_document.h"
#include "platform/qt/qstr.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace explorer {
namespace {

// The file's bytes when it may be an XML invoice: within the reader's size limit and starting, after
// blanks and a byte order mark, with '<'. Other files are not read whole.
std::optional<std::string> XmlBytes(const std::filesystem::path &file) {
    std::error_code ec;
    // With the error_code overloads a missing file does not throw. When file_size fails, it
    // returns the largest value, which exceeds the limit, and ec is checked as well.
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > einvoice::kMaxXmlBytes || ec)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    const size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // After an optional UTF-8 byte order mark, the first non-blank character must be '<'. A file
    // of blanks alone gives npos and is refused.
    const size_t first = text.find_first_not_of(" \t\r\n", start);
    if (first == std::string::npos || text[first] != '<')
        return std::nullopt;
    return text;
}

}  // namespace

bool MayBeBareXmlInvoice(const std::filesystem::path &file) {
    constexpr std::size_t kHead = 4096;
    std::ifstream in(file, std::ios::binary);
    std::string head(kHead, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
    // The root element: the first tag that is no declaration, comment or instruction.
    std::size_t at = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // Each '<' followed by '?' or '!' is skipped up to its next '>', so the XML declaration,
    // comments and a doctype are passed over.
    for (;;) {
        at = head.find('<', at);
        // A '<' as the head's last byte leaves no name to look at, so the file counts as no
        // invoice.
        if (at == std::string::npos || at + 1 >= head.size())
            return false;
        if (head[at + 1] != '?' && head[at + 1] != '!')
            break;
        at = head.find('>', at);
        if (at == std::string::npos)
            return false;
    }
    // The name ends at a blank, '/' or '>'. For example, "<rsm:CrossIndustryInvoice xmlns=..."
    // gives "rsm:CrossIndustryInvoice", and dropping the prefix leaves "CrossIndustryInvoice".
    const std::size_t end = head.find_first_of(" \t\r\n/>", at + 1);
    std::string_view name = std::string_view(head).substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    return name == "Invoice" || name == "CreditNote" || name == "CrossIndustryInvoice" || name == "CrossIndustryDocument";
}

TSavedInvoicePdf SaveInvoiceAsPdf(const std::filesystem::path &xml) {
    TSavedInvoicePdf saved;
    const auto bytes = XmlBytes(xml);
    const einvoice::ReadResult read = bytes ? einvoice::ReadInvoice(*bytes) : einvoice::ReadResult{};
    if (read.status != einvoice::ReadStatus::Invoice) {
        saved.error = read.reason.empty() ? QStringLiteral("keine E-Rechnung") : platform::toQString(read.reason);
        return saved;
    }
    std::string reason;
    // Code names come from /usr/share, and the target path from InvoicePdfName for the XML. An
    // empty path means failure, with reason filled in.
    const std::filesystem::path written =
        einvoice::WriteInvoicePdf(read.invoice, einvoice::IsoCodeNames("/usr/share"), einvoice::InvoicePdfName(xml),
                                  xml.filename().string(), reason);
    if (written.empty())
        saved.error = platform::toQString(reason);
    else
        saved.fileName = platform::toQString(written.filename().string());
    return saved;
}

}  // namespace explorer
