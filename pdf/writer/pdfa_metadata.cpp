/*
 * Builds what a PDF/A-2b file adds to the writer's output: dates in the PDF and XMP forms with a
 * UTC offset, text strings that switch to UTF-16BE hex outside ASCII, the XMP packet of the
 * document information, and the bytes of an RGB ICC profile. The functions hold no state. The
 * caller gets the offset once from UtcOffsetMinutes and passes that same value to both date forms.
 */
#include "pdf/writer/pdfa_metadata.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/pdf_misc.h"

namespace pdfwriter {

namespace {

std::string Two(int v) { return IntToStrZeroPad(v, 2); }

// The sign comes from minutes and the digits from its absolute value. For example, -90 gives
// "-01'30'" with the PDF separators and "-01:30" with the XMP ones, and 330 gives "+05'30'".
std::string Offset(int minutes, const char *separator, const char *end)
{
    const int a = std::abs(minutes);
    return std::string(minutes < 0 ? "-" : "+") + Two(a / 60) + separator + Two(a % 60) + end;
}

// Escapes &, <, > and the double quote. Every other byte, including UTF-8 sequences, is copied
// unchanged.
std::string XmlEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

int UtcOffsetMinutes(platform::TDateTime local)
{
    // localtime_r reports the system zone's offset for that instant in tm_gmtoff as seconds east,
    // so 7200 becomes 120. When localtime_r fails, the offset is taken as 0.
    const std::time_t t = std::chrono::system_clock::to_time_t(platform::ToTimePoint(local));
    std::tm back{};
    return ::localtime_r(&t, &back) ? static_cast<int>(back.tm_gmtoff / 60) : 0;
}

std::string PdfDateWithOffset(platform::TDateTime local, int offsetMinutes)
{
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDateTime(local, y, mo, d, h, mi, s, ms);
    // Milliseconds are decoded but dropped, and the offset is written as +HH'mm' with a closing
    // apostrophe.
    return "D:" + IntToStrZeroPad(y, 4) + Two(mo) + Two(d) + Two(h) + Two(mi) + Two(s) + Offset(offsetMinutes, "'", "'");
}

std::string XmpDate(platform::TDateTime local, int offsetMinutes)
{
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDateTime(local, y, mo, d, h, mi, s, ms);
    return IntToStrZeroPad(y, 4) + "-" + Two(mo) + "-" + Two(d) + "T" + Two(h) + ":" + Two(mi) + ":" + Two(s) +
           Offset(offsetMinutes, ":", "");
}

std::string PdfTextString(std::string_view utf8)
{
    bool ascii = true;
    // Any byte at or above 0x80 sends the whole string to the hex form; pure ASCII stays a literal
    // string with PDF escapes.
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return "(" + EscapePDFString(utf8) + ")";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex = "<FEFF";
    const auto unit = [&](unsigned u) {
        // Appends one UTF-16 code unit as four upper-case hex digits, highest nibble first.
        for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(u >> shift) & 15];
    };
    for (char32_t point : Utf8CodePoints(utf8)) {
        // Code points above 0xFFFF become a surrogate pair. For U+1F600, subtracting 0x10000 gives
        // 0xF600; its top ten bits 0x3D give D83D and its low ten bits 0x200 give DE00.
        if (point > 0xFFFF) {
            unit(0xD800 + ((point - 0x10000) >> 10));
            unit(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            unit(point);
        }
    }
    return hex + ">";
}

std::string XmpMetadata(const TPDFDocInfo &info, int offsetMinutes)
{
    // Title and description become language alternatives with a single x-default entry, while the
    // author goes into an ordered list. Empty fields still produce their elements.
    const auto alt = [](std::string_view text) {
        return "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(text) + "</rdf:li></rdf:Alt>";
    };
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\"\n"
           " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
           " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
           " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
           " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
           "<dc:format>application/pdf</dc:format>\n"
           "<dc:title>" + alt(info.Title) + "</dc:title>\n"
           "<dc:creator><rdf:Seq><rdf:li>" + XmlEscaped(info.Author) + "</rdf:li></rdf:Seq></dc:creator>\n"
           "<dc:description>" + alt(info.Subject) + "</dc:description>\n"
           "<pdf:Keywords>" + XmlEscaped(info.Keywords) + "</pdf:Keywords>\n"
           "<pdf:Producer>" + XmlEscaped(info.Producer) + "</pdf:Producer>\n"
           "<xmp:CreatorTool>" + XmlEscaped(info.Creator) + "</xmp:CreatorTool>\n"
           "<xmp:CreateDate>" + XmpDate(info.CreationDate, offsetMinutes) + "</xmp:CreateDate>\n"
           "<pdfaid:part>2</pdfaid:part>\n"
           "<pdfaid:conformance>B</pdfaid:conformance>\n"
           "</rdf:Description>\n"
           "</rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

std::string ReadRGBProfile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Header: size, ..., device class at 12, colour space at 16, signature "acsp" at 36.
    const bool rgb = bytes.size() >= 128 && bytes.compare(36, 4, "acsp") == 0 && bytes.compare(16, 4, "RGB ") == 0 &&
                     (bytes.compare(12, 4, "mntr") == 0 || bytes.compare(12, 4, "prtr") == 0);
    if (!rgb)
        throw TPDFException("No sRGB profile for PDF/A at " + path + " (package icc-profiles-free)");
    return bytes;
}

}  // namespace pdfwriter
