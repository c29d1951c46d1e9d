#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/canvas/canvas_factory.h"
#include "pdf/render/targets/render_target.h"

namespace platform::metafile {
class TMetafileCanvas;
}

namespace pdf {

class TPDFCanvasOutput;
class TPDFMetafileRecorder;

// The page recorded as a Windows metafile in device pixels, unrotated, on a white page: WMF with
// its placeable header (16-bit coordinates) or EMF. A page that fails leaves no file.
class TPDFMetafileTarget : public TPDFRenderTarget {
public:
    enum TKind { kWMF, kEMF };
    // Widest and tallest page of a WMF (its coordinates are 16-bit).
    static constexpr std::int64_t kMaxWmfSide = 32767;

    // makeCanvas, when given, draws tiling pattern cells, which the metafile then holds as pictures.
    explicit TPDFMetafileTarget(TKind kind, TPDFCanvasFactory makeCanvas = {});
    ~TPDFMetafileTarget() override;

    bool Prepare(const TPDFPageSetup &page, TPDFPageFrame &frame, TRenderProblem &error) override;
    TPDFRenderOutput *Begin(const TPDFPageFrame &frame, TRenderProblem &error) override;
    void End(bool complete) override;
    std::string Failure() const override;

    // The file; empty when the page failed.
    std::vector<std::uint8_t> &Metafile() { return metafile_; }

private:
    TKind kind_;
    TPDFCanvasFactory makeCanvas_;
    std::int64_t maxBytes_ = 0;
    std::vector<std::uint8_t> metafile_;
    std::unique_ptr<platform::metafile::TMetafileCanvas> writer_;
    std::unique_ptr<TPDFMetafileRecorder> recorder_;
    std::unique_ptr<TPDFCanvasOutput> output_;
};

}  // namespace pdf
