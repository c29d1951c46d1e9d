#pragma once

#include <string>

namespace pdfwriter {

// What the fonts need of the writer document: its settings, object numbers and the writing of a
// dictionary or stream object ("N 0 obj", CR LF, "<<", the lines, ">>", "endobj"; a stream's
// data is encrypted for its number by the document when protection is on).
class TPDFFontDocument {
public:
    virtual ~TPDFFontDocument() = default;
    virtual bool EmulateStandardFont() const = 0;
    // Whether the name (compared in upper case) is a line of NonEmbeddedFont.
    virtual bool IsNonEmbeddedFont(const std::string &name) const = 0;
    virtual int AllocObjectNumber() = 0;
    virtual void WriteObject(int number, const std::string &lines) = 0;
    virtual void WriteStreamObject(int number, const std::string &lines, const std::string &data) = 0;
};

}  // namespace pdfwriter
