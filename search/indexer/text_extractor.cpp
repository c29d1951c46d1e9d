#include "search/indexer/text_extractor.h"

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/funnel_target.h"
#include "platform/case_fold.h"
#include "platform/cp1252.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string_view>

namespace search {

namespace fs = std::filesystem;

namespace {

// The extensions the preview shows as text.
constexpr std::array<std::string_view, 7> kTextExtensions = {".txt", ".csv", ".bat", ".rtf", ".reg", ".sta", ".v11"};

bool readHead(const fs::path &file, std::string &bytes, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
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

TExtractedText textFile(const fs::path &file) {
    TExtractedText out;
    std::string bytes;
    if (!readHead(file, bytes, kMaxTextBytes)) {
        out.unreadable = true;
        return out;
    }
    std::string text;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        text = fromUtf16(std::string_view(bytes).substr(2), bytes[0] == '\xFE');
    else if (platform::rtf::LooksLikeRtf(bytes))
        text = platform::rtf::ReadRtf(bytes).plainText();
    else
        text = platform::cp1252::decodeText(bytes);
    out.pages.push_back({0, std::move(text)});
    return out;
}

// The runs of a page as text. A run that starts where the last one ended on about the same line
// continues its word: raised or lowered letters (logos, superscripts) and kerning pulling a
// letter back come as runs of their own. Other runs are kept apart by a blank, or by a line break
// when they stand on another line.
std::string pageText(const std::vector<pdf::TPDFFunnelRun> &runs) {
    std::string out;
    const pdf::TPDFFunnelRun *previous = nullptr;
    for (const pdf::TPDFFunnelRun &run : runs) {
        if (previous) {
            const double size = std::max(0.5, std::min(run.size, previous->size));
            const double dx = run.bottomLeft.x - previous->bottomRight.x;
            const double dy = std::abs(run.bottomLeft.y - previous->bottomLeft.y);
            const bool sameLine = dy < 0.6 * size;
            const bool touching = sameLine && dx > -0.5 * size && dx < 0.12 * size;
            if (!touching)
                out += sameLine ? ' ' : '\n';
        }
        out += run.text;
        previous = &run;
    }
    return out;
}

TExtractedText pdfFile(const fs::path &file) {
    TExtractedText out;
    pdf::TSmartPDFLink link(file, "", true);
    if (!link.OK() || link.Reader()->IsEncrypted()) {
        switch (link.Failure()) {
        case pdf::TOpenFailure::Missing:
            out.unreadable = true;
            break;
        case pdf::TOpenFailure::PasswordNeeded:
        case pdf::TOpenFailure::PasswordWrong:
        case pdf::TOpenFailure::EncryptionUnsupported:
            out.fault = TFileFault::Password;
            break;
        case pdf::TOpenFailure::None:
            out.fault = TFileFault::Encrypted;  // opens without a password, but its text stays out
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
    for (int page = 1; page <= count && total < kMaxTextBytes; ++page) {
        const pdf::TPDFIndRef *ref = document.GetPageRef(page);
        if (!ref)
            break;
        pdf::TPDFRenderer renderer;
        pdf::TPDFFunnelTarget target;
        // Word by word: the funnel's own joining would put a blank inside a logo's word.
        target.TextFunnel().SeparateRuns = true;
        std::string error;
        document.RenderPage(renderer, target, *ref, error);
        std::string text = pageText(target.TextFunnel().Runs());
        if (total + text.size() > kMaxTextBytes)
            text.resize(kMaxTextBytes - total);
        total += text.size();
        anyText = anyText || std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n'; });
        out.pages.push_back({page, std::move(text)});
    }
    if (!anyText) {
        out.pages.clear();
        out.fault = TFileFault::NoText;
    }
    return out;
}

}  // namespace

TExtractedText ExtractText(const fs::path &file) {
    std::string head;
    if (!readHead(file, head, 1024)) {
        TExtractedText out;
        out.unreadable = true;
        return out;
    }
    if (head.find("%PDF-") != std::string::npos)
        return pdfFile(file);
    const std::string ext = platform::AnsiLowerCase(file.extension().string());
    if (std::find(kTextExtensions.begin(), kTextExtensions.end(), ext) != kTextExtensions.end())
        return textFile(file);
    if (ext == ".pdf") {
        TExtractedText out;
        out.fault = TFileFault::Damaged;
        return out;
    }
    return {};
}

}  // namespace search
