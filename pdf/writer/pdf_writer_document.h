#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/dib.h"
#include "platform/stream.h"
#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/pdf_annotations.h"
#include "pdf/writer/pdf_controls.h"
#include "pdf/writer/pdf_outlines.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/flate_image.h"
#include "pdf/writer/page_document.h"
#include "pdf/writer/pdf_doc_info.h"
#include "pdf/writer/pdfa_metadata.h"
#include "pdf/writer/writer_fonts.h"
#include "pdf/writer/writer_encryption.h"

namespace pdf {
class TPDFJPEGImage;
}

namespace pdfwriter {

class TPDFPage;
class TPDFImage;
class TPDFImages;
class TPDFWriterDocument;

enum TPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum TPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum TViewerPreference { vpHideToolBar, vpHideMenuBar, vpHideWindowUI, vpFitWindow, vpCenterWindow };
using TViewerPreferences = std::set<TViewerPreference>;

// An ordered list of pages, freed with it; a watermark list makes form pages.
class TPDFPages {
public:
    TPDFPages(TPDFWriterDocument &document, bool isWaterMark);
    ~TPDFPages();
    TPDFPage &Add();
    void Clear();
    int GetCount() const { return static_cast<int>(pages_.size()); }
    TPDFPage &GetPage(int index) const { return *pages_.at(static_cast<std::size_t>(index)); }
    int IndexOf(const TPDFPage *page) const;

private:
    TPDFWriterDocument &document_;
    bool isWaterMark_;
    std::vector<std::unique_ptr<TPDFPage>> pages_;
};

struct TNamedDestRecord {
    std::string Name;
    int PageIndex = 0;
    int TopPosition = 0;
    int ObjectNumber = 0;
};

struct TEmbedFileRecord {
    std::string Name;
    std::string FilePath;
    int ObjectNumber = 0;
};

// The PDF writer's document: settings, BeginDoc / NewPage / EndDoc / Abort, object numbering
// with the offset table, and the primitives every writer object is emitted through.
//
// The file is written to a temporary file in the target's folder (created exclusively, never
// through a symlink) and moved into place at EndDoc without replacing anything: when FileName was
// taken meanwhile, the next free "[n]" name is used and UsedFileName says which. Abort and any
// failure remove the temporary file.
class TPDFWriterDocument final : public TPDFPageDocument {
public:
    TPDFWriterDocument();
    ~TPDFWriterDocument();
    TPDFWriterDocument(const TPDFWriterDocument &) = delete;
    TPDFWriterDocument &operator=(const TPDFWriterDocument &) = delete;

    // Settings, in the order they are stored; Compression, JPEGQuality, Resolution, AutoCreateURL
    // and EMFImageAsJpeg, which pages read too, are declared with TPDFPageDocument.
    bool AutoLaunch = false;
    const std::string &FileName() const { return fileName_; }
    void SetFileName(const std::string &name);
    TPDFDocInfo &DocumentInfo() { return docInfo_; }
    // Copies everything but Producer.
    void SetDocumentInfo(const TPDFDocInfo &info);
    TPageLayout PageLayout = plSinglePage;
    TPageMode PageMode = pmUseNone;
    void SetProtectionEnabled(bool value);
    void SetProtectionOptions(const TPDFCtiptoOptions &value);
    void SetOwnerPassword(const std::string &value);
    void SetUserPassword(const std::string &value);
    std::vector<std::string> NonEmbeddedFont;
    TViewerPreferences ViewerPreferences;
    void SetOnePass(bool value);
    TPDFVersion Version() const override { return version_; }
    void SetVersion(TPDFVersion value);
    TPDFKeyLength ProtectionKeyLength() const { return keyLength_; }
    void SetProtectionKeyLength(TPDFKeyLength value);
    bool EmulateStandardFont() const { return emulateStandardFont_; }
    bool ReDrawEMFFile = true;
    // Writes PDF/A-2b: XMP metadata matching the document information with the PDF/A
    // identification, an sRGB output intent (the profile read from the icc-profiles-free package at
    // EndDoc). BeginDoc refuses protection, EndDoc refuses fonts that are not embedded and
    // JavaScript.
    bool PDFA = false;
    // The output intent's profile for PDF/A.
    std::string RGBProfilePath = kSRGBProfilePath;

    // A caller's stream: the document is built in memory and copied there by EndDoc; no file.
    platform::TStream *OutputStream = nullptr;
    // The action named as /OpenAction (its object number); 0 none. BeginDoc clears it.
    int OpenAction = 0;
    bool Printing() const { return printing_; }
    // A page's drawing could not be played: EndDoc aborts the file and raises this text.
    void MarkFailed(std::string reason) override { if (failure_.empty()) failure_ = std::move(reason); }
    const std::string &Failure() const { return failure_; }
    bool Aborted() const { return aborted_; }
    // The name EndDoc wrote the file under: FileName, or its next free "[n]" name.
    const std::string &UsedFileName() const { return usedFileName_; }

    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    TPDFPage &GetPage(int index);
    // The current page's canvas; marks it handed out. Null without a current page.
    class TPDFCanvas *GetCanvas();
    TPDFPage *CurrentPage() { return currentPage_; }
    int PageCount() const { return pages_->GetCount(); }
    // An image object from a bitmap (or a JPEG picture); its index in the image list.
    int AddImage(const platform::Dib &bitmap, TPDFImageCompression compression, int transparentColor = -1,
                 bool isMask = false, int maskIndex = -1) override;
    int AddImage(const pdf::TPDFJPEGImage &jpeg, int maskIndex = -1);
    // A picture of width x height already deflated (FlateEncodeImage), stored as it is.
    int AddImage(TFlateImage picture, int width, int height);
    TPDFImages &Images() override { return *images_; }
    // The font list (one font per face, style and text kind) and the action list.
    TPDFFonts &Fonts() override { return *fonts_; }
    TPDFActions &Actions() override { return actions_; }
    // The outline tree, the interactive form and its radio groups (kept until the document is
    // cleared).
    TPDFOutlines &Outlines() { return *outlines_; }
    TPDFAcroForm &AcroForm() override { return *acroForm_; }
    // The radio group of the name (compared in upper case); a new one, numbered at once, when the
    // document has none.
    TPDFRadioGroup &CreateRadioGroup(const std::string &name) override;
    // Numbers an action of the action list; raises "Generation PDF file not activated" when no
    // document is open.
    void AppendAction(TPDFAction &action) override;

    // Object primitives.
    void WriteStr(std::string_view text, bool addLineEnd = true) override;
    int AllocObjectNumber() override;
    void StartObj(int &number) override;
    void WriteStreamBody(int number, std::string data) override;

    const TPDFEncryption &Encryption() const override { return encryption_; }
    int PageTreeNumber() const override { return pagesNumber_; }
    std::string LiteralString(std::string_view text, int objectNumber) const override;

    TPDFJSFList JSFunctions;
    std::vector<TNamedDestRecord> NamedDests;
    std::vector<TEmbedFileRecord> EmbeddedFiles;

    // Test seam: the local time the identifier and the creation date are taken from.
    platform::TDateTime (*NowFunction)() = platform::Now;

private:
    void ClearDocument();
    void FinishDocument();
    // The "/Names [" line of a name tree: " (name) n 0 R" per entry, numbers allocated when asked.
    void WriteNamesArray(int tree, const std::vector<std::pair<std::string, int *>> &entries, bool allocate = false);
    void WriteNamedDests(int &treeNumber);
    void WriteEmbeddedFiles(int &treeNumber);
    // Refuses what PDF/A forbids and the writer could write: fonts without their program, JavaScript.
    void CheckArchivable();
    void WriteEncryptionDictionary();
    void WriteXrefAndTrailer(int info);
    void OpenOutput();
    void Flush();
    void CloseOutput();
    void RemoveTemp();
    std::int64_t Position() const { return flushed_ + static_cast<std::int64_t>(buffer_.size()); }
    void CheckOpen() const;

    std::string fileName_;
    TPDFDocInfo docInfo_;
    bool protectionEnabled_ = false;
    TPDFCtiptoOptions protectionOptions_;
    std::string ownerPassword_;
    std::string userPassword_;
    bool onePass_ = false;
    TPDFVersion version_ = v13;
    TPDFKeyLength keyLength_ = kl40;
    bool emulateStandardFont_ = false;

    bool printing_ = false;
    std::string failure_;
    bool aborted_ = false;
    int objectCount_ = 0;
    std::vector<std::int64_t> offsets_;
    int pagesNumber_ = 0;
    int catalogNumber_ = 0;
    int encryptNumber_ = 0;
    std::int64_t xrefOffset_ = 0;
    std::string fileId_;      // 32 hex digits
    std::string fileIdBytes_; // its 16 bytes
    TPDFEncryption encryption_;

    std::unique_ptr<TPDFPages> pages_;
    std::unique_ptr<TPDFPages> waterMarks_;
    std::unique_ptr<TPDFImages> images_;
    class TFontOutput;
    std::unique_ptr<TFontOutput> fontOutput_;
    std::unique_ptr<TPDFFonts> fonts_;
    TPDFActions actions_;
    std::unique_ptr<TPDFOutlines> outlines_;
    std::unique_ptr<TPDFAcroForm> acroForm_;
    std::vector<std::unique_ptr<TPDFRadioGroup>> radioGroups_;
    TPDFPage *currentPage_ = nullptr;

    // Output: bytes gathered in buffer_ and written out in large pieces to fd_ (a temporary file),
    // or kept whole for OutputStream.
    int fd_ = -1;
    std::string tempName_;
    std::string usedFileName_;
    std::string buffer_;
    std::int64_t flushed_ = 0;
};

}  // namespace pdfwriter
