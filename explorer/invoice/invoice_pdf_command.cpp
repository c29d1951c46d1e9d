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
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > einvoice::kMaxXmlBytes || ec)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    const size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const size_t first = text.find_first_not_of(" \t\r\n", start);
    if (first == std::string::npos || text[first] != '<')
        return std::nullopt;
    return text;
}

}  // namespace

bool IsBareXmlInvoice(const std::filesystem::path &file) {
    const auto bytes = XmlBytes(file);
    return bytes && einvoice::ReadInvoice(*bytes).status == einvoice::ReadStatus::Invoice;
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
    const std::filesystem::path written =
        einvoice::WriteInvoicePdf(read.invoice, einvoice::InvoicePdfName(xml), xml.filename().string(), reason);
    if (written.empty())
        saved.error = platform::toQString(reason);
    else
        saved.fileName = platform::toQString(written.filename().string());
    return saved;
}

}  // namespace explorer
