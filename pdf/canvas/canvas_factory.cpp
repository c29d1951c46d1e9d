/*
 * Keeps one process-wide canvas factory behind a mutex. CreateCanvas copies it under the lock and
 * calls the copy outside it, so a factory may be replaced while canvases are being made.
 */
#include "pdf/canvas/canvas_factory.h"

#include <mutex>

namespace pdf {

namespace {

struct FactorySlot {
    std::mutex lock;
    TPDFCanvasFactory factory;
};

FactorySlot &slot() {
    static FactorySlot s;
    return s;
}

}  // namespace

void InstallCanvasFactory(TPDFCanvasFactory factory) {
    std::lock_guard guard(slot().lock);
    slot().factory = std::move(factory);
}

std::unique_ptr<TPDFGenericCanvas> CreateCanvas(TPDFBitmap &target, const TGDIPlusSettings &settings) {
    TPDFCanvasFactory factory;
    {
        std::lock_guard guard(slot().lock);
        factory = slot().factory;
    }
    // No canvas is made for an empty bitmap, or before any factory is installed.
    if (!factory || target.Empty())
        return nullptr;
    return factory(target, settings);
}

}  // namespace pdf
