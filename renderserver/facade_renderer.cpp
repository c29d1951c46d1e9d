#include "renderserver/facade_renderer.h"

#include "pdf/picasso/serial_painting.h"

#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/picasso/picasso.h"
#include "platform/stream.h"
#include "renderserver/open_failure.h"
#include "renderserver/render_failure.h"

#include <string>
#include <utility>

namespace renderserver {

namespace {

// Why the facade did not open the file.
PageImage cannotOpen(const pdf::TTarnwell0716 &facade) {
    OpenFailureReason why = OpenFailureOf(facade.LastOpenFailure(), facade.LastEncryptionName());
    return PageImage{{}, std::move(why.text), {}, why.outcome};
}

}  // namespace

PageRenderer FacadePageRenderer() {
    // The facade writes JPEG at its own quality, which is the server's (75).
    return [](const std::string &pdfFileName, int page, int dpi, int, const std::string &password) {
        pdf::TTarnwell0716 facade(pdf::PicassoCanvasFactory());
        const pdf::TPDFHandle file = facade.OpenFileHandle(pdfFileName, password);
        if (!file)
            return cannotOpen(facade);
        const pdf::TPDFHandle pageHandle = facade.FindPageByIndex(file, page);
        if (!pageHandle)
            return PageImage{{}, PageNotFoundText(page, facade.GetPageCount(file)), {}, RenderOutcome::PageMissing};
        platform::TMemoryStream stream;
        // Serial painting: Qt's own split of large blends costs more CPU than it saves.
        pdf::RunWithSerialPainting([&] { facade.RenderPageImage(file, pageHandle, pdf::ooJPEG, dpi, stream); });
        return PageImage{stream.Bytes(), facade.LastErrorText(), facade.LastWarningText(),
                         RenderOutcomeOf(facade.LastRenderStatus())};
    };
}

}  // namespace renderserver
