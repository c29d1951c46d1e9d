#include "explorer/preview/preview_pane.h"

#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/continuous_pages_view.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_attachments_line.h"
#include "explorer/preview/preview_fact_mark.h"
#include "explorer/preview/preview_files.h"
#include "explorer/preview/preview_form.h"
#include "explorer/preview/preview_form_layer.h"
#include "explorer/preview/preview_invoice_line.h"
#include "explorer/preview/preview_invoice_switch.h"
#include "explorer/preview/preview_invoice_view.h"
#include "explorer/preview/preview_messages.h"
#include "explorer/preview/preview_password_question.h"
#include "explorer/preview/preview_side_panels.h"
#include "explorer/preview/preview_signature_view.h"
#include "explorer/preview/preview_signatures.h"
#include "explorer/preview/preview_text_layer.h"
#include "explorer/preview/signature_trust_folder.h"
#include "explorer/service/document_service_restart.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "ui/circular_progress.h"
#include "ui/entry/rich_edit_with_links.h"
#include "ui/html_escape.h"
#include "ui/menus/text_popup_menu.h"
#include "ui/message_box.h"
#include "ui/shell_services.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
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

// The version on disk of the shown file now (none for a folder).
TFileVersion VersionOnDisk(const QString &path)
{
    return path.endsWith(u'/') ? TFileVersion{} : FileVersionOf(platform::toStdString(path));
}

// The message behind the page view, in the preview's large grey letters.
TMessageLabel *MakeMessageLabel(QWidget *parent)
{
    auto *label = new TMessageLabel(parent);
    label->SetColor(platform::clWindow);
    label->SetBorderWidth(12);
    label->SetFontColor(platform::clGray);
    QFont font = label->font();
    font.setPointSize(18);
    font.setBold(true);
    label->setFont(font);
    label->SetHTMLText(NoPreviewMessage());
    return label;
}

// The link-aware edit: web, mail and file links in a plain text are shown and open on a click.
ui::TRichEditWithLinks *MakeTextViewer(QWidget *parent, QWidget *menuOwner)
{
    auto *text = new ui::TRichEditWithLinks(parent);
    text->setReadOnly(true);
    (new ui::TRTFoxPopupMenu(menuOwner))->AttachTo(text);
    text->OnHyperlinkClicked = [](int, int, const QString &link) {
        ui::Shell().ShellOpen(QStringLiteral("open"), linkTarget(link), true);
    };
    text->hide();
    return text;
}

}  // namespace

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
    context_ = std::make_unique<TPreviewContext>(TPreviewContext{
        *document_, *preview_, passwords_->Passwords(), options_, *this, timer_, currentRow_,
        [this] { return lastPath_; },
        [this] { return passwords_->PasswordFor(platform::toStdString(currentRow_().Path())); },
        [this](const QString &html) {
            if (OnStatusText) OnStatusText(html);
        },
        [this](int page) { ShowPage(page); }, [this](int page) { pageView_->Request(page); },
        [this] { UpdatePageButtons(); },
        [](const QString &path, QWidget *parent) -> QWidget * {
            const QFileInfo info(path);
            const QString folder = info.absolutePath() + u'/', name = info.fileName();
            TPreviewPaneOptions options;
            options.EmptyText = QString();
            auto *pane = new TPreviewPane([folder, name] { return TPreviewRow{false, folder, name}; }, std::move(options),
                                          parent);
            pane->ShowPreview(info.absoluteFilePath());
            return pane;
        }});

    // Made in the order of the focus chain: the page bar, the page's cell, the find bar, the
    // attachments line, the panels beside the page.
    bar_ = new TPreviewPageBar(options_.LastPageCaption, this);
    // The page's cell: the message behind the page, the text and the invoice, the spinner over
    // them, the continuous pages over the page.
    stack_ = new QWidget(this);
    auto *grid = new QGridLayout(stack_);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *message = MakeMessageLabel(stack_);
    message->OnClick = [this](const QString &href) {
        if (href == QLatin1String(kOpenHref)) {
            if (const TPreviewRow row = currentRow_(); !row.listEmpty)
                ui::Shell().ShellOpen(QStringLiteral("open"), row.Path(), true);
        } else if (document_->PasswordMissing() && (href.isEmpty() || href == QLatin1String(kPasswordHref))) {
            enterPassword();
        }
    };
    emptyLabel_ = message;
    grid->addWidget(emptyLabel_, 0, 0);
    pageView_ = new TPreviewPageView(*context_, *bar_, [this] { return findBar_->IsOpen(); }, *stack_);
    grid->addWidget(pageView_->Viewer(), 0, 0);
    textViewer_ = MakeTextViewer(stack_, this);
    grid->addWidget(textViewer_, 0, 0);
    invoice_ = new TPreviewInvoiceSwitch(*context_, *pageView_, *textViewer_, *stack_, this);
    TPreviewFindBar::Host find;
    find.closed = [this] { pageView_->Viewer()->setFocus(); };
    find.refresh = [this] { ReloadIfChanged(); };
    findBar_ = new TPreviewFindBar(*document_, std::move(find), this);
    connect(findBar_, &TPreviewFindBar::shownChanged, this, [this] { pageView_->Text().UpdateMarks(); });

    // The attachments line under the page, and the invoice one of them carries.
    TPreviewAttachmentsLine::Host line;
    line.requestBytes = [this](int index) { return document_->AskAttachment(index); };
    line.listCurrent = [this] {
        if (!fileChanged()) return true;
        reloadFile(document_->CurrentPage());
        return false;
    };
    line.status = context_->status;
    line.ask = [this](const QString &question) { return options_.Ask ? options_.Ask(question) : ui::AskQuestionBox(question); };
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
    connect(document_, &TPreviewDocument::attachmentsArrived, attachments_, &TPreviewAttachmentsLine::ShowList);
    connect(document_, &TPreviewDocument::attachmentArrived, attachments_, &TPreviewAttachmentsLine::BytesArrived);

    panels_ = new TPreviewSidePanels(*context_, *bar_, *findBar_, *pageView_, *stack_);
    signatures_ = new TPreviewSignatureView(*context_, *panels_->Splitter(), *stack_);
    continuous_ = new TContinuousPagesView(*context_, *bar_, *pageView_, *stack_, *invoice_->View());
    facts_ = new TPreviewFactMark(*context_, pageView_->Text(), *continuous_, this);

    // What the views tell each other goes through the document but for these few signals.
    connect(documents_, &TDocumentService::pageArrived, this, [this](const TFilePreviewRecord &rec) {
        const TPreviewRow row = currentRow_();
        if (row.listEmpty || platform::toQString(rec.PDFFileName) != row.Path()) return;  // the user moved on
        if (!continuous_->Arrived(rec)) pageView_->Arrived(rec);
    });
    connect(pageView_, &TPreviewPageView::pageShown, this, &TPreviewPane::UpdatePageButtons);
    connect(pageView_, &TPreviewPageView::pageShown, panels_, &TPreviewSidePanels::PageShown);
    connect(pageView_, &TPreviewPageView::pageShown, continuous_, &TContinuousPagesView::PageShown);
    connect(pageView_, &TPreviewPageView::pageRequested, this, [this] {
        if (OnPageRequested) OnPageRequested();
    });
    connect(pageView_->Viewer(), &ImageView::doubleClicked, this, [this] {
        if (OnOpen) OnOpen();
    });
    // The form's editors follow the page once the page's other views have.
    form_ = new TPreviewFormLayer(*context_, *pageView_);
    connect(continuous_, &TContinuousPagesView::pageScrolled, this, &TPreviewPane::UpdatePageButtons);
    connect(continuous_, &TContinuousPagesView::pageScrolled, panels_, &TPreviewSidePanels::MarkPage);
    connect(form_, &TPreviewFormLayer::fileSaved, this, [this](const QString &path) {
        if (OnFileSaved) OnFileSaved(path);
        // The file grew by the values: the pane reads it anew, and the form from it.
        ReloadIfChanged();
    });
    connect(bar_, &TPreviewPageBar::pageAsked, this, &TPreviewPane::ShowPage);
    connect(findBar_, &TPreviewFindBar::used, this, &TPreviewPane::findUsed);
    connect(&document_->Find(), &TPreviewFind::hitPageWanted, this, &TPreviewPane::ShowPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(findBar_);
    layout->addWidget(invoice_);
    layout->addWidget(signatures_->Line());
    layout->addWidget(form_->Form());
    layout->addWidget(panels_->Splitter(), 1);
    layout->addWidget(attachments_);

    changeWatch_ = new TFileChangeWatch(this);
    // A coarse timer may fire 5 % late; the preview follows the row after exactly its interval.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(options_.TimerInterval);
    connect(&timer_, &QTimer::timeout, this, &TPreviewPane::TimerViewTimer);
    UpdatePageButtons();
    timer_.start();
}

TPreviewPane::~TPreviewPane() { timer_.stop(); }

TPdfPasswords &TPreviewPane::Passwords() { return passwords_->Passwords(); }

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
    pageView_->Forget();
    noInvoiceText_.clear();
    // The views that observe the document forget with it.
    document_->Forget();
    attachments_->Clear();
    continuous_->Forget();
}

void TPreviewPane::clearPreview()
{
    lastPath_.clear();
    forgetDocument();
    form_->Form()->ClearNotice();
    findBar_->hide();
    bar_->HidePageBox();
    pageView_->Viewer()->Clear();
    textViewer_->clear();
    showMessage(QString());
    UpdatePageButtons();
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
        context_->status(QStringLiteral("<b>PDF laden … </b>") + name);
        lastPath_ = row.Path();
        ShowPreview(lastPath_);
        context_->status(name);
    } else if (changeWatch_->MayHaveChanged()) {
        // Read anew once the change has rested for a tick: a file still being written is not
        // opened half-written again and again. Looked at only after a notification, so a tick
        // at rest reads nothing.
        if (const TFileVersion now = VersionOnDisk(lastPath_); now == document_->Version())
            changeWatch_->Settled();
        else if (now == changedVersion_)
            reloadFile(document_->CurrentPage());
        else
            changedVersion_ = now;
    }
    UpdatePageButtons();
    timer_.start();
}

bool TPreviewPane::fileChanged() const
{
    return !lastPath_.isEmpty() && VersionOnDisk(lastPath_) != document_->Version();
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
    context_->status(ui::HtmlQuote(currentRow_().fileName));
    // The find goes on over the new words; a file that is no PDF any more has none.
    if (document_->PageCount() < 1)
        findBar_->hide();
    else
        document_->Find().Start(find);
    UpdatePageButtons();
}

void TPreviewPane::showMessage(const QString &html)
{
    continuous_->Forget();
    pageView_->Viewer()->hide();
    textViewer_->hide();
    pageView_->Spinner()->hide();
    emptyLabel_->SetHTMLText(html);
}

void TPreviewPane::ShowPreview(const QString &path) { openFile(path, 1); }

void TPreviewPane::openFile(const QString &path, int page)
{
    context_->status(QString());
    // Followed before the version is read: a change right after the reading is not missed.
    changeWatch_->Follow(path.endsWith(u'/') ? QString() : path);
    if (path.endsWith(u'/'))
        document_->Open({}, {});
    else
        document_->Open(platform::toStdString(path), FileVersionOf(platform::toStdString(path)));
    changedVersion_ = {};
    if (path.endsWith(u'/')) {
        pageView_->NoPage();
        UpdatePageButtons();
        showMessage(QStringLiteral("Ordner ") + ui::HtmlQuote(currentRow_().fileName));
        return;
    }
    const std::string file = platform::toStdString(path);
    if (!foundation::SafeFileExists(file)) {
        pageView_->NoPage();
        UpdatePageButtons();
        showMessage(QStringLiteral("Datei fehlt!"));
        return;
    }
    ImageView &viewer = *pageView_->Viewer();
    if (IsXmlNoPdf(file)) {
        // Read as the e-invoice it likely is, the pane blank meanwhile: no PDF engine is asked, and
        // no "no preview" stands before the invoice. One that holds none gets the PDF engine's
        // message for a file that is no PDF.
        UpdatePageButtons();
        pageView_->NoPage();
        showMessage(QString());
        noInvoiceText_ = pdfName(path) ? NotPdfPreviewMessage() : NoPreviewMessage();
        attachments_->InvoiceReader().ReadFile(file);
        UpdatePageButtons();
        return;
    }
    viewer.show();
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
        UpdatePageButtons();
        pageView_->NoPage();
        document_->SetPasswordMissing(NeedsPassword(opening.failure));
        if (IsImageFile(file) && viewer.LoadPicture(path)) {
            viewer.FitToView();
            textViewer_->hide();
            pageView_->Spinner()->hide();
            UpdatePageButtons();
            return;
        }
        // A bare XML e-invoice shows as the readable invoice once it is read, whatever its name.
        attachments_->InvoiceReader().ReadFile(file);
        if (IsTextFile(file) && LoadTextPreview(*textViewer_->document(), file)) {
            viewer.hide();
            pageView_->Spinner()->hide();
            textViewer_->show();
            UpdatePageButtons();
            return;
        }
        // A file that did not open as a PDF says why, when it is one or claims to be.
        switch (opening.failure) {
        case pdf::TOpenFailure::PasswordNeeded:
        case pdf::TOpenFailure::PasswordWrong: showMessage(EncryptedPreviewMessage()); break;
        case pdf::TOpenFailure::EncryptionUnsupported:
            showMessage(UnsupportedEncryptionPreviewMessage(platform::toQString(opening.encryptionName)));
            break;
        case pdf::TOpenFailure::Damaged: showMessage(DamagedPreviewMessage()); break;
        case pdf::TOpenFailure::NotPDF: showMessage(pdfName(path) ? NotPdfPreviewMessage() : NoPreviewMessage()); break;
        default: showMessage(NoPreviewMessage()); break;
        }
    } catch (const std::exception &) {
        UpdatePageButtons();
        pageView_->NoPage();
        showMessage(NoPreviewMessage());
    }
    UpdatePageButtons();
}

void TPreviewPane::showPdf(int pages, bool unknown, int page)
{
    document_->SetPdf(pages, unknown);
    pageView_->ShowBlank();
    textViewer_->hide();
    emptyLabel_->SetHTMLText(QString());
    pageView_->Request(std::min(page, pages));
    // Read for every file, so that a folder named in the settings counts from the next file on.
    document_->AskParts(foundation::ReadUserModeString(kSignatureTrustFolderKey, ""));
    if (panels_->OutlineOpen()) document_->AskOutline();
    panels_->StripDocument();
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
    context_->status(ui::HtmlQuote(row.fileName));
    UpdatePageButtons();
}

void TPreviewPane::SetEmptyText(const QString &text)
{
    options_.EmptyText = text;
    if (currentRow_().listEmpty) emptyLabel_->SetHTMLText(text);
}

void TPreviewPane::ShowPage(int page)
{
    // A page of a file changed on disk is a page of its new state.
    if (fileChanged()) {
        reloadFile(page);
        return;
    }
    // The continuous pages scroll to it instead.
    if (continuous_->Shown()) {
        continuous_->Pages()->ScrollToPage(page);
        return;
    }
    pageView_->Request(page);
}

void TPreviewPane::UpdatePageButtons()
{
    const ImageView &viewer = *pageView_->Viewer();
    bar_->Update(document_->PageCount(), document_->CurrentPage(), document_->CountUnknown(),
                 !viewer.IsEmpty() && !viewer.isHidden());
}

void TPreviewPane::MarkFact(std::optional<TFactMark> mark, bool bring) { facts_->Mark(std::move(mark), bring); }

void TPreviewPane::MarkFind(const TFindQuery &find)
{
    ReloadIfChanged();
    if (document_->PageCount() < 1 || find.Empty()) return;
    findBar_->Mark(find);
}

bool TPreviewPane::TakeKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Escape && findBar_->IsOpen()) {
        findBar_->Close();
        return true;
    }
    if (const QString selected = pageView_->Text().SelectedText(); ctrl && key == Qt::Key_C && !selected.isEmpty()) {
        QGuiApplication::clipboard()->setText(selected);
        return true;
    }
    if (ctrl && key == Qt::Key_F && document_->PageCount() > 0) {
        findBar_->Open();
        return true;
    }
    if (key == Qt::Key_F3 && !ctrl) return findBar_->Next(modifiers & Qt::ShiftModifier);
    if (ctrl && key == Qt::Key_S && form_->Form()->Modified()) {
        form_->Save(false);
        return true;
    }
    // The panels' keys, while their buttons are on.
    const std::pair<int, QToolButton *> panels[] = {
        {Qt::Key_F4, bar_->FOUTLINE()}, {Qt::Key_F12, bar_->FSTRIP()}, {Qt::Key_F11, bar_->FCONTINUOUS()}};
    for (const auto &[panelKey, button] : panels) {
        if (key != panelKey || ctrl || !button->isEnabled()) continue;
        button->click();
        return true;
    }
    return false;
}

}  // namespace explorer
