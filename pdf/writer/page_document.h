#pragma once

// What a page, and what is drawn or placed on it (images, form fields, the metafile player),
// needs of its document beyond writing objects: the settings a page reads, the image, font and
// action lists, the interactive form, and the failure mark. The document implements it.

#include <string>

#include "platform/dib.h"
#include "pdf/writer/object_writer.h"

namespace pdfwriter {

class TPDFAcroForm;
class TPDFActions;
class TPDFFonts;
class TPDFImages;
class TPDFRadioGroup;

enum TCompressionType { ctNone, ctFlate };
enum TPDFImageCompression { icFlate = 0, icDCT = 1, icFaxGroup3 = 2, icFaxGroup3TwoD = 3, icFaxGroup4 = 4 };

class TPDFPageDocument : public TPDFObjectWriter {
public:
    // The settings pages and images read (the document's own settings; see TPDFWriterDocument).
    TCompressionType Compression = ctNone;
    int JPEGQuality = 80;
    int Resolution = 72;
    bool AutoCreateURL = true;
    bool EMFImageAsJpeg = false;

    // An image object from a bitmap; its index in the image list.
    virtual int AddImage(const platform::Dib &bitmap, TPDFImageCompression compression, int transparentColor = -1,
                         bool isMask = false, int maskIndex = -1) = 0;
    virtual TPDFImages &Images() = 0;
    virtual TPDFFonts &Fonts() = 0;
    virtual TPDFActions &Actions() = 0;
    virtual TPDFAcroForm &AcroForm() = 0;
    // The radio group of the name (compared in upper case), made when missing.
    virtual TPDFRadioGroup &CreateRadioGroup(const std::string &name) = 0;
    virtual int PageTreeNumber() const = 0;
    // A page's drawing could not be played: the document's end aborts the file and raises this text.
    virtual void MarkFailed(std::string reason) = 0;
};

}  // namespace pdfwriter
