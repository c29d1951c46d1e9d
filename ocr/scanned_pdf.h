#pragma once

#include <string>
#include <vector>

#include "ocr/page_recognition.h"
#include "platform/dib.h"

// Picture files into pages, and recognised pages into a new PDF file with a text layer.
namespace ocr {

inline constexpr int kUnknownDpi = 200;  // pictures that carry no resolution

// Every page of a PNG, JPEG or TIFF file (each page of a multi-page TIFF), with its resolution
// (kUnknownDpi when it has none). Raises platform::Exception naming the file and the reason.
std::vector<platform::Dib> LoadImagePages(const std::string &path);

// The pages, each on a page of its picture's size at its resolution, the picture filling it (JPEG
// for grey and colour), the words over it as an invisible text layer; pdfa makes it PDF/A-2b.
// Returns the file's bytes; raises platform::Exception.
std::string ScannedPdf(const std::vector<TOcrPage> &pages, bool pdfa);

}  // namespace ocr
