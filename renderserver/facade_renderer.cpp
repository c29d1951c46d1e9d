#include "renderserver/facade_renderer.h"

#include "pdf/document/tarnwell0716.h"
#include "pdf/picasso/picasso.h"
#include "platform/stream.h"

#include <string>

namespace renderserver {

PageRenderer FacadePageRenderer() {
    // The facade writes JPEG at its own quality, which is the server's (75).
    return [](const std::string &pdfFileName, int page, int dpi, int) {
        pdf::TTarnwell0716 facade(pdf::PicassoCanvasFactory());
        const pdf::TPDFHandle file = facade.OpenFileHandle(pdfFileName);
        if (!file)
            return PageImage{{}, "Die PDF-Datei kann nicht geöffnet werden.", {}, RenderOutcome::FileUnreadable};
        const pdf::TPDFHandle pageHandle = facade.FindPageByIndex(file, page);
        if (!pageHandle)
            return PageImage{{}, "Seite " + std::to_string(page) + " gibt es in der PDF-Datei nicht.", {},
                             RenderOutcome::PageMissing};
        platform::TMemoryStream stream;
        facade.RenderPageImage(file, pageHandle, pdf::ooJPEG, dpi, stream);
        PageImage image{stream.Bytes(), facade.LastErrorText(), facade.LastWarningText()};
        image.outcome = image.jpeg.empty()        ? RenderOutcome::NothingDrawn
                        : image.errorText.empty() ? RenderOutcome::Drawn
                                                  : RenderOutcome::DrawnInPart;
        return image;
    };
}

}  // namespace renderserver
