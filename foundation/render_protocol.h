#pragma once

#include "foundation/stream_storage.h"

#include <cstdint>
#include <filesystem>
#include <string>

// What the explorer and the render server say to each other: one request and one reply per
// connection, each a set of named values. The server matches page images by TempFileName only,
// without regard to letter case.
namespace foundation {

// The render server's name; its socket is this name in the per-user runtime folder.
inline constexpr const char *RenderServerName = "LARKSPAN-PDF-RENDER-SERVER";
std::filesystem::path RenderServerSocket(const std::filesystem::path &runtimeFolder);

// The value names.
namespace render_value {
inline constexpr const char *StartRender = "StartRender";
inline constexpr const char *PDFFileName = "PDFFileName";
inline constexpr const char *CurrentPage = "CurrentPage";
inline constexpr const char *TempFileName = "TempFileName";
inline constexpr const char *FindText = "FindText";
inline constexpr const char *DPI = "DPI";
// The password that opens an encrypted PDF; absent when there is none. Never written to a file
// or a log on either side.
inline constexpr const char *Password = "Password";
// In a poll's reply instead of TempFileName: the page failed, and why.
inline constexpr const char *Error = "Error";
// Beside Error: what kind of failure it was (a RenderFailure); absent for any other failure.
inline constexpr const char *ErrorKind = "ErrorKind";
}  // namespace render_value

// The kinds of failure a client tells its user about in its own words; the Error text beside them
// is for people and may be worded in any way.
enum class RenderFailure : std::int32_t {
    Other = 0,
    PasswordNeeded = 1,         // the PDF is encrypted and no password came with the request
    PasswordWrong = 2,          // the password that came does not open it
    NotPDF = 3,                 // the file is no PDF
    Damaged = 4,                // a PDF that cannot be read
    EncryptionUnsupported = 5,  // encrypted in a way that cannot be decrypted; Error names it
};

// A request as the server reads it. StartRender true is a RenderStartRequest (the page is queued
// and the reply carries no values); otherwise it is a RenderPollRequest for TempFileName (the
// reply carries TempFileName when that page image is finished, no values when not).
struct RenderRequest {
    bool StartRender = false;
    std::string PDFFileName;   // full path of the PDF file
    std::int32_t CurrentPage = 0;  // 1 = first page
    std::string TempFileName;  // full path of the JPEG file to write
    std::string FindText;      // not used by the server
    std::int32_t DPI = 0;      // 0 means 72
    std::string Password;      // opens an encrypted PDF; empty for none

    // Absent values read as "", 0 and false.
    static RenderRequest Read(const TStreamStorage &values);
    // The values in the order the protocol writes them: a start request with StartRender,
    // PDFFileName, CurrentPage, TempFileName, FindText, DPI, Password; a poll with TempFileName alone.
    TStreamStorage Write() const;
};

// The reply to a poll: TempFileName when finished, no values otherwise.
TStreamStorage RenderPollReply(const std::string &finishedTempFileName);
// The reply to a poll for a page that failed: Error with the reason and ErrorKind, no TempFileName.
TStreamStorage RenderPollErrorReply(const std::string &errorText, RenderFailure kind = RenderFailure::Other);
// The kind of a poll reply's failure (Other when it names none or one this side does not know).
RenderFailure RenderFailureOf(const TStreamStorage &reply);

}  // namespace foundation
