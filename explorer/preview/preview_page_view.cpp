#include "explorer/preview/preview_page_view.h"

#include "explorer/preview/image_view.h"
#include "explorer/preview/link_targets.h"
#include "explorer/preview/preview_document.h"
#include "explorer/preview/preview_messages.h"
#include "explorer/preview/preview_page_bar.h"
#include "explorer/preview/preview_text_layer.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "ui/busy_cursor.h"
#include "ui/circular_progress.h"
#include "ui/html_escape.h"
#include "ui/shell_services.h"

#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace explorer {

namespace {

constexpr int kPageTimeoutMs = 30000;
constexpr int kSpinnerSize = 130;
// How long the zoom rests before a sharp page is asked for.
constexpr int kSharpDelayMs = 300;

}  // namespace

int SharpPageDpi(double scale, QSize page72)
{
    const double longest = std::max(page72.width(), page72.height());
    if (scale <= 1.0 || longest <= 0) return 0;
    // Whole pages only: the request renders a page whole, so past the cap the page stays at it.
    const int wanted = static_cast<int>(std::ceil(kPreviewDpi * scale - 1e-9));
    const int cap = static_cast<int>(std::floor(kPreviewDpi * kMaxSharpSide / longest));
    return std::max(kPreviewDpi, std::min(wanted, cap));
}

TPreviewPageView::TPreviewPageView(TPreviewContext &context, TPreviewPageBar &bar, std::function<bool()> hitsShown,
                                   QWidget &stack)
    : QObject(&stack), context_(context), bar_(bar)
{
    const std::string &wholeKey = context_.options.WholePageKey;
    if (!wholeKey.empty()) bar_.FWHOLE()->setChecked(foundation::ReadUserModeBool(wholeKey, false));
    viewer_ = new ImageView(&stack);
    viewer_->setObjectName(QStringLiteral("ImgView321"));
    viewer_->SetWholePage(bar_.FWHOLE()->isChecked());
    viewer_->installEventFilter(this);
    spinner_ = new ui::TCircularProgress(&stack);
    spinner_->resize(kSpinnerSize, kSpinnerSize);
    spinner_->SetInterval(100);
    spinner_->hide();
    // Its turns run only while it shows: a hidden spinner would wake the window ten times a
    // second for nothing.
    spinner_->setEnabled(false);
    spinner_->installEventFilter(this);

    // The words and links over the page.
    TPreviewTextLayer::Host text;
    text.shownPage = [this] { return pageArrived_ ? context_.document.CurrentPage() : 0; };
    text.hover = [this](const std::optional<QString> &link) {
        context_.status(ui::HtmlQuote(link ? *link : context_.currentRow().fileName));
    };
    text.follow = [this](const foundation::PageLink &link) {
        const TLinkAction action = LinkAction(link, context_.document.PageCount());
        switch (action.kind) {
        case TLinkAction::OpenUri: ui::Shell().ShellOpen(QStringLiteral("open"), action.uri, false); break;
        case TLinkAction::GoToPage: context_.showPage(action.page); break;
        case TLinkAction::Nothing:
            if (!action.reason.isEmpty()) context_.status(ui::HtmlQuote(action.reason));
            break;
        }
    };
    text.hitsShown = std::move(hitsShown);
    text_ = std::make_unique<TPreviewTextLayer>(*viewer_, context_.document, std::move(text));

    connect(bar_.FROTATE(), &QToolButton::clicked, this, [this] { viewer_->Rotate90(); });
    connect(bar_.FFLIP(), &QToolButton::clicked, this, [this] { viewer_->FlipVertical(); });
    connect(bar_.F100(), &QToolButton::clicked, this, [this] { viewer_->SetScale(1.0); });
    connect(bar_.FWHOLE(), &QToolButton::toggled, this, [this](bool whole) {
        viewer_->SetWholePage(whole);
        if (!context_.options.WholePageKey.empty()) foundation::WriteUserModeBool(context_.options.WholePageKey, whole);
    });
    // A run of zoom steps asks for one sharp page, once the zoom rests.
    sharpTimer_.setSingleShot(true);
    sharpTimer_.setInterval(kSharpDelayMs);
    connect(&sharpTimer_, &QTimer::timeout, this, &TPreviewPageView::requestSharp);
    connect(viewer_, &ImageView::scaleChanged, this, [this] { sharpTimer_.start(); });
}

TPreviewPageView::~TPreviewPageView() = default;

void TPreviewPageView::Forget()
{
    pageShown_ = false;
    pageArrived_ = false;
    sharpImage_.clear();
    text_->Clear();
}

void TPreviewPageView::ShowBlank()
{
    QImage blank(viewer_->IsEmpty() ? viewer_->viewport()->size().expandedTo(QSize(1, 1)) : viewer_->Picture().size(),
                 QImage::Format_RGB32);
    blank.fill(Qt::white);
    viewer_->SetPicture(std::move(blank));
    pageShown_ = true;
}

void TPreviewPageView::Request(int page)
{
    ui::ShowBusyCursor();
    context_.timer.stop();
    const platform::ScopeExit restore([this] {
        ui::ShowNormalCursor();
        context_.timer.start();
        context_.updatePageButtons();
    });
    TPreviewDocument &document = context_.document;
    if (page > document.PageCount()) page = document.PageCount();
    if (page < 1) return;
    document.SetCurrentPage(page);
    pageArrived_ = false;
    sharpImage_.clear();
    // Words, links and the selection belong to the page; the find goes on.
    text_->Clear();
    spinner_->hide();
    placeSpinner();
    spinner_->SetPosition(0);
    ui::TProgressAppearance look = spinner_->Appearance();
    look.ActiveSegmentColor = context_.options.SpinnerColor;
    spinner_->SetAppearance(look);
    spinner_->show();
    spinner_->raise();
    context_.pages.RequestPageImage(platform::toStdString(context_.currentRow().Path()), page, kPreviewDpi, "",
                                    kPageTimeoutMs, context_.password());
    emit pageRequested();
}

void TPreviewPageView::Arrived(const TFilePreviewRecord &rec)
{
    const std::filesystem::path image = std::filesystem::path(rec.TempFileName).filename();
    if (!sharpImage_.empty() && (rec.RenderError || image == std::filesystem::path(sharpImage_).filename())) {
        // A sharp page that failed leaves the page as it is.
        if (!rec.RenderError) viewer_->SetSharpPicture(ImageView::ReadPicture(platform::toQString(rec.TempFileName)));
        sharpImage_.clear();
        return;
    }
    // A page asked for earlier whose request was already running: the page now asked for follows.
    const TPreviewDocument &document = context_.document;
    if (!rec.RenderError && document.PageCount() > 0 &&
        image != std::filesystem::path(context_.pages.PageImageName(rec.PDFFileName, document.CurrentPage())).filename())
        return;
    result(rec);
}

void TPreviewPageView::result(const TFilePreviewRecord &rec)
{
    spinner_->hide();
    if (!rec.Error.empty()) {
        drawRenderError(failureText(rec));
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
    emit pageShown();
    if (!pageArrived_) return;
    // The text layer: the page's words and links, once its image is there.
    text_->PageShown();
    context_.document.AskPageText(context_.document.CurrentPage());
}

QString TPreviewPageView::failureText(const TFilePreviewRecord &rec)
{
    // The password kept no longer opens the file: the next preview offers to ask for it.
    if (rec.ErrorKind == foundation::RenderFailure::PasswordNeeded || rec.ErrorKind == foundation::RenderFailure::PasswordWrong)
        context_.passwords.Forget(rec.PDFFileName);
    return PageFailureText(rec.ErrorKind, rec.Error);
}

void TPreviewPageView::drawRenderError(const QString &text)
{
    viewer_->SetPicture(RenderErrorPicture(
        viewer_->IsEmpty() ? viewer_->viewport()->size().expandedTo(QSize(1, 1)) : viewer_->Picture().size(), text));
    pageShown_ = false;
}

void TPreviewPageView::placeSpinner()
{
    spinner_->move(viewer_->x() + viewer_->width() / 2 - spinner_->width() / 2,
                   viewer_->y() + viewer_->height() / 2 - spinner_->height() / 2);
}

bool TPreviewPageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewer_ && event->type() == QEvent::KeyPress) return key(*static_cast<QKeyEvent *>(event));
    // The spinner stays in the middle of the page as the pane's size changes.
    if (watched == viewer_ && event->type() == QEvent::Resize && spinner_->isVisible()) placeSpinner();
    if (watched == spinner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        spinner_->setEnabled(event->type() == QEvent::Show);
    return QObject::eventFilter(watched, event);
}

bool TPreviewPageView::key(const QKeyEvent &key)
{
    // The keys of a page viewer while the preview has the focus; arrows scroll as before.
    const TPreviewDocument &document = context_.document;
    const int page = document.CurrentPage(), pages = document.PageCount();
    const auto show = [this](bool when, int target) {
        if (when) context_.showPage(target);
    };
    struct Command {
        int key;
        std::function<void()> run;
    };
    const Command keys[] = {
        {Qt::Key_PageDown, [&] { show(page < pages, page + 1); }},
        {Qt::Key_PageUp, [&] { show(page > 1, page - 1); }},
        {Qt::Key_Home, [&] { show(page != 1, 1); }},
        {Qt::Key_End, [&] { show(page < pages, TPreviewPageBar::kLastPage); }},
        {Qt::Key_Plus, [this] { viewer_->ZoomStop(true); }},
        {Qt::Key_Equal, [this] { viewer_->ZoomStop(true); }},
        {Qt::Key_Minus, [this] { viewer_->ZoomStop(false); }},
        {Qt::Key_0, [this] { viewer_->SetScale(1.0); }},
    };
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // Ctrl+0 is 1:1; the other keys go without Ctrl or Alt.
    const bool ctrl = modifiers == Qt::ControlModifier;
    if (modifiers != Qt::NoModifier && !ctrl) return false;
    for (const Command &command : keys) {
        if (command.key != key.key() || ctrl != (command.key == Qt::Key_0)) continue;
        command.run();
        return true;
    }
    return false;
}

void TPreviewPageView::requestSharp()
{
    if (!pageArrived_ || viewer_->isHidden()) return;
    // The picture as it came (turns swap its sides, not its longest one).
    const int dpi = SharpPageDpi(viewer_->Scale(), viewer_->Picture().size());
    if (dpi <= kPreviewDpi) return;
    // A sharp page as fine as this one is shown or on its way.
    const double have = kPreviewDpi * viewer_->SharpFactor();
    if (have >= dpi - 1 || (!sharpImage_.empty() && sharpDpi_ >= dpi)) return;
    const std::string path = platform::toStdString(context_.currentRow().Path());
    const int page = context_.document.CurrentPage();
    sharpDpi_ = dpi;
    sharpImage_ = context_.pages.PageImageName(path, page, dpi);
    context_.pages.RequestPageImage(path, page, dpi, "", kPageTimeoutMs, context_.password());
}

}  // namespace explorer
