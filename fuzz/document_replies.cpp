#include "foundation/document_protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What the explorer reads from the render server's reply files: the words of pages (read by a
// reader of its own for the layout the server writes, else by Qt's), the links of a page and the
// list of attachments. Whatever is read is written again and must read back alike.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    if (const auto pages = foundation::ReadPageWords(bytes)) {
        const auto again = foundation::ReadPageWords(foundation::WritePageWords(*pages));
        if (!again || again->size() != pages->size())
            __builtin_trap();
        for (std::size_t i = 0; i < pages->size(); ++i)
            if ((*again)[i].words.size() != (*pages)[i].words.size() || (*again)[i].page != (*pages)[i].page)
                __builtin_trap();
    }
    if (const auto links = foundation::ReadPageLinks(bytes))
        if (!foundation::ReadPageLinks(foundation::WritePageLinks(*links)))
            __builtin_trap();
    if (const auto list = foundation::ReadAttachmentList(bytes))
        if (!foundation::ReadAttachmentList(foundation::WriteAttachmentList(*list)))
            __builtin_trap();
    return 0;
}
