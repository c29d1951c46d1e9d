#pragma once

#include "pdf/document/open_failure.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class TStream;
}

namespace pdf {

class TFileClock;
class TSmartPDFReader;
class TSmartPDFInfo;
class TSmartPDFDocument;

// An open PDF file: owns the file stream, the reader, the security information and the document.
// OK tells whether the file was read and, when encrypted, the password accepted; creation never
// raises. A budget, when given, stops the reader's repair scan once it is spent (the link then
// fails with OverBudget); it must outlive the link.
class TSmartPDFLink {
public:
    TSmartPDFLink(const std::filesystem::path &fileName, std::string_view password, bool readOnly,
                  const TFileClock *budget = nullptr);
    // The same on a stream the caller owns; namedPdf: its file is named *.pdf (a damaged header is
    // forgiven, as for a file opened by name).
    TSmartPDFLink(platform::TStream &stream, std::string_view password, bool namedPdf = false,
                  const TFileClock *budget = nullptr);
    ~TSmartPDFLink();
    TSmartPDFLink(const TSmartPDFLink &) = delete;
    TSmartPDFLink &operator=(const TSmartPDFLink &) = delete;

    bool OK() const { return ok_; }
    // The file was read but is encrypted, and the password given does not open it.
    bool PasswordRefused() const {
        return failure_ == TOpenFailure::PasswordNeeded || failure_ == TOpenFailure::PasswordWrong;
    }
    TOpenFailure Failure() const { return failure_; }
    // For EncryptionUnsupported: the handler and method the file names ("Adobe.PubSec",
    // "Standard V 4 R 4 /None", ...).
    const std::string &EncryptionName() const { return encryptionName_; }
    bool ReadOnlyAccess() const { return readOnlyAccess_; }
    TSmartPDFReader *Reader() const { return reader_.get(); }
    TSmartPDFInfo *Info() const { return info_.get(); }
    TSmartPDFDocument *Document() const { return document_.get(); }

private:
    // namedPdf: the file is named *.pdf, so that a damaged header is forgiven.
    void Open(platform::TStream &stream, std::string_view password, bool namedPdf, const TFileClock *budget);
    // Frees document, info and reader, in that order, and marks the link not OK.
    void Close();

    std::unique_ptr<platform::TStream> input_;
    std::unique_ptr<TSmartPDFReader> reader_;
    std::unique_ptr<TSmartPDFInfo> info_;
    std::unique_ptr<TSmartPDFDocument> document_;
    bool ok_ = false;
    TOpenFailure failure_ = TOpenFailure::None;
    std::string encryptionName_;
    bool readOnlyAccess_ = false;
};

}  // namespace pdf
