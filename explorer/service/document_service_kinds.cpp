/*
 * Turns the service's requests into the render server's start values and turns a failed reply into
 * the words it is shown with. A page request maps its fields straight onto a RenderRequest. Any
 * other kind is visited once by KindValues, which fills the shared page slot and the kind's own
 * protocol values; these are appended after the shared fields.
 */
#include "explorer/service/document_service_kinds.h"

#include <algorithm>
#include <type_traits>

namespace explorer {

foundation::DocumentRequestKind KindOf(const TDocumentKind &what)
{
    // Each alternative carries its kind as a static Kind, so the variant's held type alone decides
    // the result.
    return std::visit([](const auto &kind) { return std::decay_t<decltype(kind)>::Kind; }, what);
}

std::string FailureText(const TDocumentReply &reply)
{
    switch (reply.Failure) {
    case TServiceFailure::None: return {};
    // Only a server failure shows the server's own text; the other failures use the fixed texts.
    case TServiceFailure::Server: return reply.Reason;
    case TServiceFailure::NotAnswering: return kRenderNotAnswering;
    case TServiceFailure::TimedOut: return kRenderTimedOut;
    case TServiceFailure::Unreadable: return "Die Antwort des PDF-Servers ist unlesbar.";
    }
    // Reached only for a value outside the listed enumerators, which then reads as no failure.
    return {};
}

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

namespace {

// The protocol's CurrentPage and the kind's own values, for each kind.
struct KindValues {
    int page = 0;
    foundation::DocumentRequest request;

    // A Last below First is raised to First: First 5, Last 3 asks pages 5 to 5.
    void operator()(const TAskWords &k) { page = k.First, request.lastPage = std::max(k.First, k.Last); }
    void operator()(const TAskLinks &k) { page = k.Page; }
    void operator()(const TAskAttachments &) {}
    void operator()(const TAskAttachment &k) { request.attachment = k.Index; }
    void operator()(const TAskThumbnail &k) { page = k.Page, request.thumbnailSize = k.Size; }
    // The outline's branch travels in the protocol's CurrentPage slot.
    void operator()(const TAskOutline &k) { page = k.Branch; }
    void operator()(const TAskSignatures &k) { request.trustFolder = k.TrustFolder; }
    void operator()(const TAskForm &) {}
    void operator()(const TAskFormSave &k) { request.formSave = foundation::WriteFormSave(k.Save); }
};

}  // namespace

foundation::TStreamStorage StartValues(const TDocumentAsk &ask, const std::string &replyFile)
{
    KindValues values;
    values.request.kind = KindOf(ask.What);
    std::visit(values, ask.What);
    foundation::RenderRequest start;
    start.StartRender = true;
    start.PDFFileName = ask.PDFFileName;
    start.CurrentPage = values.page;
    start.TempFileName = replyFile;
    // A thumbnail is made without a password whatever the caller holds: see RequestThumbnail.
    if (values.request.kind != foundation::DocumentRequestKind::Thumbnail) start.Password = ask.Password;
    foundation::TStreamStorage out = start.Write();
    // The kind's values go after the shared ones written by start.Write().
    values.request.AddTo(out);
    return out;
}

}  // namespace explorer
