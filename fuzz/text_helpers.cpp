// Text read from outside (list files, comma texts, escaped values, HTML snippets) through the
// helpers that take it apart. Checks round trips the helpers promise.
#include "foundation/str_utils.h"
#include "platform/cp1252.h"
#include "platform/string_list.h"
#include "platform/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::string text = platform::cp1252::decodeText(bytes);
    if (!platform::utf8::isValid(text))
        std::abort();

    platform::TStringList list;
    platform::TMemoryStream stream(bytes);
    list.LoadFromStream(stream);
    list.SetCommaText(text);
    platform::TStringList again;
    again.SetCommaText(list.CommaText());
    if (again.Count() != list.Count())
        std::abort();
    list.SetSorted(true);

    if (foundation::UnescapeValue(foundation::EscapeValue(bytes)) != bytes)
        std::abort();
    std::string html = text;
    foundation::StripHtml(html);
    std::vector<std::string> parts;
    foundation::Explode(text.substr(0, 2), text, static_cast<int>(size % 5), parts, 0);
    foundation::ReplaceAllText(html, text.substr(0, 3), "x");
    (void)foundation::ShortenString(text, static_cast<int>(size % 40));
    return 0;
}
