#pragma once

#include "pdf/document/form.h"
#include "pdf/document/painter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace pdf {

class TPDFStructure;
class TPDFDictionary;
class TPDFArray;
class TPDFStream;
class TPDFIndRef;
class TPDFFont;

// The pages below a writable document's Pages root: finds them by number and makes one current,
// preparing its content streams so that the painter continues the last one.
class TPDFPageTree {
public:
    using PageChangedEvent = std::function<void(std::int32_t objNum, std::int32_t generation)>;
    using PageSelectedEvent = std::function<void(TPDFDictionary *page)>;

    // Content streams we made carry LC /zTRW; only those are continued.
    static constexpr const char *kContentMarker = "zTRW";
    // A marked stream larger than this gets a new one after it rather than growing further.
    static constexpr std::size_t kMaxContinuedStream = 500000;

    // With a root, selects page 1; without one the current page number stays 0.
    explicit TPDFPageTree(TPDFDictionary *root, PageChangedEvent onPageChanged = {});
    TPDFPageTree(const TPDFPageTree &) = delete;
    TPDFPageTree &operator=(const TPDFPageTree &) = delete;

    // The root's Count (0 when missing or negative).
    int GetPageCount();
    // The page dictionary of a 1-based number, or nullptr.
    TPDFDictionary *FindPage(int pageNumber);
    // Makes the page current; a number out of range selects the current page again.
    void SelectPage(int pageNumber);
    // The current page's Resources (inherited from its parent node, or made).
    TPDFDictionary *GetResources();
    // Puts the font into the current page's Font resources under its resource name.
    void AddFontResource(TPDFFont &font);
    // Writes the painter's content into the last content stream.
    void StorePageContent();
    // Calls the page-changed event with the current reference.
    void NotifyChanged();

    TPDFPainter &Painter() { return painter_; }
    TPDFAnnots &Annots() { return annots_; }
    int CurrentPage() const { return currentPage_; }
    const std::vector<TPDFStream *> &ContentStreams() const { return streams_; }
    int StreamIndex() const { return streamIndex_; }
    TPDFDictionary *Root() const { return root_; }

    bool KeepLastStream = false;
    bool NoSizeLimit = false;
    PageSelectedEvent OnPageSelected;

private:
    TPDFDictionary *FindIn(TPDFDictionary &node, int pageNumber, int depth, std::vector<const TPDFDictionary *> &path);
    TPDFObject *Resolve(TPDFObject *obj) const;
    // Keeps a kid that is a reference as the one last visited (the page's reference after a lookup).
    void RememberKid(TPDFArray &kids, TPDFObject *kid);
    // An empty stream marked as ours, registered, and a reference to it.
    TPDFIndRef *NewContentStream();

    std::int32_t kidObjNum_ = 0;
    std::int32_t kidGeneration_ = 0;
    TPDFIndRef *kidRef_ = nullptr;
    TPDFArray *kids_ = nullptr;
    int streamIndex_ = 0;
    TPDFStructure *structure_ = nullptr;
    TPDFDictionary *root_;
    int currentPage_ = 0;
    TPDFDictionary *parent_ = nullptr;
    TPDFDictionary *page_ = nullptr;
    std::vector<TPDFStream *> streams_;
    TPDFPainter painter_;
    PageChangedEvent onPageChanged_;
    bool pageLoaded_ = false;
    TPDFAnnots annots_;
    // Found pages by number; a map because Count comes from the file and may be any size.
    std::map<int, TPDFDictionary *> cache_;
};

}  // namespace pdf
