#include "search/indexer/text_extractor.h"

#include "einvoice/embedded/embedded_invoice.h"
#include "einvoice/invoice_reader.h"
#include "einvoice/invoice_text.h"
#include "einvoice/readable_invoice.h"
#include "einvoice/xml_document.h"
#include "facts/invoice_facts.h"
#include "facts/text_facts.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/text/page_text.h"
#include "platform/case_fold.h"
#include "platform/cp1252.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/stream.h"
#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace search {

namespace fs = std::filesystem;

namespace {

// The extensions the preview shows as text.
constexpr std::array<std::string_view, 7> kTextExtensions = {".txt", ".csv", ".bat", ".rtf", ".reg", ".sta", ".v11"};

// Up to limit bytes from the start; true when the file holds more.
bool readHead(platform::TStream &file, std::string &bytes, std::size_t limit) {
    file.SetPosition(0);
    bytes.assign(limit + 1, '\0');
    const std::int64_t got = std::max<std::int64_t>(file.Read(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    bytes.resize(std::min(static_cast<std::size_t>(got), limit));
    return static_cast<std::size_t>(got) > limit;
}

std::string fromUtf16(std::string_view b, bool bigEndian) {
    std::string out;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(b[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(b[bigEndian ? i + 1 : i]);
        char32_t cp = static_cast<char32_t>(hi << 8 | lo);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < b.size()) {
            const auto hi2 = static_cast<unsigned char>(b[bigEndian ? i + 2 : i + 3]);
            const auto lo2 = static_cast<unsigned char>(b[bigEndian ? i + 3 : i + 2]);
            const char32_t low = static_cast<char32_t>(hi2 << 8 | lo2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp < 0xD800 || cp > 0xDFFF)
            platform::utf8::append(out, cp);
    }
    return out;
}

TExtractedText textFile(platform::TStream &file, const TFileBudget &budget) {
    TExtractedText out;
    std::string bytes;
    if (readHead(file, bytes, budget.textBytes))
        out.fault = TFileFault::OverBudget;
    std::string text;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        text = fromUtf16(std::string_view(bytes).substr(2), bytes[0] == '\xFE');
    else if (platform::rtf::LooksLikeRtf(bytes))
        text = platform::rtf::ReadRtf(bytes).plainText();
    else
        text = platform::cp1252::decodeText(bytes);
    out.facts = facts::ReadFacts({facts::PageOfText(0, text)}, facts::LatestPlausibleYear());
    out.pages.push_back({0, std::move(text)});
    return out;
}

// An XML e-invoice (UBL or CII, told by its content) read once: the readable invoice a person
// sees and the facts its terms state; nothing for other XML.
struct TInvoiceReading {
    std::string text;
    facts::TDocumentFacts facts;
};

std::optional<TInvoiceReading> readInvoice(std::string_view bytes) {
    const einvoice::ReadResult read = einvoice::ReadInvoice(bytes);
    if (read.status != einvoice::ReadStatus::Invoice)
        return std::nullopt;
    TInvoiceReading out{einvoice::InvoiceText(read.invoice), {}};
    // The invoice's terms first; its readable text fills in only what they leave open.
    out.facts = facts::Overlay(facts::InvoiceFacts(read.invoice),
                               facts::ReadFacts({facts::PageOfText(0, out.text)}, facts::LatestPlausibleYear()));
    return out;
}

// The invoice a ZUGFeRD, Factur-X or XRechnung PDF carries: found by what a person reads on it, as a
// bare XML invoice is, even where the pages are scans without text.
// Annotations are searched on the pages the file's budget allows, while its time lasts.
std::optional<TInvoiceReading> embeddedInvoice(pdf::TSmartPDFDocument &document, const pdf::TFileClock &budget) {
    einvoice::EmbeddedInvoice embedded;
    std::string reason;
    if (einvoice::FindEmbeddedInvoice(document, embedded, reason, &budget) != einvoice::EmbeddedStatus::Found)
        return std::nullopt;
    return readInvoice(embedded.bytes);
}

TExtractedText pdfFile(platform::TStream &file, bool namedPdf, const TFileBudget &budget) {
    TExtractedText out;
    const pdf::TFileClock clock(budget);
    file.SetPosition(0);
    pdf::TSmartPDFLink link(file, "", namedPdf, &clock);
    if (!link.OK() || link.Reader()->IsEncrypted()) {
        switch (link.Failure()) {
        case pdf::TOpenFailure::PasswordNeeded:
        case pdf::TOpenFailure::PasswordWrong:
        case pdf::TOpenFailure::EncryptionUnsupported:
            out.fault = TFileFault::Password;
            break;
        case pdf::TOpenFailure::None:
            out.fault = TFileFault::Encrypted;  // opens without a password, but its text stays out
            break;
        case pdf::TOpenFailure::OverBudget:
            out.fault = TFileFault::OverBudget;
            break;
        default:
            out.fault = TFileFault::Damaged;
        }
        return out;
    }
    pdf::TSmartPDFDocument &document = *link.Document();
    const int count = document.GetPageCount();
    std::size_t total = 0;
    bool anyText = false;
    bool overBudget = false;
    std::vector<facts::TFactPage> factPages;
    for (int page = 1; page <= count; ++page) {
        // The first page is read whatever its opening cost.
        if (!clock.PagesFit(page) || total >= budget.textBytes || (page > 1 && !clock.TimeLeft())) {
            overBudget = true;
            break;
        }
        const pdf::TPDFIndRef *ref = document.GetPageRef(page);
        if (!ref)
            break;
        std::string error;
        pdf::TPageBox visible;
        const std::vector<pdf::TPDFTextWord> words = pdf::ReadWordsOfPage(document, *ref, error, &visible);
        std::string text = pdf::TextOfWords(words);
        if (page <= kFactPages) {
            // Places are kept from the visible box's lower-left corner, as the page is shown: a page
            // whose box lies elsewhere in its user space is marked where its words are.
            facts::TFactPage &into = factPages.emplace_back(facts::TFactPage{page, {}});
            // What someone typed onto the page (a form field, a typewriter box) is searched for,
            // but the document's facts are what its page prints.
            for (const pdf::TPDFTextWord &w : words)
                if (!w.annotation)
                    into.words.push_back({w.text, w.line,
                                          facts::TFactBox{w.left - visible.x1, w.bottom - visible.y1,
                                                          w.right - visible.x1, w.top - visible.y1}});
        }
        if (total + text.size() > budget.textBytes) {
            text.resize(budget.textBytes - total);
            overBudget = true;
        }
        total += text.size();
        anyText = anyText || std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n'; });
        out.pages.push_back({page, std::move(text)});
    }
    if (!anyText)
        out.pages.clear();
    else
        out.facts = facts::ReadFacts(factPages, facts::LatestPlausibleYear());
    if (std::optional<TInvoiceReading> invoice = embeddedInvoice(document, clock)) {
        out.pages.insert(out.pages.begin(), TPageText{0, std::move(invoice->text)});
        // What the carried invoice states goes before what its pages seem to say.
        out.facts = facts::Overlay(invoice->facts, out.facts);
        anyText = true;
    }
    if (overBudget)
        out.fault = TFileFault::OverBudget;
    else if (!anyText)
        out.fault = TFileFault::NoText;
    return out;
}

// An XML e-invoice (UBL or CII, told by its content) is indexed as the readable invoice: parties,
// number, dates, amounts in German notation (which the tokenizer makes the same words as the plain
// ones), IBAN, items and notes, so a search finds the invoice by what a person reads on it. The
// file's budget holds as for a PDF: its text is cut at the budget's bytes, and a file whose reading
// took longer than the budget's time is marked so.
std::optional<TExtractedText> xmlInvoice(platform::TStream &file, const std::string &head, const TFileBudget &budget) {
    const pdf::TFileClock clock(budget);
    const std::size_t start = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::size_t first = head.find_first_not_of(" \t\r\n", start);
    if (first == std::string::npos || head[first] != '<')
        return std::nullopt;
    std::string bytes;
    if (readHead(file, bytes, einvoice::kMaxXmlBytes))
        return std::nullopt;  // past the reader's limit: no invoice
    std::optional<TInvoiceReading> text = readInvoice(bytes);
    if (!text)
        return std::nullopt;
    TExtractedText out;
    if (text->text.size() > budget.textBytes) {
        text->text.resize(budget.textBytes);
        out.fault = TFileFault::OverBudget;
    }
    if (!clock.TimeLeft())
        out.fault = TFileFault::OverBudget;
    out.pages.push_back({0, std::move(text->text)});
    out.facts = std::move(text->facts);
    return out;
}

}  // namespace

TExtractedText ExtractText(platform::TStream &file, const fs::path &name, const TFileBudget &budget) {
    std::string head;
    readHead(file, head, 1024);
    const std::string ext = platform::AnsiLowerCase(name.extension().string());
    if (head.find("%PDF-") != std::string::npos)
        return pdfFile(file, ext == ".pdf", budget);
    if (auto invoice = xmlInvoice(file, head, budget))
        return std::move(*invoice);
    if (std::find(kTextExtensions.begin(), kTextExtensions.end(), ext) != kTextExtensions.end())
        return textFile(file, budget);
    if (ext == ".pdf") {
        TExtractedText out;
        out.fault = TFileFault::Damaged;
        return out;
    }
    return {};
}

}  // namespace search
