#include "explorer/app/window_keys.h"

#include "explorer/app/doc_explorer_form.h"
#include "explorer/app/explorer_window.h"
#include "explorer/list/folder_navigation.h"
#include "explorer/app/view_choices.h"
#include "explorer/list/file_list_tree.h"
#include "explorer/list/list_views.h"
#include "explorer/preview/preview_invoice_switch.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/search/find_keys.h"
#include "search/ui/search_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <utility>

namespace explorer {

TWindowKeys::TWindowKeys(TExplorerWindow &window, TFindKeys &findKeys, TViewChoices &viewChoices)
    : window_(window), findKeys_(findKeys), viewChoices_(viewChoices) {
    qApp->installEventFilter(this);
}

TWindowKeys::~TWindowKeys() { qApp->removeEventFilter(this); }

bool TWindowKeys::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || widget->window() != &window_.Widget())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const TDocExplorerForm &form = window_.Form();
    TListViews &views = window_.Views();
    // Escape in the filter field clears and closes it (elsewhere see DocExplorerFormCommand); Down
    // and Return go on to the shown rows, the filter kept.
    if (widget == views.FilterField() && key->key() == Qt::Key_Escape) {
        views.CloseFilter();
        return true;
    }
    if (widget == views.FilterField() &&
        (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        views.Shown()->setFocus();
        return true;
    }
    // Ctrl+F, F3 and Shift+F3: the find of the focused part, or the one used last.
    if (findKeys_.Key(key->key(), key->modifiers(), form.pview->isAncestorOf(widget)))
        return true;
    // F4, F11 and F12 open and close the previewed PDF's outline, continuous pages and page strip
    // wherever the focus is: no text box uses them.
    if ((key->key() == Qt::Key_F4 || key->key() == Qt::Key_F11 || key->key() == Qt::Key_F12) &&
        form.pane->TakeKey(key->key(), key->modifiers()))
        return true;
    // A text box (the preview's page box and find bar) and the search take their own keys: Escape,
    // Ctrl+C, Ctrl+V.
    if (qobject_cast<QLineEdit *>(widget) != nullptr || form.search->isAncestorOf(widget))
        return false;
    // The preview takes its own keys first while it has the focus (its selection, its find bar).
    if (form.pane->isAncestorOf(widget) && form.pane->TakeKey(key->key(), key->modifiers()))
        return true;
    std::optional<TExplorerCommand> command =
        DocExplorerFormCommand(key->key(), key->modifiers(), {form.search->IsOpen(), form.pane->FindBar()->IsOpen()});
    if (!command && (widget == form.tree || widget == form.tree->viewport() || views.IsView(widget)))
        command = DocExplorerListCommand(key->key());
    if (!command)
        return false;
    RunCommand(*command);
    return true;
}

void TWindowKeys::RunCommand(TExplorerCommand command) {
    using Action = void (*)(TWindowKeys &);
    static constexpr std::pair<TExplorerCommand, Action> kActions[] = {
        {TExplorerCommand::Close, [](TWindowKeys &k) { k.window_.Widget().close(); }},
        {TExplorerCommand::ParentFolder, [](TWindowKeys &k) { k.GoToParentFolder(); }},
        {TExplorerCommand::OpenEntry, [](TWindowKeys &k) { k.window_.OpenFocusedEntry(); }},
        {TExplorerCommand::Rename, [](TWindowKeys &k) { k.window_.FRENAMEClick(); }},
        {TExplorerCommand::PathsMenu, [](TWindowKeys &k) { k.window_.FNEWTASKFORClick(); }},
        {TExplorerCommand::Copy, [](TWindowKeys &k) { k.window_.FCOPYClick(); }},
        {TExplorerCommand::Paste, [](TWindowKeys &k) { k.window_.FPASTEClick(); }},
        {TExplorerCommand::Delete, [](TWindowKeys &k) { k.window_.MNU_DELETEClick(); }},
        {TExplorerCommand::Scan, [](TWindowKeys &k) { k.window_.FSCANClick(); }},
        {TExplorerCommand::ShowFolder, [](TWindowKeys &k) { k.window_.FDIRClick(); }},
        {TExplorerCommand::Print, [](TWindowKeys &k) { k.window_.FPRINTClick(); }},
        {TExplorerCommand::Open, [](TWindowKeys &k) { k.window_.FOPENClick(); }},
        {TExplorerCommand::Refresh, [](TWindowKeys &k) { k.window_.RefreshFolder(); }},
        {TExplorerCommand::Filter, [](TWindowKeys &k) { k.window_.Views().OpenFilter(); }},
        {TExplorerCommand::HiddenFiles, [](TWindowKeys &k) { k.viewChoices_.ToggleHiddenFiles(); }},
        {TExplorerCommand::NewFolder, [](TWindowKeys &k) { k.window_.FNEWFOLDERClick(); }},
        {TExplorerCommand::Undo, [](TWindowKeys &k) { k.window_.UndoClick(); }},
        {TExplorerCommand::InvoiceData, [](TWindowKeys &k) { k.window_.Pane()->InvoiceSwitch()->Toggle(); }},
        {TExplorerCommand::SearchField, [](TWindowKeys &k) { k.window_.Form().search->BackToField(); }},
        {TExplorerCommand::CloseFindBar, [](TWindowKeys &k) { k.CloseFindBar(); }},
    };
    for (const auto &[id, action] : kActions)
        if (id == command)
            action(*this);
}

void TWindowKeys::CloseFindBar() {
    // The pane's own Escape closes its bar and focuses the page; the focus stays where it was.
    QPointer<QWidget> focused = window_.Widget().focusWidget();
    window_.Pane()->TakeKey(Qt::Key_Escape, Qt::NoModifier);
    if (focused)
        focused->setFocus();
}

void TWindowKeys::GoToParentFolder() {
    TFolderNavigation &nav = window_.Navigation();
    const QStringList parts = nav.Relative().split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    if (nav.GoUp(QString::number(parts.size() - 1)))
        window_.ListFolder(parts.last() + u'/');
}

}  // namespace explorer
