// The members of link annotations that reach the page they sit on: numbering through its
// document, page coordinates, the document's action list.
#include <algorithm>
#include <string>

#include "platform/numeric.h"
#include "pdf/writer/page_document.h"
#include "pdf/writer/pdf_annotations.h"
#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/pdf_page.h"

namespace pdfwriter {

namespace {

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

}  // namespace

TPDFCustomAnnotation::TPDFCustomAnnotation(TPDFPage *owner) : Owner(owner) {
    if (!owner)
        throw TPDFException("Annotation must have TPDFPage as owner");
    ObjectNumber = owner->Document().AllocObjectNumber();
}

void TPDFCustomAnnotation::SetRect(double left, double top, double right, double bottom) {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // Text far off the page gives corners no integer holds: they stop at the integer's range.
    Left = platform::RoundToInt(Owner->DevToPdfX(left));
    Right = platform::RoundToInt(Owner->DevToPdfX(right));
    Top = platform::RoundToInt(Owner->DevToPdfY(top));
    Bottom = platform::RoundToInt(Owner->DevToPdfY(bottom));
}

void TPDFActionAnnotation::SetAction(TPDFAction &action) {
    Owner->Document().AppendAction(action);
    Action = &action;
}

void TPDFActionAnnotation::Save() {
    TPDFObjectWriter &document = Owner->Document();
    document.StartObj(ObjectNumber);
    document.WriteStr("/Type /Annot");
    document.WriteStr("/Subtype /Link");
    document.WriteStr("/Border " + Border);
    document.WriteStr("/F " + std::to_string(GetFlags()));
    document.WriteStr("/C [" + FormatPDFFloat((Color & 0xFF) / 255.0) + " " + FormatPDFFloat((Color >> 8 & 0xFF) / 255.0) +
                      " " + FormatPDFFloat((Color >> 16 & 0xFF) / 255.0) + " ]");
    document.WriteStr("/Rect [" + std::to_string(Left) + " " + std::to_string(Bottom) + " " + std::to_string(Right) + " " +
                      std::to_string(Top) + "]");
    if (Action)
        document.WriteStr("/A " + ref(Action->ObjectNumber));
    document.CloseHObj();
    document.CloseObj();
}

}  // namespace pdfwriter
