#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QMenu;
class QPoint;

namespace explorer {

class TExplorerWindow;
class TFilingPanel;
struct TDocExplorerSeams;

// Filing from an inbox: a folder marked as one from the menu of its row in any view, of the list's
// empty area inside it or of its part of the breadcrumb (its row and the breadcrumb inside it say
// so), and for its documents the panel beside the preview that files them through the move road,
// so that Ctrl+Z takes it back.
class TInboxFiling : public QObject {
public:
    TInboxFiling(TExplorerWindow &window, const TDocExplorerSeams &seams);

    // The filing panel beside the preview (owned by its Qt parent).
    TFilingPanel *Panel() const { return filingPanel_; }
    // "Als Eingang markieren" / "Eingang aufheben" for the focused folder row, or for a folder.
    void ToggleInboxFolder();
    void ToggleInboxFolder(const QString &folder);
    // Where the list's menu (of the list or the icons) opens next: on a row, or on the empty area,
    // where it marks the listed folder itself.
    void SetListMenuOnRow(bool onRow) { listMenuOnRow_ = onRow; }
    // The breadcrumb's menu for point (in the breadcrumb): the folder of the part there.
    void FillBreadcrumbMenu(QMenu &menu, const QPoint &point);
    // The entry that marks folder as an inbox, or takes the mark away, added to menu.
    void AddInboxItem(QMenu &menu, const QString &folder);
    // The breadcrumb of the current folder, marked when it is an inbox.
    QString BreadcrumbText() const;
    // A new listing: its folder rows are looked up again.
    void ForgetRows() { inboxRows_.clear(); }

private:
    TExplorerWindow &window_;
    TFilingPanel *filingPanel_ = nullptr;
    QHash<QString, bool> inboxRows_;  // folder rows of the listed folder known to be inboxes or not
    bool listMenuOnRow_ = true;       // the list's menu opens on a row, not on the empty area
    QString inboxMenuFolder_;         // the folder the list's menu marks; empty: none
};

}  // namespace explorer
