#pragma once

#include <string_view>

class QTextDocument;

namespace platform {

// Replaces the content of `document` with the RTF text in `bytes` (see platform/rtf/rtf_reader.h):
// character formats, paragraph alignment and indents, tabs, line breaks and PNG/JPEG pictures.
// Input that is not RTF at all is shown as it reads, as plain text.
void LoadRtfIntoDocument(QTextDocument &document, std::string_view bytes);

}  // namespace platform
