/*
 * Turns the order IDs the host passes into rows of PDF files through the process-wide order
 * file-name cache, and shows them in the all-documents view with its own fill and a header link.
 * OrderRows loads only the wanted lines, looks up each ID, sorts the paths and splits each into
 * name and folder; the cache is emptied whenever it returns. TViewOrders starts the base view with
 * no folders and appends these rows with no location; the link shows the explanation text through
 * the file-command dialogs.
 */
#include "explorer/all_documents/view_orders.h"

#include "explorer/all_documents/pdf_file_name_cache.h"
#include "explorer/base/orvik_common.h"
#include "platform/qt/qstr.h"

#include "ui/blend_wait.h"
#include "ui/html_label.h"
#include "ui/tree/vts_data_link.h"

#include <QBoxLayout>
#include <QFileInfo>

#include <unordered_set>

namespace explorer {

namespace {

// Empties the process's order cache when the rows are made, also after a failure.
struct CacheClearer {
    // Runs on every exit of OrderRows, a thrown exception included, so the cache never keeps the
    // list afterwards.
    ~CacheClearer() { PDFFileNameCache().Clear(); }
};

}  // namespace

std::vector<TOrderRow> OrderRows(const QStringList &orderIds, const QString &listFile)
{
    CacheClearer clearer;
    TPDFFileNameCache &cache = PDFFileNameCache();
    std::vector<int> ids;
    for (const QString &text : orderIds) {
        bool ok = false;
        // Surrounding blanks are trimmed: " 12 " gives 12, while "12a" or an empty text gives 0
        // and is looked up as order 0.
        const int id = text.trimmed().toInt(&ok);
        ids.push_back(ok ? id : 0);
    }
    // Only the lines of these orders are kept, however long the host's list is.
    const std::unordered_set<int> wanted(ids.begin(), ids.end());
    cache.LoadFromFile(platform::toStdString(listFile), &wanted);
    QStringList paths;
    for (const int id : ids) {
        std::string path;
        cache.FileNameOf(id, path);
        // A relative path is made absolute against the process's current directory.
        if (!path.empty()) paths << QFileInfo(platform::toQString(path)).absoluteFilePath();
    }
    SortStringsCI(0, static_cast<int>(paths.size()) - 1, paths);
    std::vector<TOrderRow> rows;
    rows.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.fileName().isEmpty()) continue;  // a folder names no order's PDF
        QString folder = info.path();
        // The folder ends in "/" so that folder plus name is the full path: "/data/a/x.pdf" gives
        // "x.pdf" and "/data/a/".
        if (!folder.endsWith(u'/')) folder += u'/';
        rows.push_back({info.fileName(), folder});
    }
    return rows;
}

TViewAllOptions TViewOrders::Options()
{
    TViewAllOptions options;
    // Only the title differs from the all-documents options.
    options.Title = QString::fromUtf8(kOrdersTitle);
    return options;
}

TViewOrders::TViewOrders(QStringList orderIds, QString listFile, TViewAllOptions options, QWidget *parent)
    : TViewAll({}, options, parent),
      orderIds_(std::move(orderIds)),
      listFile_(std::move(listFile)),
      dialogs_(options.Services.dialogs ? options.Services.dialogs : &StandardFileCommandDialogs())
{
    setObjectName(QStringLiteral("TViewOrders"));
    hlroot_ = new ui::TSBHTM(HeaderPanel());
    hlroot_->setObjectName(QStringLiteral("HLROOT"));
    // The label sits at the top of the header panel's layout, when that is a box layout, at a
    // fixed 257 by 30.
    hlroot_->SetAutoSizeType(ui::TSBHTM::asVertical);
    hlroot_->SetColor(platform::clBlack);
    hlroot_->SetFontColor(platform::clBlack);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    hlroot_->setFont(font);
    hlroot_->setFixedSize(257, 30);
    hlroot_->SetHTMLText(QString::fromUtf8(kNoDataLink));
    // Any anchor in the label shows the explanation; its target is ignored.
    hlroot_->OnAnchorClick = [this](const QString &) { HLROOTAnchorClick(); };
    if (auto *layout = qobject_cast<QBoxLayout *>(HeaderPanel()->layout())) layout->addWidget(hlroot_, 0, Qt::AlignTop);
}

void TViewOrders::FillList()
{
    // Order files have long names: one line each, cut with an ellipsis where it does not fit.
    DataLink().SingleLineText = true;
    const std::vector<TOrderRow> rows = OrderRows(orderIds_, listFile_);
    BeginFill();
    // Order rows have no location.
    for (const TOrderRow &row : rows) AppendRow(row.FileName, row.CurrentDir, QString());
    EndFill();
}

void TViewOrders::HLROOTAnchorClick() { dialogs_->ShowMessage(NoDataExplanation()); }

int ShowViewOrders(QWidget *owner, const QStringList &orderIds, const QString &listFile)
{
    TViewOrders view(orderIds, listFile, TViewOrders::Options(), owner);
    return ui::ShowModalDimmed(&view, false);
}

QString NoDataExplanation()
{
    return QStringLiteral(
        "<b>Wenn diese Liste leer ist, kann das mehrere Gründe haben:<br></b>1. In Larkspan ist unter "
        "<b>\"Automatische Aktionen\"</b> die automatische PDF-Erstellung nicht aktiv.<br>2. Die PDF-Dateien "
        "wurden mit einer älteren Version von Larkspan erstellt. In diesem Fall sollten Sie einmal den "
        "<b>Wiederholdruck</b> anstossen, und dabei <b>nur PDF</b> und <b>kein neuer Status</b> festlegen.<br>3. "
        "Bei \"Wiederkehrenden Aufträgen\" muss \"PDF-Datei erstellen\" aktiviert sein.");
}

}  // namespace explorer
