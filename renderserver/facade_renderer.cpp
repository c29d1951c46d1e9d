#include "renderserver/facade_renderer.h"

#include "pdf/picasso/serial_painting.h"

#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/picasso/picasso.h"
#include "platform/stream.h"

#include <string>

namespace renderserver {

namespace {

// Why the facade did not open the file, as a kind and in the server's words.
PageImage cannotOpen(const pdf::TTarnwell0716 &facade) {
    struct Reason {
        pdf::TOpenFailure failure;
        RenderOutcome outcome;
        const char *text;
    };
    static constexpr Reason kReasons[] = {
        {pdf::TOpenFailure::NotPDF, RenderOutcome::NotPDF, "Die Datei ist keine PDF-Datei."},
        {pdf::TOpenFailure::Damaged, RenderOutcome::Damaged, "Die PDF-Datei ist beschädigt und kann nicht gelesen werden."},
        {pdf::TOpenFailure::PasswordNeeded, RenderOutcome::PasswordNeeded, "Die PDF-Datei ist verschlüsselt und braucht ein Kennwort."},
        {pdf::TOpenFailure::PasswordWrong, RenderOutcome::PasswordWrong, "Das Kennwort öffnet die PDF-Datei nicht."},
    };
    if (facade.LastOpenFailure() == pdf::TOpenFailure::EncryptionUnsupported)
        return PageImage{{}, "Verschlüsselung nicht unterstützt: " + facade.LastEncryptionName(), {},
                         RenderOutcome::EncryptionUnsupported};
    for (const Reason &r : kReasons)
        if (r.failure == facade.LastOpenFailure())
            return PageImage{{}, r.text, {}, r.outcome};
    return PageImage{{}, "Die PDF-Datei kann nicht geöffnet werden.", {}, RenderOutcome::FileUnreadable};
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
            return PageImage{{}, "Seite " + std::to_string(page) + " gibt es in der PDF-Datei nicht.", {},
                             RenderOutcome::PageMissing};
        platform::TMemoryStream stream;
        // Serial painting: Qt's own split of large blends costs more CPU than it saves.
        pdf::RunWithSerialPainting([&] { facade.RenderPageImage(file, pageHandle, pdf::ooJPEG, dpi, stream); });
        PageImage image{stream.Bytes(), facade.LastErrorText(), facade.LastWarningText()};
        image.outcome = image.jpeg.empty()        ? RenderOutcome::NothingDrawn
                        : image.errorText.empty() ? RenderOutcome::Drawn
                                                  : RenderOutcome::DrawnInPart;
        return image;
    };
}

}  // namespace renderserver
