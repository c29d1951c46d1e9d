#pragma once

#include <QCollatorSortKey>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The rows of one folder as the list shows them: every entry with what the file system says of it
// (never its content), sorted by a column with folders first, narrowed by a typed filter, and the
// dot names left out unless asked for.
namespace explorer {

struct TFolderRow {
    QString Name;  // a folder's ends in "/"
    bool Folder = false;
    std::int64_t Size = 0;
    QDateTime Modified;
};

// Kept in the user's settings by number: new columns go at the end.
enum class TSortColumn { Name, Size, Modified, Type, Check, DocumentDate, Sender, Kind, Amount };

struct TSortOrder {
    TSortColumn Column = TSortColumn::Name;
    bool Descending = false;
};

// "0 Bytes", "1 Byte", "999 Bytes", "1,2 kB", "12,5 MB", "123 MB", "3 GB": decimal units, a
// decimal comma, one decimal below a hundred (none when it is 0).
QString FormatFileSize(std::int64_t bytes);
// "13.12.2026 14:05" in local time; empty for an unknown time.
QString FormatModified(const QDateTime &time);
// The German name of a file's type, from its name alone ("PDF-Dokument"); "Ordner" for a folder.
QString FileTypeName(const QString &name);
// A text folded as the search folds words: case, accents and ß, and with spellings also ae, oe
// and ue as a, o and u. A filter matches a name when either form of it stands in that form of the
// name: "mueller" finds "Müller", and "euer" still finds "Steuer".
QString FoldForFilter(const QString &text, bool spellings = true);

// A file's e-invoice as the list sorts it: the kind "Typ" shows (empty: no e-invoice) and the check's
// rank, from good to bad (0 valid, 1 warnings, 2 invalid).
struct TRowInvoice {
    QString kind;
    int checkRank = 0;
};
// The e-invoice of a file row; nothing while it is not yet known.
using TRowInvoiceSource = std::function<std::optional<TRowInvoice>(const TFolderRow &row)>;

// What a file's document says of itself, as the list sorts it: its own date (ISO, empty when it
// has none), sender, kind and amount (in cents).
struct TRowFacts {
    QString date, sender, kind;
    std::optional<std::int64_t> cents;
};
// The facts of a file row; nothing when none are known.
using TRowFactsSource = std::function<std::optional<TRowFacts>(const TFolderRow &row)>;

class TFolderRows {
public:
    // Every entry of the folder (ending in "/"), hidden ones included; nothing below is walked.
    // Sizes and dates only while wanted or sorted by: the list without them reads no inode.
    void Read(const QString &folder);
    void SetRows(std::vector<TFolderRow> rows);
    void SetStatsWanted(bool wanted);
    // Sizes and dates read again where they were read (a file written in place or renamed over
    // keeps its name); true when one of them changed.
    bool ReadStatsAgain();
    // Rows whose files are gone (a delete): the others keep their order.
    void Remove(const QStringList &names);

    void SetSort(TSortOrder order);
    const TSortOrder &Sort() const { return sort_; }
    // Where "Typ" and "Prüfung" sort take a file's e-invoice from; without one no file is one.
    void SetInvoiceSource(TRowInvoiceSource source) { invoices_ = std::move(source); }
    // Where "Belegdatum", "Absender", "Art" and "Betrag" sort take a file's facts from. Those columns
    // sort by value (dates and amounts as such, names in the natural order); a file without the
    // fact goes last either way.
    void SetFactsSource(TRowFactsSource source) { facts_ = std::move(source); }
    // Sorts again with what the sources know now (kinds or facts that came since the last sort).
    void Resort() { sortAll(); }
    void SetFilter(const QString &text);
    const QString &Filter() const { return filter_; }
    void SetShowHidden(bool show);
    bool ShowHidden() const { return showHidden_; }

    // The shown rows, in their order.
    int ShownCount() const { return static_cast<int>(shown_.size()); }
    const TFolderRow &Shown(int index) const { return rows_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(index)])]; }
    QString ShownType(int index) const;
    // The shown row of a name; -1 when not shown.
    int ShownIndexOf(const QString &name) const;
    // Files among the shown rows, and the files there are (hidden ones while shown).
    int ShownFiles() const { return shownFiles_; }
    int VisibleFiles() const { return visibleFiles_; }
    // Every name the folder has, hidden ones included, in reading order.
    QStringList AllNames() const;

private:
    void readStats();
    void sortAll();
    void narrow();

    QString folder_;
    bool statsWanted_ = false;
    bool statsRead_ = false;
    std::vector<TFolderRow> rows_;
    std::vector<QCollatorSortKey> keys_;  // per row, natural German order
    std::vector<QString> folded_, plain_;  // per row, for the filter: with and without the spellings
    std::vector<QString> types_;          // per row, filled when first sorted or shown by type
    TRowInvoiceSource invoices_;
    TRowFactsSource facts_;
    std::vector<int> order_;              // every row, sorted
    std::vector<int> shown_;              // the shown rows of order_
    TSortOrder sort_;
    QString filter_;
    QString foldedFilter_, plainFilter_;
    bool showHidden_ = false;
    int shownFiles_ = 0;
    int visibleFiles_ = 0;
};

}  // namespace explorer
