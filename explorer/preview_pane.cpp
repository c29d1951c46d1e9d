#include "explorer/preview_pane.h"

#include "explorer/image_view.h"
#include "explorer/preview_files.h"
#include "explorer/render_server_restart.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "ui/busy_cursor.h"
#include "ui/circular_progress.h"
#include "ui/handler_guard.h"
#include "ui/entry/rich_edit_with_links.h"
#include "ui/html_escape.h"
#include "ui/html_label.h"
#include "ui/menus/text_popup_menu.h"
#include "ui/shell_services.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QIntValidator>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

namespace explorer {

namespace {

// A damaged page tree may claim any count: no file holds more pages than it has bytes, nor more
// than the objects a PDF can number.
int CapPageCount(int claimed, std::int64_t fileSize)
{
    constexpr std::int64_t kMaxObjects = 8388607;
    return static_cast<int>(std::clamp<std::int64_t>(std::min<std::int64_t>(claimed, fileSize), 0, kMaxObjects));
}

// The address a link in a text opens: "www." and "ftp." addresses get their scheme.
QString linkTarget(const QString &link)
{
    if (link.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) return QStringLiteral("http://") + link;
    if (link.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive)) return QStringLiteral("ftp://") + link;
    return link;
}

// A mini-HTML label that reports its clicks itself, with the anchor under the pointer ("x" and the
// like; empty beside the links), instead of handing links to the shell as the plain label does.
// A click is a release over the label, so a dialog it opens does not steal a button still down.
class AnchorLabel : public ui::TSBHTM {
public:
    using TSBHTM::TSBHTM;
    std::function<void(const QString &href)> OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        if (OnClick) ui::Guarded([&] { OnClick(HitTest(event->position().toPoint())); });
    }
};

QToolButton *makeButton(QWidget *parent, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Why a file shows no preview, in the words of the pane.
constexpr const char *kNoPreview = "Keine Vorschau verfügbar!";
constexpr const char *kEncryptedReason = "Die Datei ist verschlüsselt und braucht ein Kennwort.";
constexpr const char *kNotPdfReason = "Die Datei ist keine PDF-Datei.";
constexpr const char *kDamagedReason = "Die PDF-Datei ist beschädigt und kann nicht gelesen werden.";
constexpr const char *kUnsupportedReason = "Die Datei ist auf eine Art verschlüsselt, die nicht unterstützt wird";
// The anchors of the message label: the open link and the link that asks for the password.
constexpr const char *kOpenHref = "x";
constexpr const char *kPasswordHref = "pw";

bool needsPassword(pdf::TOpenFailure failure)
{
    return failure == pdf::TOpenFailure::PasswordNeeded || failure == pdf::TOpenFailure::PasswordWrong;
}

// Opens the file with the password to count its pages: the count (0: not opened) and why not.
int openPdf(const std::string &file, const std::string &password, pdf::TOpenFailure &failure,
            std::string &encryptionName)
{
    pdf::TTarnwell0716 facade;
    int pages = 0;
    if (const pdf::TPDFHandle handle = facade.OpenFileHandle(file, password)) pages = facade.GetPageCount(handle);
    failure = facade.LastOpenFailure();
    encryptionName = facade.LastEncryptionName();
    return pages;
}

// The handler names a person may not know, said plainly.
QString plainEncryptionName(const QString &name)
{
    return name.startsWith(QLatin1String("Adobe.PubSec")) ? QStringLiteral("Zertifikat (") + name + u')' : name;
}

QString withReason(const QString &reason)
{
    return QString::fromUtf8(kNoPreview) + QStringLiteral("<br>") + reason + QStringLiteral("<br><A href=\"x\">Datei öffnen</A>");
}

constexpr int kSpinnerSize = 130;
constexpr int kPageTimeoutMs = 30000;
// How long the zoom rests before a sharp page is asked for.
constexpr int kSharpDelayMs = 300;

}  // namespace

QString TPreviewPane::NoPreviewText()
{
    return QStringLiteral("Keine Vorschau verfügbar!<br><A href=\"x\">Datei öffnen</A>");
}

QString TPreviewPane::EncryptedPreviewText()
{
    return QString::fromUtf8(kNoPreview) + QStringLiteral("<br>") + QString::fromUtf8(kEncryptedReason) +
           QStringLiteral("<br><A href=\"") + QString::fromUtf8(kPasswordHref) +
           QStringLiteral("\">Kennwort eingeben</A><br><A href=\"x\">Datei öffnen</A>");
}

QString TPreviewPane::NotPdfPreviewText() { return withReason(QString::fromUtf8(kNotPdfReason)); }

QString TPreviewPane::DamagedPreviewText() { return withReason(QString::fromUtf8(kDamagedReason)); }

QString TPreviewPane::UnsupportedEncryptionPreviewText(const QString &encryptionName)
{
    return withReason(QString::fromUtf8(kUnsupportedReason) + QStringLiteral(": ") +
                      ui::HtmlQuote(plainEncryptionName(encryptionName)) + u'.');
}

TPreviewPane::TPreviewPane(RowCallback currentRow, TPreviewPaneOptions options, QWidget *parent)
    : QWidget(parent), currentRow_(std::move(currentRow)), options_(std::move(options))
{
    preview_ = std::make_unique<TThreadedFilePreview>(options_.Transport ? options_.Transport : PipeTransport(),
                                                      options_.CacheFolder);
    preview_->KeepCache = options_.KeepCache;
    passwords_ = options_.Passwords ? options_.Passwords : std::make_shared<TPdfPasswords>();
    // The real server is started again when it ended; a test's fake server is its own business.
    if (!options_.Transport) preview_->SetServerRestart(ProgramServerRestart());

    // Top: picture buttons on the left, page buttons and the page label on the right.
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    barLayout->setSpacing(2);
    fRotate_ = makeButton(bar, QStringLiteral("⟳"), QStringLiteral("Drehen"));
    fFlip_ = makeButton(bar, QStringLiteral("⇅"), QStringLiteral("Tauschen"));
    f100_ = makeButton(bar, QStringLiteral("1:1"), QStringLiteral("Standardgröße"));
    fWhole_ = makeButton(bar, QStringLiteral("Ganze Seite"), QStringLiteral("Die ganze Seite zeigen"));
    fWhole_->setObjectName(QStringLiteral("FWHOLE"));
    fWhole_->setCheckable(true);
    if (!options_.WholePageKey.empty())
        fWhole_->setChecked(foundation::ReadUserModeBool(options_.WholePageKey, false));
    hlPageCount_ = new ui::TSBHTM(bar);
    hlPageCount_->setFixedSize(80, 20);
    hlPageCount_->setToolTip(QStringLiteral("Klicken, um eine Seitenzahl einzugeben"));
    pageBox_ = new QLineEdit(bar);
    pageBox_->setObjectName(QStringLiteral("PageBox"));
    pageBox_->setValidator(new QIntValidator(0, kLastPage, pageBox_));
    pageBox_->hide();
    fPage1_ = makeButton(bar, QStringLiteral("1"), QString());
    fPagePrior_ = makeButton(bar, QStringLiteral("◀"), QString());
    fPageNext_ = makeButton(bar, QStringLiteral("▶"), QString());
    fPageLast_ = makeButton(bar, options_.LastPageCaption, QString());
    for (QWidget *w : {static_cast<QWidget *>(fRotate_), static_cast<QWidget *>(fFlip_), static_cast<QWidget *>(f100_),
                       static_cast<QWidget *>(fWhole_)})
        barLayout->addWidget(w);
    barLayout->addStretch(1);
    for (QWidget *w : {static_cast<QWidget *>(hlPageCount_), static_cast<QWidget *>(fPage1_),
                       static_cast<QWidget *>(fPagePrior_), static_cast<QWidget *>(fPageNext_),
                       static_cast<QWidget *>(fPageLast_)})
        barLayout->addWidget(w);

    // Below: the message label behind the two viewers, all in one cell; the spinner floats.
    stack_ = new QWidget(this);
    auto *grid = new QGridLayout(stack_);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *empty = new AnchorLabel(stack_);
    empty->SetColor(platform::clWindow);
    empty->SetBorderWidth(12);
    empty->SetFontColor(platform::clGray);
    QFont font = empty->font();
    font.setPointSize(18);
    font.setBold(true);
    empty->setFont(font);
    empty->SetHTMLText(NoPreviewText());
    empty->OnClick = [this](const QString &href) {
        if (href == QLatin1String(kOpenHref))
            openLinkClicked();
        else if (passwordMissing_ && (href.isEmpty() || href == QLatin1String(kPasswordHref)))
            enterPassword();
    };
    emptyLabel_ = empty;
    viewer_ = new ImageView(stack_);
    viewer_->setObjectName(QStringLiteral("ImgView321"));
    viewer_->SetWholePage(fWhole_->isChecked());
    // The link-aware edit: web, mail and file links in a plain text are shown and open on a click.
    textViewer_ = new ui::TRichEditWithLinks(stack_);
    textViewer_->setReadOnly(true);
    (new ui::TRTFoxPopupMenu(this))->AttachTo(textViewer_);
    grid->addWidget(emptyLabel_, 0, 0);
    grid->addWidget(viewer_, 0, 0);
    grid->addWidget(textViewer_, 0, 0);
    spinner_ = new ui::TCircularProgress(stack_);
    spinner_->resize(kSpinnerSize, kSpinnerSize);
    spinner_->SetInterval(100);
    spinner_->hide();
    textViewer_->hide();

    // The find bar over the page, hidden until Ctrl+F.
    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("FindBar"));
    auto *findLayout = new QHBoxLayout(findBar_);
    findLayout->setContentsMargins(4, 2, 4, 2);
    findLayout->setSpacing(4);
    findBox_ = new QLineEdit(findBar_);
    findBox_->setObjectName(QStringLiteral("FindBox"));
    findBox_->setPlaceholderText(QStringLiteral("Im Dokument suchen"));
    findCount_ = new QLabel(findBar_);
    findCount_->setObjectName(QStringLiteral("FindCount"));
    QToolButton *findPrior = makeButton(findBar_, QStringLiteral("▲"), QStringLiteral("Vorheriger Treffer (Umschalt+F3)"));
    QToolButton *findNext = makeButton(findBar_, QStringLiteral("▼"), QStringLiteral("Nächster Treffer (F3)"));
    QToolButton *findClose = makeButton(findBar_, QStringLiteral("✕"), QStringLiteral("Schließen (Esc)"));
    findLayout->addWidget(findBox_, 1);
    findLayout->addWidget(findCount_);
    for (QToolButton *b : {findPrior, findNext, findClose}) findLayout->addWidget(b);
    findBar_->hide();
    connect(findPrior, &QToolButton::clicked, this, [this] { FindNext(true); });
    connect(findNext, &QToolButton::clicked, this, [this] { FindNext(false); });
    connect(findClose, &QToolButton::clicked, this, [this] { closeFindBar(); });
    findBox_->installEventFilter(this);

    // The attachments line under the page, and the invoice one of them carries.
    attachmentsLine_ = new QWidget(this);
    attachmentsLine_->setObjectName(QStringLiteral("AttachmentsLine"));
    auto *attachmentsLayout = new QGridLayout(attachmentsLine_);
    attachmentsLayout->setContentsMargins(4, 2, 4, 2);
    auto *names = new QLabel(attachmentsLine_);
    names->setObjectName(QStringLiteral("AttachmentNames"));
    names->setTextFormat(Qt::PlainText);
    attachmentChoice_ = new QComboBox(attachmentsLine_);
    saveButton_ = new QPushButton(QStringLiteral("Speichern"), attachmentsLine_);
    openButton_ = new QPushButton(QStringLiteral("Öffnen"), attachmentsLine_);
    for (QPushButton *b : {saveButton_, openButton_}) b->setFocusPolicy(Qt::NoFocus);
    invoiceLine_ = new QLabel(attachmentsLine_);
    invoiceLine_->setObjectName(QStringLiteral("InvoiceLine"));
    invoiceLine_->setTextFormat(Qt::PlainText);
    invoiceLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    attachmentsLayout->addWidget(names, 0, 0);
    attachmentsLayout->addWidget(attachmentChoice_, 0, 1);
    attachmentsLayout->addWidget(saveButton_, 0, 2);
    attachmentsLayout->addWidget(openButton_, 0, 3);
    attachmentsLayout->addWidget(invoiceLine_, 1, 0, 1, 4);
    attachmentsLayout->setColumnStretch(0, 1);
    attachmentsLine_->hide();
    invoiceLine_->hide();
    connect(saveButton_, &QPushButton::clicked, this, [this] { attachmentAction(false); });
    connect(openButton_, &QPushButton::clicked, this, [this] { attachmentAction(true); });

    documents_ = new TDocumentRequests(this, options_.Transport ? options_.Transport : PipeTransport());
    if (!options_.Transport) documents_->SetServerRestart(ProgramServerRestart());
    wireTextLayer();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(findBar_);
    layout->addWidget(stack_, 1);
    layout->addWidget(attachmentsLine_);

    hlPageCount_->installEventFilter(this);
    viewer_->installEventFilter(this);
    pageBox_->installEventFilter(this);
    connect(pageBox_, &QLineEdit::editingFinished, pageBox_, &QWidget::hide);
    connect(fPage1_, &QToolButton::clicked, this, [this] { ShowPage(1); });
    connect(fPageLast_, &QToolButton::clicked, this, [this] { ShowPage(kLastPage); });
    connect(fPagePrior_, &QToolButton::clicked, this, [this] { ShowPage(currentPage_ - 1); });
    connect(fPageNext_, &QToolButton::clicked, this, [this] { ShowPage(currentPage_ + 1); });
    connect(fRotate_, &QToolButton::clicked, this, [this] { viewer_->Rotate90(); });
    connect(fFlip_, &QToolButton::clicked, this, [this] { viewer_->FlipVertical(); });
    connect(f100_, &QToolButton::clicked, this, [this] { viewer_->SetScale(1.0); });
    connect(fWhole_, &QToolButton::toggled, this, [this](bool whole) {
        viewer_->SetWholePage(whole);
        if (!options_.WholePageKey.empty()) foundation::WriteUserModeBool(options_.WholePageKey, whole);
    });
    // A run of zoom steps asks for one sharp page, once the zoom rests.
    sharpTimer_.setSingleShot(true);
    sharpTimer_.setInterval(kSharpDelayMs);
    connect(&sharpTimer_, &QTimer::timeout, this, &TPreviewPane::requestSharpPage);
    connect(viewer_, &ImageView::scaleChanged, this, [this] { sharpTimer_.start(); });
    connect(viewer_, &ImageView::doubleClicked, this, [this] {
        if (OnOpen) OnOpen();
    });
    textViewer_->OnHyperlinkClicked = [](int, int, const QString &link) {
        ui::Shell().ShellOpen(QStringLiteral("open"), linkTarget(link), true);
    };

    // A coarse timer may fire 5 % late; the preview follows the row after exactly its interval.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(options_.TimerInterval);
    connect(&timer_, &QTimer::timeout, this, &TPreviewPane::TimerViewTimer);
    UpdatePageButtons();
    timer_.start();
}

TPreviewPane::~TPreviewPane() { timer_.stop(); }

void TPreviewPane::DataRecordChanged()
{
    timer_.stop();
    // Another file: nothing of the last one stays in the pane while the timer waits.
    const TPreviewRow row = currentRow_();
    if (row.listEmpty || row.Path() != lastPath_) clearPreview();
    timer_.start();
}

void TPreviewPane::forgetDocument()
{
    pageCount_ = currentPage_ = 0;
    pageShown_ = false;
    pageArrived_ = false;
    sharpImage_.clear();
    clearTextLayer();
}

void TPreviewPane::clearPreview()
{
    lastPath_.clear();
    forgetDocument();
    findBar_->hide();
    passwordMissing_ = false;
    pageBox_->hide();
    viewer_->Clear();
    textViewer_->clear();
    showMessage(QString());
    UpdatePageButtons();
}

void TPreviewPane::status(const QString &html)
{
    if (OnStatusText) OnStatusText(html);
}

void TPreviewPane::TimerViewTimer()
{
    timer_.stop();
    const TPreviewRow row = currentRow_();
    if (row.listEmpty) {
        // Forgotten, so that the first row of a refilled list is previewed again.
        clearPreview();
        showMessage(options_.EmptyText);
    } else if (row.Path() != lastPath_) {
        // Only the emptied pane and the status label repaint before the file is opened: no other
        // input runs into the half-finished preview.
        clearPreview();
        stack_->repaint();
        const QString name = ui::HtmlQuote(row.fileName);
        status(QStringLiteral("<b>PDF laden … </b>") + name);
        lastPath_ = row.Path();
        ShowPreview(lastPath_);
        status(name);
    } else if (const TFileVersion now = versionOnDisk(); now != shownVersion_) {
        // Read anew once the change has rested for a tick: a file still being written is not
        // opened half-written again and again.
        if (now == changedVersion_)
            reloadFile(currentPage_);
        else
            changedVersion_ = now;
    }
    UpdatePageButtons();
    timer_.start();
}

TFileVersion TPreviewPane::versionOnDisk() const
{
    return lastPath_.endsWith(u'/') ? TFileVersion{} : FileVersionOf(platform::toStdString(lastPath_));
}

void TPreviewPane::ReloadIfChanged()
{
    if (fileChanged()) reloadFile(currentPage_);
}

void TPreviewPane::reloadFile(int page)
{
    const QString path = lastPath_;
    const QString query = findQuery_;
    const QStringList terms = findTerms_;
    forgetDocument();
    pageBox_->hide();
    openFile(path, std::max(page, 1));
    status(ui::HtmlQuote(currentRow_().fileName));
    // The find goes on over the new words; a file that is no PDF any more has none.
    if (pageCount_ < 1) {
        findBar_->hide();
    } else if (!query.isEmpty()) {
        startFind(query, terms);
        showFindCount();
    }
    UpdatePageButtons();
}

void TPreviewPane::showMessage(const QString &html)
{
    viewer_->hide();
    textViewer_->hide();
    spinner_->hide();
    emptyLabel_->SetHTMLText(html);
}

void TPreviewPane::resetPages()
{
    pageCount_ = currentPage_ = 0;
    UpdatePageButtons();
}

void TPreviewPane::ShowPreview(const QString &path) { openFile(path, 1); }

void TPreviewPane::openFile(const QString &path, int page)
{
    status(QString());
    passwordMissing_ = false;
    shownVersion_ = path.endsWith(u'/') ? TFileVersion{} : FileVersionOf(platform::toStdString(path));
    changedVersion_ = {};
    if (path.endsWith(u'/')) {
        pageShown_ = false;
        resetPages();
        showMessage(QStringLiteral("Ordner ") + ui::HtmlQuote(currentRow_().fileName));
        return;
    }
    const std::string file = platform::toStdString(path);
    if (!foundation::SafeFileExists(file)) {
        pageShown_ = false;
        resetPages();
        showMessage(QStringLiteral("Datei fehlt!"));
        return;
    }
    viewer_->show();
    try {
        pdf::TOpenFailure failure = pdf::TOpenFailure::None;
        std::string encryptionName;
        int pages = countPages(file, failure, encryptionName);
        pages = CapPageCount(pages, foundation::FileSizeByName(file));
        if (pages > 0) {
            pageCount_ = pages;
            currentPage_ = 1;
            {
                // A blank page until the first page arrives: the last file's page must not stand
                // for this one, least of all when this one fails.
                QImage blank(viewer_->IsEmpty() ? viewer_->viewport()->size().expandedTo(QSize(1, 1))
                                                : viewer_->Picture().size(),
                             QImage::Format_RGB32);
                blank.fill(Qt::white);
                viewer_->SetPicture(std::move(blank));
            }
            textViewer_->hide();
            emptyLabel_->SetHTMLText(QString());
            pageShown_ = true;
            requestPage(std::min(page, pageCount_));
            const std::string *password = passwords_->Find(file);
            documents_->RequestAttachments(file, password ? *password : std::string());
            return;
        }
        resetPages();
        pageShown_ = false;
        passwordMissing_ = needsPassword(failure);
        if (IsImageFile(file) && viewer_->LoadPicture(path)) {
            viewer_->FitToView();
            textViewer_->hide();
            spinner_->hide();
            UpdatePageButtons();
            return;
        }
        if (IsTextFile(file) && LoadTextPreview(*textViewer_->document(), file)) {
            viewer_->hide();
            spinner_->hide();
            textViewer_->show();
            UpdatePageButtons();
            return;
        }
        // A file that did not open as a PDF says why, when it is one or claims to be.
        const bool pdfName = QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
        switch (failure) {
        case pdf::TOpenFailure::PasswordNeeded:
        case pdf::TOpenFailure::PasswordWrong: showMessage(EncryptedPreviewText()); break;
        case pdf::TOpenFailure::EncryptionUnsupported:
            showMessage(UnsupportedEncryptionPreviewText(platform::toQString(encryptionName)));
            break;
        case pdf::TOpenFailure::Damaged: showMessage(DamagedPreviewText()); break;
        case pdf::TOpenFailure::NotPDF: showMessage(pdfName ? NotPdfPreviewText() : NoPreviewText()); break;
        default: showMessage(NoPreviewText()); break;
        }
    } catch (const std::exception &) {
        resetPages();
        pageShown_ = false;
        showMessage(NoPreviewText());
    }
    UpdatePageButtons();
}

std::optional<QString> TPreviewPane::askPassword(const QString &fileName, bool wrongBefore)
{
    if (options_.AskPassword) return options_.AskPassword(fileName, wrongBefore);
    return AskPdfPassword(this, fileName, wrongBefore);
}

int TPreviewPane::countPages(const std::string &file, pdf::TOpenFailure &failure, std::string &encryptionName)
{
    const std::string *known = passwords_->Find(file);
    const int pages = openPdf(file, known ? *known : std::string(), failure, encryptionName);
    // A password kept for this path no longer opens it (the file was replaced): asked for anew.
    if (known && needsPassword(failure)) passwords_->Forget(file);
    return pages;
}

void TPreviewPane::enterPassword()
{
    const QString path = lastPath_;
    const std::string file = platform::toStdString(path);
    const QString name = platform::toQString(std::filesystem::path(file).filename().string());
    // The preview waits while the question is open: no tick previews a row behind it.
    timer_.stop();
    const platform::ScopeExit restart([this] { timer_.start(); });
    for (bool wrong = false;; wrong = true) {
        const std::optional<QString> answer = askPassword(name, wrong);
        if (!answer) return;  // cancelled: the message and its links stay
        const std::string password = answer->toStdString();
        pdf::TOpenFailure failure = pdf::TOpenFailure::None;
        std::string encryptionName;
        openPdf(file, password, failure, encryptionName);
        if (!needsPassword(failure)) {
            passwords_->Remember(file, password);
            break;
        }
    }
    // The list may have moved on while the question was open: then the timer previews that row.
    const TPreviewRow row = currentRow_();
    if (row.listEmpty || row.Path() != path || lastPath_ != path) return;
    ShowPreview(path);
    status(ui::HtmlQuote(row.fileName));
    UpdatePageButtons();
}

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
    if (page > pageCount_) page = pageCount_;
    if (page < 1) return;
    currentPage_ = page;
    pageArrived_ = false;
    sharpImage_.clear();
    // Words, links and the selection belong to the page; the find goes on.
    words_.reset();
    links_.reset();
    selectFrom_ = selectTo_ = -1;
    spinner_->hide();
    placeSpinner();
    spinner_->SetPosition(0);
    ui::TProgressAppearance look = spinner_->Appearance();
    look.ActiveSegmentColor = options_.SpinnerColor;
    spinner_->SetAppearance(look);
    spinner_->show();
    spinner_->raise();
    const std::string path = platform::toStdString(currentRow_().Path());
    const std::string *password = passwords_->Find(path);
    preview_->RequestPageImage(path, page, Handle(), kPreviewDpi, "", kPageTimeoutMs, password ? *password : std::string());
    if (OnPageRequested) OnPageRequested();
}

void TPreviewPane::UpdatePageButtons()
{
    const int n = pageCount_, c = currentPage_;
    fPage1_->setEnabled(n >= 2 && c != 1);
    fPagePrior_->setEnabled(n > 1 && c > 1);
    fPageNext_->setEnabled(n > 1 && c < n);
    fPageLast_->setVisible(n > 1);
    if (n > 1) fPageLast_->setText(QString::number(n));
    fPageLast_->setEnabled(n > 1 && c < n);
    hlPageCount_->SetHTMLText(QStringLiteral("Seite <b>") + QString::number(c));
    hlPageCount_->setVisible(n > 1);
    hlPageCount_->setEnabled(true);
    const bool picture = !viewer_->IsEmpty() && !viewer_->isHidden();
    for (QToolButton *b : {f100_, fRotate_, fFlip_, fWhole_}) b->setEnabled(picture);
}

void TPreviewPane::EditPageNumber()
{
    if (pageCount_ < 2 || !hlPageCount_->isEnabled()) return;
    pageBox_->setText(QString::number(currentPage_));
    pageBox_->setGeometry(hlPageCount_->geometry());
    pageBox_->show();
    pageBox_->raise();
    pageBox_->selectAll();
    pageBox_->setFocus();
}

bool TPreviewPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewer_ && event->type() == QEvent::KeyPress) return viewerKey(*static_cast<QKeyEvent *>(event));
    if (watched == findBox_ && event->type() == QEvent::KeyPress) {
        auto &key = static_cast<QKeyEvent &>(*event);
        const bool shift = key.modifiers() & Qt::ShiftModifier;
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_F3) {
            FindNext(shift);
            return true;
        }
        if (key.key() == Qt::Key_Escape) {
            closeFindBar();
            return true;
        }
        return false;
    }
    if (watched == hlPageCount_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        EditPageNumber();
        return true;
    }
    if (watched == pageBox_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (!enter && key != Qt::Key_Escape) return false;
        // Escape leaves the box, not the window; Return with no number just closes it.
        event->accept();
        if (event->type() == QEvent::ShortcutOverride) return true;
        bool number = false;
        const int page = pageBox_->text().toInt(&number);
        pageBox_->hide();
        if (enter && number && pageCount_ > 0) ShowPage(std::clamp(page, 1, pageCount_));
        return true;
    }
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
    if (currentPage_ < pageCount_) ShowPage(currentPage_ + 1);
}

void TPreviewPane::priorPage()
{
    if (currentPage_ > 1) ShowPage(currentPage_ - 1);
}

void TPreviewPane::firstPage()
{
    if (currentPage_ != 1) ShowPage(1);
}

void TPreviewPane::lastPage()
{
    if (currentPage_ < pageCount_) ShowPage(kLastPage);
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
    const std::string *password = passwords_->Find(path);
    sharpDpi_ = dpi;
    sharpImage_ = preview_->PageImageName(path, currentPage_, dpi);
    preview_->RequestPageImage(path, currentPage_, Handle(), dpi, "", kPageTimeoutMs, password ? *password : std::string());
}

void TPreviewPane::DisablePageControls()
{
    for (QToolButton *b : {fPage1_, fPagePrior_, fPageNext_, fPageLast_, f100_, fRotate_, fFlip_, fWhole_})
        b->setEnabled(false);
    hlPageCount_->setEnabled(false);
    pageBox_->hide();
}

void TPreviewPane::SetEmptyText(const QString &text)
{
    options_.EmptyText = text;
    if (currentRow_().listEmpty) emptyLabel_->SetHTMLText(text);
}

bool TPreviewPane::event(QEvent *event)
{
    if (event->type() != platform::MessageEvent::eventType()) return QWidget::event(event);
    auto &message = static_cast<platform::MessageEvent &>(*event);
    TFilePreviewRecord rec;
    TThreadedFilePreview::DecodePreviewResult(message, rec);
    if (!rec.Valid) return true;
    const TPreviewRow row = currentRow_();
    if (row.listEmpty || platform::toQString(rec.PDFFileName) != row.Path()) return true;  // the user moved on
    const std::filesystem::path image = std::filesystem::path(rec.TempFileName).filename();
    if (!sharpImage_.empty() && (rec.RenderError || image == std::filesystem::path(sharpImage_).filename())) {
        // A sharp page that failed leaves the page as it is.
        if (!rec.RenderError) viewer_->SetSharpPicture(ImageView::ReadPicture(platform::toQString(rec.TempFileName)));
        sharpImage_.clear();
        return true;
    }
    // A page asked for earlier whose job was already running: the page now asked for follows.
    if (!rec.RenderError && pageCount_ > 0 &&
        image != std::filesystem::path(preview_->PageImageName(rec.PDFFileName, currentPage_)).filename())
        return true;
    pageResult(rec);
    return true;
}

void TPreviewPane::pageResult(const TFilePreviewRecord &rec)
{
    spinner_->hide();
    if (!rec.Error.empty()) {
        drawRenderError(pageFailureText(rec));
    } else if (rec.RenderError) {
        drawRenderError(platform::toQString(rec.RenderErrorText));
    } else if (!viewer_->LoadPicture(platform::toQString(rec.TempFileName))) {
        // Never the previous page under the new page number.
        drawRenderError(QStringLiteral("Keine Vorschau verfügbar!"));
    } else {
        pageArrived_ = true;
    }
    viewer_->SetScale(1.0);
    viewer_->FitToView();
    UpdatePageButtons();
    if (pageArrived_) requestPageText();
}

QString TPreviewPane::pageFailureText(const TFilePreviewRecord &rec)
{
    using F = foundation::RenderFailure;
    QString reason;
    switch (rec.ErrorKind) {
    case F::PasswordNeeded:
    case F::PasswordWrong:
        // The password kept no longer opens the file: the next preview offers to ask for it.
        passwords_->Forget(rec.PDFFileName);
        reason = QString::fromUtf8(kEncryptedReason);
        break;
    case F::NotPDF: reason = QString::fromUtf8(kNotPdfReason); break;
    case F::Damaged: reason = QString::fromUtf8(kDamagedReason); break;
    case F::EncryptionUnsupported: reason = QString::fromUtf8(kUnsupportedReason) + u'.'; break;
    case F::Other: reason = platform::toQString(rec.Error); break;
    }
    return QString::fromUtf8(kNoPreview) + u'\n' + reason;
}

void TPreviewPane::drawRenderError(const QString &text)
{
    QImage page(viewer_->IsEmpty() ? viewer_->viewport()->size().expandedTo(QSize(1, 1)) : viewer_->Picture().size(),
                QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(255, 0, 0));
        const QPoint at(page.width() / 10, page.height() / 10);
        // A reason without blanks (a path) is broken anywhere rather than cut off at the edge.
        QTextOption wrap(Qt::AlignLeft | Qt::AlignTop);
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter.drawText(QRectF(at, QSizeF(page.width() - at.x(), page.height() - at.y())), text, wrap);
    }
    viewer_->SetPicture(std::move(page));
    pageShown_ = false;
}

void TPreviewPane::openLinkClicked()
{
    const TPreviewRow row = currentRow_();
    if (row.listEmpty) return;
    ui::Shell().ShellOpen(QStringLiteral("open"), row.Path(), true);
}

void TPreviewPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (spinner_->isVisible()) placeSpinner();
}

}  // namespace explorer
