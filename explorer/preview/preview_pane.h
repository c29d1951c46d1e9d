#pragma once

#include "explorer/base/fact_mark.h"
#include "explorer/preview/file_change_watch.h"
#include "explorer/preview/password_dialog.h"
#include "explorer/preview/pdf_page_count.h"
#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_find_bar.h"
#include "explorer/preview/preview_page_bar.h"
#include "explorer/service/document_service.h"
#include "explorer/service/document_service_pages.h"
#include "explorer/service/file_version.h"
#include "platform/color.h"

#include <QLineEdit>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace einvoice {
struct Invoice;
}
namespace ui {
class TRichEditWithLinks;
}
class QToolButton;
class QComboBox;
class QLabel;
class QPushButton;
class QKeyEvent;
class QSplitter;

namespace ui {
class TCircularProgress;
class TSBHTM;
}  // namespace ui

// The preview of the focused row of a file list: PDF pages rendered by the render server, pictures,
// text files, or a short message with a link that opens the file. The main window and the
// all-documents views embed the same pane; their few differences are options. The pane assembles
// its parts: the page bar, the page view (zoom and pan), the find bar, the text layer (selection and
// links), the attachments line with the invoice line, and the password question; it follows the
// focused row and hands each part what the document service answers.
namespace explorer {

class ImageView;
class TFindHitList;
class TPreviewOutline;
class TPreviewPageStrip;
class TContinuousPages;
class TPreviewForm;
class TPreviewAttachmentsLine;
class TPreviewInvoiceView;
struct TInvoiceReading;
class TPreviewPasswordQuestion;
class TPreviewTextLayer;
class TPreviewSignatureLine;
class TPreviewSignaturePanel;
class TSignedVersionWindow;

// Pages are asked of the render server at this resolution; a zoom past it asks for a sharper one.
inline constexpr int kPreviewDpi = kPageDpi;
// The settings key of the "Ganze Seite" choice, one for the main window and the views.
inline constexpr const char *kWholePageSettingsKey = "Orvik.GanzeSeite";
// The settings key of the continuous pages' choice.
inline constexpr const char *kContinuousPagesSettingsKey = "Orvik.ContinuousPages";
// The longest side of a sharp page, in pixels.
inline constexpr double kMaxSharpSide = 8000;
// The resolution of a sharp page for a scale of a page of page72 pixels at kPreviewDpi: 0 up to
// scale 1, else as fine as the scale asks, the longest side at most kMaxSharpSide.
int SharpPageDpi(double scale, QSize page72);

// What the host's list holds at its focused row.
struct TPreviewRow {
    bool listEmpty = true;
    QString folder;    // the row's folder, ending with "/"
    QString fileName;  // the row's FILENAME, relative to folder; a folder row ends with "/"

    QString Path() const { return folder + fileName; }
};

struct TPreviewPaneOptions {
    // The page images stay in the cache folder when the pane goes (the views).
    bool KeepCache = false;
    // The spinner's moving segment: orange in the main window, amber in the views.
    platform::TColor SpinnerColor = 52479;
    // FPAGELAST's caption until a PDF sets it.
    QString LastPageCaption = QStringLiteral("999");
    // Shown while the list is empty (the main window changes it as counts arrive).
    QString EmptyText = QStringLiteral("Keine Dateien hier!");
    // Null: the render server's socket. Tests give a fake server.
    TRenderTransport Transport;
    // Empty: "FilePreview" in the explorer's temporary folder.
    std::filesystem::path CacheFolder;
    // Milliseconds of the timer that follows the focused row.
    int TimerInterval = 200;
    // The passwords of encrypted PDFs; null: the pane keeps its own.
    std::shared_ptr<TPdfPasswords> Passwords;
    // Asks for the password of an encrypted PDF (the file's name, whether the last one was
    // wrong); nothing when cancelled. Null: the program's password dialog. Asked only when the
    // user asks: the message's "Kennwort eingeben" link or a click on that message.
    std::function<std::optional<QString>(const QString &fileName, bool wrongBefore)> AskPassword;
    // The settings key that keeps the "Ganze Seite" choice; empty: not kept.
    std::string WholePageKey;
    // The settings key that keeps the continuous pages' choice; empty: not kept.
    std::string ContinuousPagesKey;
    // Where the target of "Speichern" is asked for (the proposed name in); empty: cancelled. Null:
    // the file dialog.
    std::function<QString(const QString &proposedName)> AskSaveName;
    // Asked before a saved attachment replaces a file, and before an opened one may run something.
    // Null: the message box's question.
    std::function<bool(const QString &question)> Ask;
    // The CPU time the pane's own opening of a PDF may use to count its pages; past it the count is
    // unknown and the render server still shows the page.
    std::chrono::nanoseconds PageCountBudget = kPageCountBudget;
};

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
    // The main window disables the page and picture buttons while a folder row is focused.
    void DisablePageControls();
    // The text shown for an empty list; shown at once while the list is empty.
    void SetEmptyText(const QString &text);
    QString EmptyText() const { return options_.EmptyText; }
    // The shown file changed on disk (size, time or inode): it is read anew at once, its pages,
    // words, links and attachments, on the page shown, with the find going on. The timer does the
    // same by itself once a change has rested for a tick; the find, a page asked for and "Text
    // erkennen" do not wait for it.
    void ReloadIfChanged();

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

    // Where a fact of the previewed document was read, framed on its page while the user points
    // at the fact (preview_pane_facts.cpp); nullopt: the frame goes. bring: its place is shown, the
    // single page turned to it, the continuous pages scrolled to it; else it is drawn where it is.
    void MarkFact(std::optional<TFactMark> mark, bool bring = true);
    // The frame on the shown picture; nullopt when none is drawn.
    std::optional<QRectF> FactFrame() const;

    // Find in the previewed PDF (Ctrl+F while the preview has the focus): the find bar opens with
    // its text selected. FindNext goes to the next hit (Enter, F3) or the one before (Shift+F3),
    // skipping pages without hits; false when there is no find to go on with.
    void OpenFindBar();
    bool FindNext(bool backwards);
    // The search field's query (as the search parsed it) shown on the previewed PDF: its words are
    // marked on every page as the find's hits, the find bar shows the query, no hit is current
    // yet, and the focus stays where it is. The find keys go on with it only when the bar is used.
    void MarkFind(const TFindQuery &find);
    bool FindBarOpen() const { return findBar_->IsOpen(); }
    QLineEdit *FindBox() const { return findBar_->Box(); }
    // "3 von 17" while a find has hits.
    QString FindCount() const { return findBar_->Count(); }
    // The outline beside the page (FOUTLINE in the page bar, F4): the document's bookmarks, asked
    // of Pelmora when it opens and for each PDF shown while it is open (preview_pane_outline.cpp).
    void ToggleOutline();
    bool OutlineOpen() const;
    TPreviewOutline *Outline() const { return outline_; }
    QToolButton *FOUTLINE() const { return bar_->FOUTLINE(); }
    // Shows the page with the place top (points from the page box's top edge; -1: the page's top)
    // at the top of the view.
    void ShowPlace(int page, double top);
    // The page strip beside the page (FSTRIP, F12): a picture of each page from Pelmora's thumbnail
    // road, those in view first, the page shown marked (preview_pane_strip.cpp).
    void TogglePageStrip();
    bool PageStripOpen() const;
    TPreviewPageStrip *PageStrip() const { return strip_; }
    // Continuous pages (FCONTINUOUS, F11): every page one below the other, as a setting of the
    // view; the single page stays the default (preview_pane_continuous.cpp).
    void ToggleContinuous();
    bool Continuous() const;
    // The continuous pages stand over the single page (a PDF's first page has come).
    bool ContinuousShown() const;
    TContinuousPages *ContinuousPages() const { return continuous_; }
    // The shown PDF's form filled in the page (preview_pane_form.cpp): "Speichern" writes the
    // values into the file (as = false; a signed file or an e-invoice is refused and "Speichern
    // unter" offered), "Speichern unter" into a copy the user names.
    TPreviewForm *Form() const { return form_; }
    void SaveForm(bool as);
    // The find's "Alle": every hit of the document in a list beside the page (preview_pane_hits.cpp).
    TFindHitList *HitList() const { return hitList_; }
    TPreviewFindBar *FindBar() const { return findBar_; }
    // A signed PDF: the line above the page with the verdict, its "Signaturen" opens the panel
    // beside the page; Pelmora checks them for each PDF shown (preview_pane_signatures.cpp).
    TPreviewSignatureLine *SignatureLine() const { return signatureLine_; }
    TPreviewSignaturePanel *SignaturePanel() const { return signaturePanel_; }
    // The check of the shown file's signatures is on its way.
    bool SignaturesAsked() const { return document_->SignaturesAsked(); }
    // The revision the signature (0-based) covers, read-only in a window of its own from a private
    // copy; it closes, and the copy goes, when the preview moves on.
    void ShowSignedVersion(int signature);
    TSignedVersionWindow *SignedVersion() const;
    // "Zertifikat vertrauen…": the signature's chain's top certificate shown with the warning that
    // it comes from the file; after a yes it goes into the user's trust folder and the file is
    // checked again.
    void TrustSignatureCertificate(int signature);
    // The text of the words selected on the page; empty without a selection.
    QString SelectedText() const;
    // The keys the preview takes before the window's own while the focus is in it: Escape closes
    // the find bar, Ctrl+C copies the selected words, Ctrl+F opens the find bar, F3 and Shift+F3
    // go on with the find. True when taken.
    bool TakeKey(int key, Qt::KeyboardModifiers modifiers);
    // The words, links and attachments of the shown page and file, as they arrived.
    const std::optional<foundation::PageWords> &PageWordsShown() const;
    const std::optional<foundation::PageLinks> &PageLinksShown() const;
    const std::vector<foundation::AttachmentInfo> &Attachments() const;
    // The attachments line under the page, its buttons and the invoice line.
    QWidget *AttachmentsLine() const;
    QPushButton *SaveButton() const;
    QPushButton *OpenButton() const;
    QLabel *InvoiceLine() const;
    // An e-invoice as a readable invoice with its check's light: a bare XML one in place of the
    // text, a PDF's behind "Rechnungsdaten".
    TPreviewInvoiceView *InvoiceView() const { return invoiceView_; }
    // "Seite" / "Rechnungsdaten" over a PDF that carries an e-invoice; hidden otherwise.
    QWidget *InvoiceSwitch() const { return invoiceSwitch_; }
    QToolButton *PageButton() const { return pageButton_; }
    QToolButton *DataButton() const { return dataButton_; }
    // The other of "Seite" and "Rechnungsdaten", while the switch is offered.
    void ToggleInvoiceData();
    // The pane's client of the render server: pages, words, links, attachments.
    TDocumentService &Documents() { return *documents_; }
    // The document shown: what the views show, apart from them.
    TPreviewDocument &Document() const { return *document_; }
    // A link's action on the page (a click on it): for tests and keys.
    void FollowLink(const foundation::PageLink &link);

    // State, for hosts and tests.
    TThreadedFilePreview &Preview() { return *preview_; }
    int PageCount() const { return document_->PageCount(); }
    int CurrentPage() const { return document_->CurrentPage(); }
    bool PageShown() const { return pageShown_; }
    const QString &LastPreviewedPath() const { return lastPath_; }
    QTimer &Timer() { return timer_; }

    // Parts, for hosts (look and feel) and tests.
    ImageView *Viewer() const { return viewer_; }
    ui::TRichEditWithLinks *TextViewer() const { return textViewer_; }
    ui::TSBHTM *EmptyLabel() const { return emptyLabel_; }
    ui::TCircularProgress *Spinner() const { return spinner_; }
    TPreviewPageBar *PageBar() const { return bar_; }
    QToolButton *FPAGE1() const { return bar_->FPAGE1(); }
    QToolButton *FPAGEPRIOR() const { return bar_->FPAGEPRIOR(); }
    QToolButton *FPAGENEXT() const { return bar_->FPAGENEXT(); }
    QToolButton *FPAGELAST() const { return bar_->FPAGELAST(); }
    QToolButton *FROTATE() const { return bar_->FROTATE(); }
    QToolButton *FFLIP() const { return bar_->FFLIP(); }
    QToolButton *F100() const { return bar_->F100(); }
    // "Ganze Seite": the page fits both ways instead of by one side.
    QToolButton *FWHOLE() const { return bar_->FWHOLE(); }
    ui::TSBHTM *HLPageCount() const { return bar_->HLPageCount(); }
    // The page box: a click on the page label opens it over the label; a typed number and Return
    // show that page (clamped to the document), Escape or leaving it closes it.
    QLineEdit *PageBox() const { return bar_->PageBox(); }
    void EditPageNumber() { bar_->EditPageNumber(); }

    // The no-preview message with its open link.
    static QString NoPreviewText();
    // The same for an encrypted PDF that needs a password, with that reason and a link that asks
    // for it.
    static QString EncryptedPreviewText();
    // The same for a file with a PDF name that is no PDF, a PDF that cannot be read, and a PDF
    // encrypted in a way that cannot be decrypted (encryptionName says which).
    static QString NotPdfPreviewText();
    static QString DamagedPreviewText();
    static QString UnsupportedEncryptionPreviewText(const QString &encryptionName);
    TPdfPasswords &Passwords();

signals:
    // The find bar was used (opened, or a next hit asked for): F3 goes here.
    void findUsed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The parts, made and joined to the pane: the message label behind the page view and the text
    // view with the spinner over them; the find bar; the text layer; the attachments line; the
    // page bar's and the page view's signals.
    void buildViewers();
    void buildFindBar();
    void buildTextLayer();
    void buildAttachmentsLine();
    // The outline panel and the splitter that holds it beside the page.
    void buildOutline();
    void buildHitList();
    void buildPageStrip();
    // The strip follows the document: its pages, or none.
    void stripDocument();
    void markStripPage();
    void buildContinuousPages();
    void setContinuous(bool on);
    // The first page of a document arrived: the continuous pages take over from it.
    void continuousPageShown();
    void continuousForget();
    // A page the continuous pages asked for; false when the record is another's.
    bool continuousPageArrived(const TFilePreviewRecord &rec);
    // The fact's mark on the continuous pages, once its page's size is known (its words are asked
    // for when not); scrolled into view when bring.
    void continuousFactMark(bool bring);
    void buildForm();
    void formSaved(const TDocumentReply &reply);
    // The page arrived: the outline marks its entry and the view goes to the place asked for.
    void outlinePageShown();
    void buildSignatures();
    void requestSignatures();
    void fitSignaturePanel();
    void connectViewers();
    void buildInvoiceSwitch();
    void invoiceRead(const TInvoiceReading &reading);
    // The pages of a PDF carrying an invoice against its data, once their words are known.
    void compareInvoicePages();
    // The PDF's invoice data in place of its page, or the page again.
    void showInvoiceData(bool data);
    void pageResult(const TFilePreviewRecord &rec);
    void pageArrived(const TFilePreviewRecord &rec);
    void drawRenderError(const QString &text);
    void showMessage(const QString &html);
    void resetPages();
    // Nothing of the last file stays: no picture, text, pages, page box or zoom; no path.
    void clearPreview();
    // Nothing read of the file stays: pages, the page on its way, words, links, attachments, the find.
    void forgetDocument();
    // The shown file's version on disk now (none for a folder), and whether it is another than
    // the one the pane read.
    TFileVersion versionOnDisk() const;
    bool fileChanged() const { return !lastPath_.isEmpty() && versionOnDisk() != document_->Version(); }
    // Reads the shown file anew, showing the page (within its new count), the find going on.
    void reloadFile(int page);
    // Previews the file, showing the page (of a PDF).
    void openFile(const QString &path, int page);
    // Shows the PDF's page count pages (its first page blank until the image arrives; unknown: one
    // page) and asks for the page.
    void showPdf(int pages, bool unknown, int page);
    // Asks for the page, without looking at the file first.
    void requestPage(int page);
    void openLinkClicked();
    // The user asked for the password question of the previewed file: asked until a password
    // opens it or the question is cancelled; then the file is previewed with it.
    void enterPassword();
    // The words for a page the server could not render, chosen by the failure's kind.
    QString pageFailureText(const TFilePreviewRecord &rec);
    void placeSpinner();
    // The keys of the focused viewer: pages and zoom. True when taken.
    bool viewerKey(QKeyEvent &key);
    void nextPage();
    void priorPage();
    void firstPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void actualSize();
    // Past scale 1 the page is asked for again at the zoom's resolution and drawn from that.
    void requestSharpPage();
    // Words arrived: the invoice's pages compared, the fact's mark placed once its page is known.
    void wordsArrived(const std::vector<foundation::PageWords> &pages);
    void updateOverlays();
    bool ask(const QString &question);
    void status(const QString &html);
    // The password kept for the shown file; empty when none.
    std::string password() const;

    RowCallback currentRow_;
    TPreviewPaneOptions options_;
    // Declared before every part that may hold requests of it, so it goes last.
    TDocumentService *documents_ = nullptr;
    TPreviewDocument *document_ = nullptr;
    std::unique_ptr<TThreadedFilePreview> preview_;
    std::unique_ptr<TPreviewPasswordQuestion> passwords_;
    QTimer timer_;
    QString lastPath_;
    // A newer version than the one read, seen by the timer that waits a tick.
    TFileVersion changedVersion_;
    // Whether the shown file may have changed since it was read (owned by the pane).
    TFileChangeWatch *changeWatch_ = nullptr;
    bool pageShown_ = false;  // the viewer holds a page image of a PDF
    bool pageArrived_ = false;  // the viewer holds the rendered image of the current page
    // An XML file is being read as an e-invoice: the message shown if it holds none; else empty.
    QString noInvoiceText_;
    QTimer sharpTimer_;
    std::string sharpImage_;  // the sharp page on its way; empty when none is
    int sharpDpi_ = 0;

    TPreviewPageBar *bar_ = nullptr;
    TPreviewFindBar *findBar_ = nullptr;
    TPreviewAttachmentsLine *attachments_ = nullptr;
    std::unique_ptr<TPreviewTextLayer> text_;
    ImageView *viewer_ = nullptr;
    ui::TRichEditWithLinks *textViewer_ = nullptr;
    ui::TSBHTM *emptyLabel_ = nullptr;
    ui::TCircularProgress *spinner_ = nullptr;
    QWidget *stack_ = nullptr;
    TPreviewInvoiceView *invoiceView_ = nullptr;
    std::shared_ptr<const einvoice::Invoice> invoiceToCompare_;  // with its pages 1..invoicePages_
    int invoicePages_ = 0;
    QWidget *invoiceSwitch_ = nullptr;
    QToolButton *pageButton_ = nullptr, *dataButton_ = nullptr;
    TPreviewOutline *outline_ = nullptr;
    TPreviewPageStrip *strip_ = nullptr;
    TContinuousPages *continuous_ = nullptr;
    TFindHitList *hitList_ = nullptr;
    QSplitter *split_ = nullptr;
    TPreviewSignatureLine *signatureLine_ = nullptr;
    TPreviewSignaturePanel *signaturePanel_ = nullptr;
    QPointer<TSignedVersionWindow> signedVersion_;
    TPreviewForm *form_ = nullptr;
    QString formTarget_;           // where the save on its way writes
    struct Place {
        int page = 0;
        double top = -1;
    } place_;  // a place asked for on a page on its way
    // The fact's mark waits for its page's words on the continuous pages (and whether it is to be
    // brought into view then).
    std::optional<bool> factWaits_;
};

}  // namespace explorer
