/*
 * Ties the Details table's fact columns (document date, sender, kind, amount) to the folder's
 * facts. The constructor gives the rows a source that turns a file's facts into cell texts and
 * cents, resorts when facts arrive while such a column sorts, and wires pointer tracking and a
 * context menu. A correction passes from a cell through the host's prompt and ReadTypedFact's
 * normalisation to TFolderFacts::Correct; joining passes the selection's distinct senders to
 * JoinSenders. Every dialogue goes through Host callbacks, and each one is checked before it is
 * called.
 */
#include "explorer/list/fact_columns.h"

#include "explorer/list/list_views.h"
#include "platform/qt/qstr.h"
#include "search/index/fact_filter_sql.h"

#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace explorer {

namespace {

using M = TFolderListModel;

// Only these sort orders depend on facts, so only they need a resort when facts arrive.
bool isFactColumn(TSortColumn column) {
    return column == TSortColumn::DocumentDate || column == TSortColumn::Sender || column == TSortColumn::Kind ||
           column == TSortColumn::Amount;
}

std::optional<QString> typedDate(const QString &text) {
    // ISO input such as "2026-12-31" is tried first.
    if (const QDate iso = QDate::fromString(text, Qt::ISODate); iso.isValid())
        return iso.toString(Qt::ISODate);
    static const QRegularExpression german(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = german.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A two-digit year is read as 20xx: "31.12.26" becomes 2026-12-31.
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += 2000;
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    // An impossible day such as "31.02.2026" makes an invalid QDate and is rejected.
    return date.isValid() ? std::optional(date.toString(Qt::ISODate)) : std::nullopt;
}

std::optional<TTypedFact> typedAmount(QString text) {
    QString currency = QStringLiteral("EUR");
    // A trailing "€", "EUR" or any three capitals is taken as the currency; without one the amount
    // is in EUR.
    static const QRegularExpression code(QStringLiteral("\\s*(€|EUR|[A-Z]{3})$"));
    if (const QRegularExpressionMatch m = code.match(text); m.hasMatch()) {
        if (m.captured(1) != u"€")
            currency = m.captured(1);
        text.chop(m.capturedLength(0));
    }
    text.remove(u' ');
    // A comma marks German notation: dots are then thousands separators and the comma the decimal
    // point, so "1.234,5" becomes "1234.5". Without a comma a dot stays the decimal point.
    if (text.contains(u',')) {
        text.remove(u'.');  // thousands apart
        text.replace(u',', u'.');
    }
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d{1,12})(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Cents are padded to two digits, so "1234.5 USD" gives value "1234.50" with currency "USD";
    // toLongLong drops leading zeros of the whole part.
    const QString part = (m.captured(3) + QStringLiteral("00")).left(2);
    return TTypedFact{m.captured(1) + QString::number(m.captured(2).toLongLong()) + u'.' + part, currency};
}

std::optional<QString> typedKind(const QString &text) {
    // The match ignores case, but the kind is returned in the list's own spelling.
    for (const char *kind : facts::kKinds)
        if (QString::fromUtf8(kind).compare(text, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(kind);
    return std::nullopt;
}

}  // namespace

std::optional<TTypedFact> ReadTypedFact(facts::TField field, const QString &typed) {
    const QString text = typed.simplified();
    // Input that is blank after simplifying gives an empty fact rather than nullopt, which means
    // the input is rejected.
    if (text.isEmpty())
        return TTypedFact{};
    std::optional<QString> value;
    switch (field) {
    case facts::TField::Date: value = typedDate(text); break;
    case facts::TField::Amount: return typedAmount(text);
    case facts::TField::Kind: value = typedKind(text); break;
    // IBANs are stored without blanks and in capitals.
    case facts::TField::Iban: value = QString(text).remove(u' ').toUpper(); break;
    default: value = text; break;
    }
    if (!value)
        return std::nullopt;
    return TTypedFact{*value, {}};
}

TFactColumns::TFactColumns(TFolderRows &rows, TListViews &views, TFolderFacts &facts, Host host, QObject *parent)
    : QObject(parent), rows_(rows), views_(views), facts_(facts), host_(std::move(host)) {
    // The source holds the facts object, which outlives neither the rows nor this.
    rows_.SetFactsSource([facts = &facts_](const TFolderRow &row) -> std::optional<TRowFacts> {
        const facts::TDocumentFacts *all = facts->Of(row.Name);
        if (!all)
            return std::nullopt;
        const auto text = [&](const std::optional<facts::TFact> &fact) {
            return fact ? platform::toQString(fact->value) : QString();
        };
        // The amount is turned into cents by AmountCents, which may also yield none.
        return TRowFacts{text(all->date), text(all->sender), text(all->kind),
                         all->amount ? search::AmountCents(all->amount->value) : std::nullopt};
    });
    connect(&facts_, &TFolderFacts::factsReady, this, &TFactColumns::factsArrived);
    QTreeView *table = views_.Details();
    // The pointer's moves reach the cells without a button held: the frame follows it.
    table->viewport()->setMouseTracking(true);
    // The filter catches the pointer leaving the viewport, which entered never reports, so the
    // mark can be cleared.
    table->viewport()->installEventFilter(this);
    connect(table, &QAbstractItemView::entered, this, &TFactColumns::pointAt);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives on the stack; exec blocks until it closes.
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint &point) {
        QMenu menu(table);
        FillMenu(menu, point);
        menu.exec(table->viewport()->mapToGlobal(point));
    });
}

void TFactColumns::factsArrived() {
    // When the sort is not by a fact column, facts that arrive late change no order, so nothing is
    // refilled.
    if (!isFactColumn(rows_.Sort().Column))
        return;
    rows_.Resort();
    if (host_.refill)
        host_.refill();
}

void TFactColumns::FillMenu(QMenu &menu, const QPoint &point) {
    const QModelIndex cell = views_.Details()->indexAt(point);
    QAction *correct = menu.addAction(QStringLiteral("Angabe korrigieren…"));
    correct->setObjectName(QStringLiteral("MNU_CORRECTFACT"));
    // The action holds a persistent index, so a row that moves while the menu is open is still
    // followed, and a removed one leaves the index invalid.
    const QPersistentModelIndex kept(cell);
    // Enabled only on a fact column of a file row; folder rows are excluded.
    correct->setEnabled(cell.isValid() && M::FieldOfColumn(cell.column()) && !rows_.Shown(cell.row()).Folder);
    connect(correct, &QAction::triggered, this, [this, kept] { CorrectCell(kept); });
    QAction *join = menu.addAction(QStringLiteral("Absender zusammenfassen"));
    join->setObjectName(QStringLiteral("MNU_JOINSENDERS"));
    // Joining needs at least two distinct senders among the selected rows.
    join->setEnabled(SelectedSenders().size() >= 2);
    connect(join, &QAction::triggered, this, [this] { JoinSelectedSenders(); });
    if (host_.moreMenu)
        host_.moreMenu(menu, cell);
}

void TFactColumns::CorrectCell(const QModelIndex &cell) {
    const std::optional<facts::TField> field = M::FieldOfColumn(cell.column());
    if (!field || !cell.isValid() || !host_.askValue)
        return;
    // The column's caption labels the prompt, and the cell's shown text prefills it.
    Correct(views_.Model()->PathOf(cell.row()), *field, views_.Model()->headerData(cell.column(), Qt::Horizontal, Qt::DisplayRole).toString(),
            cell.data(Qt::DisplayRole).toString());
}

void TFactColumns::Correct(const QString &path, facts::TField field, const QString &caption, const QString &shown) {
    if (!host_.askValue)
        return;
    // nullopt from the prompt ends the correction; an empty text still goes on as an empty value.
    const std::optional<QString> typed = host_.askValue(caption, shown);
    if (!typed)
        return;
    const std::optional<TTypedFact> value = ReadTypedFact(field, *typed);
    if (!value) {
        if (host_.tell)
            host_.tell(QStringLiteral("Keine gültige Angabe für %1: %2").arg(caption, *typed));
        return;
    }
    // Only a returned message is passed to the host.
    if (const std::optional<QString> failed = facts_.Correct(path, field, value->value, value->currency); failed && host_.tell)
        host_.tell(*failed);
}

QStringList TFactColumns::SelectedSenders() const {
    QStringList senders;
    const QModelIndexList selected = views_.Details()->selectionModel()->selectedRows();
    QList<int> rows;
    for (const QModelIndex &index : selected)
        rows << index.row();
    // The selection comes in no set order; sorting the rows lists the senders in table order, each
    // one where it first appears.
    std::sort(rows.begin(), rows.end());
    for (const int row : rows) {
        // Rows beyond the shown count are skipped instead of read out of range.
        const facts::TDocumentFacts *all = row < rows_.ShownCount() ? facts_.Of(rows_.Shown(row).Name) : nullptr;
        if (all && all->sender)
            if (const QString sender = platform::toQString(all->sender->value); !senders.contains(sender))
                senders << sender;
    }
    return senders;
}

void TFactColumns::JoinSelectedSenders() {
    if (const std::optional<QString> failed = facts_.JoinSenders(SelectedSenders()); failed && host_.tell)
        host_.tell(*failed);
}

void TFactColumns::pointAt(const QModelIndex &cell) {
    const facts::TFact *fact = cell.isValid() ? views_.Model()->FactAt(cell) : nullptr;
    if (!host_.markFact)
        return;
    const std::optional<TFactMark> mark = fact ? FactMarkOf(*fact) : std::nullopt;
    if (!mark) {
        // std::exchange clears the remembered path while passing the old one, so the host is told
        // to unmark it only once.
        if (!markedPath_.isEmpty())
            host_.markFact(std::exchange(markedPath_, QString()), std::nullopt);
        return;
    }
    markedPath_ = views_.Model()->PathOf(cell.row());
    host_.markFact(markedPath_, mark);
}

bool TFactColumns::eventFilter(QObject *watched, QEvent *event) {
    // Leaving the viewport counts as pointing at nothing; the event still goes on to the base
    // filter.
    if (event->type() == QEvent::Leave && watched == views_.Details()->viewport())
        pointAt({});
    return QObject::eventFilter(watched, event);
}

}  // namespace explorer
