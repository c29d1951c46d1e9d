// The preview's text layer: find, word selection and copy, links, and the attachments line. The
// words, links and attachments come from the render server; nothing here reads the PDF.
#include "explorer/attachment_files.h"
#include "explorer/e_invoice.h"
#include "explorer/image_view.h"
#include "explorer/link_targets.h"
#include "explorer/preview_pane.h"
#include "foundation/folders.h"
#include "platform/qt/qstr.h"
#include "ui/html_escape.h"
#include "ui/message_box.h"
#include "ui/shell_services.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>
#include <utility>

namespace explorer {

namespace {

// Find hits in yellow, the current one in orange, the selection in light blue: multiplied over the
// page, so the text stays readable.
const QColor kHitColour(255, 235, 0);
const QColor kCurrentHitColour(255, 150, 0);
const QColor kSelectionColour(150, 200, 255);
// A document may carry many files; the invoice is among the first few.
constexpr std::size_t kInvoiceCandidates = 4;

}  // namespace

void TPreviewPane::wireTextLayer()
{
    viewer_->IsTextAt = [this](QPointF at) {
        if (!words_) return false;
        const QPointF p = pagePoint(at);
        return WordAt(*words_, p.x(), p.y()) >= 0;
    };
    viewer_->SelectTo = [this](QPointF from, QPointF to) {
        if (!words_) return;
        const QPointF a = pagePoint(from), b = pagePoint(to);
        const int first = WordAt(*words_, a.x(), a.y());
        // Past the words the selection keeps its last word.
        const int last = WordAt(*words_, b.x(), b.y(), 3.0);
        if (first < 0) return;
        selectFrom_ = first;
        if (last >= 0 || selectTo_ < 0) selectTo_ = last >= 0 ? last : first;
        updateOverlays();
    };
    viewer_->DoubleClickAt = [this](QPointF at) {
        if (!words_) return false;
        const QPointF p = pagePoint(at);
        const int word = WordAt(*words_, p.x(), p.y());
        if (word < 0) return false;
        selectFrom_ = selectTo_ = word;
        updateOverlays();
        return true;
    };
    viewer_->IsLinkAt = [this](QPointF at) {
        if (!links_) return false;
        const QPointF p = pagePoint(at);
        return LinkAt(*links_, p.x(), p.y()) >= 0;
    };
    viewer_->Hover = [this](QPointF at) {
        if (!links_) return;
        const QPointF p = pagePoint(at);
        const int link = LinkAt(*links_, p.x(), p.y());
        status(link >= 0 ? ui::HtmlQuote(LinkStatusText(links_->links[static_cast<std::size_t>(link)]))
                         : ui::HtmlQuote(currentRow_().fileName));
    };
    viewer_->ClickAt = [this](QPointF at) {
        // A click clears the selection; on a link it follows it.
        if (selectFrom_ >= 0) {
            selectFrom_ = selectTo_ = -1;
            updateOverlays();
        }
        if (!links_) return;
        const QPointF p = pagePoint(at);
        const int link = LinkAt(*links_, p.x(), p.y());
        if (link >= 0) FollowLink(links_->links[static_cast<std::size_t>(link)]);
    };
    connect(documents_, &TDocumentRequests::replied, this, &TPreviewPane::documentReply);
}

QRectF TPreviewPane::pictureRect(const foundation::DocRect &box) const
{
    const foundation::PageGeometry &page = words_ ? words_->geometry : links_->geometry;
    const foundation::DocRect shown = foundation::ShownRect(box, page);
    const double k = viewer_->SetSize().width() / ShownWidth(page);
    return QRectF(QPointF(shown.x0 * k, shown.y0 * k), QPointF(shown.x1 * k, shown.y1 * k));
}

QPointF TPreviewPane::pagePoint(QPointF picturePoint) const
{
    const foundation::PageGeometry &page = words_ ? words_->geometry : links_->geometry;
    const double k = ShownWidth(page) / std::max(1, viewer_->SetSize().width());
    return PagePoint(picturePoint.x() * k, picturePoint.y() * k, page);
}

void TPreviewPane::clearTextLayer()
{
    documents_->ClearPending();
    words_.reset();
    links_.reset();
    attachments_.clear();
    attachmentAsks_.clear();
    selectFrom_ = selectTo_ = -1;
    findQuery_.clear();
    findTerms_.clear();
    findWords_.clear();
    findHits_.clear();
    hitPage_ = 0;
    hitIndex_ = -1;
    findPending_ = findAsked_ = 0;
    findCount_->clear();
    attachmentsLine_->hide();
    invoiceLine_->hide();
}

void TPreviewPane::requestPageText()
{
    const std::string path = platform::toStdString(currentRow_().Path());
    const std::string *password = passwords_->Find(path);
    const std::string secret = password ? *password : std::string();
    if (const auto known = findWords_.find(currentPage_); known != findWords_.end())
        words_ = known->second;
    else
        documents_->RequestWords(path, currentPage_, currentPage_, secret);
    documents_->RequestLinks(path, currentPage_, secret);
    updateOverlays();
}

void TPreviewPane::documentReply(const TDocumentReply &reply)
{
    const TPreviewRow row = currentRow_();
    // The user moved on, or the file changed since it was read: the pane asked for it anew.
    if (row.listEmpty || platform::toQString(reply.PDFFileName) != row.Path() || reply.Version != shownVersion_) {
        if (!reply.AttachmentFile.empty()) documents_->ForgetFile(reply.AttachmentFile);
        return;
    }
    using K = foundation::DocumentRequestKind;
    switch (reply.Kind) {
    case K::Words:
        for (const foundation::PageWords &page : reply.Words) {
            if (page.page == currentPage_ && pageArrived_) words_ = page;
            if (!findQuery_.isEmpty()) findHitsOf(page);
            findWords_.emplace(page.page, page);
        }
        if (!findQuery_.isEmpty()) {
            resolveFind();
            showFindCount();
        }
        updateOverlays();
        break;
    case K::Links:
        if (reply.Ok && reply.Links.page == currentPage_) links_ = reply.Links;
        break;
    case K::Attachments:
        attachments_ = reply.Attachments;
        attachmentChoice_->clear();
        for (const foundation::AttachmentInfo &a : attachments_) attachmentChoice_->addItem(QString::fromStdString(a.name));
        attachmentChoice_->setVisible(attachments_.size() > 1);
        attachmentsLine_->setVisible(!attachments_.empty());
        {
            QStringList names;
            for (const foundation::AttachmentInfo &a : attachments_) names << QString::fromStdString(a.name);
            attachmentsLine_->findChild<QLabel *>(QStringLiteral("AttachmentNames"))
                ->setText(QStringLiteral("Anhänge: ") + names.join(QStringLiteral(", ")));
        }
        // An invoice travels as XML: the first attachments small enough are read for one.
        for (int i = 0; i < static_cast<int>(std::min<std::size_t>(attachments_.size(), kInvoiceCandidates)); ++i) {
            const std::int64_t size = attachments_[static_cast<std::size_t>(i)].size;
            if (size > kMaxEInvoiceBytes) continue;
            const std::string *password = passwords_->Find(reply.PDFFileName);
            attachmentAsks_[documents_->RequestAttachment(reply.PDFFileName, i, password ? *password : std::string())] =
                {AttachmentAsk::Invoice, {}};
        }
        break;
    case K::AttachmentBytes: attachmentBytes(reply); break;
    case K::PageImage:
    case K::Thumbnail: break;
    }
}

void TPreviewPane::updateOverlays()
{
    if (!pageArrived_) return;
    std::vector<TOverlayRect> marks;
    if (words_) {
        const auto boxes = [&](int first, int last, const QColor &colour) {
            for (int i = std::max(0, first); i <= last && i < static_cast<int>(words_->words.size()); ++i)
                marks.push_back({pictureRect(words_->words[static_cast<std::size_t>(i)].box), colour});
        };
        if (const auto hits = findHits_.find(currentPage_); hits != findHits_.end())
            for (int i = 0; i < static_cast<int>(hits->second.size()); ++i) {
                const TTextHit &hit = hits->second[static_cast<std::size_t>(i)];
                boxes(hit.first, hit.last, hitPage_ == currentPage_ && hitIndex_ == i ? kCurrentHitColour : kHitColour);
            }
        if (selectFrom_ >= 0) boxes(std::min(selectFrom_, selectTo_), std::max(selectFrom_, selectTo_), kSelectionColour);
    }
    viewer_->SetOverlays(std::move(marks));
}

QString TPreviewPane::SelectedText() const
{
    if (!words_ || selectFrom_ < 0) return {};
    return QString::fromStdString(foundation::WordsText(*words_, static_cast<std::size_t>(selectFrom_),
                                                        static_cast<std::size_t>(selectTo_)));
}

void TPreviewPane::FollowLink(const foundation::PageLink &link)
{
    const TLinkAction action = LinkAction(link, pageCount_);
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
        closeFindBar();
        return true;
    }
    if (ctrl && key == Qt::Key_C && !SelectedText().isEmpty()) {
        QGuiApplication::clipboard()->setText(SelectedText());
        return true;
    }
    if (ctrl && key == Qt::Key_F && pageCount_ > 0) {
        OpenFindBar();
        return true;
    }
    if (key == Qt::Key_F3 && !ctrl) return FindNext(modifiers & Qt::ShiftModifier);
    return false;
}

bool TPreviewPane::FindBarOpen() const { return !findBar_->isHidden(); }

void TPreviewPane::OpenFindBar()
{
    findBar_->show();
    findBox_->setFocus();
    findBox_->selectAll();
    emit findUsed();
}

void TPreviewPane::closeFindBar()
{
    findBar_->hide();
    viewer_->setFocus();
}

bool TPreviewPane::FindNext(bool backwards)
{
    const QString query = findBox_->text().simplified();
    ReloadIfChanged();
    if (pageCount_ < 1 || query.isEmpty()) return false;
    emit findUsed();
    if (FoldGerman(query) != findQuery_) startFind(query, {query});
    findPending_ = backwards ? -1 : 1;
    resolveFind();
    showFindCount();
    return true;
}

void TPreviewPane::MarkFind(const QString &typed)
{
    const QStringList terms = FindTermsOf(typed);
    ReloadIfChanged();
    if (pageCount_ < 1 || terms.isEmpty()) return;
    findBox_->setText(typed.simplified());
    findBar_->show();
    startFind(findBox_->text(), terms);
    showFindCount();
}

void TPreviewPane::startFind(const QString &query, const QStringList &terms)
{
    findQuery_ = FoldGerman(query);
    findTerms_ = terms;
    findHits_.clear();
    hitPage_ = 0;
    hitIndex_ = -1;
    for (const auto &[page, words] : findWords_) findHitsOf(words);
    // The pages not yet read, in bunches, from the page shown on (then from the first).
    const std::string path = platform::toStdString(currentRow_().Path());
    const std::string *password = passwords_->Find(path);
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? currentPage_ : 1, to = pass == 0 ? pageCount_ : currentPage_ - 1;
        for (int first = from; first <= to; first += foundation::MaxWordsPages) {
            const int last = std::min(to, first + foundation::MaxWordsPages - 1);
            bool known = true;
            for (int p = first; p <= last && known; ++p) known = findWords_.count(p) > 0;
            if (!known) documents_->RequestWords(path, first, last, password ? *password : std::string());
        }
    }
    updateOverlays();
}

void TPreviewPane::findHitsOf(const foundation::PageWords &page)
{
    std::vector<TTextHit> hits;
    for (const QString &term : findTerms_) {
        const std::vector<TTextHit> more = FindInWords(page, term);
        hits.insert(hits.end(), more.begin(), more.end());
    }
    // The terms' hits in reading order, each place once.
    std::sort(hits.begin(), hits.end(), [](const TTextHit &a, const TTextHit &b) {
        return std::pair(a.first, a.last) < std::pair(b.first, b.last);
    });
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    if (hits.empty())
        findHits_.erase(page.page);
    else
        findHits_[page.page] = std::move(hits);
}

void TPreviewPane::resolveFind()
{
    if (findPending_ == 0 || pageCount_ < 1) return;
    const bool back = findPending_ < 0;
    // Entering a page backwards starts at its last hit.
    constexpr int kLast = std::numeric_limits<int>::max();
    int page = hitPage_ ? hitPage_ : currentPage_;
    int index = hitPage_ ? hitIndex_ + (back ? -1 : 1) : (back ? kLast : 0);
    // Every page once, wrapping; an unknown page on the way waits for its words.
    for (int step = 0; step <= pageCount_; ++step) {
        if (findWords_.count(page) == 0) return;
        const auto hits = findHits_.find(page);
        const int count = hits == findHits_.end() ? 0 : static_cast<int>(hits->second.size());
        if (index == kLast) index = count - 1;
        if (index >= 0 && index < count) {
            findPending_ = 0;
            hitPage_ = page;
            hitIndex_ = index;
            if (page != currentPage_)
                ShowPage(page);
            else
                updateOverlays();
            return;
        }
        page = back ? (page > 1 ? page - 1 : pageCount_) : (page < pageCount_ ? page + 1 : 1);
        index = back ? kLast : 0;
    }
    findPending_ = 0;  // no hit anywhere
}

QString TPreviewPane::FindCount() const
{
    int total = 0, number = 0;
    for (const auto &[page, hits] : findHits_) {
        if (page < hitPage_) number += static_cast<int>(hits.size());
        total += static_cast<int>(hits.size());
    }
    if (findQuery_.isEmpty()) return {};
    const bool reading = static_cast<int>(findWords_.size()) < pageCount_;
    if (total == 0) return reading ? QStringLiteral("Suche …") : QStringLiteral("Nicht gefunden");
    const QString shown = hitPage_ ? QString::number(number + hitIndex_ + 1) + QStringLiteral(" von ") : QString();
    return shown + QString::number(total) + (reading ? QStringLiteral("+") : QString()) +
           (hitPage_ ? QString() : QStringLiteral(" Treffer"));
}

void TPreviewPane::showFindCount() { findCount_->setText(FindCount()); }

bool TPreviewPane::ask(const QString &question)
{
    return options_.Ask ? options_.Ask(question) : ui::AskQuestionBox(question);
}

void TPreviewPane::attachmentAction(bool open)
{
    // The attachments of a file changed since they were listed are listed anew first.
    if (fileChanged()) {
        reloadFile(currentPage_);
        return;
    }
    const int index = std::max(0, attachmentChoice_->currentIndex());
    if (index >= static_cast<int>(attachments_.size())) return;
    const QString name = QString::fromStdString(attachments_[static_cast<std::size_t>(index)].name);
    AttachmentAsk what{open ? AttachmentAsk::Open : AttachmentAsk::Save, {}};
    if (!open) {
        const QString proposed = AttachmentSaveName(name);
        what.target = options_.AskSaveName ? options_.AskSaveName(proposed)
                                           : QFileDialog::getSaveFileName(this, QStringLiteral("Anhang speichern"), proposed,
                                                                          QString(), nullptr,
                                                                          QFileDialog::DontConfirmOverwrite);
        if (what.target.isEmpty()) return;
    }
    const std::string path = platform::toStdString(currentRow_().Path());
    const std::string *password = passwords_->Find(path);
    attachmentAsks_[documents_->RequestAttachment(path, index, password ? *password : std::string())] = what;
}

void TPreviewPane::attachmentBytes(const TDocumentReply &reply)
{
    const auto asked = attachmentAsks_.find(reply.Id);
    if (asked == attachmentAsks_.end()) return;
    const AttachmentAsk what = asked->second;
    attachmentAsks_.erase(asked);
    if (!reply.Ok) {
        if (what.kind != AttachmentAsk::Invoice) status(ui::HtmlQuote(QString::fromStdString(reply.Error)));
        return;
    }
    const QString name = reply.Attachment < static_cast<int>(attachments_.size())
                             ? QString::fromStdString(attachments_[static_cast<std::size_t>(reply.Attachment)].name)
                             : QString();
    switch (what.kind) {
    case AttachmentAsk::Invoice:
        if (const std::optional<TEInvoice> invoice = ReadEInvoiceFile(reply.AttachmentFile); invoice && invoiceLine_->isHidden()) {
            invoiceLine_->setText(EInvoiceLine(*invoice));
            invoiceLine_->show();
        }
        break;
    case AttachmentAsk::Save: {
        std::string error;
        const TSaveOutcome saved = SaveAttachment(
            reply.AttachmentFile, platform::toStdString(what.target),
            [this](const QString &file) {
                return ask(QStringLiteral("Die Datei <b>") + ui::HtmlQuote(file) +
                           QStringLiteral("</b> gibt es schon.<br>Ersetzen?"));
            },
            &error);
        if (saved == TSaveOutcome::Failed)
            status(QStringLiteral("<b>Nicht gespeichert: </b>") + ui::HtmlQuote(QString::fromStdString(error)));
        else if (saved == TSaveOutcome::Saved)
            status(QStringLiteral("Gespeichert: ") + ui::HtmlQuote(what.target));
        break;
    }
    case AttachmentAsk::Open: {
        const QString question = AttachmentRiskQuestion(ClassifyAttachment(name, reply.AttachmentFile), name);
        if (!question.isEmpty() && !ask(question)) break;
        std::string error;
        const std::string copy = OpenableCopy(reply.AttachmentFile, name,
                                              foundation::GetTempDirFolder("Attachments"), &error);
        if (copy.empty())
            status(QStringLiteral("<b>Nicht geöffnet: </b>") + ui::HtmlQuote(QString::fromStdString(error)));
        else
            ui::Shell().ShellOpen(QStringLiteral("open"), platform::toQString(copy), true);
        break;
    }
    }
    documents_->ForgetFile(reply.AttachmentFile);
}

}  // namespace explorer
