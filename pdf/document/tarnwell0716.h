#pragma once

#include "pdf/canvas/canvas_factory.h"
#include "pdf/document/output_option.h"
#include "pdf/render/targets/render_status.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TStream;
}

namespace pdf {

class TSmartPDFLink;
enum class TOpenFailure;
class TPDFIndRef;
class TPDFDocument;
class TPDFFont;

// File and page handles of the facade: opaque, never 0 for a valid one, never reused in a process
// (a handle of another facade, or of a freed one, matches nothing).
using TPDFHandle = std::uint64_t;

// The one object through which the programs use the PDF library: opens files, finds pages,
// renders a page into a stream, counts pages; it also holds a blank writable document with its
// first page selected. One thread at a time; destroying it closes every file it opened.
class TTarnwell0716 {
public:
    static constexpr int kJPEGQuality = 75;
    // LastErrorText() after OpenFileHandle when the file is encrypted and the password refused.
    static constexpr const char *kPasswordRefused = "The file is encrypted and the password does not open it";

    // makeCanvas: the canvas pages are rendered on; without one RenderPageImage draws nothing and
    // says so (a facade that only opens and counts needs none).
    explicit TTarnwell0716(TPDFCanvasFactory makeCanvas = {});
    ~TTarnwell0716();
    TTarnwell0716(const TTarnwell0716 &) = delete;
    TTarnwell0716 &operator=(const TTarnwell0716 &) = delete;

    // LastErrorText() after OpenFileHandle when the file is encrypted in a way we cannot decrypt.
    static constexpr const char *kEncryptionUnsupported = "The file is encrypted in a way that cannot be decrypted";

    // Opens a PDF file (UTF-8 path) read-only; 0 when it is missing, no PDF, damaged beyond
    // reading, or encrypted in a way or with a password that does not open it (then LastErrorText()
    // is kPasswordRefused or kEncryptionUnsupported). LastOpenFailure() tells which.
    TPDFHandle OpenFileHandle(const std::string &fileName, std::string_view password = {});
    // Why the last OpenFileHandle gave 0 (TOpenFailure::None after one that opened).
    TOpenFailure LastOpenFailure() const { return lastOpenFailure_; }
    // For an unsupported encryption: the handler and method the file names.
    const std::string &LastEncryptionName() const { return lastEncryptionName_; }
    // The page handle of a 1-based page number; 0 for an invalid handle or a page that is not there.
    TPDFHandle FindPageByIndex(TPDFHandle file, int pageNumber);
    // Renders the page into stream in the output option's format at the DPI. Returns 1 when the
    // render was started (a render problem leaves its reason in LastErrorText() and may write
    // nothing), 0 for an invalid file or page handle.
    int RenderPageImage(TPDFHandle file, TPDFHandle page, int option, int dpi, platform::TStream &stream);
    // The page count of an open file, 0 for an invalid handle.
    int GetPageCount(TPDFHandle file);

    // The link of a handle this facade opened, else nullptr.
    TSmartPDFLink *ValidFileHandle(TPDFHandle file) const;
    // The page reference of a page handle of that link that names a page of its document, else nullptr.
    TPDFIndRef *ValidPageRef(const TSmartPDFLink &link, TPDFHandle page) const;

    // Empty, or why the last RenderPageImage drew nothing or not everything.
    const std::string &LastErrorText() const { return lastError_; }
    // How the last RenderPageImage ended (nothing drawn when it was given an invalid handle); its
    // LastErrorText() says why in detail.
    TRenderStatus LastRenderStatus() const { return lastRenderStatus_; }
    // Empty, or what the last RenderPageImage left out of a page it drew otherwise.
    const std::string &LastWarningText() const { return lastWarning_; }

    // ---- The writable document ----
    // 1 when the document is one of the facade's (it becomes selected with its first font), else 0.
    int SelectDocument(TPDFDocument *document);
    // 1 when the page became the selected document's current page.
    int SelectPage(int pageNumber);
    TPDFFont *SelectedFont() const { return selectedFont_; }
    // Only a font of the selected document: 1 (added to the page's resources, painter size 12).
    int SelectFont(TPDFFont *font);
    // Adds and selects standard font 0..13; nullptr for another index.
    TPDFFont *AddStandardFont(int index);
    // Sets the painter's size (Helvetica is added when the document has no font yet); 1 or 0.
    int SetTextSize(double size);
    double GetTextSize() const;
    TPDFDocument *SelectedDocument() const { return selected_; }

private:
    struct PageEntry {
        TPDFHandle file;
        TPDFIndRef *ref;
    };
    TPDFHandle NewHandle();

    std::vector<std::unique_ptr<TPDFDocument>> documents_;
    TPDFDocument *selected_ = nullptr;
    TPDFFont *selectedFont_ = nullptr;
    std::map<TPDFHandle, std::unique_ptr<TSmartPDFLink>> files_;
    std::map<TPDFHandle, PageEntry> pages_;
    std::string lastError_;
    std::string lastWarning_;
    TRenderStatus lastRenderStatus_ = TRenderStatus::NothingDrawn;
    TOpenFailure lastOpenFailure_;
    std::string lastEncryptionName_;
    TGDIPlusSettings gdiPlus_;
    TPDFCanvasFactory makeCanvas_;
};

}  // namespace pdf
