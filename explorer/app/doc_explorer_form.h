#pragma once

#include "explorer/preview/preview_pane.h"

#include <memory>

class QPushButton;
class QWidget;

namespace ui {
class TImageList;
class TSBHTM;
class TSplitterX;
class ToxMenuItem;
class ToxPopupMenu;
}  // namespace ui

namespace search {
class TSearchBox;
}  // namespace search

namespace explorer {

class TFileListTree;

// The main window's components: the header with the title, the scan button and the paths menu's
// button; the command bar with the breadcrumb under it; the list beside the preview; the status
// line; the list's and the paths' menus. Every widget is owned by its Qt parent; the children carry
// the names tests and the look-and-feel find them by ("FCOPY", "HLDIRS", ...).
struct TDocExplorerForm {
    QWidget *panel6 = nullptr;
    ui::TSBHTM *htmLabel1 = nullptr;
    QPushButton *fscan = nullptr;
    ui::TSBHTM *hlroot = nullptr;
    QPushButton *fnewtaskfor = nullptr;
    QWidget *panel3 = nullptr;
    QPushButton *fcopy = nullptr, *fpaste = nullptr, *frename = nullptr, *fdir = nullptr, *fprint = nullptr,
                *fopen = nullptr, *fnewfolder = nullptr;
    ui::TSBHTM *hldirs = nullptr;
    ui::TSplitterX *splitter = nullptr;
    search::TSearchBox *search = nullptr;
    TFileListTree *tree = nullptr;
    QWidget *pview = nullptr;
    TPreviewPane *pane = nullptr;
    ui::TSBHTM *htmLabel2 = nullptr;
    ui::TSBHTM *htmLabel3 = nullptr;
    QWidget *panel5 = nullptr;
    ui::ToxPopupMenu *listMenu = nullptr;
    ui::ToxMenuItem *mnuDelete = nullptr;
    ui::ToxMenuItem *mnuNewFolder = nullptr;
    ui::ToxMenuItem *mnuRecognise = nullptr;
    ui::ToxMenuItem *mnuRecognitionSettings = nullptr;
    ui::ToxMenuItem *mnuSaveInvoicePdf = nullptr;
    ui::ToxPopupMenu *pathsMenu = nullptr;
    std::unique_ptr<ui::TImageList> imageList1;
};

// Lays the components out in window (its font, size and place included; on top of others when
// stayOnTop); the preview pane asks currentRow for the focused row. Nothing is connected yet.
void BuildDocExplorerForm(QWidget &window, TDocExplorerForm &form, bool stayOnTop,
                          TPreviewPane::RowCallback currentRow, TPreviewPaneOptions paneOptions);

// The breadcrumb under the command bar, made once the window is created.
void AddBreadcrumb(TDocExplorerForm &form);

// The header's colours once the window is created: black, with the title in orange.
void ShowHeaderColours(TDocExplorerForm &form);
// The same, and the current root's name in orange too (after the first round of messages).
void ShowAllHeaderColours(TDocExplorerForm &form);

}  // namespace explorer
