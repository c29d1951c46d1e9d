#include "renderserver/render_failure.h"

#include "pdf/render/targets/render_status.h"

namespace renderserver {

namespace {

struct StatusRow {
    pdf::TRenderStatus status;
    RenderOutcome outcome;
    const char *text;  // the server's words when the page is not drawn at this limit
};

constexpr StatusRow kStatuses[] = {
    {pdf::TRenderStatus::Drawn, RenderOutcome::Drawn, nullptr},
    {pdf::TRenderStatus::DrawnInPart, RenderOutcome::DrawnInPart, nullptr},
    {pdf::TRenderStatus::WorkBudget, RenderOutcome::WorkBudget,
     "Die Seite kann nicht gezeigt werden: Sie braucht mehr Rechenarbeit, als eine Darstellung leisten darf."},
    {pdf::TRenderStatus::TimeLimit, RenderOutcome::TimeLimit,
     "Die Seite kann nicht gezeigt werden: Sie braucht länger, als eine Darstellung dauern darf."},
    {pdf::TRenderStatus::ContentCap, RenderOutcome::ContentCap,
     "Die Seite kann nicht gezeigt werden: Ihr Inhalt ist entpackt zu groß."},
    {pdf::TRenderStatus::VectorCap, RenderOutcome::VectorCap,
     "Die Seite kann nicht gezeigt werden: Sie ergibt zu viele Vektordaten."},
    {pdf::TRenderStatus::PageTooLarge, RenderOutcome::PageTooLarge,
     "Die Seite kann nicht gezeigt werden: Sie ist in dieser Auflösung zu groß."},
    {pdf::TRenderStatus::NothingDrawn, RenderOutcome::NothingDrawn, nullptr},
};

}  // namespace

RenderOutcome RenderOutcomeOf(pdf::TRenderStatus status) {
    for (const StatusRow &row : kStatuses)
        if (row.status == status)
            return row.outcome;
    return RenderOutcome::NothingDrawn;
}

const char *RenderLimitText(RenderOutcome outcome) {
    for (const StatusRow &row : kStatuses)
        if (row.outcome == outcome)
            return row.text;
    return nullptr;
}

}  // namespace renderserver
