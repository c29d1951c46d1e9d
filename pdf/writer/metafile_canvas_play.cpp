// A page's canvas recording goes through the metafile player, which draws into the page: this
// sits above both, so the page does not include the player that includes it.
#include <cstdint>
#include <vector>

#include "pdf/writer/emw_parser.h"
#include "pdf/writer/pdf_page.h"

namespace pdfwriter {

void TPDFMetafileCanvas::Play(TPDFPage &page)
{
    const std::vector<std::uint8_t> emf = Metafile.Finish();
    TEMWParser player(page);
    player.LoadMetafile(emf);
    player.SpanPage();
    int width = 0, height = 0;
    player.GetMetafileSize(width, height);
    if (width < 1 || height < 1) return;
    player.Execute();
}

}  // namespace pdfwriter
