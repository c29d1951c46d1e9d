/*
 * Maps RTF charset numbers to Windows code pages and turns code-page bytes into UTF-8, using iconv
 * for pages other than Windows-1252 and the program's own Windows-1252 codec for that page and as
 * the fallback.
 */
#include "platform/rtf/code_page.h"

#include "platform/cp1252.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

namespace platform::rtf {

int CodePageOfCharset(int charset)
{
    static constexpr std::array<std::pair<int, int>, 17> kCharsets = {{
        {0, 1252}, {2, 1252}, {77, 10000}, {128, 932}, {129, 949}, {130, 1361}, {134, 936},
        {136, 950}, {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
        {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
    }};
    // Linear lookup; a charset not in the table gives 0, so the caller uses the document's page,
    // with 255 the one extra case.
    for (auto [set, page] : kCharsets)
        if (set == charset) return page;
    return charset == 255 ? 437 : 0;
}

namespace {

// Converts with iconv; false when the page is unknown or the bytes are not valid in it.
bool decodeWithIconv(std::string_view bytes, int codePage, std::string &out)
{
    // For example page 1251 opens "CP1251".
    std::string name = codePage == 10000 ? std::string("MACINTOSH") : "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string input(bytes);
    char *inPtr = input.data();
    std::size_t inLeft = input.size();
    // Four output bytes per input byte plus slack, so one iconv call suffices; had it run out,
    // inLeft would stay nonzero and the result would be false.
    out.assign(input.size() * 4 + 8, '\0');
    char *outPtr = out.data();
    std::size_t outLeft = out.size();
    std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    out.resize(out.size() - outLeft);
    return true;
}

}  // namespace

std::string DecodeCodePage(std::string_view bytes, int codePage)
{
    // A page of 0 or below, like 1252 itself, goes straight to the Windows-1252 codec.
    if (codePage != 1252 && codePage > 0) {
        std::string out;
        if (decodeWithIconv(bytes, codePage, out)) return out;
    }
    return cp1252::toUtf8(bytes);
}

}  // namespace platform::rtf
