#pragma once

#include "explorer/invoice/invoice_kinds.h"
#include "explorer/list/folder_facts.h"
#include "explorer/list/folder_rows.h"
#include "explorer/thumbnails/thumbnail_source.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QPointer>

#include <functional>

namespace explorer {


// The shown rows of a folder as a table for the "Details" and "Symbole" views: name, size, date
// modified, type (an e-invoice's kind once it is known), an e-invoice's check, and what the
// document says of itself (its date, sender, kind and amount, from the index); the name's picture is the file's thumbnail where the source has one (icons
// only), else the picture of its type. It holds nothing of its own but pictures of types.
class TFolderListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        NameColumn, SizeColumn, ModifiedColumn, TypeColumn, CheckColumn,
        DocumentDateColumn, SenderColumn, KindColumn, AmountColumn, ColumnCount
    };
    static constexpr int kThumbnailSize = 128;

    TFolderListModel(const TFolderRows &rows, std::function<QString()> folder, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The rows changed as a whole.
    void Reset();
    // Null: no thumbnails, the types' pictures only.
    void SetThumbnailSource(TThumbnailSource *source);
    TThumbnailSource *ThumbnailSource() const { return source_; }
    // Thumbnails are asked for only while the icon view shows the rows.
    void SetThumbnails(bool on) { thumbnails_ = on; }
    QString PathOf(int row) const;
    // Null: the types by name only, no check.
    void SetInvoiceKinds(TInvoiceKinds *kinds);
    TInvoiceKinds *InvoiceKinds() const { return kinds_; }
    // Where "Belegdatum", "Absender", "Art" and "Betrag" come from; null: they stay empty.
    void SetFolderFacts(TFolderFacts *facts);
    TFolderFacts *FolderFacts() const { return facts_; }
    // What a row is to the user beyond its name ("Eingang"), shown after it; null: nothing.
    void SetMarkOf(std::function<QString(const QString &name)> markOf) { markOf_ = std::move(markOf); }
    // The fact a column shows; nullopt for the others.
    static std::optional<facts::TField> FieldOfColumn(int column);
    // The fact a cell shows; nullptr when it shows none.
    const facts::TFact *FactAt(const QModelIndex &index) const;

private:
    QIcon typeIcon(int row) const;
    // Asks for the row's kind when not yet known.
    std::optional<TInvoiceKind> invoiceKind(int row) const;

    const TFolderRows &rows_;
    std::function<QString()> folder_;
    QPointer<TThumbnailSource> source_;
    QPointer<TInvoiceKinds> kinds_;
    QPointer<TFolderFacts> facts_;
    bool thumbnails_ = false;
    std::function<QString(const QString &name)> markOf_;
    mutable QHash<QString, QIcon> icons_;  // by MIME type
};

}  // namespace explorer
