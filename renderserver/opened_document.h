#pragma once

#include "pdf/document/smart_pdf_link.h"
#include "renderserver/open_files.h"

#include <memory>
#include <optional>
#include <string>

namespace renderserver {

using OpenDocuments = TOpenFiles<pdf::TSmartPDFLink>;

// A file's opening for one request: one kept in kept from an earlier request of the unchanged
// file, else a new one; kept there again when the request is done, unless it did not open. No kept
// set: opened for this request alone.
class TOpenedDocument {
public:
    TOpenedDocument(OpenDocuments *kept, const std::string &path, const std::string &password);
    ~TOpenedDocument();
    TOpenedDocument(const TOpenedDocument &) = delete;
    TOpenedDocument &operator=(const TOpenedDocument &) = delete;

    pdf::TSmartPDFLink &Link() { return *link_; }

private:
    OpenDocuments *kept_;
    std::optional<FileIdentity> identity_;
    std::unique_ptr<pdf::TSmartPDFLink> link_;
};

}  // namespace renderserver
