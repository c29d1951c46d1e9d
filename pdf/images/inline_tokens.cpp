/*
 * Tokenizes inline image dictionaries and finds where the image bytes end. FindInlineImageEnd
 * first lets the first filter's own format say where the data stops: a JPEG marker walk, a trial
 * inflate, the ASCII85 or hex terminators, or the computed size of unfiltered data. It looks for
 * EI from there; without such an end, or when the search fails, the first EI standing alone after
 * the start wins. ReadInlineToken and ExpandInlineImageKey serve the dictionary reader.
 */
#include "pdf/images/inline_tokens.h"

#include "pdf/objects/stream_decode.h"

#include <array>
#include <utility>

#include <zlib.h>

namespace pdf {

namespace {

constexpr std::pair<std::string_view, std::string_view> kColorSpaceNames[] = {
    {"G", "DeviceGray"}, {"RGB", "DeviceRGB"}, {"CMYK", "DeviceCMYK"}, {"I", "Indexed"}};

bool isDelimiter(unsigned char c) {
    // A regular token runs until one of these, so "/W 10/H" splits into /W, 10 and /H; ) and > do
    // not end it.
    return IsInlineWhiteSpace(c) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']';
}

// "EI" standing as an operator: after white space and before white space or the end.
bool isEndMarker(std::string_view s, std::size_t at) {
    // The start and end of the content count as white space.
    return at + 2 <= s.size() && s[at] == 'E' && s[at + 1] == 'I' && (at == 0 || IsInlineWhiteSpace(s[at - 1])) &&
           (at + 2 == s.size() || IsInlineWhiteSpace(s[at + 2]));
}

std::size_t firstEndMarker(std::string_view s, std::size_t from) {
    for (std::size_t at = from; at + 2 <= s.size(); ++at)
        if (isEndMarker(s, at))
            return at;
    return s.size();
}

// The end of a JPEG file: markers walked by their lengths, entropy-coded data up to the next
// marker, until EOI.
std::size_t jpegEnd(std::string_view s, std::size_t start) {
    std::size_t at = start;
    // Anything not starting with SOI (FF D8) has no JPEG end.
    if (at + 2 > s.size() || static_cast<unsigned char>(s[at]) != 0xFF || static_cast<unsigned char>(s[at + 1]) != 0xD8)
        return std::string_view::npos;
    at += 2;
    while (at + 4 <= s.size()) {
        if (static_cast<unsigned char>(s[at]) != 0xFF)
            return std::string_view::npos;
        const unsigned char marker = static_cast<unsigned char>(s[at + 1]);
        if (marker == 0xD9)
            return at + 2;
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // TEM and RST0–7 stand alone with no length field; every other marker's length counts its
        // own two bytes.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::size_t length = (static_cast<unsigned char>(s[at + 2]) << 8) | static_cast<unsigned char>(s[at + 3]);
        if (length < 2)
            return std::string_view::npos;
        at += 2 + length;
        if (marker == 0xDA) {
            // Entropy-coded data after SOS runs to the next FF whose following byte is neither 00
            // (a stuffed FF) nor a restart marker.
            while (at + 1 < s.size() &&
                   !(static_cast<unsigned char>(s[at]) == 0xFF && static_cast<unsigned char>(s[at + 1]) != 0 &&
                     !(static_cast<unsigned char>(s[at + 1]) >= 0xD0 && static_cast<unsigned char>(s[at + 1]) <= 0xD7)))
                ++at;
        }
    }
    return std::string_view::npos;
}

// Where a zlib stream that starts at start ends, by inflating it once; npos when it does not
// inflate to its end.
std::size_t zlibEnd(std::string_view s, std::size_t start) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::string_view::npos;
    // Inflated bytes go to this scratch buffer and are discarded; only the input consumed matters.
    std::array<unsigned char, 16384> sink;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(s.data() + start));
    z.avail_in = static_cast<uInt>(s.size() - start);
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = sink.data();
        z.avail_out = sink.size();
        rc = inflate(&z, Z_NO_FLUSH);
        // Input used up before the stream's end means truncated data, so no end is reported.
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    // total_in includes the Adler-32 trailer, so the end lands just past the compressed stream and
    // any bytes after it are left.
    const std::size_t consumed = z.total_in;
    inflateEnd(&z);
    return rc == Z_STREAM_END ? start + consumed : std::string_view::npos;
}

}  // namespace

bool IsInlineWhiteSpace(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

std::string ReadInlineToken(std::string_view s, std::size_t &pos) {
    while (pos < s.size() && IsInlineWhiteSpace(s[pos]))
        ++pos;
    if (pos >= s.size())
        return {};
    const std::size_t start = pos;
    const char c = s[pos];
    // Strings track nesting depth and skip the byte after a backslash. An unclosed string runs to
    // the end, and the min pulls pos back when a final backslash stepped past it.
    if (c == '(') {
        int depth = 0;
        for (; pos < s.size(); ++pos) {
            if (s[pos] == '\\') {
                ++pos;
            } else if (s[pos] == '(') {
                ++depth;
            } else if (s[pos] == ')' && --depth == 0) {
                ++pos;
                break;
            }
        }
        pos = std::min(pos, s.size());
    } else if (c == '[' || c == ']' || c == '\'') {
        ++pos;
    } else if (c == '<') {
        // Runs to the first > and takes the whole > run after it, so <0A1B> and << /K -1 >> each
        // come as one token.
        const std::size_t close = s.find('>', pos);
        pos = close == std::string_view::npos ? s.size() : close;
        while (pos < s.size() && s[pos] == '>')
            ++pos;
    } else {
        ++pos;
        while (pos < s.size() && !isDelimiter(s[pos]))
            ++pos;
    }
    return std::string(s.substr(start, pos - start));
}

std::string_view FullColorSpaceName(std::string_view name) {
    for (const auto &[abbreviation, full] : kColorSpaceNames)
        if (name == abbreviation)
            return full;
    return name;
}

std::string ExpandInlineImageKey(const std::string &token) {
    // Only names are expanded, colour-space abbreviations before filter ones: /G gives
    // /DeviceGray; a name neither list changes comes back as given.
    if (token.size() < 2 || token[0] != '/')
        return token;
    const std::string_view name = std::string_view(token).substr(1);
    std::string_view full = FullColorSpaceName(name);
    if (full == name)
        full = FullFilterName(name);
    return full == name ? token : "/" + std::string(full);
}

std::size_t FindInlineImageEnd(std::string_view s, std::size_t start, const TInlineDataLayout &layout) {
    start = std::min(start, s.size());
    std::size_t dataEnd = std::string_view::npos;
    if (layout.FirstFilter == "/DCTDecode") {
        dataEnd = jpegEnd(s, start);
    } else if (layout.FirstFilter == "/FlateDecode") {
        dataEnd = zlibEnd(s, start);
    } else if (layout.FirstFilter == "/ASCII85Decode") {
        const std::size_t tilde = s.find("~>", start);
        dataEnd = tilde == std::string_view::npos ? tilde : tilde + 2;
    } else if (layout.FirstFilter == "/ASCIIHexDecode") {
        const std::size_t close = s.find('>', start);
        dataEnd = close == std::string_view::npos ? close : close + 1;
    } else if (layout.FirstFilter.empty() && layout.ExpectedSize <= s.size() - start) {
        dataEnd = start + layout.ExpectedSize;
    }
    // The encoding tells where the data ends: EI is the next marker after it. Otherwise, or when
    // the data is damaged, the first EI standing alone ends it.
    if (dataEnd != std::string_view::npos) {
        // EI right at the data end needs no white space before it, since the last data byte may be
        // anything.
        if (s.substr(dataEnd, 2) == "EI" && (dataEnd + 2 == s.size() || IsInlineWhiteSpace(s[dataEnd + 2])))
            return dataEnd;
        // Otherwise the first standalone EI after the data end, e.g. after an end-of-line, is
        // taken.
        const std::size_t marker = firstEndMarker(s, dataEnd);
        if (marker < s.size())
            return marker;
    }
    // With no known end, or no EI after it, the first standalone EI from the start is taken, or
    // s.size() when none exists.
    return firstEndMarker(s, start);
}

}  // namespace pdf
