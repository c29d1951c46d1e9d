#include "explorer/service/document_service_kinds.h"

namespace explorer {

foundation::TStreamStorage StartValues(const TPageImageRequest &request)
{
    foundation::RenderRequest start;
    start.StartRender = true;
    start.PDFFileName = request.PDFFileName;
    start.CurrentPage = request.Page;
    start.TempFileName = request.ImageFile;
    start.FindText = request.FindText;
    start.DPI = request.Dpi;
    start.Password = request.Password;
    return start.Write();
}

foundation::TStreamStorage StartValues(const TDocumentAsk &ask, const std::string &replyFile)
{
    foundation::RenderRequest start;
    start.StartRender = true;
    start.PDFFileName = ask.PDFFileName;
    start.CurrentPage = ask.Page;
    start.TempFileName = replyFile;
    start.Password = ask.Password;
    foundation::TStreamStorage values = start.Write();
    foundation::DocumentRequest{.kind = ask.Kind,
                                 .lastPage = ask.LastPage,
                                 .attachment = ask.Attachment,
                                 .thumbnailSize = ask.ThumbnailSize,
                                 .trustFolder = ask.TrustFolder,
                                 .formSave = ask.FormSave}
        .AddTo(values);
    return values;
}

}  // namespace explorer
