/*
 * Turns render requests and poll replies into named-value sets and back, and builds the server's
 * socket path. A client writes a RenderRequest with Write and the server rebuilds it with Read,
 * telling a start from a poll by StartRender. The server answers a poll with RenderPollReply or
 * RenderPollErrorReply, and the client recovers the failure kind with RenderFailureOf.
 */
#include "foundation/render_protocol.h"

namespace foundation {

std::filesystem::path RenderServerSocket(const std::filesystem::path &runtimeFolder) {
    return runtimeFolder / RenderServerName;
}

RenderRequest RenderRequest::Read(const TStreamStorage &values) {
    RenderRequest request;
    // Every field is read whatever the kind of request, so a poll, which carries only
    // TempFileName, reads as StartRender false with empty strings and 0 for the rest.
    request.StartRender = values.ReadBoolean(render_value::StartRender);
    request.PDFFileName = values.ReadString(render_value::PDFFileName);
    request.CurrentPage = values.ReadInteger(render_value::CurrentPage);
    request.TempFileName = values.ReadString(render_value::TempFileName);
    request.FindText = values.ReadString(render_value::FindText);
    request.DPI = values.ReadInteger(render_value::DPI);
    request.Password = values.ReadString(render_value::Password);
    return request;
}

TStreamStorage RenderRequest::Write() const {
    TStreamStorage values;
    // A poll writes only TempFileName and leaves StartRender absent, which Read takes as false.
    if (!StartRender) {
        values.WriteString(render_value::TempFileName, TempFileName);
        return values;
    }
    values.WriteBoolean(render_value::StartRender, true);
    // WriteString stores nothing for an empty string, so an empty FindText or Password is absent
    // from the set.
    values.WriteString(render_value::PDFFileName, PDFFileName);
    values.WriteInteger(render_value::CurrentPage, CurrentPage);
    values.WriteString(render_value::TempFileName, TempFileName);
    values.WriteString(render_value::FindText, FindText);
    values.WriteInteger(render_value::DPI, DPI);
    values.WriteString(render_value::Password, Password);
    return values;
}

TStreamStorage RenderPollReply(const std::string &finishedTempFileName) {
    TStreamStorage values;
    values.WriteString(render_value::TempFileName, finishedTempFileName);
    return values;
}

TStreamStorage RenderPollErrorReply(const std::string &errorText, RenderFailure kind) {
    TStreamStorage values;
    // WriteString drops an empty string, so an empty reason would leave the reply with neither
    // Error nor TempFileName, the same as a page not yet finished; "?" keeps the failure visible.
    values.WriteString(render_value::Error, errorText.empty() ? std::string("?") : errorText);
    // Other is left out, and RenderFailureOf reads the absent value as 0, which is Other.
    if (kind != RenderFailure::Other)
        values.WriteInteger(render_value::ErrorKind, static_cast<std::int32_t>(kind));
    return values;
}

RenderFailure RenderFailureOf(const TStreamStorage &reply) {
    const std::int32_t kind = reply.ReadInteger(render_value::ErrorKind);
    // The check relies on the kinds being numbered from 0 to EncryptionUnsupported without gaps;
    // any value outside that range, such as 9, becomes Other.
    return kind >= 0 && kind <= static_cast<std::int32_t>(RenderFailure::EncryptionUnsupported)
               ? static_cast<RenderFailure>(kind)
               : RenderFailure::Other;
}

}  // namespace foundation
