#include "pdf/document/smart_pdf_document.h"

#include "pdf/base/text_helpers.h"
#include "pdf/base/worker_pool.h"
#include "pdf/document/form.h"
#include "pdf/document/smart_pdf_info.h"
#include "pdf/images/bmp_writer.h"
#include "pdf/images/gif_writer.h"
#include "pdf/images/jpeg_codec.h"
#include "pdf/images/png_writer.h"
#include "pdf/images/tiff_writer.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/band_target.h"
#include "pdf/render/targets/bitmap_target.h"
#include "pdf/render/targets/eps_target.h"
#include "pdf/render/targets/metafile_target.h"
#include "pdf/render/targets/printer_target.h"
#include "pdf/render/interpret/text_operators.h"
#include "pdf/render/interpret/type3_rasterizer.h"
#include "platform/exceptions.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"
#include "platform/stream.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <map>
#include <new>
#include <set>


namespace pdf {

namespace {

// Page trees of real files are a few levels deep; deeper ones are damaged or loop.
constexpr int kMaxTreeDepth = 64;

TPDFDictionary *dictOf(TPDFObject *obj) { return pdf_cast<TPDFDictionary>(obj); }

// Objects read afresh into a structure of the caller's: the page-tree walks keep nothing cached.
class TReadInto final : public TPDFResolver {
public:
    TReadInto(TSmartPDFDocument &document, TPDFStructure &structure) : document_(document), structure_(structure) {}
    TPDFObjectHold Fetch(std::int32_t objNum, std::int32_t) override {
        return Unowned(document_.GetObject(objNum, &structure_));
    }

private:
    TSmartPDFDocument &document_;
    TPDFStructure &structure_;
};

}  // namespace

TSmartPDFDocument::~TSmartPDFDocument() {
    if (info_)
        reader_.SetLoadHook({});
}

TSmartPDFDocument::TSmartPDFDocument(TSmartPDFReader &reader, TSmartPDFInfo *info)
    : reader_(reader), info_(info && info->GetState() == esEncrypted ? info : nullptr) {
    local_.OnResolve = ResolveEvent();
    if (!reader_.GetNewestTrailer())
        return;
    if (auto *encrypt = pdf_cast<TPDFIndRef>(reader_.GetTrailerValue("Encrypt")))
        encryptObjNum_ = encrypt->ObjNum();
    if (info_)
        reader_.SetLoadHook([this](std::int32_t objNum, std::int32_t generation, TPDFObject *obj) {
            Decrypt(objNum, generation, obj);
        });
    if (TPDFIndRef *ref = reader_.GetTrailerRef("Root"))
        catalogRef_ = local_.NewIndRef(ref->ObjNum(), ref->Generation());
    catalog_ = TrailerDict("Root");
    infoDict_ = TrailerDict("Info");
    if (!catalog_)
        return;
    if (auto *ref = pdf_cast<TPDFIndRef>(catalog_->GetValue("Pages"))) {
        pagesRef_ = local_.NewIndRef(ref->ObjNum(), ref->Generation());
        pagesRoot_ = pdf_cast<TPDFDictionary>(GetObject(ref->ObjNum()));
    } else {
        pagesRoot_ = pdf_cast<TPDFDictionary>(catalog_->GetValue("Pages"));
    }
}

TPDFForm *TSmartPDFDocument::Form() {
    // Read on first use: a form of thousands of fields took most of a manual's opening, which the
    // words, links and pages asked of it never look at.
    if (formRead_)
        return form_.get();
    formRead_ = true;
    // The form holds what its fields point into; the AcroForm itself lives in the local structure.
    // A form that cannot be read is none (it kept the whole file from opening when read with it).
    try {
        if (auto *ref = catalog_ ? pdf_cast<TPDFIndRef>(catalog_->GetValue("AcroForm")) : nullptr)
            if (auto *acroForm = pdf_cast<TPDFDictionary>(GetObject(ref->ObjNum())))
                form_ = std::make_unique<TPDFForm>(*acroForm, *this);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        form_.reset();
    }
    return form_.get();
}

TPDFDictionary *TSmartPDFDocument::TrailerDict(std::string_view key) {
    TReadInto read(*this, local_);
    for (TPDFDictionary *trailer : reader_.Trailers())
        if (auto *dict = dictOf(read.Resolve(trailer ? trailer->GetValue(key) : nullptr)))
            return dict;
    return nullptr;
}

void TSmartPDFDocument::Decrypt(std::int32_t objNum, std::int32_t generation, TPDFObject *obj) {
    // Objects inside an object stream came decrypted with their stream.
    if (!obj || !info_ || objNum == encryptObjNum_ || reader_.IsCompressedObject(objNum))
        return;
    info_->Crypt().DecryptObject(info_->Crypt().ObjectKey(objNum, generation), obj);
}

TPDFObject *TSmartPDFDocument::GetObject(std::int32_t objNum, TPDFStructure *structure) {
    if (TPDFDictionary *direct = DirectPage(objNum))
        return direct;
    TPDFObject *obj = reader_.LoadObject(objNum, structure ? structure : &local_);
    Decrypt(objNum, reader_.StoredGeneration(objNum), obj);
    return obj;
}

TPDFObjectHold TSmartPDFDocument::Fetch(std::int32_t objNum, std::int32_t generation) {
    if (TPDFDictionary *direct = DirectPage(objNum))
        return Unowned(direct);
    return reader_.Fetch(objNum, generation);
}

TPDFDictionary *TSmartPDFDocument::DirectPage(std::int32_t objNum) const {
    const std::size_t at = objNum < 0 ? static_cast<std::size_t>(-std::int64_t{objNum}) - 1 : directPages_.size();
    return at < directPages_.size() ? directPages_[at] : nullptr;
}

TPDFStructure::ResolveEvent TSmartPDFDocument::ResolveEvent() {
    return [this](const TPDFIndRef &, std::int32_t objNum, std::int32_t generation, TPDFObject *&result) {
        result = Resolve(objNum, generation);
    };
}

int TSmartPDFDocument::GetPageCount() {
    if (!pagesRoot_)
        return 1;
    const auto *n = pdf_cast<TPDFNumeric>(Resolve(pagesRoot_->GetValue("Count")));
    if (!n)
        return 1;
    // A damaged Count can be negative or huge; the count of pages is neither.
    return static_cast<int>(std::clamp<std::int64_t>(n->AsInteger(), 0, INT_MAX));
}

TPDFDictionary *TSmartPDFDocument::GetPageDict(const TPDFIndRef &ref, TPDFStructure &structure) {
    return dictOf(GetObject(ref.ObjNum(), &structure));
}

bool TSmartPDFDocument::IsPageRef(const TPDFIndRef *ref) {
    if (!ref || !local_.Owns(ref))
        return false;
    TPDFStructure temp;
    const TPDFDictionary *page = GetPageDict(*ref, temp);
    return page && (page->GetTypeName() == "Page" || foundPages_.count(ref->ObjNum()) > 0);
}

TPDFIndRef *TSmartPDFDocument::GetPageRef(int index) {
    TPDFIndRef *result = nullptr;
    if (lastRef_ && index == lastIndex_ + 1)
        result = NextPageRef();
    if (!result)
        result = FindPageRef(index);
    if (result)
        foundPages_.insert(result->ObjNum());
    lastIndex_ = index;
    lastRef_ = result;
    return result;
}

namespace {

// A tree node is a dictionary with Kids, whatever its Type says; any other dictionary is a page.
const TPDFArray *kidsOf(const TPDFDictionary *dict, TPDFResolver &read) {
    return dict ? pdf_cast<TPDFArray>(read.Resolve(dict->GetValue("Kids"))) : nullptr;
}

}  // namespace

TPDFIndRef *TSmartPDFDocument::NextPageRef() {
    if (lastRef_->ObjNum() < 0)
        return nullptr;
    TPDFStructure temp;
    TReadInto read(*this, temp);
    const TPDFDictionary *last = GetPageDict(*lastRef_, temp);
    auto *parentRef = last ? pdf_cast<TPDFIndRef>(last->GetValue("Parent")) : nullptr;
    if (!parentRef)
        return nullptr;
    // The parent is mostly the node the last page was found in, its Kids at hand and the last page
    // where it was handed out; else the parent read for the page before, or read now.
    TPageTreeNode *node = &otherParent_;
    if (!path_.empty() && path_.back().objNum == parentRef->ObjNum())
        node = &path_.back();
    else if (otherParent_.objNum != parentRef->ObjNum()) {
        otherParent_ = TPageTreeNode{};
        otherParent_.objNum = parentRef->ObjNum();
        TReadInto into(*this, *otherParent_.arena);
        otherParent_.kids = kidsOf(dictOf(into.Resolve(parentRef)), into);
    }
    const TPDFArray *kids = node->kids;
    if (!kids)
        return nullptr;
    const auto isLast = [&](int at) {
        const auto *kid = at >= 0 && at < kids->GetCount() ? pdf_cast<TPDFIndRef>(kids->GetItem(at)) : nullptr;
        return kid && kid->ObjNum() == lastRef_->ObjNum() && kid->Generation() == lastRef_->Generation();
    };
    const int at = isLast(node->lastAt) ? node->lastAt
                                        : kids->IndexOfText(temp.NewIndRef(lastRef_->ObjNum(), lastRef_->Generation()));
    if (at < 0 || at + 1 >= kids->GetCount())
        return nullptr;
    const auto *next = pdf_cast<TPDFIndRef>(kids->GetItem(at + 1));
    const TPDFDictionary *page = next ? GetPageDict(*next, temp) : nullptr;
    if (!page || kidsOf(page, read))
        return nullptr;
    node->lastAt = at + 1;
    return local_.NewIndRef(next->ObjNum(), next->Generation());
}

TPageTreeNode &TSmartPDFDocument::PathNode(std::size_t depth, int via) {
    if (depth < path_.size() && path_[depth].via == via)
        return path_[depth];
    path_.resize(depth);
    TPageTreeNode node;
    node.via = via;
    const TPDFDictionary *dict = pagesRoot_;
    const TPDFIndRef *ref = pagesRef_;
    node.ref = pagesRef_;
    if (depth > 0) {
        const TPageTreeNode &parent = path_[depth - 1];
        const TPDFObject *kid = parent.kids->GetItem(via);
        ref = pdf_cast<TPDFIndRef>(kid);
        dict = ref ? GetPageDict(*ref, *node.arena) : pdf_cast<TPDFDictionary>(kid);
        node.ref = ref ? ref : parent.ref;
    }
    node.objNum = ref ? ref->ObjNum() : 0;
    TReadInto read(*this, *node.arena);
    node.kids = kidsOf(dict, read);
    path_.push_back(std::move(node));
    return path_.back();
}

void TSmartPDFDocument::WeighKids(TPageTreeNode &node, std::int64_t need) {
    // Each kid is read into a structure dropped right after, so weighing a million of them takes
    // the memory of one.
    TPDFStructure temp;
    TReadInto read(*this, temp);
    while (static_cast<int>(node.ends.size()) < node.kids->GetCount() && (node.ends.empty() || node.ends.back() < need)) {
        const TPDFObject *kid = node.kids->GetItem(static_cast<int>(node.ends.size()));
        const auto *ref = pdf_cast<TPDFIndRef>(kid);
        const TPDFDictionary *dict = ref ? GetPageDict(*ref, temp) : pdf_cast<TPDFDictionary>(kid);
        // Kids are weighed by their Count (a node) or as one page (anything else, also a kid that
        // cannot be read: it keeps its number, as other readers count it).
        std::int64_t weight = 1;
        TPageTreeNode::Kind kind = dict ? TPageTreeNode::kPage : TPageTreeNode::kNone;
        if (kidsOf(dict, read)) {
            const auto *n = pdf_cast<TPDFNumeric>(read.Resolve(dict->GetValue("Count")));
            weight = n ? std::max<std::int64_t>(n->AsInteger(), 0) : 0;
            kind = TPageTreeNode::kNode;
        }
        node.ends.push_back((node.ends.empty() ? 0 : node.ends.back()) + weight);
        node.kinds.push_back(kind);
        temp.Clear();
    }
}

TPDFIndRef *TSmartPDFDocument::FindPageRef(int index) {
    if (!pagesRoot_ || index <= 0)
        return nullptr;
    std::set<std::int32_t> descended;
    if (pagesRef_)
        descended.insert(pagesRef_->ObjNum());
    std::int64_t total = 0;
    int via = -1;
    // The walk descends into the node where the running total of its kids' weights reaches index;
    // the nodes on the way stay on the path for the next lookup.
    for (std::size_t depth = 0; depth < static_cast<std::size_t>(kMaxTreeDepth); ++depth) {
        TPageTreeNode &node = PathNode(depth, via);
        if (!node.kids || node.kids->GetCount() == 0)
            return nullptr;
        const std::int64_t need = index - total;
        WeighKids(node, need);
        const auto found = std::lower_bound(node.ends.begin(), node.ends.end(), need);
        if (found == node.ends.end())
            return nullptr;
        const int at = static_cast<int>(found - node.ends.begin());
        const TPDFObject *kid = node.kids->GetItem(at);
        const auto *ref = pdf_cast<TPDFIndRef>(kid);
        if (node.kinds[static_cast<std::size_t>(at)] != TPageTreeNode::kNode) {
            if (node.kinds[static_cast<std::size_t>(at)] == TPageTreeNode::kNone || *found != need)
                return nullptr;
            node.lastAt = at;
            path_.resize(depth + 1);
            return ref ? local_.NewIndRef(ref->ObjNum(), ref->Generation())
                       : DirectPageRef(index, *pdf_cast<TPDFDictionary>(kid), node.ref);
        }
        total += at > 0 ? node.ends[static_cast<std::size_t>(at) - 1] : 0;
        // A node met again on the way down (Kids pointing back up) would never end.
        if (ref && !descended.insert(ref->ObjNum()).second)
            return nullptr;
        via = at;
    }
    return nullptr;
}

TPDFIndRef *TSmartPDFDocument::DirectPageRef(int index, const TPDFDictionary &page, const TPDFIndRef *parent) {
    auto [it, added] = directPageNumbers_.try_emplace(index, 0);
    if (added) {
        // Kept in the local structure under a number no file object has, so that it resolves as
        // any page does; without a Parent of its own it inherits from the node that holds it.
        TPDFDictionary *copy = local_.NewDictionary();
        copy->Assign(page);
        if (!copy->GetValue("Parent") && parent)
            copy->SetValue("Parent", local_.NewIndRef(parent->ObjNum(), parent->Generation()));
        directPages_.push_back(copy);
        it->second = -static_cast<std::int32_t>(directPages_.size());
    }
    return local_.NewIndRef(it->second, 0);
}

TPDFBitmap TSmartPDFDocument::RenderPageBitmap(const TPDFIndRef &pageRef, double dpi, const TGDIPlusSettings &settings,
                                               const TPDFCanvasFactory &makeCanvas, std::string &errorText,
                                               const TPrinterPlacement *printer) {
    std::unique_ptr<TPDFBitmapTarget> target =
        printer ? std::make_unique<TPDFPrinterTarget>(makeCanvas, settings, *printer)
                : std::make_unique<TPDFBitmapTarget>(makeCanvas, settings);
    target->UsePixelPool(pixelPool_);
    TPDFRenderer renderer;
    renderer.Options.DPI = dpi;
    renderer.Options.Usage = printer ? TPDFContentUsage::Print : TPDFContentUsage::View;
    RenderPage(renderer, *target, pageRef, errorText);
    return std::move(target->Bitmap());
}

std::vector<std::uint8_t> TSmartPDFDocument::RenderPageMetafile(const TPDFIndRef &pageRef,
                                                                TPDFMetafileTarget::TKind kind, double dpi,
                                                                std::string &errorText,
                                                                const TPDFCanvasFactory &makeCanvas) {
    TPDFMetafileTarget target(kind, makeCanvas);
    TPDFRenderer renderer;
    renderer.Options.DPI = dpi;
    RenderPage(renderer, target, pageRef, errorText);
    return std::move(target.Metafile());
}

const TPDFOptionalContent &TSmartPDFDocument::OptionalContent(TPDFContentUsage usage) {
    std::unique_ptr<TPDFOptionalContent> &layers = usage == TPDFContentUsage::Print ? printLayers_ : viewLayers_;
    if (!layers) {
        ResolveScope scope(*this);
        layers = std::make_unique<TPDFOptionalContent>(catalog_, this, usage);
    }
    return *layers;
}

void TSmartPDFDocument::RenderPage(TPDFRenderer &renderer, TPDFRenderTarget &target, const TPDFIndRef &pageRef,
                                   std::string &errorText) {
    // Everything resolved during the render stays valid until it ends.
    ResolveScope scope(*this);
    renderer.Options.Page = dictOf(Resolve(pageRef.ObjNum(), pageRef.Generation()));
    renderer.Options.OnResolve = this;
    // Held from the first render on: a form of thousands of fields was parsed anew for every page
    // once the cache had let go of it between pages.
    if (!acroFormRead_) {
        acroForm_ = catalog_ ? Hold(catalog_->GetValue("AcroForm")) : nullptr;
        acroFormRead_ = true;
    }
    renderer.Options.AcroForm = dictOf(acroForm_.get());
    renderer.Options.OptionalContent = &OptionalContent(renderer.Options.Usage);
    // The fonts, read through the same cached, decrypted objects as the rest of the page.
    if (!fonts_) {
        fonts_ = std::make_unique<TPDFFontCollection>();
        fonts_->OnResolve = this;
        fonts_->LoadRasterizers = true;
        InstallType3Rasterizers(*fonts_);
    }
    // Fonts written straight into resources are kept only while few (no reference finds them).
    const platform::ScopeExit forgetDirectFonts([this] { fonts_->ForgetDirectFonts(); });
    TPDFTextShow text(*fonts_);
    renderer.Options.TextOperators = &text;
    renderer.RenderPage(target);
    renderer.Options.TextOperators = nullptr;
    errorText = renderer.ErrorText();
    lastRenderStatus_ = renderer.Status();
    lastRenderWarning_ = renderer.WarningText();
}

namespace {

// What one output option of RenderPageToStream needs besides the page.
struct TStreamRequest {
    int option;
    double dpi;
    int quality;
    const TGDIPlusSettings &settings;
    const TPDFCanvasFactory &makeCanvas;
    // The cores a page may be drawn and encoded on.
    int threads = 1;
};

std::unique_ptr<TPDFRenderTarget> makeBitmapTarget(const TStreamRequest &r) {
    return std::make_unique<TPDFBitmapTarget>(r.makeCanvas, r.settings);
}
std::unique_ptr<TPDFRenderTarget> makeWMFTarget(const TStreamRequest &r) {
    return std::make_unique<TPDFMetafileTarget>(TPDFMetafileTarget::kWMF, r.makeCanvas);
}
std::unique_ptr<TPDFRenderTarget> makeEMFTarget(const TStreamRequest &r) {
    return std::make_unique<TPDFMetafileTarget>(TPDFMetafileTarget::kEMF, r.makeCanvas);
}
std::unique_ptr<TPDFRenderTarget> makeEPSTarget(const TStreamRequest &) { return std::make_unique<TPDFEPSTarget>(); }

// The encoders write the target's result to the stream; problem says why when they cannot.
using TEncoder = void (*)(TPDFRenderTarget &target, const TStreamRequest &r, platform::TStream &stream,
                          TRenderProblem &problem);

// A bitmap format whose writer made nothing names why, as a page not drawn does.
void writeText(platform::TStream &stream, const std::string &out, const TStreamRequest &r, TRenderProblem &problem) {
    if (out.empty()) {
        problem = {TRenderStatus::NothingDrawn, "The page could not be written in output format " + IntToText(r.option)};
        return;
    }
    stream.Write(out.data(), static_cast<std::int64_t>(out.size()));
}

TPDFBitmap &bitmapOf(TPDFRenderTarget &target) { return static_cast<TPDFBitmapTarget &>(target).Bitmap(); }

void writeMetafile(TPDFRenderTarget &target, const TStreamRequest &, platform::TStream &stream, TRenderProblem &) {
    const std::vector<std::uint8_t> &metafile = static_cast<TPDFMetafileTarget &>(target).Metafile();
    stream.Write(metafile.data(), static_cast<std::int64_t>(metafile.size()));
}

void writeEPS(TPDFRenderTarget &target, const TStreamRequest &, platform::TStream &stream, TRenderProblem &) {
    // What was drawn before a content error is written too, as for the bitmap.
    static_cast<TPDFEPSTarget &>(target).EPSExport().SaveToStream(stream);
}

void writeGIF(TPDFRenderTarget &target, const TStreamRequest &r, platform::TStream &stream, TRenderProblem &problem) {
    TPDFGIFWriter gif;
    gif.SetBitmap(bitmapOf(target));
    std::string out;
    try {
        gif.SaveToStream(out);
    } catch (const platform::EArgumentError &e) {
        // Its only refusal: a side past what a GIF file can hold.
        problem = {TRenderStatus::PageTooLarge, e.what()};
        return;
    }
    writeText(stream, out, r, problem);
}

// The formats written row by row: the page reaches them in bands when it is large, and whole
// otherwise. Finish gives the file, empty when it could not be made.
class TBandEncoder : public TPDFBandSink {
public:
    // After the last band: the file onto the stream; false when it could not be made.
    virtual bool WriteTo(platform::TStream &stream) = 0;
    // The page failed: nothing of the file may stay on the stream.
    virtual void Abandon() {}
};

// The formats made in memory (compressed as the rows come) and written whole at the end.
class TFileBands : public TBandEncoder {
public:
    bool WriteTo(platform::TStream &stream) override {
        std::string out;
        Finish(out);
        if (out.empty())
            return false;
        stream.Write(out.data(), static_cast<std::int64_t>(out.size()));
        return true;
    }

protected:
    // The file, empty when it could not be made.
    virtual void Finish(std::string &out) = 0;
};

// BMP holds the page uncompressed, about as large as its bitmap: the bands go straight to their
// place in the stream (the file's rows run bottom up), never the whole file in memory.
class TBMPBands : public TBandEncoder {
public:
    TBMPBands(const TStreamRequest &, platform::TStream &stream) : stream_(stream) {}
    bool Start(int width, int height, TRenderProblem &error) override {
        base_ = stream_.Position();
        started_ = true;
        height_ = height;
        rows_ = 0;
        rowBytes_ = BMPRowBytes(width);
        if (!put(base_, BMPHeader(width, height))) {
            error.text = "The BMP file could not be written";
            return false;
        }
        return true;
    }
    bool Write(const TPDFBitmap &band) override {
        rows_ += band.Height();
        return put(rowAt(height_ - rows_), BMPRows(band));
    }
    bool WriteTo(platform::TStream &stream) override {
        const std::int64_t end = rowAt(height_);
        return rows_ == height_ && stream.Seek(end, platform::TSeekOrigin::soBeginning) == end;
    }
    void Abandon() override {
        if (!started_)
            return;
        stream_.SetSize(base_);
        stream_.Seek(base_, platform::TSeekOrigin::soBeginning);
    }

private:
    // Where the file row (counted from the bottom) starts in the stream.
    std::int64_t rowAt(std::int64_t row) const { return base_ + kBMPHeaderBytes + row * rowBytes_; }
    bool put(std::int64_t at, const std::string &bytes) {
        const auto size = static_cast<std::int64_t>(bytes.size());
        return stream_.Seek(at, platform::TSeekOrigin::soBeginning) == at && stream_.Write(bytes.data(), size) == size;
    }
    platform::TStream &stream_;
    std::int64_t base_ = 0, height_ = 0, rows_ = 0, rowBytes_ = 0;
    bool started_ = false;
};

class TJPEGBands : public TFileBands {
public:
    TJPEGBands(const TStreamRequest &r, platform::TStream &) : quality_(std::clamp(r.quality, 1, 100)) {}
    bool Start(int width, int height, TRenderProblem &error) override {
        if (width > jpegcodec::kMaxSide || height > jpegcodec::kMaxSide) {
            error = {TRenderStatus::PageTooLarge, "JPEG images are at most " + IntToText(jpegcodec::kMaxSide) +
                                                            " pixels wide and high; this page is " + IntToText(width) + " x " +
                                        IntToText(height)};
            return false;
        }
        // A failing encoder is reported when the file is asked for.
        jpeg_.Start(width, height, quality_, false, false);
        return true;
    }
    bool Write(const TPDFBitmap &band) override { return jpeg_.WriteRows(band); }
    void Finish(std::string &out) override {
        if (!jpeg_.Finish(out))
            out.clear();
    }

private:
    int quality_;
    jpegcodec::TRowEncoder jpeg_;
};

class TPNGBands : public TFileBands {
public:
    TPNGBands(const TStreamRequest &r, platform::TStream &) : dpi_(platform::RoundToInt(r.dpi)), threads_(r.threads) {}
    bool Start(int width, int height, TRenderProblem &) override {
        png_.Start(file_, width, height, false, dpi_, threads_);
        height_ = height;
        return true;
    }
    bool Write(const TPDFBitmap &band) override {
        png_.WriteBand(band);
        return true;
    }
    void Finish(std::string &out) override {
        if (height_ == 0 || png_.RowsWritten() != height_)
            return;
        png_.Finish(file_);
        out = std::move(file_);
    }

private:
    int dpi_, threads_, height_ = 0;
    std::string file_;
    TPNGRowEncoder png_;
};

class TTIFFBands : public TFileBands {
public:
    TTIFFBands(const TStreamRequest &r, platform::TStream &) : dpi_(platform::RoundToInt(r.dpi)) {}
    bool Start(int width, int height, TRenderProblem &) override {
        tiff_.Start(width, height, dpi_);
        return true;
    }
    bool Write(const TPDFBitmap &band) override { return tiff_.WriteBand(band); }
    void Finish(std::string &out) override {
        if (!tiff_.Finish(out))
            out.clear();
    }

private:
    int dpi_;
    TTIFFRowWriter tiff_;
};

template <class Bands>
std::unique_ptr<TBandEncoder> makeBands(const TStreamRequest &r, platform::TStream &stream) {
    return std::make_unique<Bands>(r, stream);
}

// Each output option: the target it renders on and how its result is written.
struct TStreamFormat {
    int option;
    std::unique_ptr<TPDFRenderTarget> (*makeTarget)(const TStreamRequest &);
    TEncoder encode;
    bool bitmap;  // a page without a bitmap writes nothing
    // The formats written row by row, for which the page is drawn in bands when large (nullptr:
    // the page is drawn whole and encode writes it).
    std::unique_ptr<TBandEncoder> (*makeBands)(const TStreamRequest &, platform::TStream &) = nullptr;
};

constexpr TStreamFormat kStreamFormats[] = {
    {ooBMP, nullptr, nullptr, true, makeBands<TBMPBands>},
    {ooJPEG, nullptr, nullptr, true, makeBands<TJPEGBands>},
    {ooWMF, makeWMFTarget, writeMetafile, false},
    {ooEMF, makeEMFTarget, writeMetafile, false},
    {ooEPS, makeEPSTarget, writeEPS, false},
    {ooPNG, nullptr, nullptr, true, makeBands<TPNGBands>},
    {ooGIF, makeBitmapTarget, writeGIF, true},
    {ooTIFF, nullptr, nullptr, true, makeBands<TTIFFBands>},
};

}  // namespace

void TSmartPDFDocument::RenderPageToStream(const TPDFIndRef &pageRef, int option, double dpi, int quality,
                                           const TGDIPlusSettings &settings, const TPDFCanvasFactory &makeCanvas,
                                           platform::TStream &stream, std::string &errorText) {
    TRenderProblem result = RenderToStream(pageRef, option, dpi, quality, settings, makeCanvas, stream);
    errorText = std::move(result.text);
    lastRenderStatus_ = result.status;
}

TRenderProblem TSmartPDFDocument::RenderToStream(const TPDFIndRef &pageRef, int option, double dpi, int quality,
                                                 const TGDIPlusSettings &settings, const TPDFCanvasFactory &makeCanvas,
                                                 platform::TStream &stream) {
    const auto format = std::find_if(std::begin(kStreamFormats), std::end(kStreamFormats),
                                     [option](const TStreamFormat &f) { return f.option == option; });
    if (format == std::end(kStreamFormats))
        return {};
    const int threads = BandThreads > 0 ? BandThreads : TWorkerPool::DefaultThreads();
    const TStreamRequest request{option, dpi, quality, settings, makeCanvas, threads};
    TPDFRenderer renderer;
    renderer.Options.DPI = dpi;
    TRenderProblem result;
    // A page that was not drawn is a failure, whether or not the renderer named a reason.
    const auto notDrawn = [&renderer, &result] {
        const bool drawn = renderer.Status() == TRenderStatus::Drawn || renderer.Status() == TRenderStatus::DrawnInPart;
        result.status = drawn ? TRenderStatus::NothingDrawn : renderer.Status();
        if (result.text.empty())
            result.text = "The page could not be drawn";
    };
    if (format->makeBands) {
        const std::unique_ptr<TBandEncoder> encoder = format->makeBands(request, stream);
        TPDFBandTarget target(makeCanvas, settings, *encoder, BandBytes);
        if (threads > 1)
            renderer.Options.BandWorkers = [this, threads] {
                if (!bandWorkers_ || bandWorkers_->Threads() != std::min(threads, TWorkerPool::kMaxThreads))
                    bandWorkers_ = std::make_unique<TWorkerPool>(threads);
                return bandWorkers_.get();
            };
        target.UsePixelPool(pixelPool_);
        RenderPage(renderer, target, pageRef, result.text);
        if (!target.Drawn()) {
            encoder->Abandon();
            notDrawn();
            return result;
        }
        result.status = renderer.Status();
        if (!target.Written() || !encoder->WriteTo(stream)) {
            encoder->Abandon();
            writeText(stream, std::string(), request, result);
        }
        return result;
    }
    const std::unique_ptr<TPDFRenderTarget> target = format->makeTarget(request);
    if (format->bitmap)
        static_cast<TPDFBitmapTarget &>(*target).UsePixelPool(pixelPool_);
    RenderPage(renderer, *target, pageRef, result.text);
    if (format->bitmap && bitmapOf(*target).Empty()) {
        notDrawn();
        return result;
    }
    result.status = renderer.Status();
    format->encode(*target, request, stream, result);
    return result;
}

}  // namespace pdf
