/*
 * Implements the facade with a map of opened files and a map of page handles, both keyed by one
 * process-wide counter. It also keeps a list of writable documents with a selected document and
 * font. A page handle records its file handle, and every handle is looked up again on use, so a
 * closed or foreign one resolves to nothing. SelectPage and AddStandardFont reapply the font
 * through SelectFont, which keeps the painter in step with the selection.
 */
#include "pdf/document/tarnwell0716.h"

#include "pdf/base/pdf_number.h"
#include "pdf/document/page_tree.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/standard_font.h"

#include <atomic>
#include <climits>

namespace pdf {

namespace {

constexpr const char *kProductText = "Tarnwell PDF Library";
constexpr double kSelectedFontSize = 12;
constexpr int kDefaultFont = 4;  // Helvetica

// Handles are unique for the whole process, so a handle from another facade (or from one already
// destroyed) is never taken for one of ours.
std::atomic<TPDFHandle> nextHandle{1};

}  // namespace

TTarnwell0716::TTarnwell0716(TPDFCanvasFactory makeCanvas)
    : lastOpenFailure_(TOpenFailure::None), makeCanvas_(std::move(makeCanvas)) {
    auto document = std::make_unique<TPDFDocument>();
    document->NewDocument();
    document->SetInfoEntry("Producer", kProductText);
    document->SetInfoEntry("Creator", kProductText);
    const std::string now = PDFDateNow();
    document->SetInfoEntry("CreationDate", now);
    document->SetInfoEntry("ModDate", now);
    documents_.push_back(std::move(document));
    SelectDocument(documents_.front().get());
    SelectPage(1);
}

TTarnwell0716::~TTarnwell0716() {
    // Documents first, then the files, in the order they were opened.
    selected_ = nullptr;
    selectedFont_ = nullptr;
    documents_.clear();
    // Page entries hold references obtained from the files' documents, so they go before the
    // files.
    pages_.clear();
    while (!files_.empty())
        files_.erase(files_.begin());
}

// Relaxed order is enough because only distinct values matter; the counter starts at 1, leaving 0
// to mean failure.
TPDFHandle TTarnwell0716::NewHandle() { return nextHandle.fetch_add(1, std::memory_order_relaxed); }

TPDFHandle TTarnwell0716::OpenFileHandle(const std::string &fileName, std::string_view password) {
    lastError_.clear();
    lastEncryptionName_.clear();
    // Files are always opened read-only and without a time budget here.
    auto link = std::make_unique<TSmartPDFLink>(std::filesystem::path(fileName), password, true);
    lastOpenFailure_ = link->OK() ? TOpenFailure::None : link->Failure();
    if (!link->OK()) {
        if (link->PasswordRefused())
            lastError_ = kPasswordRefused;
        // Overrides any password message and keeps the handler name for LastEncryptionName().
        if (lastOpenFailure_ == TOpenFailure::EncryptionUnsupported) {
            lastError_ = kEncryptionUnsupported;
            lastEncryptionName_ = link->EncryptionName();
        }
        return 0;
    }
    const TPDFHandle handle = NewHandle();
    files_.emplace(handle, std::move(link));
    return handle;
}

TSmartPDFLink *TTarnwell0716::ValidFileHandle(TPDFHandle file) const {
    const auto it = files_.find(file);
    return it == files_.end() ? nullptr : it->second.get();
}

TPDFIndRef *TTarnwell0716::ValidPageRef(const TSmartPDFLink &link, TPDFHandle page) const {
    const auto it = pages_.find(page);
    // The page handle must belong to this same file, so a page of another open file is refused.
    if (it == pages_.end() || ValidFileHandle(it->second.file) != &link)
        return nullptr;
    return link.Document()->IsPageRef(it->second.ref) ? it->second.ref : nullptr;
}

TPDFHandle TTarnwell0716::FindPageByIndex(TPDFHandle file, int pageNumber) {
    TSmartPDFLink *link = ValidFileHandle(file);
    if (!link)
        return 0;
    TPDFIndRef *ref = link->Document()->GetPageRef(pageNumber);
    if (!ref)
        return 0;
    // Each call makes a new handle, even for a page already asked for.
    const TPDFHandle handle = NewHandle();
    pages_.emplace(handle, PageEntry{file, ref});
    return handle;
}

int TTarnwell0716::RenderPageImage(TPDFHandle file, TPDFHandle page, int option, int dpi, platform::TStream &stream) {
    lastError_.clear();
    lastWarning_.clear();
    // Reset first, so an invalid handle leaves NothingDrawn and empty texts instead of the
    // previous render's.
    lastRenderStatus_ = TRenderStatus::NothingDrawn;
    TSmartPDFLink *link = ValidFileHandle(file);
    if (!link)
        return 0;
    TPDFIndRef *ref = ValidPageRef(*link, page);
    if (!ref)
        return 0;
    link->Document()->RenderPageToStream(*ref, option, dpi, kJPEGQuality, gdiPlus_, makeCanvas_, stream, lastError_);
    lastWarning_ = link->Document()->LastRenderWarning();
    lastRenderStatus_ = link->Document()->LastRenderStatus();
    // 1 whatever the render's outcome; its status and texts tell how it went.
    return 1;
}

int TTarnwell0716::GetPageCount(TPDFHandle file) {
    TSmartPDFLink *link = ValidFileHandle(file);
    return link ? link->Document()->GetPageCount() : 0;
}

int TTarnwell0716::SelectDocument(TPDFDocument *document) {
    for (const auto &d : documents_)
        if (d.get() == document) {
            selected_ = document;
            selectedFont_ = document->GetFont(0);
            return 1;
        }
    return 0;
}

int TTarnwell0716::SelectPage(int pageNumber) {
    if (!selected_)
        return 0;
    TPDFPageTree &tree = selected_->PageTree();
    // At encryption level 1 the page tree is told of a change before pages switch.
    if (selected_->GetEncryptionLevel() == 1)
        tree.NotifyChanged();
    // Taken before the page tree resets the painter, so the size carries over to the new page.
    const double size = tree.Painter().FontSize();
    tree.SelectPage(pageNumber);
    if (selectedFont_) {
        SelectFont(selectedFont_);
        // SelectFont sets size 12, so a carried positive size is put back: 18 on the old page
        // gives 18 on the new one; with no size yet, 12 stays.
        if (size > 0)
            tree.Painter().SetFont(selectedFont_, size);
    }
    return tree.CurrentPage() == pageNumber ? 1 : 0;
}

int TTarnwell0716::SelectFont(TPDFFont *font) {
    // Only a font of the selected document can become selectedFont_.
    if (!selected_ || !selected_->HasFont(font))
        return 0;
    selectedFont_ = font;
    TPDFPageTree &tree = selected_->PageTree();
    tree.AddFontResource(*font);
    tree.Painter().SetFont(font, kSelectedFontSize);
    return 1;
}

TPDFFont *TTarnwell0716::AddStandardFont(int index) {
    if (!selected_)
        return nullptr;
    TPDFFont *font = selected_->AddStandardFont(index);
    if (font)
        SelectFont(font);
    return font;
}

int TTarnwell0716::SetTextSize(double size) {
    if (!selected_)
        return 0;
    if (selected_->GetFontCount() == 0)
        AddStandardFont(kDefaultFont);
    // A document that has fonts but no selected font returns 0 without adding one.
    if (!selectedFont_)
        return 0;
    selected_->PageTree().Painter().SetFont(selectedFont_, size);
    return 1;
}

double TTarnwell0716::GetTextSize() const { return selected_ ? selected_->PageTree().Painter().FontSize() : 0; }

}  // namespace pdf
