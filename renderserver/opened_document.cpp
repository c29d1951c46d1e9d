#include "renderserver/opened_document.h"

namespace renderserver {

TOpenedDocument::TOpenedDocument(OpenDocuments *kept, const std::string &path, const std::string &password)
    : kept_(kept), identity_(kept ? IdentityOf(path, password) : std::nullopt),
      link_(identity_ ? kept->Take(*identity_) : nullptr) {
    if (!link_)
        link_ = std::make_unique<pdf::TSmartPDFLink>(path, password, true);
}

TOpenedDocument::~TOpenedDocument() {
    if (kept_ && identity_ && link_->OK() && link_->Document())
        kept_->Give(*identity_, std::move(link_));
}

}  // namespace renderserver
