// Enhanced metafiles reach the writer from page canvases and from files: any block must be
// refused as a whole or played record by record into a page, each bad record skipped.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/metafile/emf_reader.h"
#include "platform/stream.h"
#include "pdf/writer/emw_parser.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    try {
        platform::metafile::TEmfReader reader(block);
        platform::metafile::TEmfRecord record;
        while (reader.Next(record)) {
        }
    } catch (const platform::metafile::EMetafileError &) {
        return 0;
    }
    platform::TMemoryStream stream;
    pdfwriter::TPDFWriterDocument doc;
    doc.OutputStream = &stream;
    doc.BeginDoc();
    pdfwriter::TEMWParser player(*doc.CurrentPage());
    player.LoadMetafile(block);
    // Files from elsewhere are placed by their frame: both placements get searched.
    if (size % 2) player.PlaceByFrame();
    player.Execute();
    doc.EndDoc();
    return 0;
}
