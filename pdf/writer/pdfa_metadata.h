#pragma once

// What a PDF/A-2b file carries beyond the writer's usual objects: the XMP packet that repeats the
// document information with the PDF/A identification, the dates of both with the UTC offset, text
// strings that keep characters beyond ASCII, and the sRGB profile of the output intent.

#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "pdf/writer/pdf_doc_info.h"

namespace pdfwriter {

// Where the icc-profiles-free package installs its sRGB profile.
inline constexpr char kSRGBProfilePath[] = "/usr/share/color/icc/sRGB.icc";

// The local time's offset from UTC, minutes east.
int UtcOffsetMinutes(platform::TDateTime local);
// "D:YYYYMMDDHHmmSS+HH'mm'" and "YYYY-MM-DDTHH:mm:SS+HH:mm".
std::string PdfDateWithOffset(platform::TDateTime local, int offsetMinutes);
std::string XmpDate(platform::TDateTime local, int offsetMinutes);
// A text string: a literal string for ASCII text, else UTF-16BE with its byte-order mark in hex.
std::string PdfTextString(std::string_view utf8);
// The XMP packet of the information (UTF-8), PDF/A-2b identification included.
std::string XmpMetadata(const TPDFDocInfo &info, int offsetMinutes);
// The bytes of an RGB display or output ICC profile; raises TPDFException naming the file (and
// the package) when it is missing or no such profile.
std::string ReadRGBProfile(const std::string &path);

}  // namespace pdfwriter
