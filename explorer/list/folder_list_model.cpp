/*
 * Shows the shown rows of TFolderRows as a nine-column table, working out every cell on demand
 * from the rows, the invoice kinds, the folder facts and the thumbnail source; only the pictures
 * of types are cached. Each source is held through a QPointer and connected when it is set, which
 * also resets the model. Its ready signal becomes a dataChanged for just the rows and columns it
 * touches. Paths are the folder callback's text plus the row's name, and notices about paths
 * outside the current folder are ignored.
 */
#include "explorer/list/folder_list_model.h"

#include "explorer/thumbnails/thumbnail_source.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStyle>

#include <array>
#include <optional>
#include <utility>

namespace explorer {

namespace {

// The captions follow the order of Column, so headerData can index them by section.
constexpr std::array<const char *, TFolderListModel::ColumnCount> kCaptions = {
    "Name", "Größe", "Geändert", "Typ", "Prüfung", "Belegdatum", "Absender", "Art", "Betrag"};

}  // namespace

TFolderListModel::TFolderListModel(const TFolderRows &rows, std::function<QString()> folder, QObject *parent)
    : QAbstractTableModel(parent), rows_(rows), folder_(std::move(folder)) {}

int TFolderListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_.ShownCount(); }

int TFolderListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString TFolderListModel::PathOf(int row) const { return folder_() + rows_.Shown(row).Name; }

QVariant TFolderListModel::data(const QModelIndex &index, int role) const {
    // A row past the shown count gives no data instead of reading beyond the rows.
    if (!index.isValid() || index.row() >= rows_.ShownCount())
        return {};
    const TFolderRow &row = rows_.Shown(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case NameColumn: {
            // A folder's name ends in "/", which is cut off; a mark follows in brackets, e.g.
            // "a.pdf (Eingang)".
            const QString name = row.Folder ? row.Name.chopped(1) : row.Name;
            const QString mark = markOf_ ? markOf_(row.Name) : QString();
            return mark.isEmpty() ? name : name + QStringLiteral(" (") + mark + u')';
        }
        case SizeColumn: return row.Folder ? QString() : FormatFileSize(row.Size);
        case ModifiedColumn: return FormatModified(row.Modified);
        case TypeColumn:
            // A known, non-empty e-invoice kind takes the place of the type; until then the type
            // by name is shown.
            if (const std::optional<TInvoiceKind> kind = invoiceKind(index.row()); kind && !kind->kind.isEmpty())
                return kind->kind;
            return rows_.ShownType(index.row());
        case CheckColumn:
            if (const std::optional<TInvoiceKind> kind = invoiceKind(index.row()); kind && !kind->kind.isEmpty())
                return VerdictName(kind->verdict);
            return QString();
        default:
            // The remaining columns are the fact columns: FactAt returns a fact only for a column
            // FieldOfColumn maps, so the field has a value here.
            if (const facts::TFact *fact = FactAt(index))
                return FactText(*FieldOfColumn(index.column()), *fact);
            return QString();
        }
    }
    if (role == Qt::TextAlignmentRole && (index.column() == SizeColumn || index.column() == AmountColumn))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && index.column() == NameColumn) {
        // A thumbnail is asked for only with the icon view on, a source set and a file row; a null
        // image, such as one not made yet, falls back to the type's picture, and thumbnailReady
        // later refreshes the cell.
        if (thumbnails_ && source_ && !row.Folder) {
            const QImage picture = source_->Thumbnail(PathOf(index.row()), kThumbnailSize);
            if (!picture.isNull())
                return QPixmap::fromImage(picture);
        }
        return typeIcon(index.row());
    }
    return {};
}

std::optional<TInvoiceKind> TFolderListModel::invoiceKind(int row) const {
    const TFolderRow &entry = rows_.Shown(row);
    if (!kinds_ || entry.Folder)
        return std::nullopt;
    return kinds_->Kind(PathOf(row), entry.Size, entry.Modified);
}

std::optional<facts::TField> TFolderListModel::FieldOfColumn(int column) {
    switch (column) {
    case DocumentDateColumn: return facts::TField::Date;
    case SenderColumn: return facts::TField::Sender;
    case KindColumn: return facts::TField::Kind;
    case AmountColumn: return facts::TField::Amount;
    default: return std::nullopt;
    }
}

const facts::TFact *TFolderListModel::FactAt(const QModelIndex &index) const {
    const std::optional<facts::TField> field = FieldOfColumn(index.column());
    if (!field || !facts_ || !index.isValid() || index.row() >= rows_.ShownCount())
        return nullptr;
    const facts::TDocumentFacts *all = facts_->Of(rows_.Shown(index.row()).Name);
    // The document may hold no fact of this field; the cell then shows nothing.
    if (!all || !(*all)[*field])
        return nullptr;
    return &*(*all)[*field];
}

void TFolderListModel::SetFolderFacts(TFolderFacts *facts) {
    // The old source is disconnected so that its signals no longer reach this model.
    if (facts_)
        disconnect(facts_, nullptr, this, nullptr);
    facts_ = facts;
    if (facts_)
        connect(facts_, &TFolderFacts::factsReady, this, [this] {
            // Facts arrive for the whole folder at once, so the whole block of fact columns is
            // refreshed, and only when there are rows to refresh.
            if (rows_.ShownCount() > 0)
                emit dataChanged(index(0, DocumentDateColumn), index(rows_.ShownCount() - 1, AmountColumn),
                                 {Qt::DisplayRole, Qt::ToolTipRole});
        });
    Reset();
}

void TFolderListModel::SetInvoiceKinds(TInvoiceKinds *kinds) {
    if (kinds_)
        disconnect(kinds_, nullptr, this, nullptr);
    kinds_ = kinds;
    if (kinds_)
        connect(kinds_, &TInvoiceKinds::kindReady, this, [this](const QString &path) {
            // The name is the path after the current folder, e.g. folder "/d/" and path "/d/a.xml"
            // give "a.xml"; a path outside the folder is ignored.
            if (!path.startsWith(folder_()))
                return;
            const int row = rows_.ShownIndexOf(path.mid(folder_().size()));
            if (row >= 0)
                emit dataChanged(index(row, TypeColumn), index(row, CheckColumn), {Qt::DisplayRole, Qt::ToolTipRole});
        });
    Reset();
}

QIcon TFolderListModel::typeIcon(int row) const {
    const TFolderRow &entry = rows_.Shown(row);
    if (entry.Folder)
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    // The type is found by extension alone, so no file is opened; its picture is taken from the
    // theme, then the generic theme icon, then the style's file icon, and cached by the type's
    // name.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(entry.Name, QMimeDatabase::MatchExtension);
    auto known = icons_.constFind(type.name());
    if (known == icons_.constEnd()) {
        QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        known = icons_.insert(type.name(), icon);
    }
    return *known;
}

QVariant TFolderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(kCaptions[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags TFolderListModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TFolderListModel::Reset() {
    // A reset with nothing between begin and end makes the views ask for every row and cell again.
    beginResetModel();
    endResetModel();
}

void TFolderListModel::SetThumbnailSource(TThumbnailSource *source) {
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &TThumbnailSource::thumbnailReady, this, [this](const QString &path, int size) {
            // Only thumbnails of the list's size and of the current folder refresh a row.
            if (size != kThumbnailSize || !path.startsWith(folder_()))
                return;
            const int row = rows_.ShownIndexOf(path.mid(folder_().size()));
            if (row >= 0)
                emit dataChanged(index(row, NameColumn), index(row, NameColumn), {Qt::DecorationRole});
        });
    }
    Reset();
}

}  // namespace explorer
