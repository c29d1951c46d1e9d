/*
 * Opens a PDF by path or on a caller's stream and keeps the reader, security information and
 * document alive together. Open builds the reader, then the security info. Only after the
 * encryption is understood and the password accepted does it give the info the password and build
 * the document. Any failure records a TOpenFailure and frees what was built, and construction
 * turns every exception into Close.
 */
#include "pdf/document/smart_pdf_link.h"

#include "pdf/crypt/standard_security.h"
#include "pdf/document/file_budget.h"
#include "pdf/document/smart_pdf_info.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/file_stream.h"

#include <cctype>
#include <system_error>

namespace pdf {

TSmartPDFLink::TSmartPDFLink(const std::filesystem::path &fileName, std::string_view password, bool readOnly,
                             const TFileClock *budget) {
    std::error_code ec;
    // The error_code overload keeps this check from throwing; a missing path or a directory is
    // Missing.
    if (!std::filesystem::is_regular_file(fileName, ec)) {
        failure_ = TOpenFailure::Missing;
        return;
    }
    try {
        // Read-write access is tried first; if it fails the file is opened read-only and
        // ReadOnlyAccess() reports it.
        if (!readOnly) {
            try {
                input_ = std::make_unique<platform::TFileStream>(fileName, platform::fmOpenReadWrite | platform::fmShareDenyWrite);
            } catch (const std::exception &) {
                readOnlyAccess_ = true;
            }
        }
        if (!input_)
            input_ = std::make_unique<platform::TFileStream>(fileName, platform::fmOpenRead | platform::fmShareDenyWrite);
        std::string extension = fileName.extension().string();
        // Lower-cased so .PDF and .Pdf also count as a named PDF.
        for (char &c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Open(*input_, password, extension == ".pdf", budget);
    } catch (...) {
        Close();
    }
}

TSmartPDFLink::TSmartPDFLink(platform::TStream &stream, std::string_view password, bool namedPdf,
                             const TFileClock *budget) {
    try {
        Open(stream, password, namedPdf, budget);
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
    // A failure already recorded, such as a refused password, is kept; otherwise an exception
    // becomes Damaged.
    if (ok_ || failure_ == TOpenFailure::None)
        failure_ = TOpenFailure::Damaged;
    ok_ = false;
}

namespace {

std::string encryptionName(const TSecurityParams &params) {
    if (params.Filter != "Standard")
        return params.Filter.empty() ? std::string("?") : params.Filter;
    std::string name = "Standard V " + std::to_string(params.V) + " R " + std::to_string(params.R);
    if (!params.CFM.empty())
        name += " /" + params.CFM;
    return name;
}

}  // namespace

void TSmartPDFLink::Open(platform::TStream &stream, std::string_view password, bool namedPdf,
                         const TFileClock *budget) {
    TSmartPDFReader::KeepGoing keepGoing;
    if (budget)
        keepGoing = [budget] { return budget->TimeLeft(); };
    reader_ = std::make_unique<TSmartPDFReader>(stream, namedPdf, std::move(keepGoing));
    if (reader_->GetStatus() != TSmartPDFReader::stRead) {
        // A spent budget is reported as OverBudget even when the status would also say NotPDF or
        // Damaged.
        failure_ = reader_->ScanStopped()                                 ? TOpenFailure::OverBudget
                   : reader_->GetStatus() == TSmartPDFReader::stNotPDF ? TOpenFailure::NotPDF
                                                                        : TOpenFailure::Damaged;
        reader_.reset();
        return;
    }
    info_ = std::make_unique<TSmartPDFInfo>(*reader_, password);
    // Checked before the password, so an unsupported file never reports a password problem.
    if (info_->GetState() != esNone && !info_->Understood()) {
        failure_ = TOpenFailure::EncryptionUnsupported;
        encryptionName_ = encryptionName(info_->Params());
    } else if (info_->GetState() != esNone && !info_->CheckPassword(password)) {
        // An empty password means none was given; any other refused one is PasswordWrong.
        failure_ = password.empty() ? TOpenFailure::PasswordNeeded : TOpenFailure::PasswordWrong;
    }
    if (failure_ != TOpenFailure::None) {
        // info_ goes before reader_ because it holds a reference to the reader.
        info_.reset();
        reader_.reset();
        return;
    }
    info_->SetPassword(password);
    document_ = std::make_unique<TSmartPDFDocument>(*reader_, info_.get());
    ok_ = true;
}

}  // namespace pdf
