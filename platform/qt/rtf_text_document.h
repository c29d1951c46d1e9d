#pragma once

#include <QtGlobal>

#include <string_view>

class QTextDocument;

namespace platform {

// Replaces the content of `document` with the RTF text in `bytes` (see platform/rtf/rtf_reader.h):
// character formats, paragraph alignment and indents, tabs, line breaks and PNG/JPEG pictures.
// Input that is not RTF at all is shown as it reads, as plain text. The document is built in one
// edit, so a view lays it out once, not after every run. With maxBlockChars (views that only
// show the text), a paragraph goes on in a new block once it holds that many characters.
void LoadRtfIntoDocument(QTextDocument &document, std::string_view bytes, qsizetype maxBlockChars = 0);

}  // namespace platform
