#pragma once

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/canvas_factory.h"
#include "pdf/canvas/matrix.h"
#include "pdf/images/image_decoder.h"
#include "pdf/render/content_interpreter.h"
#include "pdf/render/eps_export.h"
#include "pdf/render/image_list.h"
#include "pdf/render/page_geometry.h"
#include "pdf/render/text_funnel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class TPDFObject;
class TPDFDictionary;
class TPDFGenericCanvas;

// Turns one page dictionary into a bitmap or a metafile at a resolution: page box, rotation, pixel size, white
// page, the canvas, the content and the visible annotations' appearances. One renderer per page.
class TPDFRenderer {
public:
    enum TTarget : int { tgBitmap = 0, tgWMF = 1, tgEMF = 2, tgEPS = 3, tgPrinter = 4, tgFunnel = 5, tgImageList = 6 };
    // Largest page bitmap: beyond it the page is refused before anything is allocated.
    static constexpr std::int64_t kMaxPixels = TPDFBitmap::kMaxPixels;
    // Widest and tallest page of the Windows metafile target (its coordinates are 16-bit).
    static constexpr std::int64_t kMaxWmfSide = 32767;

    TPDFRenderer() = default;
    TPDFRenderer(const TPDFRenderer &) = delete;
    TPDFRenderer &operator=(const TPDFRenderer &) = delete;

    double DPI = 72;
    TPDFDictionary *Page = nullptr;
    int Target = tgBitmap;
    // The object of a reference (decrypted when the file is); when unset references resolve
    // through their structure.
    TPDFResolver *OnResolve = nullptr;
    TGDIPlusSettings GdiPlus;
    // Makes the canvas the page is drawn on; without one nothing is drawn.
    TPDFCanvasFactory MakeCanvas;
    // When set, the page is drawn here instead (not owned): no bitmap and no canvas are made, the
    // device matrix is the bitmap's at DPI.
    TPDFRenderOutput *Output = nullptr;
    // The text operators of this render (not owned); without them text is not drawn.
    TPDFTextOperators *TextOperators = nullptr;
    // Printer target: where the page goes on the sheet. The bitmap then covers the sheet's
    // printable area (device origin at its top left) at DPI.
    TPrinterPlacement Printer;

    // How long one render may take on the clock in force; 0: no limit. Past it (or past the
    // interpreter's work budget) the page has failed: the bitmap is left empty and ErrorText()
    // says why.
    std::int64_t TimeLimitMs = 20000;
    // The most bytes one page may write to the EMF, WMF or EPS target. A dense real page takes a
    // few MB (and a page-sized picture at 300 DPI some 25 MB in a metafile); past the limit the
    // page has failed: the output is left empty and ErrorText() says why. It also bounds the
    // memory the page takes, which holds its output whole until it is written.
    std::int64_t MaxVectorBytes = std::int64_t{64} << 20;

    // The image-list target's receiver (not owned); without one that target collects nothing.
    TPDFImageList *ImageList = nullptr;

    // Renders the page to the target; problems end up in ErrorText(), nothing is thrown for the
    // content.
    void RenderPage();

    std::int64_t Width() const { return width_; }
    std::int64_t Height() const { return height_; }
    TPDFBitmap &Bitmap() { return bitmap_; }
    // The metafile targets' file (WMF with its placeable header, or EMF); empty when the page failed.
    std::vector<std::uint8_t> &Metafile() { return metafile_; }
    // The EPS target's text (complete after a render on it).
    TPDFEPSExport &EPSExport() { return eps_; }
    // The text funnel target's runs and image placements.
    TPDFTextFunnel &TextFunnel() { return funnel_; }
    const TPDFMatrix &DeviceMatrix() const { return device_; }
    const std::string &ErrorText() const { return errorText_; }
    // What was left out of a page drawn otherwise.
    const std::string &WarningText() const { return interpreter_.WarningText(); }

    // obj with a reference resolved.
    // The value of key (resolved) in dict or, when absent, along its Parent chain (bounded, so a
    // chain that loops ends); nullptr at the end.
    TPDFObject *GetInheritedValue(const TPDFDictionary *dict, std::string_view key) const {
        return interpreter_.GetInheritedValue(dict, key);
    }
    TPDFContentInterpreter &Interpreter() { return interpreter_; }

private:
    // Box, rotation, size and device matrix of the page; false with the error text set when the
    // page cannot be rendered at this resolution.
    bool PrepareRaster();
    // The same for the printer target: the printable area and the sheet's placement matrix.
    bool PreparePrinterRaster(const TPageBox &box);
    // Printed pages are cut to their page box.
    void ClipToPageBox(TPDFGenericCanvas &canvas) const;
    // The content, then the appearances of the annotations that are shown; false when the page ran
    // out of work or time.
    bool Interpret(TPDFRenderOutput &output);
    // Targets 1 and 2: the page recorded as a metafile in device pixels.
    void RenderMetafile();
    void RenderBitmap();
    // EPS, text funnel and image list: user space unrotated, nothing painted.
    void RenderUnpainted();
    void DrawAnnotations(TPDFRenderOutput &output);
    // Why a page failed at MaxVectorBytes in that format.
    std::string VectorLimitText(std::string_view format) const;
    void DrawAnnotationAppearance(TPDFRenderOutput &output, const TPDFDictionary &annotation);

    TPDFContentInterpreter interpreter_;

    std::int64_t width_ = 0, height_ = 0;
    TPDFBitmap bitmap_;
    std::vector<std::uint8_t> metafile_;
    TPDFEPSExport eps_;
    TPDFTextFunnel funnel_;
    TPDFMatrix device_;
    TPageBox pageBox_;
    std::string errorText_;
};

}  // namespace pdf
