#pragma once

#include "explorer/document_requests.h"
#include "explorer/file_version.h"
#include "explorer/page_text.h"
#include "explorer/password_dialog.h"
#include "explorer/threaded_file_preview.h"
#include "platform/color.h"
#include "platform/qt/messages.h"

#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QSize>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class TRichEditWithLinks;
}
namespace pdf {
enum class TOpenFailure;
}
class QToolButton;
class QComboBox;
class QLabel;
class QPushButton;
class QKeyEvent;

namespace ui {
class TCircularProgress;
class TSBHTM;
}  // namespace ui

// The preview of the focused row of a file list: PDF pages rendered by the render server, pictures,
// text files, or a short message with a link that opens the file. The main window and the
// all-documents views embed the same pane; their few differences are options.
namespace explorer {

class ImageView;

// Pages are asked of the render server at this resolution; a zoom past it asks for a sharper one.
inline constexpr int kPreviewDpi = 72;
// The settings key of the "Ganze Seite" choice, one for the main window and the views.
inline constexpr const char *kWholePageSettingsKey = "Orvik.GanzeSeite";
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
    bool IsFolder() const { return fileName.endsWith(u'/'); }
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
    // Where the target of "Speichern" is asked for (the proposed name in); empty: cancelled. Null:
    // the file dialog.
    std::function<QString(const QString &proposedName)> AskSaveName;
    // Asked before a saved attachment replaces a file, and before an opened one may run something.
    // Null: the message box's question.
    std::function<bool(const QString &question)> Ask;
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
    static constexpr int kLastPage = 0x7FFFFFFF;
    void UpdatePageButtons();
    // The main window disables the page and picture buttons while a folder row is focused.
    void DisablePageControls();
    // The text shown for an empty list; shown at once while the list is empty.
    void SetEmptyText(const QString &text);
    QString EmptyText() const { return options_.EmptyText; }
    // Forgets the last previewed path, so the next tick previews the focused row again.
    void ResetPreview() { lastPath_.clear(); }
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

    // Find in the previewed PDF (Ctrl+F while the preview has the focus): the find bar opens with
    // its text selected. FindNext goes to the next hit (Enter, F3) or the one before (Shift+F3),
    // skipping pages without hits; false when there is no find to go on with.
    void OpenFindBar();
    bool FindNext(bool backwards);
    // The search field's query shown on the previewed PDF: its words are marked on every page as
    // the find's hits, the find bar shows the query, no hit is current yet, and the focus stays
    // where it is. The find keys go on with it only when the bar is used.
    void MarkFind(const QString &typed);
    bool FindBarOpen() const;
    QLineEdit *FindBox() const { return findBox_; }
    // "3 von 17" while a find has hits.
    QString FindCount() const;
    // The text of the words selected on the page; empty without a selection.
    QString SelectedText() const;
    // The keys the preview takes before the window's own while the focus is in it: Escape closes
    // the find bar, Ctrl+C copies the selected words, Ctrl+F opens the find bar, F3 and Shift+F3
    // go on with the find. True when taken.
    bool TakeKey(int key, Qt::KeyboardModifiers modifiers);
    // The words, links and attachments of the shown page and file, as they arrived.
    const std::optional<foundation::PageWords> &PageWordsShown() const { return words_; }
    const std::optional<foundation::PageLinks> &PageLinksShown() const { return links_; }
    const std::vector<foundation::AttachmentInfo> &Attachments() const { return attachments_; }
    // The attachments line under the page, its buttons and the invoice line.
    QWidget *AttachmentsLine() const { return attachmentsLine_; }
    QComboBox *AttachmentChoice() const { return attachmentChoice_; }
    QPushButton *SaveButton() const { return saveButton_; }
    QPushButton *OpenButton() const { return openButton_; }
    QLabel *InvoiceLine() const { return invoiceLine_; }
    TDocumentRequests &Documents() { return *documents_; }
    // A link's action on the page (a click on it): for tests and keys.
    void FollowLink(const foundation::PageLink &link);

    // State, for hosts and tests.
    TThreadedFilePreview &Preview() { return *preview_; }
    platform::HWND Handle() const { return window_.handle(); }
    int PageCount() const { return pageCount_; }
    int CurrentPage() const { return currentPage_; }
    bool PageShown() const { return pageShown_; }
    const QString &LastPreviewedPath() const { return lastPath_; }
    QTimer &Timer() { return timer_; }

    // Parts, for hosts (look and feel) and tests.
    ImageView *Viewer() const { return viewer_; }
    ui::TRichEditWithLinks *TextViewer() const { return textViewer_; }
    ui::TSBHTM *EmptyLabel() const { return emptyLabel_; }
    ui::TCircularProgress *Spinner() const { return spinner_; }
    QToolButton *FPAGE1() const { return fPage1_; }
    QToolButton *FPAGEPRIOR() const { return fPagePrior_; }
    QToolButton *FPAGENEXT() const { return fPageNext_; }
    QToolButton *FPAGELAST() const { return fPageLast_; }
    QToolButton *FROTATE() const { return fRotate_; }
    QToolButton *FFLIP() const { return fFlip_; }
    QToolButton *F100() const { return f100_; }
    // "Ganze Seite": the page fits both ways instead of by one side.
    QToolButton *FWHOLE() const { return fWhole_; }
    ui::TSBHTM *HLPageCount() const { return hlPageCount_; }
    // The page box: a click on the page label opens it over the label; a typed number and Return
    // show that page (clamped to the document), Escape or leaving it closes it.
    QLineEdit *PageBox() const { return pageBox_; }
    void EditPageNumber();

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
    TPdfPasswords &Passwords() { return *passwords_; }

signals:
    // The find bar was used (opened, or a next hit asked for): F3 goes here.
    void findUsed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pageResult(const TFilePreviewRecord &rec);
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
    bool fileChanged() const { return !lastPath_.isEmpty() && versionOnDisk() != shownVersion_; }
    // Reads the shown file anew, showing the page (within its new count), the find going on.
    void reloadFile(int page);
    // Previews the file, showing the page (of a PDF).
    void openFile(const QString &path, int page);
    // Asks for the page, without looking at the file first.
    void requestPage(int page);
    void openLinkClicked();
    // Opens the file to count its pages with the password kept for it; never asks. The page count
    // (0: not opened) and why not.
    int countPages(const std::string &file, pdf::TOpenFailure &failure, std::string &encryptionName);
    // The user asked for the password question of the previewed file: asked until a password
    // opens it or the question is cancelled; then the file is previewed with it.
    void enterPassword();
    std::optional<QString> askPassword(const QString &fileName, bool wrongBefore);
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
    // The text layer: words and links of the page asked for once its image is there.
    void requestPageText();
    void documentReply(const TDocumentReply &reply);
    // The marks over the page: find hits (the current one stronger) and the selection.
    void updateOverlays();
    QRectF pictureRect(const foundation::DocRect &box) const;
    QPointF pagePoint(QPointF picturePoint) const;
    void wireTextLayer();
    // The find: its query changed; every page's words are asked for, in bunches.
    void startFind(const QString &query, const QStringList &terms);
    void findHitsOf(const foundation::PageWords &page);
    // Goes to the hit after (or before) the current one once the pages in between are known.
    void resolveFind();
    void showFindCount();
    void closeFindBar();
    void clearTextLayer();
    void attachmentAction(bool open);
    void attachmentBytes(const TDocumentReply &reply);
    bool ask(const QString &question);
    void status(const QString &html);

    RowCallback currentRow_;
    TPreviewPaneOptions options_;
    std::unique_ptr<TThreadedFilePreview> preview_;
    std::shared_ptr<TPdfPasswords> passwords_;
    QTimer timer_;
    QString lastPath_;
    // The version lastPath_ was read in, and a newer one seen by the timer that waits a tick.
    TFileVersion shownVersion_, changedVersion_;
    int pageCount_ = 0;
    int currentPage_ = 0;
    bool pageShown_ = false;  // the viewer holds a page image of a PDF
    bool passwordMissing_ = false;  // the previewed file is encrypted and no password opened it
    bool pageArrived_ = false;  // the viewer holds the rendered image of the current page
    QTimer sharpTimer_;
    TDocumentRequests *documents_ = nullptr;
    std::optional<foundation::PageWords> words_;
    std::optional<foundation::PageLinks> links_;
    std::vector<foundation::AttachmentInfo> attachments_;
    // The selection: first and last word in reading order as dragged; -1 when none.
    int selectFrom_ = -1, selectTo_ = -1;
    // The find: its folded query and what it looks for (the query, or a search's words), the words
    // of every page read so far, the hits per page, the current hit (page, index; page 0 when
    // none) and the way a pending step goes.
    QString findQuery_;
    QStringList findTerms_;
    std::map<int, foundation::PageWords> findWords_;
    std::map<int, std::vector<TTextHit>> findHits_;
    int hitPage_ = 0, hitIndex_ = -1;
    int findPending_ = 0;  // +1 / -1: a step waits for pages still being read
    int findAsked_ = 0;    // pages asked for so far
    // What an attachment's bytes were asked for: opening it, saving it to a name, or the invoice.
    struct AttachmentAsk {
        enum Kind { Open, Save, Invoice } kind;
        QString target;
    };
    std::map<std::uint64_t, AttachmentAsk> attachmentAsks_;
    QWidget *findBar_ = nullptr;
    QLineEdit *findBox_ = nullptr;
    QLabel *findCount_ = nullptr;
    QWidget *attachmentsLine_ = nullptr;
    QComboBox *attachmentChoice_ = nullptr;
    QPushButton *saveButton_ = nullptr, *openButton_ = nullptr;
    QLabel *invoiceLine_ = nullptr;
    std::string sharpImage_;  // the sharp page on its way; empty when none is
    int sharpDpi_ = 0;

    ImageView *viewer_ = nullptr;
    ui::TRichEditWithLinks *textViewer_ = nullptr;
    ui::TSBHTM *emptyLabel_ = nullptr;
    ui::TCircularProgress *spinner_ = nullptr;
    QWidget *stack_ = nullptr;
    QToolButton *fPage1_ = nullptr, *fPagePrior_ = nullptr, *fPageNext_ = nullptr, *fPageLast_ = nullptr;
    QToolButton *fRotate_ = nullptr, *fFlip_ = nullptr, *f100_ = nullptr, *fWhole_ = nullptr;
    ui::TSBHTM *hlPageCount_ = nullptr;
    QLineEdit *pageBox_ = nullptr;

    // Last: registered while the pane is whole, so no result reaches a half-destroyed pane.
    platform::WindowHandle window_{this};
};

}  // namespace explorer
