#include "explorer/preview/preview_pane.h"

#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_text_layer.h"
#include "platform/qt/qstr.h"
#include "ui/busy_cursor.h"
#include "ui/circular_progress.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

// The pane's pages: a page asked for (the spinner while it comes), the page bar following it, the
// keys that turn pages and zoom, and the sharp page a zoom past 1:1 asks for.
namespace explorer {

namespace {

constexpr int kPageTimeoutMs = 30000;

}  // namespace

void TPreviewPane::placeSpinner()
{
    spinner_->move(viewer_->x() + viewer_->width() / 2 - spinner_->width() / 2,
                   viewer_->y() + viewer_->height() / 2 - spinner_->height() / 2);
}

void TPreviewPane::ShowPage(int page)
{
    // A page of a file changed on disk is a page of its new state.
    if (fileChanged()) {
        reloadFile(page);
        return;
    }
    // The continuous pages scroll to it instead.
    if (ContinuousShown()) {
        continuous_->ScrollToPage(page);
        return;
    }
    requestPage(page);
}

void TPreviewPane::requestPage(int page)
{
    ui::ShowBusyCursor();
    timer_.stop();
    struct Restore {
        TPreviewPane *pane;
        ~Restore()
        {
            ui::ShowNormalCursor();
            pane->timer_.start();
            pane->UpdatePageButtons();
        }
    } restore{this};
    if (page > document_->PageCount()) page = document_->PageCount();
    if (page < 1) return;
    document_->SetCurrentPage(page);
    pageArrived_ = false;
    markStripPage();
    sharpImage_.clear();
    // Words, links and the selection belong to the page; the find goes on.
    text_->Clear();
    spinner_->hide();
    placeSpinner();
    spinner_->SetPosition(0);
    ui::TProgressAppearance look = spinner_->Appearance();
    look.ActiveSegmentColor = options_.SpinnerColor;
    spinner_->SetAppearance(look);
    spinner_->show();
    spinner_->raise();
    preview_->RequestPageImage(platform::toStdString(currentRow_().Path()), page, kPreviewDpi, "", kPageTimeoutMs,
                               password());
    if (OnPageRequested) OnPageRequested();
}

void TPreviewPane::UpdatePageButtons()
{
    bar_->Update(document_->PageCount(), document_->CurrentPage(), document_->CountUnknown(),
                 !viewer_->IsEmpty() && !viewer_->isHidden());
}

bool TPreviewPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewer_ && event->type() == QEvent::KeyPress) return viewerKey(*static_cast<QKeyEvent *>(event));
    if (watched == spinner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        spinner_->setEnabled(event->type() == QEvent::Show);
    return QWidget::eventFilter(watched, event);
}

bool TPreviewPane::viewerKey(QKeyEvent &key)
{
    // The keys of a page viewer while the preview has the focus; arrows scroll as before.
    struct Command {
        int key;
        void (TPreviewPane::*run)();
    };
    static constexpr Command kKeys[] = {
        {Qt::Key_PageDown, &TPreviewPane::nextPage},  {Qt::Key_PageUp, &TPreviewPane::priorPage},
        {Qt::Key_Home, &TPreviewPane::firstPage},     {Qt::Key_End, &TPreviewPane::lastPage},
        {Qt::Key_Plus, &TPreviewPane::zoomIn},        {Qt::Key_Equal, &TPreviewPane::zoomIn},
        {Qt::Key_Minus, &TPreviewPane::zoomOut},      {Qt::Key_0, &TPreviewPane::actualSize},
    };
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // Ctrl+0 is 1:1; the other keys go without Ctrl or Alt.
    const bool ctrl = modifiers == Qt::ControlModifier;
    if (modifiers != Qt::NoModifier && !ctrl) return false;
    for (const Command &command : kKeys) {
        if (command.key != key.key() || ctrl != (command.key == Qt::Key_0)) continue;
        (this->*command.run)();
        return true;
    }
    return false;
}

void TPreviewPane::nextPage()
{
    if (document_->CurrentPage() < document_->PageCount()) ShowPage(document_->CurrentPage() + 1);
}

void TPreviewPane::priorPage()
{
    if (document_->CurrentPage() > 1) ShowPage(document_->CurrentPage() - 1);
}

void TPreviewPane::firstPage()
{
    if (document_->CurrentPage() != 1) ShowPage(1);
}

void TPreviewPane::lastPage()
{
    if (document_->CurrentPage() < document_->PageCount()) ShowPage(kLastPage);
}

void TPreviewPane::zoomIn() { viewer_->ZoomStop(true); }
void TPreviewPane::zoomOut() { viewer_->ZoomStop(false); }
void TPreviewPane::actualSize() { viewer_->SetScale(1.0); }

int SharpPageDpi(double scale, QSize page72)
{
    const double longest = std::max(page72.width(), page72.height());
    if (scale <= 1.0 || longest <= 0) return 0;
    // Whole pages only: the request renders a page whole, so past the cap the page stays at it.
    const int wanted = static_cast<int>(std::ceil(kPreviewDpi * scale - 1e-9));
    const int cap = static_cast<int>(std::floor(kPreviewDpi * kMaxSharpSide / longest));
    return std::max(kPreviewDpi, std::min(wanted, cap));
}

void TPreviewPane::requestSharpPage()
{
    if (!pageArrived_ || viewer_->isHidden()) return;
    // The picture as it came (turns swap its sides, not its longest one).
    const int dpi = SharpPageDpi(viewer_->Scale(), viewer_->Picture().size());
    if (dpi <= kPreviewDpi) return;
    // A sharp page as fine as this one is shown or on its way.
    const double have = kPreviewDpi * viewer_->SharpFactor();
    if (have >= dpi - 1 || (!sharpImage_.empty() && sharpDpi_ >= dpi)) return;
    const std::string path = platform::toStdString(currentRow_().Path());
    sharpDpi_ = dpi;
    sharpImage_ = preview_->PageImageName(path, document_->CurrentPage(), dpi);
    preview_->RequestPageImage(path, document_->CurrentPage(), dpi, "", kPageTimeoutMs, password());
}

void TPreviewPane::DisablePageControls() { bar_->Disable(); }

}  // namespace explorer
