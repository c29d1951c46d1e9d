#pragma once

#include <QString>

#include <cstddef>
#include <string>

class QTextDocument;

// Which files the preview shows as pictures or as text, and how text files are read.
namespace explorer {

// ".bmp", ".jpg", ".png", ".jpeg", ".gif", ".emf", ".wmf" (compared in lower case).
bool IsImageFile(const std::string &path);
// ".txt", ".csv", ".bat", ".rtf", ".reg", ".sta", ".v11" (compared in lower case).
bool IsTextFile(const std::string &path);
// A file that is XML and no PDF by its first bytes, and neither a picture nor text by its name:
// the preview reads it as an e-invoice at once instead of trying it as a PDF first.
bool IsXmlNoPdf(const std::string &path);

// The text of a file: a byte-order mark decides (UTF-8, UTF-16 LE/BE); otherwise UTF-8 where the
// bytes are valid UTF-8 and Windows-1252 for the rest.
QString DecodeTextFile(const std::string &bytes);

// The most of a text file the preview reads.
inline constexpr std::size_t kTextPreviewLimit = 4u << 20;

// The longest line the preview lays out as one: a longer line (or RTF paragraph) goes on in the
// next, since laying out a line of megabytes takes minutes.
inline constexpr qsizetype kPreviewLineLimit = 4096;

// Fills document with the file (its first kTextPreviewLimit bytes): rich text for RTF content,
// plain text otherwise, lines cut at kPreviewLineLimit. False when the file cannot be read.
bool LoadTextPreview(QTextDocument &document, const std::string &path);

}  // namespace explorer
