#pragma once

#include "explorer/base/fact_mark.h"
#include "explorer/preview/file_change_watch.h"
#include "explorer/preview/preview_context.h"
#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_find_bar.h"
#include "explorer/preview/preview_page_bar.h"
#include "explorer/preview/preview_page_view.h"
#include "explorer/preview/preview_pane_options.h"
#include "explorer/service/document_service.h"
#include "explorer/service/document_service_pages.h"
#include "explorer/service/file_version.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class TRichEditWithLinks;
class TSBHTM;
}  // namespace ui

// The preview of the focused row of a file list: PDF pages rendered by the render server, pictures,
// text files, or a short message with a link that opens the file. The main window and the
// all-documents views embed the same pane; their few differences are options. The pane follows
// the focused row, opens its file into the previewed document and lays out the views that observe
// that document, each with its own view state: the page bar, the find bar, the single page, the
// continuous pages, the panels beside the page, the signatures, the form, the invoice switch, the
// attachments line and the fact's frame.
namespace explorer {

class TContinuousPagesView;
class TPreviewAttachmentsLine;
class TPreviewFactMark;
class TPreviewFormLayer;
class TPreviewInvoiceSwitch;
class TPreviewPasswordQuestion;
class TPreviewSidePanels;
class TPreviewSignatureView;

// The settings key of the "Ganze Seite" choice, one for the main window and the views.
inline constexpr const char *kWholePageSettingsKey = "Orvik.GanzeSeite";
// The settings key of the continuous pages' choice.
inline constexpr const char *kContinuousPagesSettingsKey = "Orvik.ContinuousPages";

class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    using RowCallback = std::function<TPreviewRow()>;

    TPreviewPane(RowCallback currentRow, TPreviewPaneOptions options, QWidget *parent = nullptr);
    ~TPreviewPane() override;

    // The host's record-change event (not while its dataset's controls are disabled): the preview
    // follows 200 ms after the last change; another file's preview is emptied at once.
    void DataRecordChanged();
    // One tick of the timer (public so tests can step it without waiting).
    void TimerViewTimer();
    void ShowPreview(const QString &path);
    // Requests a page of the previewed PDF; kLastPage (or anything above the count) is the last.
    void ShowPage(int page);
    static constexpr int kLastPage = TPreviewPageBar::kLastPage;
    void UpdatePageButtons();
    // The text shown for an empty list; shown at once while the list is empty.
    void SetEmptyText(const QString &text);
    // The shown file changed on disk (size, time or inode): it is read anew at once, its pages,
    // words, links and attachments, on the page shown, with the find going on. The timer does the
    // same by itself once a change has rested for a tick; the find, a page asked for and "Text
    // erkennen" do not wait for it.
    void ReloadIfChanged();
    // Where a fact of the previewed document was read, framed on its page while the user points
    // at the fact; nullopt: the frame goes. bring: its place is shown.
    void MarkFact(std::optional<TFactMark> mark, bool bring = true);
    // The search field's query (as the search parsed it) shown on the previewed PDF: its words are
    // marked on every page as the find's hits, the find bar shows the query, no hit is current
    // yet, and the focus stays where it is. The find keys go on with it only when the bar is used.
    void MarkFind(const TFindQuery &find);
    // The keys the preview takes before the window's own while the focus is in it: Escape closes
    // the find bar, Ctrl+C copies the selected words, Ctrl+F opens the find bar, F3 and Shift+F3
    // go on with the find, Ctrl+S saves the form, F4, F12 and F11 open the outline, the page strip
    // and the continuous pages. True when taken.
    bool TakeKey(int key, Qt::KeyboardModifiers modifiers);

    // Host callbacks.
    // The open command (double click on the picture): the host's FOPEN.
    std::function<void()> OnOpen;
    // The status label's text ("<b>PDF laden … </b>" + name while a file is opened, then the name).
    // The host sets its label and repaints it at once (no event processing).
    std::function<void(const QString &html)> OnStatusText;
    // After a page was requested (the main window's status line shows the cache link).
    std::function<void()> OnPageRequested;
    // The shown file was written in place (its form saved): its size and time are new.
    std::function<void(const QString &path)> OnFileSaved;

    // The document shown: what the views show, apart from them.
    TPreviewDocument &Document() const { return *document_; }
    // The pane's client of the render server: pages, words, links, attachments.
    TDocumentService &Documents() { return *documents_; }
    TThreadedFilePreview &Preview() { return *preview_; }
    TPdfPasswords &Passwords();
    const QString &LastPreviewedPath() const { return lastPath_; }
    QTimer &Timer() { return timer_; }

    // The views, for hosts (look and feel) and tests.
    TPreviewPageBar *PageBar() const { return bar_; }
    TPreviewFindBar *FindBar() const { return findBar_; }
    TPreviewPageView *PageView() const { return pageView_; }
    TContinuousPagesView *Continuous() const { return continuous_; }
    TPreviewSidePanels *SidePanels() const { return panels_; }
    TPreviewSignatureView *Signatures() const { return signatures_; }
    TPreviewFormLayer *FormLayer() const { return form_; }
    TPreviewInvoiceSwitch *InvoiceSwitch() const { return invoice_; }
    // The attachments line under the page, with the invoice line.
    TPreviewAttachmentsLine *AttachmentsLine() const { return attachments_; }
    TPreviewFactMark *Facts() const { return facts_; }
    // The message behind the page view: no preview, a folder, an empty list, why a PDF did not open.
    ui::TSBHTM *EmptyLabel() const { return emptyLabel_; }
    ui::TRichEditWithLinks *TextViewer() const { return textViewer_; }

signals:
    // The find bar was used (opened, or a next hit asked for): F3 goes here.
    void findUsed();

private:
    // Nothing of the last file stays: no picture, text, pages, page box or zoom; no path.
    void clearPreview();
    // Nothing read of the file stays: pages, the page on its way, words, links, attachments, the find.
    void forgetDocument();
    // The shown file's version on disk is another than the one the pane read.
    bool fileChanged() const;
    // Reads the shown file anew, showing the page (within its new count), the find going on.
    void reloadFile(int page);
    // Previews the file, showing the page (of a PDF).
    void openFile(const QString &path, int page);
    // Shows the PDF's page count pages (its first page blank until the image arrives; unknown: one
    // page) and asks for the page.
    void showPdf(int pages, bool unknown, int page);
    void showMessage(const QString &html);
    // The user asked for the password question of the previewed file: asked until a password
    // opens it or the question is cancelled; then the file is previewed with it.
    void enterPassword();

    RowCallback currentRow_;
    TPreviewPaneOptions options_;
    // Declared before every part that may hold requests of it, so it goes last.
    TDocumentService *documents_ = nullptr;
    TPreviewDocument *document_ = nullptr;
    std::unique_ptr<TThreadedFilePreview> preview_;
    std::unique_ptr<TPreviewPasswordQuestion> passwords_;
    std::unique_ptr<TPreviewContext> context_;
    QTimer timer_;
    QString lastPath_;
    // A newer version than the one read, seen by the timer that waits a tick.
    TFileVersion changedVersion_;
    // Whether the shown file may have changed since it was read (owned by the pane).
    TFileChangeWatch *changeWatch_ = nullptr;
    // An XML file is being read as an e-invoice: the message shown if it holds none; else empty.
    QString noInvoiceText_;

    QWidget *stack_ = nullptr;  // the page's cell: the message, the page, the text, the invoice
    ui::TSBHTM *emptyLabel_ = nullptr;
    ui::TRichEditWithLinks *textViewer_ = nullptr;
    TPreviewPageBar *bar_ = nullptr;
    TPreviewFindBar *findBar_ = nullptr;
    TPreviewPageView *pageView_ = nullptr;
    TPreviewInvoiceSwitch *invoice_ = nullptr;
    TContinuousPagesView *continuous_ = nullptr;
    TPreviewSidePanels *panels_ = nullptr;
    TPreviewSignatureView *signatures_ = nullptr;
    TPreviewFormLayer *form_ = nullptr;
    TPreviewAttachmentsLine *attachments_ = nullptr;
    TPreviewFactMark *facts_ = nullptr;
};

}  // namespace explorer
