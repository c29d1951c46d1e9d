/*
 * Decodes the ASCIIHexDecode and RunLengthDecode stream filters, each in a single pass that builds
 * a new string from its input.
 */
#include "pdf/filters/simple_filters.h"

#include "pdf/base/byte_reader.h"
#include "platform/ascii.h"

namespace pdf {

namespace {

}  // namespace

std::string ASCIIHexDecode(std::string_view data) {
    std::string out;
    out.reserve(data.size() / 2 + 1);
    // high holds the first digit of a pair until its second arrives, -1 while none waits; "4a 1"
    // gives 0x4A, then 0x10 from the odd last digit.
    int high = -1;
    for (const char c : data) {
        if (c == '>')
            break;
        const int d = platform::HexDigitValue(c);
        if (d < 0)
            continue;
        if (high < 0) {
            high = d;
        } else {
            out += static_cast<char>(high * 16 + d);
            high = -1;
        }
    }
    if (high >= 0)
        out += static_cast<char>(high * 16);
    return out;
}

std::string RunLengthDecode(std::string_view data, std::size_t limit) {
    std::string out;
    ByteReader in(data);
    while (!in.atEnd()) {
        const std::uint8_t n = in.u8();
        if (n == 128)
            break;
        if (n < 128) {
            const std::string_view run = in.take(std::size_t{n} + 1);
            if (out.size() + run.size() > limit)
                return {};
            out.append(run);
        } else if (!in.atEnd()) {
            // Example: n = 255 gives 2 copies and n = 129 gives 128 copies.
            const std::size_t count = 257 - std::size_t{n};
            if (out.size() + count > limit)
                return {};
            out.append(count, static_cast<char>(in.u8()));
        }
    }
    return out;
}

}  // namespace pdf
