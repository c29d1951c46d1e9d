#include "explorer/app/list_pane_fit.h"

#include "explorer/list/list_views.h"
#include "foundation/user_mode.h"
#include "ui/splitter_x.h"

#include <QEvent>

#include <algorithm>

namespace explorer {

namespace {

// The list pane's width the user dragged the splitter to; 0 or missing: none, the pane fits.
const char *const kListWidthKey = "Orvik.ListWidth";
// The list pane's width of the form, and the share of the window the Details view may take for
// its columns (the preview keeps the rest).
constexpr int kListPaneWidth = 249;
constexpr int kListPaneMaxPercent = 60;

}  // namespace

TListPaneFit::TListPaneFit(ui::TSplitterX &splitter, TListViews &views) : splitter_(splitter), views_(views) {
    // Once the splitter has laid its panes out (a width set by hand is seen whole).
    fit_.setSingleShot(true);
    fit_.setInterval(0);
    connect(&fit_, &QTimer::timeout, this, &TListPaneFit::Fit);
    views_.OnWidthWanted = [this] { fit_.start(); };
    if (const int kept = foundation::ReadUserModeInteger(kListWidthKey, 0); kept > 0) {
        byUser_ = true;
        splitter_.setSizes({kept, std::max(1, splitter_.width() - kept)});
    }
    splitter_.installEventFilter(this);
    connect(&splitter_, &QSplitter::splitterMoved, this, [this] { byUser_ = true; });
}

bool TListPaneFit::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &splitter_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fit_.start();
    return false;
}

void TListPaneFit::Fit() {
    const QList<int> sizes = splitter_.sizes();
    if (byUser_ || sizes.size() != 2)
        return;
    const int total = splitter_.width() - splitter_.handleWidth();
    // In a splitter of the same width, its panes laid out, a list width other than the one
    // fitted here is the user's: from then on it stays. (A resized window shares its change
    // between the panes.)
    if (fittedListWidth_ > 0 && total == fittedTotal_ && sizes[0] + sizes[1] == total && sizes[0] != fittedListWidth_) {
        byUser_ = true;
        return;
    }
    if (total <= 0)
        return;
    // The Details view takes what its columns need, up to its share; the others keep the form's.
    const int wanted = views_.WantedWidth();
    const int list = wanted > 0 ? std::max(kListPaneWidth, std::min(wanted, total * kListPaneMaxPercent / 100)) : kListPaneWidth;
    fittedListWidth_ = std::min(list, total);
    fittedTotal_ = total;
    if (sizes[0] != fittedListWidth_)
        splitter_.setSizes({fittedListWidth_, total - fittedListWidth_});
}

void TListPaneFit::Save() const {
    if (byUser_ && !splitter_.sizes().isEmpty())
        foundation::WriteUserModeInteger(kListWidthKey, splitter_.sizes().front());
}

}  // namespace explorer
