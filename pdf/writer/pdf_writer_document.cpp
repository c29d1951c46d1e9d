/*
 * Builds a PDF file object by object: BeginDoc opens the output and the first page, callers draw
 * on pages and add images, fonts, actions and names, and EndDoc writes the remaining objects, the
 * cross-reference table and the trailer. Every object gets a number from AllocObjectNumber, and
 * StartObj records its byte offset in offsets_, which WriteXrefAndTrailer turns into the table.
 * Text goes through WriteStr into buffer_; with no OutputStream it is flushed in 1 MiB pieces to a
 * temporary file beside the target, which is renamed into place only once the document is
 * complete. When protection is enabled, strings and streams are encrypted per object with a key
 * derived in BeginDoc. TPDFPages holds the pages and the watermark forms, and TFontOutput lets
 * fonts write through the same primitives.
 */
#include "pdf/writer/pdf_writer_document.h"

#include <cctype>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "pdf/crypt/md5.h"
#include "pdf/filters/flate.h"
#include "platform/file_fault.h"
#include "platform/file_stream.h"
#include "platform/file_rename.h"
#include "platform/numeric.h"
#include "platform/process.h"
#include "platform/scope_exit.h"
#include "pdf/writer/pdf_image.h"
#include "pdf/writer/pdf_page.h"

namespace pdfwriter {

namespace {

// Messages for the guards below: a setting that must not change while a document is open, an
// operation that needs an open document, and a key length change refused during output.
constexpr char kInProgress[] = "Generation PDF file in progress";
constexpr char kNotActivated[] = "Generation PDF file not activated";
constexpr char kCannotChange[] = "Cannot change this value";
// Output is written out in pieces of this size, so a long scan never sits in memory whole.
constexpr std::size_t kFlushSize = 1 << 20;

// Header lines indexed by TPDFVersion, so the enum order must match this table: v13 selects the
// first entry.
constexpr std::array<const char *, 4> kVersionLines = {"%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6"};
// These catalog tables are indexed by the PageLayout, PageMode and TViewerPreference values, so
// each table must stay in the order of its enum.
constexpr std::array<const char *, 4> kLayoutLines = {"/PageLayout /SinglePage", "/PageLayout /OneColumn",
                                                      "/PageLayout /TwoColumnLeft", "/PageLayout /TwoColumnRight"};
constexpr std::array<const char *, 4> kModeLines = {"/PageMode /UseNone", "/PageMode /UseOutlines",
                                                    "/PageMode /UseThumbs", "/PageMode /FullScreen"};
constexpr std::array<const char *, 5> kPreferenceLines = {"/HideToolbar true", "/HideMenubar true",
                                                          "/HideWindowUI true", "/FitWindow true",
                                                          "/CenterWindow true"};

// Two-digit zero-padded field, e.g. 7 gives 07.
std::string two(int v) { return IntToStrZeroPad(v, 2); }

// "ddd dd-mm-yyyy hh:nn:ss.zzz" for the file identifier, English day names.
std::string identifierTime(platform::TDateTime t)
{
    // Indexed by whole days since the epoch: serial 1 gives (1+7+6)%7 = 0, Sun, and serial -1
    // gives (-1+7+6)%7 = 5, Fri; adding 7 keeps negative remainders in range.
    static constexpr std::array<const char *, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDateTime(t, y, mo, d, h, mi, s, ms);
    // 1899-12-30, day 0, was a Saturday.
    const auto day = static_cast<std::size_t>(((static_cast<long long>(std::floor(t)) % 7) + 7 + 6) % 7);
    return std::string(kDays[day]) + " " + two(d) + "-" + two(mo) + "-" + IntToStrZeroPad(y, 4) + " " + two(h) +
           ":" + two(mi) + ":" + two(s) + "." + IntToStrZeroPad(ms, 3);
}

// Year, month, day, hour, minute and second, each zero-padded, with no time zone; milliseconds are
// dropped.
std::string creationDate(platform::TDateTime t)
{
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDateTime(t, y, mo, d, h, mi, s, ms);
    return "D:" + IntToStrZeroPad(y, 4) + two(mo) + two(d) + two(h) + two(mi) + two(s);
}

// Indirect reference to generation 0, e.g. 12 gives "12 0 R".
std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// Turns an errno value into the write error; used for both real and injected failures.
[[noreturn]] void writeFailed(int error)
{
    throw platform::EWriteError(std::string("Cannot write the PDF file: ") + std::strerror(error));
}

}  // namespace

// ---- TPDFPages ----

TPDFPages::TPDFPages(TPDFWriterDocument &document, bool isWaterMark) : document_(document), isWaterMark_(isWaterMark) {}
TPDFPages::~TPDFPages() = default;

// The list owns its pages, and the returned reference stays valid as the list grows, since only
// the owning pointers move; watermark lists mark each new page as a form.
TPDFPage &TPDFPages::Add()
{
    pages_.push_back(std::make_unique<TPDFPage>(document_));
    pages_.back()->SetIsForm(isWaterMark_);
    return *pages_.back();
}

void TPDFPages::Clear() { pages_.clear(); }

// Linear search by address; returns -1 when the page is not in this list.
int TPDFPages::IndexOf(const TPDFPage *page) const
{
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].get() == page) return static_cast<int>(i);
    return -1;
}

// ---- TPDFWriterDocument ----

// The fonts write their objects through the document's primitives.
class TPDFWriterDocument::TFontOutput : public TPDFFontDocument {
public:
    // Adapter through which fonts allocate numbers and write their objects into this document's
    // output.
    explicit TFontOutput(TPDFWriterDocument &document) : document_(document) {}
    bool EmulateStandardFont() const override { return document_.EmulateStandardFont(); }
    // The comparison ignores case for ASCII letters only: each entry of NonEmbeddedFont and the
    // name are upper-cased before being compared.
    bool IsNonEmbeddedFont(const std::string &name) const override {
        auto upper = [](std::string s) {
            for (char &c : s)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            return s;
        };
        for (const std::string &line : document_.NonEmbeddedFont)
            if (upper(line) == upper(name)) return true;
        return false;
    }
    int AllocObjectNumber() override { return document_.AllocObjectNumber(); }
    // A dictionary-only object: the lines go between << and >> and no stream follows.
    void WriteObject(int number, const std::string &lines) override {
        document_.StartObj(number);
        document_.WriteStr(lines, false);
        document_.CloseHObj();
        document_.CloseObj();
    }
    // The stream data is encrypted under this object's number inside WriteStreamBody, like any
    // other stream.
    void WriteStreamObject(int number, const std::string &lines, const std::string &data) override {
        document_.StartObj(number);
        document_.WriteStr(lines, false);
        document_.WriteStreamBody(number, data);
    }

private:
    TPDFWriterDocument &document_;
};

// Every part keeps a reference back to this document, and fonts_ writes through fontOutput_.
TPDFWriterDocument::TPDFWriterDocument()
    : pages_(std::make_unique<TPDFPages>(*this, false)), waterMarks_(std::make_unique<TPDFPages>(*this, true)),
      images_(std::make_unique<TPDFImages>(*this)), fontOutput_(std::make_unique<TFontOutput>(*this)),
      fonts_(std::make_unique<TPDFFonts>(*fontOutput_)), outlines_(std::make_unique<TPDFOutlines>(*this)),
      acroForm_(std::make_unique<TPDFAcroForm>(*this))
{
}

// Groups are matched by name regardless of letter case, so "Yes" and "YES" return the same group;
// a new name appends a group.
TPDFRadioGroup &TPDFWriterDocument::CreateRadioGroup(const std::string &name)
{
    const auto upper = [](std::string s) {
        for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto &group : radioGroups_)
        if (upper(group->Name) == upper(name)) return *group;
    radioGroups_.push_back(std::make_unique<TPDFRadioGroup>(*this, name));
    return *radioGroups_.back();
}

// Gives a registered action an object number if it has none; an action not held by actions_ is
// refused.
void TPDFWriterDocument::AppendAction(TPDFAction &action)
{
    CheckOpen();
    if (actions_.IndexOf(&action) < 0) throw TPDFException("Out of range");
    if (action.ObjectNumber < 1) action.ObjectNumber = AllocObjectNumber();
}

TPDFWriterDocument::~TPDFWriterDocument()
{
    // An open document is not finished: its temporary file goes, nothing appears under FileName.
    if (printing_) RemoveTemp();
}

void TPDFWriterDocument::CheckOpen() const
{
    if (!printing_) throw TPDFException(kNotActivated);
}

void TPDFWriterDocument::SetFileName(const std::string &name)
{
    if (printing_) throw TPDFException(kInProgress);
    fileName_ = name;
}

// Replaces the information fields but keeps Producer and the object number, so a caller cannot
// override the producer or detach an info object already numbered.
void TPDFWriterDocument::SetDocumentInfo(const TPDFDocInfo &info)
{
    const std::string producer = docInfo_.Producer;
    const int number = docInfo_.ObjectNumber;
    docInfo_ = info;
    docInfo_.Producer = producer;
    docInfo_.ObjectNumber = number;
}

// Each of these setters refuses changes while a document is open.
void TPDFWriterDocument::SetProtectionEnabled(bool value)
{
    if (printing_) throw TPDFException(kInProgress);
    protectionEnabled_ = value;
}

void TPDFWriterDocument::SetProtectionOptions(const TPDFCtiptoOptions &value)
{
    if (printing_) throw TPDFException(kInProgress);
    protectionOptions_ = value;
}

void TPDFWriterDocument::SetOwnerPassword(const std::string &value)
{
    if (printing_) throw TPDFException(kInProgress);
    ownerPassword_ = value;
}

void TPDFWriterDocument::SetUserPassword(const std::string &value)
{
    if (printing_) throw TPDFException(kInProgress);
    userPassword_ = value;
}

void TPDFWriterDocument::SetOnePass(bool value)
{
    if (printing_) throw TPDFException(kInProgress);
    onePass_ = value;
}

// Version 1.3 carries only 40-bit keys, so choosing it resets the key length; unlike the setters
// above, this one may run during output.
void TPDFWriterDocument::SetVersion(TPDFVersion value)
{
    version_ = value;
    if (value == v13) keyLength_ = kl40;
}

// Setting the current value is a no-op even during output; choosing a 128-bit key raises version
// 1.3 to 1.4.
void TPDFWriterDocument::SetProtectionKeyLength(TPDFKeyLength value)
{
    if (value == keyLength_) return;
    if (printing_) throw TPDFException(kCannotChange);
    keyLength_ = value;
    if (value == kl128 && version_ == v13) version_ = v14;
}

// Returns all per-document state to empty so the next document numbers its objects from 1; the
// closing CloseOutput deletes any temporary file still named in tempName_.
void TPDFWriterDocument::ClearDocument()
{
    objectCount_ = 0;
    offsets_.clear();
    pagesNumber_ = catalogNumber_ = encryptNumber_ = 0;
    docInfo_.ObjectNumber = 0;
    acroForm_->Clear();
    outlines_->Clear();
    radioGroups_.clear();
    images_->Clear();
    pages_->Clear();
    fonts_->Clear();
    actions_.Clear();
    waterMarks_->Clear();
    JSFunctions.Clear();
    NamedDests.clear();
    EmbeddedFiles.clear();
    currentPage_ = nullptr;
    OpenAction = 0;
    encryption_ = {};
    CloseOutput();
}

// Order matters: state is cleared before the file key is derived, the output is opened before the
// header is written, and printing_ is set only after the header, so an earlier failure leaves no
// document open.
void TPDFWriterDocument::BeginDoc()
{
    if (printing_) throw TPDFException(kInProgress);
    if (PDFA && protectionEnabled_) throw TPDFException("PDF/A allows no encryption");
    ClearDocument();
    usedFileName_.clear();
    failure_.clear();
    // The identifier hashes the target name with the current time; the hex form goes into the
    // trailer's /ID and the raw bytes into key derivation.
    const pdf::TMD5Digest id = pdf::MD5OfText(fileName_ + identifierTime(NowFunction()));
    fileId_ = pdf::DigestToHex(id);
    fileIdBytes_ = pdf::DigestToText(id);
    // The permission value is always computed, the owner entry and file key only when protection
    // is on; the key depends on the file identifier, so it differs per file.
    encryption_.P = CalcPermissions(protectionOptions_, keyLength_);
    if (protectionEnabled_) {
        encryption_.Enabled = true;
        encryption_.Is128 = keyLength_ == kl128;
        encryption_.O = CalcOwnerPassword(ownerPassword_, userPassword_, keyLength_);
        encryption_.FileKey = CalcEncryptionKey(userPassword_, encryption_.O, encryption_.P, fileIdBytes_, keyLength_);
    }
    OpenOutput();
    // Output intents and metadata streams came with 1.4.
    WriteStr(kVersionLines[PDFA ? std::max(version_, v14) : version_]);
    // A comment line of bytes above 127, the usual sign to transfer tools that the file holds
    // binary data.
    WriteStr("%\xD2\xE5\xD1\xF2");
    printing_ = true;
    aborted_ = false;
    // After ClearDocument this is always object 1; the page tree itself is written only in
    // FinishDocument.
    pagesNumber_ = AllocObjectNumber();
    currentPage_ = &pages_->Add();
    currentPage_->CreateCanvas();
}

// In one-pass mode the finished page is written at once, before the next page is started.
void TPDFWriterDocument::NewPage()
{
    CheckOpen();
    currentPage_->CloseCanvas();
    if (onePass_) currentPage_->Save();
    currentPage_ = &pages_->Add();
    currentPage_->CreateCanvas();
}

// On success the temporary file is renamed through RenameToFreeName, whose result becomes
// usedFileName_; any failure aborts the document, which removes the temporary file, and the
// exception is rethrown.
void TPDFWriterDocument::EndDoc()
{
    try {
        FinishDocument();
        // A non-empty failure_ fails the document even when FinishDocument returned normally.
        if (!failure_.empty()) throw TPDFException(failure_);
        // Stream output has stayed in buffer_ for the whole document and is handed over in one
        // write.
        if (OutputStream) {
            OutputStream->WriteBuffer(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
            buffer_.clear();
        } else {
            Flush();
            // The data is forced to disk before the rename, so the final name never points at data
            // held only in the cache.
            if (::fsync(fd_) != 0) writeFailed(errno);
            // fd_ is reset before throwing, so RemoveTemp does not close the descriptor a second
            // time.
            if (::close(fd_) != 0) {
                fd_ = -1;
                writeFailed(errno);
            }
            fd_ = -1;
            usedFileName_ = platform::RenameToFreeName(tempName_, fileName_);
            if (usedFileName_.empty()) {
                const int error = errno;
                throw platform::EFCreateError("Cannot create file \"" + fileName_ + "\". " + std::strerror(error), error);
            }
            // Cleared so that the ClearDocument below does not unlink the renamed file.
            tempName_.clear();
        }
    } catch (...) {
        // Abort clears the document, which closes and removes the temporary file.
        if (printing_) Abort();
        throw;
    }
    ClearDocument();
    printing_ = false;
    aborted_ = false;
    // The desktop's viewer for the file; that it may not start is no failure of the document.
    if (!OutputStream && AutoLaunch) {
        const std::filesystem::path opener = platform::FindProgram("xdg-open");
        if (!opener.empty()) platform::StartProgram(opener.string(), {usedFileName_}, false);
    }
}

// Drops all output and state: the temporary file is deleted and nothing is renamed.
void TPDFWriterDocument::Abort()
{
    if (!printing_) throw TPDFException(kNotActivated);
    ClearDocument();
    printing_ = false;
    aborted_ = true;
}

// Valid indices run from 0 to GetCount()-1, the current page included.
TPDFPage &TPDFWriterDocument::GetPage(int index)
{
    CheckOpen();
    if (onePass_) throw TPDFException("Cannot access to page in One Pass mode");
    if (index < 0 || index >= pages_->GetCount()) throw TPDFException("Out of range");
    return pages_->GetPage(index);
}

// Null outside a document, since ClearDocument resets currentPage_.
TPDFCanvas *TPDFWriterDocument::GetCanvas() { return currentPage_ ? currentPage_->HandOutCanvas() : nullptr; }

// Each AddImage overload returns the new image's index, the count minus one, so the first image is
// 0.
int TPDFWriterDocument::AddImage(const platform::Dib &bitmap, TPDFImageCompression compression, int transparentColor,
                                 bool isMask, int maskIndex)
{
    CheckOpen();
    images_->AddImage(bitmap, compression, transparentColor, isMask, maskIndex);
    return images_->GetCount() - 1;
}

int TPDFWriterDocument::AddImage(const pdf::TPDFJPEGImage &jpeg, int maskIndex)
{
    CheckOpen();
    images_->AddImage(jpeg, maskIndex);
    return images_->GetCount() - 1;
}

int TPDFWriterDocument::AddImage(TFlateImage picture, int width, int height)
{
    CheckOpen();
    images_->AddImage(std::move(picture), width, height);
    return images_->GetCount() - 1;
}

// ---- output ----

void TPDFWriterDocument::OpenOutput()
{
    // Both restart for every document.
    buffer_.clear();
    flushed_ = 0;
    // With a caller's stream no file is created, and all bytes stay in buffer_ until EndDoc.
    if (OutputStream) return;
    // The temporary file lies beside the target, so the final rename never crosses file systems;
    // mkstemp creates it exclusively, and O_EXCL never follows a symlink planted under its name.
    const std::filesystem::path target(fileName_);
    // For "out/scan.pdf" the pattern is "out/.scan.pdf.XXXXXX", a hidden name whose six X's
    // mkostemp replaces in place.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // An injected fault fails creation before any file exists.
    if (const int fault = platform::InjectedFileFault(platform::FileOp::Create, fileName_))
        throw platform::EFCreateError("Cannot create file \"" + fileName_ + "\". " + std::strerror(fault), fault);
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw platform::EFCreateError("Cannot create file \"" + fileName_ + "\". " + std::strerror(error), error);
    }
    tempName_ = pattern;
    // mkostemp makes the file private; the finished file gets the rights a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

// Does nothing for stream output, where fd_ is -1; the loop handles write taking only part of the
// buffer, retries interrupted calls, and throws on any other error with buffer_ left as it was.
void TPDFWriterDocument::Flush()
{
    if (fd_ < 0 || buffer_.empty()) return;
    if (const int fault = platform::InjectedFileFault(platform::FileOp::Write, fileName_)) writeFailed(fault);
    const char *p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            writeFailed(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // flushed_ counts the bytes already handed to the file.
    flushed_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
}

// Repeat calls do nothing, as both fd_ and tempName_ are reset.
void TPDFWriterDocument::RemoveTemp()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempName_.empty()) ::unlink(tempName_.c_str());
    tempName_.clear();
}

void TPDFWriterDocument::CloseOutput()
{
    RemoveTemp();
    buffer_.clear();
    // Releases the buffer's capacity between documents.
    buffer_.shrink_to_fit();
    flushed_ = 0;
}

// Each line ends in CR LF unless addLineEnd is false; once buffer_ reaches 1 MiB with a file open
// it is flushed, so stream output is never flushed here.
void TPDFWriterDocument::WriteStr(std::string_view text, bool addLineEnd)
{
    buffer_ += text;
    if (addLineEnd) buffer_ += "\r\n";
    if (fd_ >= 0 && buffer_.size() >= kFlushSize) Flush();
}

// Numbers start at 1 and are not reused within a document; offsets_ grows with a 0 entry until
// StartObj records the real offset.
int TPDFWriterDocument::AllocObjectNumber()
{
    ++objectCount_;
    offsets_.resize(static_cast<std::size_t>(objectCount_), 0);
    return objectCount_;
}

// number is in-out: 0 or less allocates a number and writes it back, so a member passed in gets
// filled; a number never allocated is refused. With objectCount_ 5, number 0 becomes 6 and number
// 9 throws.
void TPDFWriterDocument::StartObj(int &number)
{
    if (number < 1) number = AllocObjectNumber();
    if (number > objectCount_) throw TPDFException("Out of range");
    offsets_[static_cast<std::size_t>(number - 1)] = Position();
    WriteStr(std::to_string(number) + " 0 obj");
    WriteStr("<<", false);
}

// Called with the dictionary still open: it closes the dictionary, writes the stream encrypted
// under this object's number followed by a line end, then closes the stream and the object.
void TPDFWriterDocument::WriteStreamBody(int number, std::string data)
{
    CloseHObj();
    StartStream();
    EncryptStream(encryption_, data, number);
    WriteStr(data, false);
    WriteStr("");
    CloseStream();
    CloseObj();
}

// The text is encrypted first and escaped afterwards, so escaping also covers the bytes the cipher
// produces; objectNumber selects the per-object key.
std::string TPDFWriterDocument::LiteralString(std::string_view text, int objectNumber) const
{
    return "(" + EscapePDFString(EncryptString(encryption_, text, objectNumber)) + ")";
}

// Writes every pending object in a fixed order: information, actions, watermarks, page tree,
// pages, outlines, forms, name trees, catalog, metadata, encryption, fonts and images, ending with
// the cross-reference table. A number that is referenced before its object is written, such as the
// names dictionary's, is allocated where the reference is made.
void TPDFWriterDocument::FinishDocument()
{
    CheckOpen();
    currentPage_->CloseCanvas();
    if (onePass_) currentPage_->Save();
    // The profile is read and the archive rules are checked before the document's tail is written.
    const std::string profile = PDFA ? ReadRGBProfile(RGBProfilePath) : std::string();
    if (PDFA) CheckArchivable();
    // PDF/A dates carry the UTC offset, the same in the information and in the metadata.
    const int utcOffset = PDFA ? UtcOffsetMinutes(docInfo_.CreationDate) : 0;

    StartObj(docInfo_.ObjectNumber);
    const int info = docInfo_.ObjectNumber;
    const std::pair<const char *, std::string> entries[] = {
        {"/Creator ", docInfo_.Creator},
        {"/CreationDate ", PDFA ? PdfDateWithOffset(docInfo_.CreationDate, utcOffset) : creationDate(docInfo_.CreationDate)},
        {"/Producer ", docInfo_.Producer}, {"/Author ", docInfo_.Author},
        {"/Title ", docInfo_.Title},       {"/Subject ", docInfo_.Subject},
        {"/Keywords ", docInfo_.Keywords}};
    // PDF/A forbids encryption, so those values use the plain text-string form; otherwise each
    // value is encrypted under the info object's number.
    for (const auto &[key, value] : entries) WriteStr(key + (PDFA ? PdfTextString(value) : LiteralString(value, info)));
    CloseHObj();
    CloseObj();

    // Actions appended meanwhile take part: the count is read at every step.
    for (int i = 0; i < actions_.GetCount(); ++i) {
        TPDFAction &action = actions_.GetAction(i);
        if (action.ObjectNumber < 1) action.ObjectNumber = AllocObjectNumber();
        // A chained action must already be in actions_, or AppendAction throws.
        if (action.Next) AppendAction(*action.Next);
    }

    // All watermark canvases are closed before any watermark is saved.
    for (int i = 0; i < waterMarks_->GetCount(); ++i) waterMarks_->GetPage(i).CloseCanvas();
    for (int i = 0; i < waterMarks_->GetCount(); ++i) waterMarks_->GetPage(i).Save();

    StartObj(pagesNumber_);
    WriteStr("/Type /Pages");
    WriteStr("/Kids [");
    for (int i = 0; i < pages_->GetCount(); ++i) WriteStr(ref(pages_->GetPage(i).PageNumber()));
    WriteStr("]");
    WriteStr("/Count " + std::to_string(pages_->GetCount()));
    CloseHObj();
    CloseObj();

    // Pages in one-pass mode were saved as each one was finished; the rest are saved now.
    if (!onePass_)
        for (int i = 0; i < pages_->GetCount(); ++i) pages_->GetPage(i).Save();
    for (int i = 0; i < actions_.GetCount(); ++i) actions_.GetAction(i).Save();
    outlines_->Save();
    for (const auto &group : radioGroups_) group->Save();
    acroForm_->Save();

    // Each writer fills its tree number only when it has entries, so 0 means no tree.
    int destsTree = 0, filesTree = 0;
    WriteNamedDests(destsTree);
    WriteEmbeddedFiles(filesTree);

    int namesNumber = 0;
    // catalogNumber_ is 0 after ClearDocument, so the catalog's number is allocated here.
    StartObj(catalogNumber_);
    WriteStr("/Type /Catalog");
    WriteStr(" /Pages " + ref(pagesNumber_));
    WriteStr(kLayoutLines[PageLayout]);
    if (!ViewerPreferences.empty()) {
        WriteStr("/ViewerPreferences <<");
        for (TViewerPreference v : ViewerPreferences) WriteStr(kPreferenceLines[v]);
        WriteStr(">>");
    }
    WriteStr(kModeLines[PageMode]);
    if (OpenAction > 0) WriteStr("/OpenAction " + ref(OpenAction));
    if (outlines_->GetCount() > 0) WriteStr("/Outlines " + ref(outlines_->ObjectNumber));
    if (!acroForm_->Empty()) WriteStr("/AcroForm " + ref(acroForm_->ObjectNumber));
    // The names dictionary is needed for JavaScript, destinations or embedded files; its number is
    // reserved now and the object is written after the catalog.
    if (JSFunctions.Count() > 0 || destsTree || filesTree) {
        namesNumber = AllocObjectNumber();
        WriteStr("/Names " + ref(namesNumber));
    }
    int metadataNumber = 0, profileNumber = 0;
    // The metadata and profile numbers are reserved for the catalog's references, and both objects
    // are written just below.
    if (PDFA) {
        metadataNumber = AllocObjectNumber();
        profileNumber = AllocObjectNumber();
        WriteStr("/Metadata " + ref(metadataNumber));
        WriteStr("/OutputIntents [<</Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1)"
                 " /Info (sRGB IEC61966-2.1) /DestOutputProfile " + ref(profileNumber) + ">>]");
    }
    CloseHObj();
    CloseObj();

    if (PDFA) {
        const std::string xmp = XmpMetadata(docInfo_, utcOffset);
        StartObj(metadataNumber);
        WriteStr("/Type /Metadata");
        WriteStr("/Subtype /XML");
        WriteStr("/Length " + std::to_string(xmp.size()));
        WriteStreamBody(metadataNumber, xmp);
        // The ICC profile is stored compressed; /N 3 gives its three RGB components.
        const std::string packed = pdf::FlateCompressText(profile, 3);
        StartObj(profileNumber);
        WriteStr("/N 3");
        WriteStr("/Filter /FlateDecode /Length " + std::to_string(packed.size()));
        WriteStreamBody(profileNumber, packed);
    }

    if (namesNumber) {
        int jsTree = 0;
        StartObj(namesNumber);
        if (destsTree) WriteStr("/Dests " + ref(destsTree));
        if (JSFunctions.Count() > 0) {
            jsTree = AllocObjectNumber();
            WriteStr("/JavaScript " + ref(jsTree));
        }
        if (filesTree) WriteStr("/EmbeddedFiles " + ref(filesTree));
        CloseHObj();
        CloseObj();
        if (jsTree) {
            // Each function's object number is allocated before the tree, so the names array can
            // reference them.
            for (int i = 0; i < JSFunctions.Count(); ++i) JSFunctions.SetObjectNumber(i, AllocObjectNumber());
            StartObj(jsTree);
            std::vector<std::pair<std::string, int *>> entries;
            for (int i = 0; i < JSFunctions.Count(); ++i)
                entries.emplace_back(JSFunctions.Item(i).Name, &JSFunctions.Item(i).ObjectNumber);
            WriteNamesArray(jsTree, entries);
            CloseHObj();
            CloseObj();
            for (int i = 0; i < JSFunctions.Count(); ++i) {
                TPDFJSFunction &f = JSFunctions.Item(i);
                StartObj(f.ObjectNumber);
                // For name f, params a,b and body return a; the text is function f(a,b){return
                // a;}.
                const std::string text = "function " + f.Name + "(" + f.Params + "){" + f.Body + "}";
                WriteStr("/S /JavaScript /JS " + LiteralString(text, f.ObjectNumber) + " ");
                CloseHObj();
                CloseObj();
            }
        }
    }

    // encryptNumber_ is 0 after ClearDocument, so the dictionary takes the next number here, which
    // the trailer then references.
    if (encryption_.Enabled) WriteEncryptionDictionary();

    // Fonts write through fontOutput_; images are saved here only when not in one-pass mode.
    for (int i = 0; i < fonts_->GetCount(); ++i) fonts_->GetFont(i).Save(*fontOutput_);
    if (!onePass_)
        for (int i = 0; i < images_->GetCount(); ++i) images_->GetImage(i).Save();

    WriteXrefAndTrailer(info);
}

// The standard security handler's dictionary: 40-bit keys as revision 2, 128-bit as revision 3.
void TPDFWriterDocument::WriteEncryptionDictionary()
{
    StartObj(encryptNumber_);
    WriteStr("/Filter /Standard");
    if (encryption_.Is128) {
        WriteStr("/V 2");
        WriteStr("/R 3");
        WriteStr("/Length 128");
    } else {
        WriteStr("/V 1");
        WriteStr("/R 2");
    }
    // /P is the permission value from BeginDoc; /U is derived from the file key and the identifier
    // bytes.
    WriteStr("/P " + std::to_string(encryption_.P));
    WriteStr("/O (" + EscapePDFString(encryption_.O) + ")");
    WriteStr("/U (" + EscapePDFString(CalcUserPassword(encryption_.FileKey, fileIdBytes_, keyLength_)) + ")");
    CloseHObj();
    CloseObj();
}

// The cross-reference table of every object written, then the trailer naming the catalog, the
// information dictionary and the encryption dictionary.
void TPDFWriterDocument::WriteXrefAndTrailer(int info)
{
    // The offset of the xref keyword, repeated after startxref so readers can find the table.
    xrefOffset_ = Position();
    WriteStr("xref");
    WriteStr("0 " + std::to_string(objectCount_ + 1));
    // Object 0 heads the free list with generation 65535.
    WriteStr("0000000000 65535 f");
    // Each entry is 18 characters plus CR LF, the 20 bytes per entry that the table layout
    // requires; offset 1234 gives 0000001234 00000 n.
    for (std::int64_t offset : offsets_) WriteStr(IntToStrZeroPad(offset, 10) + " 00000 n");
    WriteStr("trailer");
    WriteStr("<<");
    // /Size counts object 0 too: with 12 objects it is 13.
    WriteStr("/Size " + std::to_string(objectCount_ + 1));
    WriteStr("/Root " + ref(catalogNumber_));
    WriteStr("/Info " + ref(info));
    if (encryption_.Enabled) WriteStr("/Encrypt " + ref(encryptNumber_));
    // Both halves of /ID carry the same identifier for a newly created file.
    WriteStr("/ID [<" + fileId_ + "><" + fileId_ + ">]");
    WriteStr(">>");
    WriteStr("startxref");
    WriteStr(std::to_string(xrefOffset_));
    WriteStr("%%EOF");
}

// Every used font that is not glyphless must be embedded and must not be one of the standard
// fonts; the error names the first font that fails.
void TPDFWriterDocument::CheckArchivable()
{
    if (JSFunctions.Count() > 0) throw TPDFException("PDF/A allows no JavaScript");
    for (int i = 0; i < fonts_->GetCount(); ++i) {
        const TPDFWriterFont &font = fonts_->GetFont(i);
        if (font.Used && !font.Glyphless && (font.Standard || !font.Embed))
            throw TPDFException("PDF/A needs every font embedded: " +
                                (font.Standard ? std::string(StandardFontName(font.StandardIndex)) : font.FaceName));
    }
}

// Each entry pairs an encrypted literal name with a reference; with allocate set, each entry's
// number is allocated and written back through its pointer before use.
void TPDFWriterDocument::WriteNamesArray(int tree, const std::vector<std::pair<std::string, int *>> &entries,
                                         bool allocate)
{
    // Names are encrypted for the tree and then escaped, as every literal string.
    std::string names = "/Names [";
    for (const auto &[name, number] : entries) {
        if (allocate) *number = AllocObjectNumber();
        names += " " + LiteralString(name, tree) + " " + ref(*number);
    }
    WriteStr(names);
    WriteStr("]");
}

void TPDFWriterDocument::WriteNamedDests(int &treeNumber)
{
    if (NamedDests.empty()) return;
    // Sorted on a copy, so NamedDests keeps its order and its numbers; the tree needs ascending
    // keys, and stable_sort keeps equal names in insertion order.
    std::vector<TNamedDestRecord> dests = NamedDests;
    std::stable_sort(dests.begin(), dests.end(), [](const auto &a, const auto &b) { return a.Name < b.Name; });
    StartObj(treeNumber);
    // /Limits holds the smallest and largest names, which are the first and last after sorting.
    WriteStr("/Limits [ " + LiteralString(dests.front().Name, treeNumber) + " ");
    WriteStr(" " + LiteralString(dests.back().Name, treeNumber) + " ");
    WriteStr("]");
    std::vector<std::pair<std::string, int *>> entries;
    for (auto &d : dests) entries.emplace_back(d.Name, &d.ObjectNumber);
    WriteNamesArray(treeNumber, entries, true);
    CloseHObj();
    CloseObj();
    for (auto &d : dests) {
        // An out-of-range page index is clamped: with 3 pages, index 7 gives the last page and -1
        // the first.
        TPDFPage &page = pages_->GetPage(std::clamp(d.PageIndex, 0, pages_->GetCount() - 1));
        StartObj(d.ObjectNumber);
        // /FitH shows the page from the destination's top edge, converted from device to PDF
        // coordinates and rounded.
        WriteStr("/D [" + ref(page.PageNumber()) + " /FitH " +
                 std::to_string(platform::RoundToInt(page.DevToPdfY(d.TopPosition))) + "]");
        CloseHObj();
        CloseObj();
    }
}

void TPDFWriterDocument::WriteEmbeddedFiles(int &treeNumber)
{
    if (EmbeddedFiles.empty()) return;
    // As with the destinations, the tree is built from a sorted copy whose entries receive the
    // allocated numbers.
    std::vector<TEmbedFileRecord> files = EmbeddedFiles;
    std::stable_sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.Name < b.Name; });
    StartObj(treeNumber);
    std::vector<std::pair<std::string, int *>> entries;
    for (auto &f : files) entries.emplace_back(f.Name, &f.ObjectNumber);
    WriteNamesArray(treeNumber, entries, true);
    CloseHObj();
    CloseObj();
    for (auto &f : files) {
        // The whole file is read into memory and compressed; /Params /Size records the
        // uncompressed length.
        platform::TFileStream in(f.FilePath, platform::fmOpenRead | platform::fmShareDenyWrite);
        std::string bytes(static_cast<std::size_t>(in.Size()), '\0');
        in.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        // Starting at 0 makes StartObj allocate the stream's number.
        int stream = 0;
        StartObj(stream);
        const std::string packed = pdf::FlateCompressText(bytes, 3);
        WriteStr("/Filter /FlateDecode /Length " + std::to_string(packed.size()));
        WriteStr("/Params <</Size " + std::to_string(bytes.size()) + ">>");
        WriteStreamBody(stream, packed);
        StartObj(f.ObjectNumber);
        // /F holds only the file name, without its directory.
        WriteStr("/Type /Filespec /F " + LiteralString(std::filesystem::path(f.FilePath).filename().string(), f.ObjectNumber), false);
        WriteStr("");
        WriteStr("/EF <</F " + ref(stream) + " >>");
        CloseHObj();
        CloseObj();
    }
}

}  // namespace pdfwriter
