/*
 * Builds the explorer window's widgets into a TDocExplorerForm and keeps pointers to them there.
 * BuildDocExplorerForm stacks four bands top to bottom: a header, a command bar, a splitter with
 * the list (search box above it) and the preview, and a status line. It also makes the list and
 * paths menus. AddBreadcrumb and the two header-colour functions work on panels
 * BuildDocExplorerForm made, so they must run after it. Object names on the widgets are what tests
 * and the look-and-feel find them by.
 */
#include "explorer/app/doc_explorer_form.h"

#include "search/ui/search_box.h"

#include "explorer/list/file_list_tree.h"
#include "ui/html_label.h"
#include "ui/image_list.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"
#include "ui/splitter_x.h"
#include "ui/window_placement.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace explorer {

namespace {

// Colours in the platform's TColor form. The grey is the header title's and status caption's
// colour at build time; the orange is only set once ShowHeaderColours or ShowAllHeaderColours
// runs.
constexpr platform::TColor kOrange = 52479;
constexpr platform::TColor kGrey = 8421504;

// Qt::NoFocus keeps a click on a bar button from taking the keyboard focus away from the list. An
// empty hint leaves the button without a tooltip.
QPushButton *commandButton(QWidget *parent, const char *name, const QString &caption, const QString &hint = {}) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The label's caption is set as HTML text, so anchors in it, such as the breadcrumb's levels, come
// from the html passed in.
ui::TSBHTM *htmlLabel(QWidget *parent, const char *name, const QString &html) {
    auto *label = new ui::TSBHTM(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetHTMLText(html);
    return label;
}

// Without setAutoFillBackground a plain child QWidget does not paint its palette's Window colour,
// and the panel would show its parent's background instead.
void paintBackground(QWidget *widget, const QColor &color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A named panel of the form, filled with its colour.
QWidget *panel(QWidget *parent, const char *name, const QColor &color) {
    auto *widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    paintBackground(widget, color);
    return widget;
}

// A picture for the paths menu's current folder: a small orange disc.
QPixmap currentFolderMark() {
    // A new QPixmap's contents are undefined, so it is cleared to transparent first. The 9-pixel
    // disc from 3.5 to 12.5 leaves a margin inside the 16×16 image for the antialiased pen.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xFF, 0xCC, 0x00));
    painter.setPen(QColor(0x80, 0x60, 0x00));
    painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    return pixmap;
}

}  // namespace

// currentRow and paneOptions are moved into the preview pane. stayOnTop only adds the stay-on-top
// flag and never clears it.
void BuildDocExplorerForm(QWidget &window, TDocExplorerForm &form, bool stayOnTop,
                          TPreviewPane::RowCallback currentRow, TPreviewPaneOptions paneOptions) {
    window.setObjectName(QStringLiteral("TDocExplorer"));
    window.setWindowTitle(QStringLiteral("Explorer"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    window.setFont(font);
    window.resize(691, 548);
    // Laid out for this size: smaller, the command bar's captions and the preview's controls
    // would be cut.
    window.setMinimumSize(691, 548);
    ui::SetFormScreenCentre(&window, true);
    if (stayOnTop)
        window.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // Zero margins and spacing let the coloured panels meet each other and the window's edges
    // without gaps.
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header.
    form.panel6 = panel(&window, "Panel6", Qt::white);
    // The stretch between the scan button and the root label pushes the root label and the folder
    // menu button to the header's right edge.
    auto *header = new QHBoxLayout(form.panel6);
    header->setContentsMargins(8, 6, 8, 6);
    form.htmLabel1 = htmlLabel(form.panel6, "HTMLabel1", QStringLiteral("Dokumente  "));
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    form.htmLabel1->setFont(titleFont);
    form.htmLabel1->SetFontColor(kGrey);
    form.htmLabel1->SetColor(platform::clBlack);
    form.htmLabel1->setMinimumSize(150, 30);
    form.fscan = commandButton(form.panel6, "FSCAN", QStringLiteral("Scannen [F5]"));
    form.hlroot = htmlLabel(form.panel6, "HLROOT", QString());
    form.hlroot->SetColor(platform::clBlack);
    form.hlroot->setMinimumSize(200, 22);
    form.fnewtaskfor = commandButton(form.panel6, "FNEWTASKFOR", QStringLiteral("Ordner ▾"), QStringLiteral("Strg+F2"));
    header->addWidget(form.htmLabel1);
    header->addWidget(form.fscan);
    header->addStretch(1);
    header->addWidget(form.hlroot);
    header->addWidget(form.fnewtaskfor);
    layout->addWidget(form.panel6);

    // Command bar with the breadcrumb under it.
    form.panel3 = panel(&window, "Panel3", Qt::white);
    // Eight captions share the first window's width: the bar's buttons keep less room beside
    // their text than buttons elsewhere.
    form.panel3->setStyleSheet(QStringLiteral("QPushButton, QToolButton { padding-left: 6px; padding-right: 6px; }"));
    // The bar is vertical: the row of buttons goes in now, and AddBreadcrumb appends the
    // breadcrumb label beneath it later.
    auto *bar = new QVBoxLayout(form.panel3);
    bar->setContentsMargins(8, 6, 8, 2);
    bar->setSpacing(4);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    form.fcopy = commandButton(form.panel3, "FCOPY", QStringLiteral("Kopieren"), QStringLiteral("Strg+C"));
    form.fpaste = commandButton(form.panel3, "FPASTE", QStringLiteral("Einfügen"), QStringLiteral("Strg+V"));
    form.frename = commandButton(form.panel3, "FRENAME", QStringLiteral("Namen ändern"), QStringLiteral("F2"));
    form.fdir = commandButton(form.panel3, "FDIR", QStringLiteral("Verzeichnis"), QStringLiteral("F6"));
    form.fprint = commandButton(form.panel3, "FPRINT", QStringLiteral("Drucken"), QStringLiteral("F7"));
    form.fopen = commandButton(form.panel3, "FOPEN", QStringLiteral("Öffnen"), QStringLiteral("F8"));
    form.fnewfolder = commandButton(form.panel3, "FNEWFOLDER", QStringLiteral("Neuer Ordner"), QStringLiteral("F10"));
    for (QPushButton *button : {form.fcopy, form.fpaste, form.frename, form.fdir, form.fprint, form.fopen, form.fnewfolder})
        buttons->addWidget(button);
    buttons->addStretch(1);
    bar->addLayout(buttons);
    layout->addWidget(form.panel3);

    // List and preview.
    form.splitter = new ui::TSplitterX(Qt::Horizontal, &window);
    form.splitter->setObjectName(QStringLiteral("SplitterX1"));
    auto *panelTree = panel(form.splitter, "PanelTree", Qt::white);
    auto *treeLayout = new QVBoxLayout(panelTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    // The search over all documents sits above the list, closed until Ctrl+F.
    form.search = new search::TSearchBox(panelTree);
    treeLayout->addWidget(form.search);
    form.tree = new TFileListTree(panelTree);
    form.tree->setObjectName(QStringLiteral("VirtualStringTreeData"));
    treeLayout->addWidget(form.tree);
    form.pview = panel(form.splitter, "PVIEW", Qt::white);
    auto *previewLayout = new QVBoxLayout(form.pview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    form.pane = new TPreviewPane(std::move(currentRow), std::move(paneOptions), form.pview);
    form.pane->setObjectName(QStringLiteral("PreviewPane"));
    previewLayout->addWidget(form.pane);
    form.splitter->addWidget(panelTree);
    form.splitter->addWidget(form.pview);
    // The list keeps its width; only the preview grows and shrinks with the window, whatever
    // size the picture in it has.
    form.pview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The list pane cannot be collapsed, and with stretch factors 0 and 1 all extra width goes to
    // the preview. The initial sizes, 249 + 442 = 691, match the window's starting and minimum
    // width.
    form.splitter->setCollapsible(0, false);
    form.splitter->setStretchFactor(0, 0);
    form.splitter->setStretchFactor(1, 1);
    form.splitter->setSizes({249, 442});
    layout->addWidget(form.splitter, 1);

    // Status line.
    auto *panel4 = panel(&window, "Panel4", Qt::white);
    auto *status = new QHBoxLayout(panel4);
    status->setContentsMargins(6, 2, 0, 0);
    form.htmLabel2 = htmlLabel(panel4, "HTMLabel2", QStringLiteral("Vorschau"));
    form.htmLabel2->SetFontColor(kGrey);
    form.htmLabel2->SetColor(platform::clWhite);
    form.htmLabel3 = htmlLabel(panel4, "HTMLabel3", QString());
    form.htmLabel3->SetColor(platform::clWhite);
    form.panel5 = new QWidget(panel4);
    form.panel5->setObjectName(QStringLiteral("Panel5"));
    form.panel5->setFixedSize(18, 18);
    // The two labels have equal stretch, so they split the line's width evenly, and the fixed
    // 18×18 Panel5 sits at the right, aligned to the bottom of the 22-pixel line.
    status->addWidget(form.htmLabel2, 1);
    status->addWidget(form.htmLabel3, 1);
    status->addWidget(form.panel5, 0, Qt::AlignBottom);
    panel4->setFixedHeight(22);
    layout->addWidget(panel4);

    // Menus.
    form.listMenu = new ui::ToxPopupMenu(&window);
    form.listMenu->setObjectName(QStringLiteral("oxPopupMenu1"));
    form.mnuDelete = new ui::ToxMenuItem(QStringLiteral("Löschen"), form.listMenu);
    form.mnuDelete->setObjectName(QStringLiteral("MNU_DELETE"));
    form.mnuNewFolder = new ui::ToxMenuItem(QStringLiteral("Neuer Ordner"), form.listMenu);
    form.mnuNewFolder->setObjectName(QStringLiteral("MNU_NEWFOLDER"));
    form.mnuRecognise = new ui::ToxMenuItem(QStringLiteral("Text erkennen"), form.listMenu);
    form.mnuRecognise->setObjectName(QStringLiteral("MNU_RECOGNISE"));
    form.listMenu->addAction(form.mnuDelete);
    form.listMenu->addAction(form.mnuNewFolder);
    form.listMenu->addAction(form.mnuRecognise);
    form.mnuRecognitionSettings = new ui::ToxMenuItem(QStringLiteral("Texterkennung einstellen …"), form.listMenu);
    form.mnuRecognitionSettings->setObjectName(QStringLiteral("MNU_RECOGNITIONSETTINGS"));
    form.listMenu->addAction(form.mnuRecognitionSettings);
    form.mnuSaveInvoicePdf = new ui::ToxMenuItem(QStringLiteral("Als PDF speichern"), form.listMenu);
    form.mnuSaveInvoicePdf->setObjectName(QStringLiteral("MNU_SAVEINVOICEPDF"));
    form.listMenu->addAction(form.mnuSaveInvoicePdf);
    form.pathsMenu = new ui::ToxPopupMenu(&window);
    form.pathsMenu->setObjectName(QStringLiteral("oxPopupMenuPaths"));
    // The form owns the image list through the unique_ptr, and the paths menu only gets its raw
    // pointer. Its single picture, the current-folder mark, is entry 0.
    form.imageList1 = std::make_unique<ui::TImageList>(16, 16);
    form.imageList1->Add(currentFolderMark());
    form.pathsMenu->SetImageList(form.imageList1.get());
}

// Requires BuildDocExplorerForm to have run, because panel3's layout must already be the
// QVBoxLayout made there. The label lands below the button row. A pixel size is used rather than a
// point size, so the breadcrumb's height stays 13 pixels.
void AddBreadcrumb(TDocExplorerForm &form) {
    form.hldirs = htmlLabel(form.panel3, "HLDIRS", QString());
    QFont crumbFont(QStringLiteral("Tahoma"));
    crumbFont.setPixelSize(13);
    crumbFont.setBold(true);
    form.hldirs->setFont(crumbFont);
    form.hldirs->SetFontColor(platform::clWindowText);
    form.hldirs->SetColor(platform::clWhite);
    form.hldirs->setMinimumHeight(22);
    static_cast<QVBoxLayout *>(form.panel3->layout())->addWidget(form.hldirs);
}

// Turns the header black and the title orange; the root label keeps the font colour it already
// has.
void ShowHeaderColours(TDocExplorerForm &form) {
    paintBackground(form.panel6, Qt::black);
    form.htmLabel1->SetFontColor(kOrange);
}

// Like ShowHeaderColours, but the root label's text turns orange too.
void ShowAllHeaderColours(TDocExplorerForm &form) {
    ShowHeaderColours(form);
    form.hlroot->SetFontColor(kOrange);
}

}  // namespace explorer
