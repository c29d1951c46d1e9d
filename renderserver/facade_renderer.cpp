/*
 * Renders a page to JPEG bytes with the PDF library's facade, keeping the opened file for the next
 * page. FacadePageRenderer returns a function that takes an opened facade from the kept set by the
 * file's identity, or opens a new one, renders the page and gives the facade back. A file whose
 * identity cannot be read is opened for this page only and not kept.
 */
#include "renderserver/facade_renderer.h"

#include "pdf/picasso/serial_painting.h"

#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/picasso/picasso.h"
#include "platform/stream.h"
#include "renderserver/open_failure.h"
#include "renderserver/render_failure.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace renderserver {

OpenFacade::OpenFacade() : facade(pdf::PicassoCanvasFactory()) {}

namespace {

// Why the facade did not open the file.
PageImage cannotOpen(const pdf::TTarnwell0716 &facade) {
    OpenFailureReason why = OpenFailureOf(facade.LastOpenFailure(), facade.LastEncryptionName());
    return PageImage{{}, std::move(why.text), {}, why.outcome};
}

}  // namespace

PageRenderer FacadePageRenderer(std::shared_ptr<OpenFacades> kept) {
    if (!kept)
        kept = std::make_shared<OpenFacades>(2);
    // The facade writes JPEG at its own quality, which is the server's (75).
    return [kept](const std::string &pdfFileName, int page, int dpi, int, const std::string &password) {
        // The identity is taken with the password, so the same file opened with another password
        // is not reused.
        const std::optional<FileIdentity> identity = IdentityOf(pdfFileName, password);
        std::unique_ptr<OpenFacade> open = identity ? kept->Take(*identity) : nullptr;
        if (!open) {
            open = std::make_unique<OpenFacade>();
            open->file = open->facade.OpenFileHandle(pdfFileName, password);
            // A facade that failed to open is dropped and not kept; its last failure gives the
            // reason.
            if (!open->file)
                return cannotOpen(open->facade);
        }
        pdf::TTarnwell0716 &facade = open->facade;
        const pdf::TPDFHandle pageHandle = facade.FindPageByIndex(open->file, page);
        PageImage image;
        if (!pageHandle) {
            // A missing page answers with the page count read from the open file.
            image = PageImage{{}, PageNotFoundText(page, facade.GetPageCount(open->file)), {}, RenderOutcome::PageMissing};
        } else {
            platform::TMemoryStream stream;
            // Serial painting: Qt's own split of large blends costs more CPU than it saves.
            pdf::RunWithSerialPainting([&] { facade.RenderPageImage(open->file, pageHandle, pdf::ooJPEG, dpi, stream); });
            // The image carries the facade's error and warning texts and outcome; its bytes may be
            // empty when rendering failed.
            image = PageImage{stream.Bytes(), facade.LastErrorText(), facade.LastWarningText(),
                              RenderOutcomeOf(facade.LastRenderStatus())};
        }
        // The facade is given back after a missing page or a failed render as well.
        if (identity)
            kept->Give(*identity, std::move(open));
        return image;
    };
}

}  // namespace renderserver
