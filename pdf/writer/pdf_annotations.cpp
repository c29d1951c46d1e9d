/*
 * Defines the URI action's setter and writer and the document's action list. Add gives each action
 * the writer that its Save later goes through, so an action must be added before it is saved.
 * IndexOf finds an action by its address.
 */
#include "pdf/writer/pdf_annotations.h"

#include <algorithm>
#include <cmath>

#include "platform/numeric.h"
#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/object_writer.h"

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
    TPDFObjectWriter &document = *Document;
    document.StartObj(ObjectNumber);
    // The URL is encrypted for this action's own object number, so the string belongs only inside
    // this object.
    document.WriteStr("/S /URI /URI " + document.LiteralString(url_, ObjectNumber));
    if (Next)
        document.WriteStr("/Next " + ref(Next->ObjectNumber));
    document.CloseHObj();
    document.CloseObj();
}

int TPDFActions::Add(std::unique_ptr<TPDFAction> action, TPDFObjectWriter &document) {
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

}  // namespace pdfwriter
