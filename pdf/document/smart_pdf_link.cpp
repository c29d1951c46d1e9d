#include "pdf/document/smart_pdf_link.h"

#include "pdf/document/smart_pdf_info.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/file_stream.h"

#include <system_error>

namespace pdf {

TSmartPDFLink::TSmartPDFLink(const std::filesystem::path &fileName, std::string_view password, bool readOnly) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        return;
    try {
        if (!readOnly) {
            try {
                input_ = std::make_unique<platform::TFileStream>(fileName, platform::fmOpenReadWrite | platform::fmShareDenyWrite);
            } catch (const std::exception &) {
                readOnlyAccess_ = true;
            }
        }
        if (!input_)
            input_ = std::make_unique<platform::TFileStream>(fileName, platform::fmOpenRead | platform::fmShareDenyWrite);
        Open(*input_, password);
    } catch (...) {
        Close();
    }
}

TSmartPDFLink::TSmartPDFLink(platform::TStream &stream, std::string_view password) {
    try {
        Open(stream, password);
    } catch (...) {
        Close();
    }
}

TSmartPDFLink::~TSmartPDFLink() {
    Close();
    input_.reset();
}

// Damaged or unreadable files (and exhausted memory on absurd ones) leave the link not OK.
void TSmartPDFLink::Close() {
    document_.reset();
    info_.reset();
    reader_.reset();
    ok_ = false;
}

void TSmartPDFLink::Open(platform::TStream &stream, std::string_view password) {
    reader_ = std::make_unique<TSmartPDFReader>(stream);
    if (reader_->GetStatus() != TSmartPDFReader::stRead) {
        reader_.reset();
        return;
    }
    info_ = std::make_unique<TSmartPDFInfo>(*reader_, password);
    const bool accepted = info_->GetState() == esNone || (info_->Understood() && info_->CheckPassword(password));
    if (!accepted) {
        passwordRefused_ = true;
        info_.reset();
        reader_.reset();
        return;
    }
    info_->SetPassword(password);
    document_ = std::make_unique<TSmartPDFDocument>(*reader_, info_.get());
    ok_ = true;
}

}  // namespace pdf
