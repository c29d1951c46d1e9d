#include "explorer/doc_explorer.h"

#include "explorer/file_list_tree.h"
#include "explorer/hyphen_wrapper.h"
#include "explorer/import_files.h"
#include "explorer/instance_name.h"
#include "explorer/preview_pane.h"
#include "explorer/vt_handler.h"
#include "foundation/file_retry.h"
#include "foundation/folders.h"
#include "platform/qt/qstr.h"
#include "platform/string_list.h"
#include "ui/blend_wait.h"
#include "ui/busy_cursor.h"
#include "ui/handler_guard.h"
#include "ui/html_escape.h"
#include "ui/html_label.h"
#include "ui/image_list.h"
#include "ui/look_and_feel.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"
#include "ui/shell_services.h"
#include "ui/size_grip.h"
#include "ui/splitter_x.h"
#include "ui/system_image_list.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef ORVIK_VERSION
#define ORVIK_VERSION "Unbekannt"
#endif

namespace explorer {

namespace {

constexpr platform::TColor kOrange = 52479;
constexpr platform::TColor kGrey = 8421504;
const char *const kNoFiles = "Keine Dateien hier!";
const char *const kPlacementName = "Orvik";
constexpr int kFileNameFieldSize = 1024;

TDocExplorer::ViewAllOpener &viewAllOpener() {
    static TDocExplorer::ViewAllOpener opener;
    return opener;
}

TDocExplorer::ViewOrdersOpener &viewOrdersOpener() {
    static TDocExplorer::ViewOrdersOpener opener;
    return opener;
}

QPushButton *commandButton(QWidget *parent, const char *name, const QString &caption, const QString &hint = {}) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

ui::TSBHTM *htmlLabel(QWidget *parent, const char *name, const QString &html) {
    auto *label = new ui::TSBHTM(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetHTMLText(html);
    return label;
}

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
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xFF, 0xCC, 0x00));
    painter.setPen(QColor(0x80, 0x60, 0x00));
    painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    return pixmap;
}

std::vector<std::string> toStd(const QStringList &list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString &item : list)
        out.push_back(platform::toStdString(item));
    return out;
}

}  // namespace

void TDocExplorer::SetViewOpeners(ViewAllOpener viewAll, ViewOrdersOpener viewOrders) {
    viewAllOpener() = std::move(viewAll);
    viewOrdersOpener() = std::move(viewOrders);
}

TDocExplorer::TDocExplorer(const QStringList &args, TDocExplorerSeams seams, QWidget *parent)
    : QWidget(parent), args_(args), seams_(std::move(seams)) {
    BuildForm();
    FormCreate();
}

TDocExplorer::~TDocExplorer() {
    qApp->removeEventFilter(this);
    // The pane asks for the focused row until it goes: it goes while the dataset is still here.
    delete pane_;
    dataSource_.OnDataChange = nullptr;
    UnregisterFormatters(formatters_);
    // The drag handler lets go of the link before the link goes.
    delete dragHandler_;
    link_.reset();
}

ui::TVirtualStringTree *TDocExplorer::Tree() const { return tree_; }

void TDocExplorer::BuildForm() {
    setObjectName(QStringLiteral("TDocExplorer"));
    setWindowTitle(QStringLiteral("Explorer"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    setFont(font);
    resize(691, 548);
    ui::SetFormScreenCentre(this, true);
    if (InstanceIdOf(args_) != 0)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header.
    panel6_ = panel(this, "Panel6", Qt::white);
    auto *header = new QHBoxLayout(panel6_);
    header->setContentsMargins(8, 6, 8, 6);
    htmLabel1_ = htmlLabel(panel6_, "HTMLabel1", QStringLiteral("Dokumente  "));
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    htmLabel1_->setFont(titleFont);
    htmLabel1_->SetFontColor(kGrey);
    htmLabel1_->SetColor(platform::clBlack);
    htmLabel1_->setMinimumSize(150, 30);
    fscan_ = commandButton(panel6_, "FSCAN", QStringLiteral("Scannen [F5]"));
    hlroot_ = htmlLabel(panel6_, "HLROOT", QString());
    hlroot_->SetColor(platform::clBlack);
    hlroot_->setMinimumSize(200, 22);
    fnewtaskfor_ = commandButton(panel6_, "FNEWTASKFOR", QStringLiteral("Ordner ▾"), QStringLiteral("Strg+F2"));
    header->addWidget(htmLabel1_);
    header->addWidget(fscan_);
    header->addStretch(1);
    header->addWidget(hlroot_);
    header->addWidget(fnewtaskfor_);
    layout->addWidget(panel6_);

    // Command bar with the breadcrumb under it.
    panel3_ = panel(this, "Panel3", Qt::white);
    auto *bar = new QVBoxLayout(panel3_);
    bar->setContentsMargins(8, 6, 8, 2);
    bar->setSpacing(4);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    fcopy_ = commandButton(panel3_, "FCOPY", QStringLiteral("Kopieren"));
    fpaste_ = commandButton(panel3_, "FPASTE", QStringLiteral("Einfügen"));
    frename_ = commandButton(panel3_, "FRENAME", QStringLiteral("Namen ändern"), QStringLiteral("F2"));
    fdir_ = commandButton(panel3_, "FDIR", QStringLiteral("Verzeichnis"), QStringLiteral("F6"));
    fprint_ = commandButton(panel3_, "FPRINT", QStringLiteral("Drucken"), QStringLiteral("F7"));
    fopen_ = commandButton(panel3_, "FOPEN", QStringLiteral("Öffnen"), QStringLiteral("F8"));
    for (QPushButton *button : {fcopy_, fpaste_, frename_, fdir_, fprint_, fopen_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    bar->addLayout(buttons);
    layout->addWidget(panel3_);

    // List and preview.
    splitter_ = new ui::TSplitterX(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("SplitterX1"));
    auto *panelTree = panel(splitter_, "PanelTree", Qt::white);
    auto *treeLayout = new QVBoxLayout(panelTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    tree_ = new TFileListTree(panelTree);
    tree_->setObjectName(QStringLiteral("VirtualStringTreeData"));
    treeLayout->addWidget(tree_);
    pview_ = panel(splitter_, "PVIEW", Qt::white);
    auto *previewLayout = new QVBoxLayout(pview_);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    TPreviewPaneOptions paneOptions;
    paneOptions.Transport = seams_.Transport;
    paneOptions.CacheFolder = seams_.PreviewCacheFolder;
    pane_ = new TPreviewPane(
        [this] {
            TPreviewRow row;
            row.listEmpty = dataSet_.IsEmpty();
            row.folder = currentFolder_;
            row.fileName = FocusedFileName();
            return row;
        },
        paneOptions, pview_);
    pane_->setObjectName(QStringLiteral("PreviewPane"));
    previewLayout->addWidget(pane_);
    splitter_->addWidget(panelTree);
    splitter_->addWidget(pview_);
    // The list keeps its width; only the preview grows and shrinks with the window, whatever
    // size the picture in it has.
    pview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    splitter_->setCollapsible(0, false);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({249, 442});
    layout->addWidget(splitter_, 1);

    // Status line.
    auto *panel4 = panel(this, "Panel4", Qt::white);
    auto *status = new QHBoxLayout(panel4);
    status->setContentsMargins(6, 2, 0, 0);
    htmLabel2_ = htmlLabel(panel4, "HTMLabel2", QStringLiteral("Vorschau"));
    htmLabel2_->SetFontColor(kGrey);
    htmLabel2_->SetColor(platform::clWhite);
    htmLabel3_ = htmlLabel(panel4, "HTMLabel3", QString());
    htmLabel3_->SetColor(platform::clWhite);
    panel5_ = new QWidget(panel4);
    panel5_->setObjectName(QStringLiteral("Panel5"));
    panel5_->setFixedSize(18, 18);
    status->addWidget(htmLabel2_, 1);
    status->addWidget(htmLabel3_, 1);
    status->addWidget(panel5_, 0, Qt::AlignBottom);
    panel4->setFixedHeight(22);
    layout->addWidget(panel4);

    // Menus.
    listMenu_ = new ui::ToxPopupMenu(this);
    listMenu_->setObjectName(QStringLiteral("oxPopupMenu1"));
    mnuDelete_ = new ui::ToxMenuItem(QStringLiteral("Löschen"), listMenu_);
    mnuDelete_->setObjectName(QStringLiteral("MNU_DELETE"));
    mnuNewFolder_ = new ui::ToxMenuItem(QStringLiteral("Neuer Ordner"), listMenu_);
    mnuNewFolder_->setObjectName(QStringLiteral("MNU_NEWFOLDER"));
    mnuNewFolder_->setVisible(false);
    listMenu_->addAction(mnuDelete_);
    listMenu_->addAction(mnuNewFolder_);
    listMenu_->OnPopup = [this] { oxPopupMenu1Popup(); };
    pathsMenu_ = new ui::ToxPopupMenu(this);
    pathsMenu_->setObjectName(QStringLiteral("oxPopupMenuPaths"));
    pathsMenu_->OnPopup = [this] { oxPopupMenuPathsPopup(); };
    imageList1_ = std::make_unique<ui::TImageList>(16, 16);
    imageList1_->Add(currentFolderMark());
    pathsMenu_->SetImageList(imageList1_.get());

    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { listMenu_->Popup(tree_->mapToGlobal(point).x(), tree_->mapToGlobal(point).y()); });
    connect(tree_, &QAbstractItemView::doubleClicked, this, [this] { OpenFocusedEntry(); });
    pane_->OnOpen = [this] { FOPENClick(); };
    pane_->OnStatusText = [this](const QString &html) {
        htmLabel2_->SetHTMLText(html);
        htmLabel2_->repaint();
    };
    pane_->OnPageRequested = [this] { UpdateStatusLine(); };
    connect(mnuDelete_, &QAction::triggered, this, [this] { MNU_DELETEClick(); });
    connect(fcopy_, &QPushButton::clicked, this, [this] { FCOPYClick(); });
    connect(fpaste_, &QPushButton::clicked, this, [this] { FPASTEClick(); });
    connect(frename_, &QPushButton::clicked, this, [this] { FRENAMEClick(); });
    connect(fdir_, &QPushButton::clicked, this, [this] { FDIRClick(); });
    connect(fprint_, &QPushButton::clicked, this, [this] { FPRINTClick(); });
    connect(fopen_, &QPushButton::clicked, this, [this] { FOPENClick(); });
    connect(fscan_, &QPushButton::clicked, this, [this] { FSCANClick(); });
    connect(fnewtaskfor_, &QPushButton::clicked, this, [this] { FNEWTASKFORClick(); });
    fnewtaskfor_->installEventFilter(this);
    qApp->installEventFilter(this);
}

void TDocExplorer::FormCreate() {
    if (seams_.HyphenateInBackground) {
        Hyphenation().LoadInBackground(
            [window = Handle()] { platform::PostMessage(window, WM_HYPHENATIONLOADED, 0, 0); });
    }
    LoadOrdersList();
    emptyListText_ = QString::fromLatin1(kNoFiles);

    // The breadcrumb under the command bar.
    hldirs_ = htmlLabel(panel3_, "HLDIRS", QString());
    QFont crumbFont(QStringLiteral("Tahoma"));
    crumbFont.setPixelSize(13);
    crumbFont.setBold(true);
    hldirs_->setFont(crumbFont);
    hldirs_->SetFontColor(platform::clWindowText);
    hldirs_->SetColor(platform::clWhite);
    hldirs_->setMinimumHeight(22);
    static_cast<QVBoxLayout *>(panel3_->layout())->addWidget(hldirs_);
    hldirs_->OnAnchorClick = [this](const QString &anchor) { BreadcrumbAnchorClick(anchor); };
    htmLabel3_->OnAnchorClick = [this](const QString &anchor) { HTMLabel3AnchorClick(anchor); };

    currentFolder_ = platform::toQString(foundation::IncludeBackslash(platform::toStdString(Param(args_, ArgDocumentRoot))));
    rootFolder_ = currentFolder_;
    BuildPathsMenu();

    const QString caption = CleanCaption(Param(args_, ArgCaption));
    setWindowTitle(caption);
    QApplication::setApplicationName(caption);

    new ui::TSizeGripXP(panel5_);
    dragHandler_ = new TCustomVTHandler(this);

    dataSet_.FieldDefs().Add("ID", foundation::ftAutoInc);
    // Room for a whole Linux name in UTF-8 (255 bytes) and a folder's slash, and then some: a
    // shorter field would cut a name and lead to another file or folder.
    dataSet_.FieldDefs().Add("FILENAME", foundation::ftString, kFileNameFieldSize);
    dataSet_.Open();
    dataSource_.SetDataSet(&dataSet_);
    dataSource_.OnDataChange = [this](foundation::TDataSource &, foundation::TField *) { DataRecordChanged(); };

    link_ = std::make_unique<ui::TVTSDataLink>(&dataSource_, tree_);
    link_->SetImages(&ui::SystemImageList::Instance().Small());
    link_->SetTemplate(QString::fromLatin1(FileRowTemplate));
    link_->DragTemplate = QString::fromLatin1(FileDragTemplate);
    drawHandler_ = std::make_unique<TFileDrawHandler>([this] { return currentFolder_; });
    formatters_ = RegisterFormatters(link_.get(), *drawHandler_);
    ui::TVTSDataLink::SetupTree(tree_);
    // The one column spans the list, so a selected row is marked across its whole width.
    tree_->header()->setStretchLastSection(true);
    tree_->setDragDropMode(QAbstractItemView::DragDrop);
    tree_->setDefaultDropAction(Qt::CopyAction);

    ui::SetupForm(this, 0);
    platform::PostMessage(Handle(), platform::WM_AFTERCREATE, 0, 0);
    ui::RestoreFormPlacement(this, platform::toQString(foundation::GetClientRootFolder()),
                             QString::fromLatin1(kPlacementName), false);

    dragHandler_->FolderOfCurrentRow = [this] { return currentFolder_; };
    dragHandler_->SetDataLink(link_.get());
    dragHandler_->OnFilesDropped = [this](const QStringList &files) { ImportFiles(files); };

    paintBackground(panel6_, Qt::black);
    htmLabel1_->SetFontColor(kOrange);
    commands_ = std::make_unique<TFileCommands>(*this, seams_.Commands);

    if (args_.size() - 1 > 4) {
        StartSummary();
        tree_->OnIncrementalSearch = [this](const QString &text, int start) { return TreeIncrementalSearch(text, start); };
    } else {
        // The host always passes more; a start by hand without them ends at once.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TDocExplorer::LoadOrdersList() {
    const std::string file = platform::toStdString(HandOverFileName(Param(args_, ArgDocumentRoot), QStringLiteral(".ORDERS")));
    ordersList_.clear();
    try {
        platform::TStringList lines;
        foundation::LoadStringsRetry(lines, file);
        for (int i = 0; i < lines.Count(); ++i)
            ordersList_ << platform::toQString(lines[i]);
    } catch (const std::exception &) {
        // An unreadable hand-over file offers no orders.
    }
    try {
        foundation::DeleteFileRetry(file);
    } catch (const std::exception &) {
    }
}

void TDocExplorer::BuildPathsMenu() {
    const QList<TDocumentFolder> folders = ParseDocumentFolders(currentFolder_);
    const bool several = folders.size() > 1;
    hlroot_->setVisible(several);
    fnewtaskfor_->setVisible(several);
    if (several) {
        for (int i = 0; i < folders.size(); ++i) {
            QString caption = QStringLiteral("<b>") + ui::HtmlQuote(folders[i].Title);
            caption += i == 0 ? QStringLiteral("</b> wird in LK angezeigt") : QStringLiteral("</b>");
            auto *item = new ui::ToxMenuItem(caption, pathsMenu_);
            item->SetTag(i);
            connect(item, &QAction::triggered, this, [this, item] { PathsMenuItemClick(item); });
            pathsMenu_->addAction(item);
            documentFolders_.append(folders[i]);
            if (i == 0)
                hlroot_->SetHTMLText(caption);
        }
        auto *all = new ui::ToxMenuItem(QStringLiteral("<b>Alle Dokumente</b> anzeigen"), pathsMenu_);
        all->SetTag(-1);
        all->setEnabled(static_cast<bool>(viewAllOpener()));
        connect(all, &QAction::triggered, this, [this, all] { PathsMenuItemClick(all); });
        pathsMenu_->addAction(all);
        documentFolders_.append(TDocumentFolder{});
    }
    if (ordersList_.size() > 1) {
        auto *orders = new ui::ToxMenuItem(QStringLiteral("<b>Aufträge aus PDF-Archiv</b> anzeigen"), pathsMenu_);
        orders->SetTag(-2);
        orders->setEnabled(static_cast<bool>(viewOrdersOpener()));
        connect(orders, &QAction::triggered, this, [this, orders] { PathsMenuItemClick(orders); });
        pathsMenu_->addAction(orders);
        fnewtaskfor_->setVisible(true);
    }
    if (!folders.isEmpty()) {
        currentFolder_ = folders.first().Path;
        rootFolder_ = currentFolder_;
    }
}

QString TDocExplorer::FocusedFileName() {
    if (dataSet_.IsEmpty())
        return {};
    return platform::toQString(dataSet_.FieldByName("FILENAME").AsString());
}

bool TDocExplorer::FocusedIsFolder() { return dataSet_.IsEmpty() || FocusedFileName().endsWith(u'/'); }

void TDocExplorer::ListFolder(const QString &selectName) {
    fileCount_ = 0;
    const TFolderEntries entries = ListFolderEntries(currentFolder_);
    relativeFolder_ = currentFolder_.startsWith(rootFolder_) ? currentFolder_.mid(rootFolder_.size()) : QString();
    fileCount_ = entries.Files.size();
    {
        const foundation::TControlsDisabler controls(dataSet_);
        dataSet_.EmptyDataSet();
        foundation::TField &name = dataSet_.FieldByName("FILENAME");
        for (const QStringList *list : {&entries.Folders, &entries.Files}) {
            for (const QString &entry : *list) {
                dataSet_.Append();
                name.SetAsString(platform::toStdString(entry));
                dataSet_.Post();
            }
        }
        if (selectName.isEmpty() || !dataSet_.Locate("FILENAME", platform::toStdString(selectName), 0))
            dataSet_.First();
    }
    DataRecordChanged();
    UpdateStatusLine();
    link_->Reload();
    link_->FocusNode(dataSet_.IsEmpty() ? -1 : dataSet_.RecNo() - 1);

    // The breadcrumb: anchors carry the level, the targets list turns it into the folder.
    const QStringList parts = relativeFolder_.split(u'/', Qt::SkipEmptyParts);
    breadcrumbTargets_ = QStringList{rootFolder_};
    QString target = rootFolder_;
    for (const QString &part : parts) {
        target += part + u'/';
        breadcrumbTargets_ << target;
    }
    hldirs_->SetHTMLText(BreadcrumbHtml(rootFolder_, currentFolder_));
    tree_->viewport()->update();
    tree_->setFocus();
    if (isVisible())
        ForeGround(this);
}

void TDocExplorer::BreadcrumbAnchorClick(const QString &anchor) {
    bool ok = false;
    const int level = anchor.toInt(&ok);
    if (!ok || level < 0 || level >= breadcrumbTargets_.size())
        return;
    const QString previous = relativeFolder_;
    currentFolder_ = breadcrumbTargets_[level];
    ListFolder(previous);
}

void TDocExplorer::OpenFocusedEntry() {
    if (dataSet_.IsEmpty())
        return;
    const QString name = FocusedFileName();
    if (name.endsWith(u'/')) {
        currentFolder_ += name;
        ListFolder(QString());
    } else {
        ui::Shell().ShellOpen(QStringLiteral("open"), currentFolder_ + name, true);
    }
}

void TDocExplorer::PathsMenuItemClick(ui::ToxMenuItem *item) {
    const int tag = item->Tag();
    if (tag == -1) {
        QList<TDocumentFolder> folders;
        for (const TDocumentFolder &folder : documentFolders_)
            if (!folder.Path.isEmpty())
                folders.append(folder);
        if (viewAllOpener())
            viewAllOpener()(this, folders);
    } else if (tag == -2) {
        if (viewOrdersOpener() && !ordersList_.isEmpty())
            viewOrdersOpener()(this, ordersList_.mid(1), ordersList_.first());
    } else if (tag >= 0 && tag < documentFolders_.size() && !documentFolders_[tag].Path.isEmpty()) {
        hlroot_->SetHTMLText(item->Caption());
        currentFolder_ = rootFolder_ = documentFolders_[tag].Path;
        ListFolder(QString());
    }
}

void TDocExplorer::FNEWTASKFORClick() {
    const QPoint corner = fnewtaskfor_->mapToGlobal(QPoint(0, fnewtaskfor_->height()));
    pathsMenu_->Popup(corner.x(), corner.y());
}

void TDocExplorer::oxPopupMenuPathsPopup() {
    const QString current = hlroot_->GetHtmlText().trimmed();
    for (QAction *action : pathsMenu_->actions()) {
        auto *item = qobject_cast<ui::ToxMenuItem *>(action);
        if (item == nullptr)
            continue;
        if (item->Tag() == -1)
            item->SetCaption(QStringLiteral("<b>Alle Dokumente</b> anzeigen [") + QString::number(totalFileCount_) + u']');
        item->SetImageIndex(item->Caption() == current ? 0 : -1);
    }
}

void TDocExplorer::oxPopupMenu1Popup() {
    mnuDelete_->setEnabled(!FocusedIsFolder());
    mnuNewFolder_->setVisible(false);
}

void TDocExplorer::FormShow() {
    ListFolder(QString());
    setWindowTitle(windowTitle() + QStringLiteral(" Version: ") + QStringLiteral(ORVIK_VERSION));

    const std::string file = platform::toStdString(HandOverFileName(Param(args_, ArgDocumentRoot), QStringLiteral(".INTERN")));
    QStringList offered;
    try {
        platform::TStringList lines;
        foundation::LoadStringsRetry(lines, file);
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string &path = lines[i];
            if (!foundation::SafeFileExists(path))
                continue;
            const QString name = platform::toQString(std::filesystem::path(path).filename());
            if (!foundation::SafeFileExists(platform::toStdString(currentFolder_ + name)))
                offered << platform::toQString(path);
        }
    } catch (const std::exception &) {
        offered.clear();
    }
    try {
        foundation::DeleteFileRetry(file);
    } catch (const std::exception &) {
    }
    if (!offered.isEmpty() && dialogs().AskQuestion(ImportQuestion(static_cast<int>(offered.size()))))
        ImportFiles(offered);
}

TFileCommandDialogs &TDocExplorer::dialogs() {
    return seams_.Commands.dialogs != nullptr ? *seams_.Commands.dialogs : StandardFileCommandDialogs();
}

void TDocExplorer::ImportFiles(const QStringList &files) {
    if (files.isEmpty())
        return;
    ui::Guarded([&] { commands_->Import(toStd(files)); });
}

void TDocExplorer::StartSummary() {
    if (documentFolders_.size() <= 1)
        return;
    QStringList folders;
    for (const TDocumentFolder &folder : documentFolders_)
        folders << folder.Path;
    summary_.Start(Handle(), folders);
}

void TDocExplorer::DataRecordChanged() {
    // A busy link moved the dataset itself (a drag, a hint, a cell read) and put it back.
    if (dataSet_.ControlsDisabled() || (link_ && link_->LockState != 0))
        return;
    pane_->DataRecordChanged();
    UpdateButtons();
}

void TDocExplorer::UpdateButtons() {
    const bool folder = FocusedIsFolder();
    pane_->UpdatePageButtons();
    if (folder)
        pane_->DisablePageControls();
    fpaste_->setEnabled(dataSet_.IsEmpty() || !FocusedFileName().endsWith(u'/'));
    for (QPushButton *button : {fopen_, frename_, fcopy_, fprint_})
        button->setEnabled(!folder);
}

void TDocExplorer::UpdateStatusLine() {
    htmLabel3_->SetHTMLText(StatusLineHtml(fileCount_, pane_->Preview().TimeCount() > 0));
}

void TDocExplorer::HTMLabel3AnchorClick(const QString &) {
    pane_->Preview().ClearTimes();
    UpdateStatusLine();
}

void TDocExplorer::FilesDeleted(int removedFiles) {
    fileCount_ -= removedFiles;
    UpdateStatusLine();
    StartSummary();
    UpdateButtons();
}

void TDocExplorer::RefreshList() {
    tree_->viewport()->update();
    tree_->setFocus();
}

void TDocExplorer::WMFileCount(std::int64_t count) {
    if (count <= 0)
        return;
    totalFileCount_ = count;
    if (dataSet_.IsEmpty()) {
        emptyListText_ = EmptyListTextWithTotal(count);
        pane_->SetEmptyText(emptyListText_);
    }
}

void TDocExplorer::WMAfterCreate() {
    paintBackground(panel6_, Qt::black);
    htmLabel1_->SetFontColor(kOrange);
    hlroot_->SetFontColor(kOrange);
}

void TDocExplorer::WMHyphenationLoaded() {
    for (ui::TVTSDataLink *link : ui::DataTreeLinks())
        link->RemeasureRows(true);
}

bool TDocExplorer::event(QEvent *event) {
    if (event->type() == platform::MessageEvent::eventType()) {
        auto *message = static_cast<platform::MessageEvent *>(event);
        if (message->message() == platform::WM_FILECOUNT)
            WMFileCount(static_cast<std::int64_t>(message->wParam()));
        else if (message->message() == platform::WM_AFTERCREATE)
            WMAfterCreate();
        else if (message->message() == WM_HYPHENATIONLOADED)
            WMHyphenationLoaded();
        return true;
    }
    return QWidget::event(event);
}

void TDocExplorer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    FormShow();
}

void TDocExplorer::closeEvent(QCloseEvent *event) {
    ui::SaveFormPlacement(this, platform::toQString(foundation::GetClientRootFolder()), QString::fromLatin1(kPlacementName));
    event->accept();
}

bool TDocExplorer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == fnewtaskfor_ && event->type() == QEvent::Enter) {
        // Pointing at the button opens the menu (its hint would hide behind it).
        FNEWTASKFORClick();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (FormKeyDown(key->key(), key->modifiers()))
        return true;
    if ((widget == tree_ || widget == tree_->viewport()) && TreeKeyDown(key->key()))
        return true;
    return false;
}

bool TDocExplorer::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key == Qt::Key_F2) {
        if (ctrl)
            FNEWTASKFORClick();
        else
            FRENAMEClick();
        return true;
    }
    // The letters only with Ctrl; the function keys with or without it.
    struct Command {
        int key;
        bool letter;
        void (TDocExplorer::*run)();
    };
    static constexpr Command commands[] = {
        {Qt::Key_C, true, &TDocExplorer::FCOPYClick},      {Qt::Key_V, true, &TDocExplorer::FPASTEClick},
        {Qt::Key_X, true, &TDocExplorer::MNU_DELETEClick}, {Qt::Key_F5, false, &TDocExplorer::FSCANClick},
        {Qt::Key_F6, false, &TDocExplorer::FDIRClick},     {Qt::Key_F7, false, &TDocExplorer::FPRINTClick},
        {Qt::Key_F8, false, &TDocExplorer::FOPENClick},
    };
    for (const Command &command : commands) {
        if (command.key == key && (ctrl || !command.letter)) {
            (this->*command.run)();
            return true;
        }
    }
    return false;
}

int TDocExplorer::TreeIncrementalSearch(const QString &text, int start) {
    return IncrementalSearchRow(*link_, text, start);
}

bool TDocExplorer::TreeKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OpenFocusedEntry();
        return true;
    }
    if (key == Qt::Key_Delete) {
        MNU_DELETEClick();
        return true;
    }
    return false;
}

// A command that fails shows why in the message box; the window runs on.
void TDocExplorer::FCOPYClick() { ui::Guarded([this] { commands_->Copy(); }); }
void TDocExplorer::FPASTEClick() { ui::Guarded([this] { commands_->Paste(); }); }
void TDocExplorer::FRENAMEClick() { ui::Guarded([this] { commands_->Rename(); }); }
void TDocExplorer::FDIRClick() { ui::Guarded([this] { commands_->ShowFolder(); }); }
void TDocExplorer::FPRINTClick() { ui::Guarded([this] { commands_->Print(); }); }
void TDocExplorer::FOPENClick() { ui::Guarded([this] { commands_->Open(); }); }
void TDocExplorer::MNU_DELETEClick() { ui::Guarded([this] { commands_->Delete(); }); }

}  // namespace explorer
