// A shared index's rows as any role that may write it could have made them: a path, a stored
// reason and a page's packed text, read as a query shows them. A path is shown only inside its
// root, and the line printed for a terminal holds no control character but its separators.
#include "search/index/document_roots.h"
#include "search/index/file_fault.h"
#include "search/index/hit_output.h"
#include "search/index/packed_page_text.h"
#include "search/index/search_query.h"
#include "search/index/snippet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first two bytes give the lengths of the path and of the reason; the rest is the page.
    if (size < 2)
        return 0;
    const std::string bytes(reinterpret_cast<const char *>(data) + 2, size - 2);
    const std::size_t pathLength = std::min<std::size_t>(data[0], bytes.size());
    const std::size_t reasonLength = std::min<std::size_t>(data[1], bytes.size() - pathLength);
    const std::string path = bytes.substr(0, pathLength);
    const std::string reason = bytes.substr(pathLength, reasonLength);
    const std::string packed = bytes.substr(pathLength + reasonLength);

    static const search::TDocumentRoots roots = [] {
        search::TDocumentRoots r;
        r.Add("Akten", "/srv/akten");
        return r;
    }();
    const std::optional<std::string> local = roots.Local(path);
    if (local) {
        const std::string normal = std::filesystem::path(*local).lexically_normal().string();
        if (normal != *local || !(*local == "/srv/akten" || local->starts_with("/srv/akten/")))
            __builtin_trap();  // a row led out of its root
    }
    volatile const char *words = search::FaultText(search::StoredFault(reason));
    (void)words;

    const std::optional<std::string> text = search::UnpackPageText(packed);
    const std::string snippet = text ? search::MakeSnippet(*text, search::ParseQuery("akte rechnung")) : packed;
    const std::string line = search::FormatHit({local.value_or(path), 1, snippet}, false);
    int tabs = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        tabs += c == '\t';
        if ((c < 0x20 && c != '\t' && !(c == '\n' && i + 1 == line.size())) || c == 0x7F)
            __builtin_trap();  // a control character reached the terminal
    }
    if (tabs != 2 || line.back() != '\n')
        __builtin_trap();
    const std::string raw = search::FormatHit({path, 1, snippet}, true);
    if (std::count(raw.begin(), raw.end(), '\0') != 1)
        __builtin_trap();  // a NUL inside a field forged a record
    return 0;
}
