#pragma once

// The one way the writer's parts emit PDF objects: numbers, "N 0 obj" lines, dictionary and
// stream bodies, literal strings encrypted for their object. The document implements it; outlines,
// actions, annotations, form fields, images and pages write through it without knowing the
// document, so the document's header includes them and none of them includes it back.

#include <string>
#include <string_view>

#include "pdf/writer/writer_encryption.h"

namespace pdfwriter {

class TPDFAction;

enum TPDFVersion { v13, v14, v15, v16 };

class TPDFObjectWriter {
public:
    virtual ~TPDFObjectWriter() = default;

    virtual void WriteStr(std::string_view text, bool addLineEnd = true) = 0;
    virtual int AllocObjectNumber() = 0;
    // Numbers the object when number is 0 or less and writes "N 0 obj" and "<<".
    virtual void StartObj(int &number) = 0;
    void CloseHObj() { WriteStr(">>"); }
    void CloseObj() { WriteStr("endobj"); }
    void StartStream() { WriteStr("stream"); }
    void CloseStream() { WriteStr("endstream"); }
    // A whole stream object body: the dictionary lines, the data encrypted for number, the end.
    virtual void WriteStreamBody(int number, std::string data) = 0;
    // A literal string of the object: encrypted, then escaped, in parentheses.
    virtual std::string LiteralString(std::string_view text, int objectNumber) const = 0;
    virtual const TPDFEncryption &Encryption() const = 0;
    virtual TPDFVersion Version() const = 0;
    // Numbers an action of the document's action list; raises when no document is open.
    virtual void AppendAction(TPDFAction &action) = 0;
};

}  // namespace pdfwriter
