#include "pdf/writer/pdf_annotations.h"

#include <algorithm>
#include <cmath>

#include "platform/numeric.h"
#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"

namespace pdfwriter {

namespace {

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

}  // namespace

void TPDFURLAction::SetURL(const std::string &url) {
    if (url.empty())
        throw TPDFException("URL cannot be empty");
    url_ = url;
}

void TPDFURLAction::Save() {
    TPDFWriterDocument &document = *Document;
    document.StartObj(ObjectNumber);
    document.WriteStr("/S /URI /URI " + document.LiteralString(url_, ObjectNumber));
    if (Next)
        document.WriteStr("/Next " + ref(Next->ObjectNumber));
    document.CloseHObj();
    document.CloseObj();
}

int TPDFActions::Add(std::unique_ptr<TPDFAction> action, TPDFWriterDocument &document) {
    action->Document = &document;
    actions_.push_back(std::move(action));
    return GetCount() - 1;
}

int TPDFActions::IndexOf(const TPDFAction *action) const {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i].get() == action)
            return static_cast<int>(i);
    return -1;
}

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
    TPDFWriterDocument &document = Owner->Document();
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
