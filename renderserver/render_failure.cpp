/*
 * Maps the PDF library's render statuses to the server's render outcomes through one shared table,
 * and maps an outcome back to its status to fetch the library's limit text. It also builds the
 * German reason shown for a page that was not found.
 */
#include "renderserver/render_failure.h"

#include "pdf/render/targets/render_limit_text.h"

namespace renderserver {

namespace {

struct StatusRow {
    pdf::TRenderStatus status;
    RenderOutcome outcome;
};

// Both lookups scan this table from the top, so the first matching row wins in either direction.
constexpr StatusRow kStatuses[] = {
    {pdf::TRenderStatus::Drawn, RenderOutcome::Drawn},
    {pdf::TRenderStatus::DrawnInPart, RenderOutcome::DrawnInPart},
    {pdf::TRenderStatus::WorkBudget, RenderOutcome::WorkBudget},
    {pdf::TRenderStatus::TimeLimit, RenderOutcome::TimeLimit},
    {pdf::TRenderStatus::ContentCap, RenderOutcome::ContentCap},
    {pdf::TRenderStatus::VectorCap, RenderOutcome::VectorCap},
    {pdf::TRenderStatus::PageTooLarge, RenderOutcome::PageTooLarge},
    {pdf::TRenderStatus::NothingDrawn, RenderOutcome::NothingDrawn},
};

}  // namespace

RenderOutcome RenderOutcomeOf(pdf::TRenderStatus status) {
    for (const StatusRow &row : kStatuses)
        if (row.status == status)
            return row.outcome;
    // A status with no row counts as nothing drawn.
    return RenderOutcome::NothingDrawn;
}

const char *RenderLimitText(RenderOutcome outcome) {
    for (const StatusRow &row : kStatuses)
        if (row.outcome == outcome)
            return pdf::RenderLimitText(row.status);
    // Only an outcome with no row gets nullptr here.
    return nullptr;
}

std::string PageNotFoundText(int page, int pageCount) {
    const std::string name = "Seite " + std::to_string(page);
    if (page < 1 || page > pageCount)
        return name + " gibt es in der PDF-Datei nicht.";
    // A page inside 1..pageCount that still was not found is blamed on the page tree. For example,
    // page 2 of 3 gets this text, while page 5 of 3 gets the one above.
    return name + " kann nicht gelesen werden: Der Seitenbaum der PDF-Datei ist beschädigt oder zu groß.";
}

}  // namespace renderserver
