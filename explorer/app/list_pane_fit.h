#pragma once

#include <QObject>
#include <QTimer>

namespace ui {
class TSplitterX;
}  // namespace ui

namespace explorer {

class TListViews;

// The list pane as wide as the Details view's columns want, up to its share of the window; the
// form's width in the other views. Once the user sets the width it stays, in this run and the
// next ones.
class TListPaneFit : public QObject {
public:
    TListPaneFit(ui::TSplitterX &splitter, TListViews &views);

    // The width the user set, kept for the next start (nothing while the pane fits itself).
    void Save() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Fit();

    ui::TSplitterX &splitter_;
    TListViews &views_;
    int fittedListWidth_ = 0;  // the list pane's width Fit set last; 0: none yet
    int fittedTotal_ = 0;      // the splitter's panes' width then
    QTimer fit_;               // Fit once the splitter's panes are laid out
    bool byUser_ = false;      // the user set the list pane's width (now or in a former run)
};

}  // namespace explorer
