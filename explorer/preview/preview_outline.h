#pragma once

#include "foundation/document_outline.h"

#include <QWidget>

#include <set>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The preview's outline panel: the document's bookmarks as a tree beside the page, closed and
// open as the file says, the entry of the page shown in bold. A click or Enter on an entry asks
// for its page and place; the panel reads nothing itself, its pane hands it what Pelmora answered.
namespace explorer {

class TPreviewOutline : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewOutline(QWidget *parent);

    // What the panel shows while the outline is on its way, when it could not be read, and when
    // the document has none.
    static constexpr const char *kReading = "Inhaltsverzeichnis wird gelesen …";
    static constexpr const char *kNone = "Das Dokument hat kein Inhaltsverzeichnis.";

    void ShowReading();
    void ShowError(const QString &text);
    // The entries as a tree; the reason it was cut, when it was, under it. An entry whose target
    // is not read yet (page -1, inside a closed branch) gets it when its branch is opened:
    // branchWanted asks for it, SetBranch hands it over.
    void SetOutline(const foundation::DocumentOutline &outline);
    // The entries below entry (0-based) with their targets, as Pelmora read them; a reply that does
    // not match the entries shown (another state of the file) is dropped.
    void SetBranch(int entry, const foundation::DocumentOutline &below);
    void Clear();
    bool HasOutline() const { return !entries_.empty(); }
    // Marks the entry the page shown belongs to: the last one, in the tree's order, that leads to
    // that page or one before it; within a closed branch its nearest shown ancestor.
    void MarkPage(int page);
    // The entry marked; null when none.
    QTreeWidgetItem *Marked() const { return marked_; }

    QTreeWidget *Tree() const { return tree_; }
    // The line under the tree: reading, an error, no outline, or why it was cut.
    QLabel *Note() const { return note_; }

signals:
    // An entry was chosen: its page (1-based) and place in points from the page's top (-1: none).
    void chosen(int page, double top);
    // The targets of the entries below entry (0-based) are wanted: it was opened.
    void branchWanted(int entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(QTreeWidgetItem *item);
    void mark(QTreeWidgetItem *item);
    void opened(QTreeWidgetItem *item);
    // Whether an entry shown below item has no target read yet.
    bool lacksTargets(const QTreeWidgetItem *item) const;

    QTreeWidget *tree_ = nullptr;
    QLabel *note_ = nullptr;
    std::vector<foundation::OutlineEntry> entries_;
    std::vector<QTreeWidgetItem *> items_;  // by entry
    QTreeWidgetItem *marked_ = nullptr;
    int markedPage_ = 0;
    std::set<int> branchesAsked_;
    int chosenUnread_ = -1;  // an entry chosen before its target came: shown when it comes
};

}  // namespace explorer
