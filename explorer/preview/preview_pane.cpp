#include "explorer/preview/preview_pane.h"

#include "explorer/preview/image_view.h"
#include "explorer/preview/link_targets.h"
#include "explorer/preview/preview_attachments_line.h"
#include "explorer/preview/preview_files.h"
#include "explorer/preview/preview_form.h"
#include "explorer/preview/preview_invoice_line.h"
#include "explorer/preview/preview_invoice_view.h"
#include "explorer/preview/preview_messages.h"
#include "explorer/preview/preview_password_question.h"
#include "explorer/preview/preview_signatures.h"
#include "explorer/preview/signature_trust_folder.h"
#include "explorer/preview/preview_text_layer.h"
#include "explorer/service/document_service_restart.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "ui/circular_progress.h"
#include "ui/entry/rich_edit_with_links.h"
#include "ui/html_escape.h"
#include "ui/html_label.h"
#include "ui/menus/text_popup_menu.h"
#include "ui/message_box.h"
#include "ui/shell_services.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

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

// Whether the file claims to be a PDF: one that is none says so, any other file has no preview.
bool pdfName(const QString &path) { return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0; }

constexpr int kSpinnerSize = 130;
// How long the zoom rests before a sharp page is asked for.
constexpr int kSharpDelayMs = 300;

}  // namespace

QString TPreviewPane::NoPreviewText() { return NoPreviewMessage(); }
QString TPreviewPane::EncryptedPreviewText() { return EncryptedPreviewMessage(); }
QString TPreviewPane::NotPdfPreviewText() { return NotPdfPreviewMessage(); }
QString TPreviewPane::DamagedPreviewText() { return DamagedPreviewMessage(); }
QString TPreviewPane::UnsupportedEncryptionPreviewText(const QString &encryptionName)
{
    return UnsupportedEncryptionPreviewMessage(encryptionName);
}

TPreviewPane::TPreviewPane(RowCallback currentRow, TPreviewPaneOptions options, QWidget *parent)
    : QWidget(parent), currentRow_(std::move(currentRow)), options_(std::move(options))
{
    documents_ = new TDocumentService(this, options_.Transport ? options_.Transport : PipeTransport(), {},
                                      // Document requests a few at once, so that a find reads its bunches
                                      // of pages side by side on Pelmora's workers; thumbnails, the page
                                      // strip's, several at once, so that Pelmora makes a screen of them
                                      // side by side in one turn.
                                      TDocumentService::Lanes{1, 3, 4});
    // The real server is started again when it ended; a test's fake server is its own business.
    if (!options_.Transport) documents_->SetServerRestart(ProgramServerRestart());
    preview_ = std::make_unique<TThreadedFilePreview>(*documents_, options_.CacheFolder);
    preview_->KeepCache = options_.KeepCache;
    passwords_ = std::make_unique<TPreviewPasswordQuestion>(options_.Passwords, options_.AskPassword, this,
                                                            options_.PageCountBudget);
    document_ = new TPreviewDocument(ServiceAsker(*documents_),
                                     [this](const std::string &file) { return passwords_->PasswordFor(file); }, this);
    connect(documents_, &TDocumentService::replied, document_, &TPreviewDocument::Replied);

    bar_ = new TPreviewPageBar(options_.LastPageCaption, this);
    if (!options_.WholePageKey.empty())
        FWHOLE()->setChecked(foundation::ReadUserModeBool(options_.WholePageKey, false));
    buildViewers();
    buildFindBar();
    buildTextLayer();
    buildAttachmentsLine();
    buildInvoiceSwitch();
    buildOutline();
    buildHitList();
    buildSignatures();
    buildPageStrip();
    buildContinuousPages();
    buildForm();
    connect(documents_, &TDocumentService::pageArrived, this, &TPreviewPane::pageArrived);
    connect(document_, &TPreviewDocument::wordsArrived, this, &TPreviewPane::wordsArrived);
    connect(&document_->Find(), &TPreviewFind::hitPageWanted, this, &TPreviewPane::ShowPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(findBar_);
    layout->addWidget(invoiceSwitch_);
    layout->addWidget(signatureLine_);
    layout->addWidget(form_);
    layout->addWidget(split_, 1);
    layout->addWidget(attachments_);
    connectViewers();

    changeWatch_ = new TFileChangeWatch(this);
    // A coarse timer may fire 5 % late; the preview follows the row after exactly its interval.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(options_.TimerInterval);
    connect(&timer_, &QTimer::timeout, this, &TPreviewPane::TimerViewTimer);
    UpdatePageButtons();
    timer_.start();
}

void TPreviewPane::buildViewers()
{
    // Below: the message label behind the two viewers, all in one cell; the spinner floats.
    stack_ = new QWidget(this);
    auto *grid = new QGridLayout(stack_);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *empty = new TMessageLabel(stack_);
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
        else if (document_->PasswordMissing() && (href.isEmpty() || href == QLatin1String(kPasswordHref)))
            enterPassword();
    };
    emptyLabel_ = empty;
    viewer_ = new ImageView(stack_);
    viewer_->setObjectName(QStringLiteral("ImgView321"));
    viewer_->SetWholePage(FWHOLE()->isChecked());
    // The link-aware edit: web, mail and file links in a plain text are shown and open on a click.
    textViewer_ = new ui::TRichEditWithLinks(stack_);
    textViewer_->setReadOnly(true);
    (new ui::TRTFoxPopupMenu(this))->AttachTo(textViewer_);
    grid->addWidget(emptyLabel_, 0, 0);
    grid->addWidget(viewer_, 0, 0);
    grid->addWidget(textViewer_, 0, 0);
    invoiceView_ = new TPreviewInvoiceView(stack_);
    invoiceView_->OnStatus = [this](const QString &html) { status(html); };
    grid->addWidget(invoiceView_, 0, 0);
    spinner_ = new ui::TCircularProgress(stack_);
    spinner_->resize(kSpinnerSize, kSpinnerSize);
    spinner_->SetInterval(100);
    spinner_->hide();
    // Its turns run only while it shows: a hidden spinner would wake the window ten times a
    // second for nothing.
    spinner_->setEnabled(false);
    spinner_->installEventFilter(this);
    textViewer_->hide();
}

void TPreviewPane::buildFindBar()
{
    // The find bar over the page, hidden until Ctrl+F.
    TPreviewFindBar::Host find;
    find.closed = [this] { viewer_->setFocus(); };
    find.refresh = [this] { ReloadIfChanged(); };
    findBar_ = new TPreviewFindBar(*document_, std::move(find), this);
    connect(findBar_, &TPreviewFindBar::used, this, &TPreviewPane::findUsed);
    connect(findBar_, &TPreviewFindBar::shownChanged, this, &TPreviewPane::updateOverlays);
}

void TPreviewPane::buildTextLayer()
{
    // The words and links over the page.
    TPreviewTextLayer::Host text;
    text.shownPage = [this] { return pageArrived_ ? document_->CurrentPage() : 0; };
    text.hover = [this](const std::optional<QString> &link) {
        status(ui::HtmlQuote(link ? *link : currentRow_().fileName));
    };
    text.follow = [this](const foundation::PageLink &link) { FollowLink(link); };
    text.hitsShown = [this] { return findBar_->IsOpen(); };
    text_ = std::make_unique<TPreviewTextLayer>(*viewer_, *document_, std::move(text));
}

void TPreviewPane::buildAttachmentsLine()
{
    // The attachments line under the page, and the invoice one of them carries.
    TPreviewAttachmentsLine::Host line;
    line.requestBytes = [this](int index) { return document_->AskAttachment(index); };
    line.listCurrent = [this] {
        if (!fileChanged()) return true;
        reloadFile(document_->CurrentPage());
        return false;
    };
    line.status = [this](const QString &html) { status(html); };
    line.ask = [this](const QString &question) { return ask(question); };
    line.askSaveName = options_.AskSaveName;
    line.folder = [this] { return QFileInfo(currentRow_().Path()).absolutePath(); };
    line.forgetFile = [this](const std::string &file) { documents_->ForgetFile(file); };
    attachments_ = new TPreviewAttachmentsLine(std::move(line), this);
    attachments_->InvoiceReader().OnRead = [this](const TInvoiceReading &reading) {
        noInvoiceText_.clear();
        document_->SetInvoice(reading);
    };
    attachments_->InvoiceReader().OnNoInvoice = [this] {
        if (!noInvoiceText_.isEmpty()) showMessage(std::exchange(noInvoiceText_, QString()));
    };
    connect(document_, &TPreviewDocument::invoiceRead, this, &TPreviewPane::invoiceRead);
    connect(document_, &TPreviewDocument::attachmentsArrived, attachments_, &TPreviewAttachmentsLine::ShowList);
    connect(document_, &TPreviewDocument::attachmentArrived, attachments_, &TPreviewAttachmentsLine::BytesArrived);
}

void TPreviewPane::buildInvoiceSwitch()
{
    invoiceSwitch_ = new QWidget(this);
    invoiceSwitch_->setObjectName(QStringLiteral("InvoiceSwitch"));
    auto *layout = new QHBoxLayout(invoiceSwitch_);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *group = new QButtonGroup(invoiceSwitch_);
    for (QToolButton **button : {&pageButton_, &dataButton_}) {
        *button = new QToolButton(invoiceSwitch_);
        (*button)->setCheckable(true);
        (*button)->setToolButtonStyle(Qt::ToolButtonTextOnly);
        (*button)->setFocusPolicy(Qt::NoFocus);
        group->addButton(*button);
        layout->addWidget(*button);
    }
    pageButton_->setText(QStringLiteral("Seite"));
    pageButton_->setObjectName(QStringLiteral("InvoicePage"));
    dataButton_->setText(QStringLiteral("Rechnungsdaten"));
    dataButton_->setObjectName(QStringLiteral("InvoiceDataButton"));
    pageButton_->setChecked(true);
    layout->addStretch(1);
    invoiceSwitch_->hide();
    connect(dataButton_, &QToolButton::toggled, this, &TPreviewPane::showInvoiceData);
}

void TPreviewPane::ToggleInvoiceData()
{
    if (invoiceSwitch_->isHidden()) return;
    (dataButton_->isChecked() ? pageButton_ : dataButton_)->click();
}

void TPreviewPane::showInvoiceData(bool data)
{
    if (!invoiceView_->HasInvoice() || !pageShown_) return;
    invoiceView_->setVisible(data);
    viewer_->setVisible(!data);
}

void TPreviewPane::connectViewers()
{
    viewer_->installEventFilter(this);
    connect(bar_, &TPreviewPageBar::pageAsked, this, &TPreviewPane::ShowPage);
    connect(FROTATE(), &QToolButton::clicked, this, [this] { viewer_->Rotate90(); });
    connect(FFLIP(), &QToolButton::clicked, this, [this] { viewer_->FlipVertical(); });
    connect(F100(), &QToolButton::clicked, this, [this] { viewer_->SetScale(1.0); });
    connect(FWHOLE(), &QToolButton::toggled, this, [this](bool whole) {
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
}

TPreviewPane::~TPreviewPane() { timer_.stop(); }

TPdfPasswords &TPreviewPane::Passwords() { return passwords_->Passwords(); }

std::string TPreviewPane::password() const
{
    return passwords_->PasswordFor(platform::toStdString(currentRow_().Path()));
}

const std::optional<foundation::PageWords> &TPreviewPane::PageWordsShown() const { return text_->Words(); }
const std::optional<foundation::PageLinks> &TPreviewPane::PageLinksShown() const { return text_->Links(); }
const std::vector<foundation::AttachmentInfo> &TPreviewPane::Attachments() const { return attachments_->Attachments(); }
QWidget *TPreviewPane::AttachmentsLine() const { return attachments_; }
QPushButton *TPreviewPane::SaveButton() const { return attachments_->SaveButton(); }
QPushButton *TPreviewPane::OpenButton() const { return attachments_->OpenButton(); }
QLabel *TPreviewPane::InvoiceLine() const { return attachments_->InvoiceLine(); }

void TPreviewPane::DataRecordChanged()
{
    timer_.stop();
    // Another file: nothing of the last one stays in the pane while the timer waits.
    const TPreviewRow row = currentRow_();
    if (row.listEmpty || row.Path() != lastPath_) clearPreview();
    // An empty list says so at once: the list is redrawn again and again while its columns fill
    // (the facts of a folder come from the index later), and the text would blink each time.
    if (row.listEmpty) showMessage(options_.EmptyText);
    timer_.start();
}

void TPreviewPane::forgetDocument()
{
    pageShown_ = false;
    pageArrived_ = false;
    sharpImage_.clear();
    factWaits_.reset();
    noInvoiceText_.clear();
    document_->Forget();
    text_->Clear();
    attachments_->Clear();
    invoiceView_->Clear();
    invoiceToCompare_.reset();
    invoiceSwitch_->hide();
    stripDocument();
    continuousForget();
}

void TPreviewPane::clearPreview()
{
    lastPath_.clear();
    forgetDocument();
    form_->ClearNotice();
    findBar_->hide();
    bar_->HidePageBox();
    viewer_->Clear();
    textViewer_->clear();
    showMessage(QString());
    UpdatePageButtons();
}

void TPreviewPane::status(const QString &html)
{
    if (OnStatusText) OnStatusText(html);
}

bool TPreviewPane::ask(const QString &question)
{
    return options_.Ask ? options_.Ask(question) : ui::AskQuestionBox(question);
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
    } else if (changeWatch_->MayHaveChanged()) {
        // Read anew once the change has rested for a tick: a file still being written is not
        // opened half-written again and again. Looked at only after a notification, so a tick
        // at rest reads nothing.
        if (const TFileVersion now = versionOnDisk(); now == document_->Version())
            changeWatch_->Settled();
        else if (now == changedVersion_)
            reloadFile(document_->CurrentPage());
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
    if (fileChanged()) reloadFile(document_->CurrentPage());
}

void TPreviewPane::reloadFile(int page)
{
    const QString path = lastPath_;
    const TFindQuery find = document_->Find().Query();
    forgetDocument();
    bar_->HidePageBox();
    openFile(path, std::max(page, 1));
    status(ui::HtmlQuote(currentRow_().fileName));
    // The find goes on over the new words; a file that is no PDF any more has none.
    if (document_->PageCount() < 1)
        findBar_->hide();
    else
        document_->Find().Start(find);
    UpdatePageButtons();
}

void TPreviewPane::showMessage(const QString &html)
{
    continuousForget();
    viewer_->hide();
    textViewer_->hide();
    spinner_->hide();
    emptyLabel_->SetHTMLText(html);
}

void TPreviewPane::resetPages() { UpdatePageButtons(); }

void TPreviewPane::ShowPreview(const QString &path) { openFile(path, 1); }

void TPreviewPane::openFile(const QString &path, int page)
{
    status(QString());
    // Followed before the version is read: a change right after the reading is not missed.
    changeWatch_->Follow(path.endsWith(u'/') ? QString() : path);
    if (path.endsWith(u'/'))
        document_->Open({}, {});
    else
        document_->Open(platform::toStdString(path), FileVersionOf(platform::toStdString(path)));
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
    if (IsXmlNoPdf(file)) {
        // Read as the e-invoice it likely is, the pane blank meanwhile: no PDF engine is asked, and
        // no "no preview" stands before the invoice. One that holds none gets the PDF engine's
        // message for a file that is no PDF.
        resetPages();
        pageShown_ = false;
        showMessage(QString());
        noInvoiceText_ = pdfName(path) ? NotPdfPreviewText() : NoPreviewText();
        attachments_->InvoiceReader().ReadFile(file);
        UpdatePageButtons();
        return;
    }
    viewer_->show();
    try {
        const TPdfOpening opening = passwords_->Open(file);
        if (opening.overBudget) {
            // Too costly to count here: the render server shows the first page, or says why not.
            showPdf(1, true, 1);
            UpdatePageButtons();
            return;
        }
        if (const int pages = CapPageCount(opening.pages, foundation::FileSizeByName(file)); pages > 0) {
            showPdf(pages, false, page);
            return;
        }
        resetPages();
        pageShown_ = false;
        document_->SetPasswordMissing(NeedsPassword(opening.failure));
        if (IsImageFile(file) && viewer_->LoadPicture(path)) {
            viewer_->FitToView();
            textViewer_->hide();
            spinner_->hide();
            UpdatePageButtons();
            return;
        }
        // A bare XML e-invoice shows as the readable invoice once it is read, whatever its name.
        attachments_->InvoiceReader().ReadFile(file);
        if (IsTextFile(file) && LoadTextPreview(*textViewer_->document(), file)) {
            viewer_->hide();
            spinner_->hide();
            textViewer_->show();
            UpdatePageButtons();
            return;
        }
        // A file that did not open as a PDF says why, when it is one or claims to be.
        switch (opening.failure) {
        case pdf::TOpenFailure::PasswordNeeded:
        case pdf::TOpenFailure::PasswordWrong: showMessage(EncryptedPreviewText()); break;
        case pdf::TOpenFailure::EncryptionUnsupported:
            showMessage(UnsupportedEncryptionPreviewText(platform::toQString(opening.encryptionName)));
            break;
        case pdf::TOpenFailure::Damaged: showMessage(DamagedPreviewText()); break;
        case pdf::TOpenFailure::NotPDF: showMessage(pdfName(path) ? NotPdfPreviewText() : NoPreviewText()); break;
        default: showMessage(NoPreviewText()); break;
        }
    } catch (const std::exception &) {
        resetPages();
        pageShown_ = false;
        showMessage(NoPreviewText());
    }
    UpdatePageButtons();
}

void TPreviewPane::showPdf(int pages, bool unknown, int page)
{
    document_->SetPdf(pages, unknown);
    {
        // A blank page until the first page arrives: the last file's page must not stand for this
        // one, least of all when this one fails.
        QImage blank(viewer_->IsEmpty() ? viewer_->viewport()->size().expandedTo(QSize(1, 1)) : viewer_->Picture().size(),
                     QImage::Format_RGB32);
        blank.fill(Qt::white);
        viewer_->SetPicture(std::move(blank));
    }
    textViewer_->hide();
    emptyLabel_->SetHTMLText(QString());
    pageShown_ = true;
    requestPage(std::min(page, pages));
    // Read for every file, so that a folder named in the settings counts from the next file on.
    document_->AskParts(foundation::ReadUserModeString(kSignatureTrustFolderKey, ""));
    if (OutlineOpen()) document_->AskOutline();
    stripDocument();
}

void TPreviewPane::enterPassword()
{
    const QString path = lastPath_;
    // The preview waits while the question is open: no tick previews a row behind it.
    timer_.stop();
    const platform::ScopeExit restart([this] { timer_.start(); });
    if (!passwords_->Ask(platform::toStdString(path))) return;  // cancelled: the message and its links stay
    // The list may have moved on while the question was open: then the timer previews that row.
    const TPreviewRow row = currentRow_();
    if (row.listEmpty || row.Path() != path || lastPath_ != path) return;
    ShowPreview(path);
    status(ui::HtmlQuote(row.fileName));
    UpdatePageButtons();
}

void TPreviewPane::SetEmptyText(const QString &text)
{
    options_.EmptyText = text;
    if (currentRow_().listEmpty) emptyLabel_->SetHTMLText(text);
}

void TPreviewPane::pageArrived(const TFilePreviewRecord &rec)
{
    const TPreviewRow row = currentRow_();
    if (row.listEmpty || platform::toQString(rec.PDFFileName) != row.Path()) return;  // the user moved on
    if (continuousPageArrived(rec)) return;
    const std::filesystem::path image = std::filesystem::path(rec.TempFileName).filename();
    if (!sharpImage_.empty() && (rec.RenderError || image == std::filesystem::path(sharpImage_).filename())) {
        // A sharp page that failed leaves the page as it is.
        if (!rec.RenderError) viewer_->SetSharpPicture(ImageView::ReadPicture(platform::toQString(rec.TempFileName)));
        sharpImage_.clear();
        return;
    }
    // A page asked for earlier whose request was already running: the page now asked for follows.
    if (!rec.RenderError && document_->PageCount() > 0 &&
        image != std::filesystem::path(preview_->PageImageName(rec.PDFFileName, document_->CurrentPage())).filename())
        return;
    pageResult(rec);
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
    outlinePageShown();
    continuousPageShown();
    form_->ShowPage(pageArrived_ ? document_->CurrentPage() : 0);
    if (!pageArrived_) return;
    // The text layer: the page's words and links, once its image is there.
    text_->PageShown();
    document_->AskPageText(document_->CurrentPage());
}

QString TPreviewPane::pageFailureText(const TFilePreviewRecord &rec)
{
    // The password kept no longer opens the file: the next preview offers to ask for it.
    if (rec.ErrorKind == foundation::RenderFailure::PasswordNeeded || rec.ErrorKind == foundation::RenderFailure::PasswordWrong)
        Passwords().Forget(rec.PDFFileName);
    return PageFailureText(rec.ErrorKind, rec.Error);
}

void TPreviewPane::drawRenderError(const QString &text)
{
    viewer_->SetPicture(RenderErrorPicture(
        viewer_->IsEmpty() ? viewer_->viewport()->size().expandedTo(QSize(1, 1)) : viewer_->Picture().size(), text));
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

// ---- The text layer, the find and the attachments: what the service answers goes to its part.

void TPreviewPane::updateOverlays() { text_->UpdateMarks(); }

void TPreviewPane::wordsArrived(const std::vector<foundation::PageWords> &pages)
{
    compareInvoicePages();
    if (const std::optional<bool> bring = factWaits_; bring && text_->FactMark() &&
        std::any_of(pages.begin(), pages.end(),
                    [&](const foundation::PageWords &page) { return page.page == text_->FactMark()->page; })) {
        factWaits_.reset();
        continuousFactMark(*bring);
    }
}

QString TPreviewPane::SelectedText() const { return text_->SelectedText(); }

void TPreviewPane::FollowLink(const foundation::PageLink &link)
{
    const TLinkAction action = LinkAction(link, document_->PageCount());
    switch (action.kind) {
    case TLinkAction::OpenUri: ui::Shell().ShellOpen(QStringLiteral("open"), action.uri, false); break;
    case TLinkAction::GoToPage: ShowPage(action.page); break;
    case TLinkAction::Nothing:
        if (!action.reason.isEmpty()) status(ui::HtmlQuote(action.reason));
        break;
    }
}

bool TPreviewPane::TakeKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Escape && FindBarOpen()) {
        findBar_->Close();
        return true;
    }
    if (ctrl && key == Qt::Key_C && !SelectedText().isEmpty()) {
        QGuiApplication::clipboard()->setText(SelectedText());
        return true;
    }
    if (ctrl && key == Qt::Key_F && document_->PageCount() > 0) {
        OpenFindBar();
        return true;
    }
    if (key == Qt::Key_F3 && !ctrl) return FindNext(modifiers & Qt::ShiftModifier);
    if (ctrl && key == Qt::Key_S && form_->Modified()) {
        SaveForm(false);
        return true;
    }
    if (key == Qt::Key_F4 && !ctrl && FOUTLINE()->isEnabled()) {
        ToggleOutline();
        return true;
    }
    if (key == Qt::Key_F12 && !ctrl && bar_->FSTRIP()->isEnabled()) {
        TogglePageStrip();
        return true;
    }
    if (key == Qt::Key_F11 && !ctrl && bar_->FCONTINUOUS()->isEnabled()) {
        ToggleContinuous();
        return true;
    }
    return false;
}

void TPreviewPane::OpenFindBar() { findBar_->Open(); }

bool TPreviewPane::FindNext(bool backwards) { return findBar_->Next(backwards); }

void TPreviewPane::MarkFind(const TFindQuery &find)
{
    ReloadIfChanged();
    if (document_->PageCount() < 1 || find.Empty()) return;
    findBar_->Mark(find);
}

}  // namespace explorer
