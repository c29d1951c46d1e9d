#pragma once

#include "pdf/canvas/canvas_factory.h"
#include "pdf/document/output_option.h"
#include "pdf/document/page_tree_path.h"
#include "pdf/objects/resolver.h"
#include "pdf/objects/structure.h"
#include "pdf/reader/object_cache.h"
#include "pdf/render/interpret/optional_content.h"
#include "pdf/render/targets/page_geometry.h"
#include "pdf/render/targets/render_status.h"
#include "pdf/render/targets/metafile_target.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/pixel_pool.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {
class TStream;
}

namespace pdf {

class TSmartPDFInfo;
class TPDFForm;
class TPDFRenderer;
class TPDFRenderTarget;
class TPDFFontCollection;
class TWorkerPool;

// An open PDF file on the direct-access road: the catalog, the page-tree root and the page count.
//
// Resolving objects (renderer, interpreter, fonts, forms): the document is their resolver, through
// the reader's one object cache, whose objects the document decrypts as they are loaded. Fetch hands
// out a share in an object's ownership: it lives as long as the cache or a handle keeps it. A plain
// pointer (Resolve) is valid while the object stays cached; hold a TSmartPDFDocument::ResolveScope
// over a render pass and everything resolved during it stays valid until the scope ends.
// ResolveEvent() is the same call as a TPDFStructure::OnResolve handler.
class TSmartPDFDocument final : public TPDFResolver {
public:
    // While one lives, objects evicted from the cache are kept (freed when the last one ends).
    class ResolveScope {
    public:
        explicit ResolveScope(TSmartPDFDocument &document) : scope_(document.reader_.Cache()) {}

    private:
        TObjectCache::Scope scope_;
    };

    // info: the link's security information for an encrypted file, else nullptr. The catalog and
    // page-tree root are read with it, so their strings come decrypted.
    explicit TSmartPDFDocument(TSmartPDFReader &reader, TSmartPDFInfo *info = nullptr);
    ~TSmartPDFDocument() override;
    TSmartPDFDocument(const TSmartPDFDocument &) = delete;
    TSmartPDFDocument &operator=(const TSmartPDFDocument &) = delete;

    // The object of a reference: decrypted, cached, held (see above). nullptr when it cannot be read.
    TPDFObjectHold Fetch(std::int32_t objNum, std::int32_t generation) override;
    TPDFStructure::ResolveEvent ResolveEvent();

    // The object parsed afresh into structure (the local structure when nullptr), decrypted; for
    // callers that need a copy of their own. Every call parses again.
    TPDFObject *GetObject(std::int32_t objNum, TPDFStructure *structure = nullptr);
    // Count of the page-tree root: 1 without a root or without a numeric Count, never negative.
    int GetPageCount();

    // The page reference (in the local structure) of a 1-based page number, or nullptr. Asking for
    // the page after the last one asked for takes the parent's Kids; otherwise the tree is walked
    // by the nodes' Count. A node is a dictionary with Kids, any other kid a page, whatever their
    // Type; a page written straight into Kids gets a negative object number that resolves to it.
    TPDFIndRef *GetPageRef(int index);
    // True for a reference of the local structure to a dictionary of Type Page or to a page
    // GetPageRef handed out.
    bool IsPageRef(const TPDFIndRef *ref);
    // The dictionary a page reference points to (parsed into structure), or nullptr.
    TPDFDictionary *GetPageDict(const TPDFIndRef &ref, TPDFStructure &structure);
    // Renders the page and writes it to stream in the output option's format (0 BMP, 1 JPEG, 5 PNG,
    // 6 GIF, 7 TIFF on a canvas of makeCanvas; 2 WMF and 3 EMF as recorded metafiles; 4 EPS; other
    // options write nothing and say so in errorText). errorText is empty when the page rendered
    // without a problem.
    // Pages written as BMP, JPEG, PNG or TIFF whose bitmap passes this many bytes are drawn and
    // written in horizontal bands of a quarter of it (the content read once per band), the same
    // file in far less memory. GIF pages are drawn whole (the palette is chosen from all pixels).
    std::int64_t BandBytes = std::int64_t{32} << 20;
    // The threads that draw such a page's bands (the first band reads the content, the others
    // replay what it painted at once, each on a bitmap of its own): 0 takes the machine's cores
    // (TWorkerPool::DefaultThreads), 1 draws them one after another. The document keeps the
    // threads, made for its first page in bands, for its life.
    int BandThreads = 0;
    void RenderPageToStream(const TPDFIndRef &pageRef, int option, double dpi, int quality,
                            const TGDIPlusSettings &settings, const TPDFCanvasFactory &makeCanvas,
                            platform::TStream &stream, std::string &errorText);
    // The page rendered to a bitmap (empty when it could not be made); errorText as above. With a
    // printer placement the bitmap is the sheet's printable area with the page placed on it.
    TPDFBitmap RenderPageBitmap(const TPDFIndRef &pageRef, double dpi, const TGDIPlusSettings &settings,
                                const TPDFCanvasFactory &makeCanvas, std::string &errorText,
                                const TPrinterPlacement *printer = nullptr);
    // The page recorded as a metafile (WMF or EMF): the file's bytes, empty when it could not be
    // made; errorText as above. makeCanvas, when given, draws tiling pattern cells as pictures.
    std::vector<std::uint8_t> RenderPageMetafile(const TPDFIndRef &pageRef, TPDFMetafileTarget::TKind kind,
                                                 double dpi, std::string &errorText,
                                                 const TPDFCanvasFactory &makeCanvas = {});
    // Renders the page with renderer (its resolution and time set by the caller) on this
    // document's objects and fonts onto target, which keeps the result. errorText as above.
    void RenderPage(TPDFRenderer &renderer, TPDFRenderTarget &target, const TPDFIndRef &pageRef,
                    std::string &errorText);
    // What the last render left out of a page it drew otherwise (empty when nothing).
    const std::string &LastRenderWarning() const { return lastRenderWarning_; }
    // How the last render ended (its errorText says why in detail); an output option that writes
    // nothing ends as nothing drawn.
    TRenderStatus LastRenderStatus() const { return lastRenderStatus_; }

    // The document's layers as drawn for usage (read once per usage): the view on screen and in
    // files, the print usage for printed pages (RenderPageBitmap with a printer placement).
    const TPDFOptionalContent &OptionalContent(TPDFContentUsage usage);

    TPDFDictionary *Catalog() const { return catalog_; }
    TSmartPDFReader &Reader() const { return reader_; }
    TPDFDictionary *InfoDict() const { return infoDict_; }
    TPDFDictionary *PagesRoot() const { return pagesRoot_; }
    TPDFStructure &LocalStructure() { return local_; }
    // The AcroForm's fields (read at the first call), or nullptr when the catalog names none by
    // reference.
    TPDFForm *Form();

private:
    // RenderPageToStream's work: the page's status and why, when it was not drawn whole.
    TRenderProblem RenderToStream(const TPDFIndRef &pageRef, int option, double dpi, int quality,
                                  const TGDIPlusSettings &settings, const TPDFCanvasFactory &makeCanvas,
                                  platform::TStream &stream);
    TPDFIndRef *NextPageRef();
    TPDFIndRef *FindPageRef(int index);
    // The node at depth of the path to page index, made from the kid at via of the node above it
    // (kept when it is that kid's already).
    TPageTreeNode &PathNode(std::size_t depth, int via);
    // Weighs the node's kids up to the first whose running total reaches need, or all of them.
    void WeighKids(TPageTreeNode &node, std::int64_t need);
    // The reference of a page written straight into a node's Kids (parent: the nearest indirect node).
    TPDFIndRef *DirectPageRef(int index, const TPDFDictionary &page, const TPDFIndRef *parent);
    // A page written straight into Kids, by the negative number DirectPageRef gave it; else nullptr.
    TPDFDictionary *DirectPage(std::int32_t objNum) const;
    // Decrypts obj, just loaded as object (objNum, generation), when the file is encrypted.
    void Decrypt(std::int32_t objNum, std::int32_t generation, TPDFObject *obj);
    // A trailer key's dictionary (newest trailer first), read into the local structure.
    TPDFDictionary *TrailerDict(std::string_view key);

    TSmartPDFReader &reader_;
    TSmartPDFInfo *info_ = nullptr;
    TPDFStructure local_;
    std::int32_t encryptObjNum_ = 0;  // the Encrypt dictionary is stored plain
    TPDFDictionary *catalog_ = nullptr;
    TPDFIndRef *catalogRef_ = nullptr;
    TPDFDictionary *infoDict_ = nullptr;
    TPDFIndRef *pagesRef_ = nullptr;
    TPDFDictionary *pagesRoot_ = nullptr;
    std::unique_ptr<TPDFForm> form_;
    bool formRead_ = false;
    // The catalog's AcroForm as the renders see it, read at the first render.
    TPDFObjectHold acroForm_;
    bool acroFormRead_ = false;
    // The fonts of the rendered pages, read once for the document's life.
    std::unique_ptr<TPDFFontCollection> fonts_;
    // The threads that draw bands apart; nullptr until a page needs them.
    std::unique_ptr<TWorkerPool> bandWorkers_;
    // The page and band bitmaps' blocks, handed from one page of the document to the next.
    std::shared_ptr<platform::TPixelPool> pixelPool_ = std::make_shared<platform::TPixelPool>();
    std::unique_ptr<TPDFOptionalContent> viewLayers_, printLayers_;
    std::string lastRenderWarning_;
    TRenderStatus lastRenderStatus_ = TRenderStatus::Drawn;
    int lastIndex_ = 0;
    TPDFIndRef *lastRef_ = nullptr;
    // The nodes on the path of the last page lookup, the root first (see TPageTreeNode), and the
    // last page's Parent when it is none of them (damaged files).
    std::vector<TPageTreeNode> path_;
    TPageTreeNode otherParent_;
    // Object numbers of the pages handed out, and the pages written straight into Kids (copies in
    // the local structure) with their numbers by page index.
    std::set<std::int32_t> foundPages_;
    std::vector<TPDFDictionary *> directPages_;
    std::map<int, std::int32_t> directPageNumbers_;
};

}  // namespace pdf
