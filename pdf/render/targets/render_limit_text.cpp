/*
 * Maps each render status that marks a page stopped at a limit to a fixed German sentence for the
 * user. The statuses for a page drawn, drawn in part or not drawn give nullptr.
 */
#include "pdf/render/targets/render_limit_text.h"

namespace pdf {

const char *RenderLimitText(TRenderStatus status) {
    switch (status) {
    case TRenderStatus::WorkBudget:
        return "Die Seite kann nicht gezeigt werden: Sie braucht mehr Rechenarbeit, als eine Darstellung leisten darf.";
    case TRenderStatus::TimeLimit:
        return "Die Seite kann nicht gezeigt werden: Sie braucht länger, als eine Darstellung dauern darf.";
    case TRenderStatus::ContentCap:
        return "Die Seite kann nicht gezeigt werden: Ihr Inhalt ist entpackt zu groß.";
    case TRenderStatus::VectorCap:
        return "Die Seite kann nicht gezeigt werden: Sie ergibt zu viele Vektordaten.";
    case TRenderStatus::PageTooLarge:
        return "Die Seite kann nicht gezeigt werden: Sie ist in dieser Auflösung zu groß.";
    case TRenderStatus::Drawn:
    case TRenderStatus::DrawnInPart:
    case TRenderStatus::NothingDrawn:
        break;
    }
    // Also reached for any value outside the cases listed.
    return nullptr;
}

}  // namespace pdf
