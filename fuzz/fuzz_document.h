#pragma once

// The document a render fuzz target draws: the facade opens files by name, so each input is written
// to a file of this process's own first.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"

struct TFuzzDocument {
    pdf::TTarnwell0716 facade;
    pdf::TPDFHandle file{};
    pdf::TSmartPDFLink *link = nullptr;

    // Opens the input; false when it is no document with pages to draw.
    bool Open(const char *target, const std::uint8_t *data, std::size_t size) {
        const std::string path = "/tmp/fuzz_" + std::string(target) + "_" + std::to_string(getpid()) + ".pdf";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
        file = facade.OpenFileHandle(path);
        link = file ? facade.ValidFileHandle(file) : nullptr;
        return link && link->Document();
    }
    // The pages to draw: the document's, at most max.
    int Pages(int max) { return std::min(facade.GetPageCount(file), max); }
    // Page number page (from 1), or nullptr when it does not resolve to a page.
    const pdf::TPDFIndRef *PageRef(int page) { return facade.ValidPageRef(*link, facade.FindPageByIndex(file, page)); }
};
