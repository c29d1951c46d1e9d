#pragma once

#include "explorer/base/fact_mark.h"
#include "explorer/list/folder_facts.h"
#include "explorer/list/folder_rows.h"

#include <QObject>
#include <QModelIndex>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QMenu;
class QPoint;

// The Details view's columns of what a document says of itself, beyond showing them: the rows
// sorted by them as the facts come in, the table's menu ("Angabe korrigieren…", "Absender
// zusammenfassen") and the frame in the preview while the pointer rests on a fact.
namespace explorer {

class TListViews;

// What the user typed for a fact, as the store keeps it: a date as "2026-12-14" (typed
// "14.12.2026", "14.12.26" or ISO), an amount as "1234.50" with its currency (typed "1.234,50 €",
// "1234.5 EUR", "99"); empty text: the document has none. nullopt when it reads as no such value.
struct TTypedFact {
    QString value, currency;
};
std::optional<TTypedFact> ReadTypedFact(facts::TField field, const QString &typed);

class TFactColumns : public QObject {
    Q_OBJECT

public:
    struct Host {
        std::function<QString()> folder;  // the listed folder, ending in "/"
        std::function<void()> refill;     // shows the rows in their new order, keeping the focused one
        // Frames where a fact of the file was read (nullopt: the frame goes).
        std::function<void(const QString &path, std::optional<TFactMark> mark)> markFact;
        // Asks for a fact's value: the column's caption and the value shown; nullopt: cancelled.
        std::function<std::optional<QString>(const QString &caption, const QString &shown)> askValue;
        // Tells the user why something failed.
        std::function<void(const QString &text)> tell;
        // Adds the window's entries for the cell (invalid: the table's empty area) to its menu.
        std::function<void(QMenu &menu, const QModelIndex &cell)> moreMenu;
    };
    TFactColumns(TFolderRows &rows, TListViews &views, TFolderFacts &facts, Host host, QObject *parent = nullptr);

    // The table's menu for the cell at point (viewport coordinates), filled but not shown.
    void FillMenu(QMenu &menu, const QPoint &point);
    // "Angabe korrigieren…" on a cell, or on a fact of the file at path (the facts line's) shown
    // as `shown` under `caption`; "Absender zusammenfassen" on the selected rows.
    void CorrectCell(const QModelIndex &cell);
    void Correct(const QString &path, facts::TField field, const QString &caption, const QString &shown);
    void JoinSelectedSenders();
    // The distinct senders of the selected files, in the list's order.
    QStringList SelectedSenders() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void factsArrived();
    void pointAt(const QModelIndex &cell);

    TFolderRows &rows_;
    TListViews &views_;
    TFolderFacts &facts_;
    Host host_;
    QString markedPath_;  // the file whose fact is framed; empty: none
};

}  // namespace explorer
