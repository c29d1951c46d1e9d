/*
 * Decides from extension or content how a file is previewed, and loads a text file into a
 * QTextDocument. Image and text extensions are fixed tables compared in lower case, and XML is
 * recognised from the first bytes when no PDF header is among them. Text is decoded as UTF-16 when
 * it starts with a byte order mark, else through the platform's CP1252 decoder. LoadTextPreview
 * reads only a limited head, cuts it at a character start, and loads it as RTF or as plain text
 * with long lines broken.
 */
#include "explorer/preview/preview_files.h"

#include "explorer/invoice/invoice_reading.h"
#include "platform/case_fold.h"
#include "platform/cp1252.h"
#include "platform/qt/long_lines.h"
#include "platform/qt/qstr.h"
#include "platform/qt/rtf_text_document.h"
#include "platform/rtf/rtf_reader.h"

#include <QFile>
#include <QTextDocument>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace explorer {

namespace {

constexpr std::array<std::string_view, 7> kImageExtensions = {".bmp", ".jpg", ".png", ".jpeg", ".gif", ".emf", ".wmf"};
constexpr std::array<std::string_view, 7> kTextExtensions = {".txt", ".csv", ".bat", ".rtf", ".reg", ".sta", ".v11"};

template <std::size_t N>
bool hasExtension(const std::string &path, const std::array<std::string_view, N> &table)
{
    const std::string ext = platform::AnsiLowerCase(std::filesystem::path(path).extension().string());
    return std::find(table.begin(), table.end(), ext) != table.end();
}

// Bytes are taken in pairs, and an odd last byte is dropped.
QString fromUtf16(std::string_view bytes, bool bigEndian)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size() / 2));
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        out.append(QChar(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a))));
    }
    return out;
}

}  // namespace

bool IsImageFile(const std::string &path) { return hasExtension(path, kImageExtensions); }
bool IsTextFile(const std::string &path) { return hasExtension(path, kTextExtensions); }

bool IsXmlNoPdf(const std::string &path)
{
    // A file with an image or text extension is never taken as XML, whatever it holds, and neither
    // is a file that cannot be opened.
    if (IsImageFile(path) || IsTextFile(path)) return false;
    QFile file(platform::toQString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // A PDF's header may stand anywhere in its first 1024 bytes: what holds one goes to the PDF
    // engine as before.
    const QByteArray head = file.read(1024);
    return LooksLikeXml(head) && !head.contains("%PDF-");
}

QString DecodeTextFile(const std::string &bytes)
{
    std::string_view b(bytes);
    // Only a byte order mark selects UTF-16, and the mark itself is skipped.
    if (b.starts_with("\xFF\xFE")) return fromUtf16(b.substr(2), false);
    if (b.starts_with("\xFE\xFF")) return fromUtf16(b.substr(2), true);
    return platform::toQString(platform::cp1252::decodeText(b));
}

namespace {

// Splits each line into pieces at the cuts NextLineCut gives under kPreviewLineLimit, with a
// newline between pieces. The file's own newlines are kept, and the loop runs up to text.size()
// inclusive so the text after the last newline is also handled.
QString cutLongLines(const QString &text)
{
    QString out;
    // One extra character is reserved per limit-long stretch, for the inserted newlines.
    out.reserve(text.size() + text.size() / kPreviewLineLimit + 1);
    for (qsizetype lineStart = 0; lineStart <= text.size();) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) lineEnd = text.size();
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        for (qsizetype from = 0;;) {
            const qsizetype end = platform::NextLineCut(line, from, kPreviewLineLimit);
            out += QStringView(line).mid(from, end - from);
            from = end;
            if (from >= line.size()) break;
            out += u'\n';
        }
        if (lineEnd < text.size()) out += u'\n';
        lineStart = lineEnd + 1;
    }
    return out;
}

}  // namespace

bool LoadTextPreview(QTextDocument &document, const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Only the beginning of a large file: the preview runs on the main thread.
    std::string bytes(kTextPreviewLimit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A full buffer with more still unread means the file was cut.
    if (bytes.size() == kTextPreviewLimit && in.peek() != std::char_traits<char>::eof()) {
        // Cut at a character's start, so the cut leaves no broken UTF-8 or UTF-16 unit behind.
        const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
        if (utf16) {
            // UTF-16 keeps an even byte count; for example, 7 bytes become 6.
            bytes.resize(bytes.size() & ~std::size_t{1});
        } else {
            std::size_t end = bytes.size();
            // Steps back over up to four continuation bytes (10xxxxxx), then drops the lead byte
            // (11xxxxxx) before them. For example, a cut ending in E2 82 drops both bytes.
            for (int back = 0; back < 4 && end > 0 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80; ++back)
                --end;
            if (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0xC0) --end;
            bytes.resize(end);
        }
    }
    // RTF is recognised by its bytes, not its extension. The RTF loader takes the line limit
    // itself, so cutLongLines runs only on plain text.
    if (platform::rtf::LooksLikeRtf(bytes)) platform::LoadRtfIntoDocument(document, bytes, kPreviewLineLimit);
    else document.setPlainText(cutLongLines(DecodeTextFile(bytes)));
    return true;
}

}  // namespace explorer
