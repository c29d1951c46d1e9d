/*
 * Keeps one folder's entries as rows and derives the order and the subset the list shows. rows_
 * holds the entries in reading order, and keys_, types_, folded_ and plain_ are per-row arrays
 * kept index-aligned with it. order_ is a permutation of every row index, and shown_ is the part
 * of order_ that passes the hidden-name rule and the filter. Read or SetRows replace the rows and
 * rebuild the collation keys, then call sortAll, which always ends in narrow; SetFilter and
 * SetShowHidden call only narrow. Sizes and dates cost one stat per entry and are read only while
 * wanted or while the sort column needs them.
 */
#include "explorer/list/folder_rows.h"

#include "explorer/list/doc_explorer_folders.h"
#include "platform/qt/qstr.h"
#include "text/fold.h"

#include <QCollator>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include <sys/stat.h>

namespace explorer {

namespace {

// The MIME database's German names of the types a document folder mostly holds: it gives its names
// in the language of the process's locale, and a host often starts Orvik in English or "C". Other
// types keep the database's name in that language.
struct TTypeName {
    // Compared for equality with the MIME database's type name; a type not listed here falls back
    // to the database's own comment.
    const char *mime;
    const char *name;
};
// Each MIME name appears once, so FileTypeName's linear search finds at most one entry and the
// order here affects only how long it takes.
constexpr std::array<TTypeName, 22> kGermanTypes = {{
    {"application/pdf", "PDF-Dokument"},
    {"text/plain", "Einfaches Textdokument"},
    {"text/html", "HTML-Dokument"},
    {"application/xml", "XML-Dokument"},
    {"text/csv", "CSV-Dokument"},
    {"image/jpeg", "JPEG-Bild"},
    {"image/png", "PNG-Bild"},
    {"image/tiff", "TIFF-Bild"},
    {"image/gif", "GIF-Bild"},
    {"image/bmp", "Windows-BMP-Bild"},
    {"image/webp", "WebP-Bild"},
    {"image/svg+xml", "SVG-Bild"},
    {"application/zip", "Zip-Archiv"},
    {"application/gzip", "Gzip-Archiv"},
    {"message/rfc822", "E-Mail-Nachricht"},
    {"application/msword", "Word-Dokument"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "Word-2007-Dokument"},
    {"application/vnd.ms-excel", "Excel-Tabelle"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "Excel-2007-Tabelle"},
    {"application/vnd.oasis.opendocument.text", "ODT-Dokument"},
    {"application/vnd.oasis.opendocument.spreadsheet", "ODS-Tabelle"},
    {"application/octet-stream", "Datei"},
}};

// ae -> a, oe -> o, ue -> u, as the search's tokenizer spells ä, ö and ü.
std::string foldTwoLetterSpellings(const std::string &text) {
    // Works on the UTF-8 bytes: the bytes of multibyte characters are all 0x80 or above, so only
    // the ASCII letters a, o, u and e can match.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        const char c = text[i];
        // The e after a, o or u is skipped, so "bauer" becomes "baur" and "aee" becomes "ae": only
        // the first e of a run after the vowel is dropped.
        if ((c == 'a' || c == 'o' || c == 'u') && i + 1 < text.size() && text[i + 1] == 'e')
            ++i;
    }
    return out;
}

// An e-invoice's kind is known by the file's size and time, so "Typ" and "Prüfung" need them too.
bool needsStats(TSortColumn column) { return column != TSortColumn::Name; }

// Files without an e-invoice after every check, and those not yet read after them.
constexpr int kNoInvoiceRank = 3;
// A file whose e-invoice the source cannot give yet gets this rank, which is higher than
// kNoInvoiceRank, so in ascending order it comes after the files known to have none.
constexpr int kUnknownRank = 4;

// These four columns sort by the document's own facts rather than by what the file system says.
bool isFactColumn(TSortColumn column) {
    return column == TSortColumn::DocumentDate || column == TSortColumn::Sender || column == TSortColumn::Kind ||
           column == TSortColumn::Amount;
}

// Whether the row's facts lack the one the column shows.
bool lacks(const std::optional<TRowFacts> &facts, TSortColumn column) {
    // A row with no facts at all lacks every fact column's value.
    if (!facts)
        return true;
    switch (column) {
    case TSortColumn::DocumentDate: return facts->date.isEmpty();
    case TSortColumn::Sender: return facts->sender.isEmpty();
    case TSortColumn::Kind: return facts->kind.isEmpty();
    // Only a missing amount counts as lacking; an amount of zero cents is present and sorts as 0.
    case TSortColumn::Amount: return !facts->cents;
    default: return false;
    }
}

}  // namespace

// For example, 1234 bytes gives 1.234 in kB, which has one decimal, so the result is "1,2 kB". At
// PB the loop stops, so any larger count stays in PB.
QString FormatFileSize(std::int64_t bytes) {
    // Below 1000 the count is written whole, with no unit scaling; only exactly 1 takes the
    // singular.
    if (bytes < 1000)
        return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" Byte") : QStringLiteral(" Bytes"));
    constexpr std::array<const char *, 5> kUnits = {"kB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // Rounded first: 999 600 bytes is "1 MB", not "1.000 kB".
    while (unit + 1 < kUnits.size() && value >= 999.5) {
        value /= 1000.0;
        ++unit;
    }
    // The cut-off is 99.95 rather than 100 because 99.96 with one decimal would print as "100,0";
    // with no decimal it prints as "100".
    const int decimals = value < 99.95 ? 1 : 0;
    QString number = QLocale(QLocale::German, QLocale::Germany).toString(value, 'f', decimals);
    // A whole value such as 999 600 bytes (0.9996 MB, printed "1,0") loses its ",0" and becomes "1
    // MB".
    if (number.endsWith(QStringLiteral(",0")))
        number.chop(2);
    return number + u' ' + QString::fromLatin1(kUnits[unit]);
}

QString FormatModified(const QDateTime &time) {
    // An invalid time gives an empty string, so rows whose stat was never read show a blank date.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

// Works from the name alone (MatchExtension), so no file is opened; the trailing "/" is how folder
// rows are marked.
QString FileTypeName(const QString &name) {
    if (name.endsWith(u'/'))
        return QStringLiteral("Ordner");
    // The database is asked for each call; sortAll caches the answers per suffix so that each
    // suffix is looked up once.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QString mime = type.name();
    const auto known = std::find_if(kGermanTypes.begin(), kGermanTypes.end(),
                                    [&](const TTypeName &entry) { return mime == QLatin1String(entry.mime); });
    return known != kGermanTypes.end() ? QString::fromUtf8(known->name) : type.comment();
}

QString FoldForFilter(const QString &text, bool spellings) {
    std::string folded;
    // The text is walked by code point; characters the text library classes as Ignored are dropped
    // before the rest are folded into UTF-8.
    for (const char32_t cp : text.toUcs4()) {
        if (text::CharKind(cp) != text::TCharKind::Ignored)
            text::AppendFolded(folded, cp);
    }
    // The text is folded once; with spellings set, the ae, oe and ue pass runs on the already
    // folded bytes.
    return QString::fromStdString(spellings ? foldTwoLetterSpellings(folded) : folded);
}

// The rows are replaced entirely; an unreadable folder or an error while listing leaves only the
// entries read up to that point, and none if the listing cannot start.
void TFolderRows::Read(const QString &folder) {
    namespace fs = std::filesystem;
    std::vector<TFolderRow> rows;
    folder_ = folder;
    std::error_code ec;
    // Entries that cannot be read for permission reasons are skipped instead of ending the walk;
    // any other error stops the loop.
    fs::directory_iterator it(platform::toPath(folder), fs::directory_options::skip_permission_denied, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        TFolderRow row;
        row.Name = platform::toQString(it->path().filename());
        std::error_code typeError;
        // A link to a folder is a folder row; a link whose target is gone is a file row.
        row.Folder = it->is_directory(typeError);
        if (row.Folder)
            row.Name += u'/';
        rows.push_back(std::move(row));
    }
    // Reset before the new rows arrive, so that readStats stats them instead of taking the
    // previous folder's reading as done.
    statsRead_ = false;
    // The rows pass through rows_ because readStats walks rows_; they then move on to SetRows,
    // which builds keys, types and the order for them.
    rows_ = std::move(rows);
    if (statsWanted_ || needsStats(sort_.Column))
        readStats();
    SetRows(std::move(rows_));
}

// Compacts rows_ and its per-row arrays in one pass, so they stay index-aligned; order_ and shown_
// then hold stale indices until sortAll rebuilds them.
void TFolderRows::Remove(const QStringList &names) {
    const QSet<QString> gone(names.begin(), names.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (gone.contains(rows_[i].Name))
            continue;
        if (kept != i) {
            rows_[kept] = std::move(rows_[i]);
            keys_[kept] = std::move(keys_[i]);
            types_[kept] = std::move(types_[i]);
            // An empty folded_ means the filter forms were never built, so there is nothing to
            // shift; plain_ is built and cleared together with folded_.
            if (!folded_.empty()) {
                folded_[kept] = std::move(folded_[i]);
                plain_[kept] = std::move(plain_[i]);
            }
        }
        ++kept;
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(kept), keys_.end());
    if (!folded_.empty()) {
        folded_.resize(kept);
        plain_.resize(kept);
    }
    types_.resize(kept);
    // Needed after any removal because order_ still refers to the old indices.
    sortAll();
}

// Turning stats off keeps the sizes and dates already read; turning them on reads them once.
void TFolderRows::SetStatsWanted(bool wanted) {
    statsWanted_ = wanted;
    if (wanted)
        readStats();
}

// Rows that were never read from a folder have no folder to stat again, so the call reports no
// change.
bool TFolderRows::ReadStatsAgain() {
    if (!statsRead_ || folder_.isEmpty())
        return false;
    std::vector<std::pair<std::int64_t, QDateTime>> before;
    before.reserve(rows_.size());
    for (const TFolderRow &row : rows_)
        before.emplace_back(row.Size, row.Modified);
    // Cleared so that readStats, which returns early once it has read, stats every row again.
    statsRead_ = false;
    readStats();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (before[i] != std::pair(rows_[i].Size, rows_[i].Modified)) {
            sortAll();
            return true;
        }
    return false;
}

// One stat per entry, following links as the list does.
void TFolderRows::readStats() {
    // Each reading covers all rows; ReadStatsAgain and Read clear the flag when a new reading is
    // needed.
    if (statsRead_)
        return;
    statsRead_ = true;
    for (TFolderRow &row : rows_) {
        struct stat info {};
        // stat follows links as is_directory did in Read. A failed stat, for example on an entry
        // removed since the listing, leaves that row's earlier values unchanged.
        if (::stat(platform::toPath(folder_ + row.Name).c_str(), &info) != 0)
            continue;
        // Folders keep a size of 0, so the Size column leaves their order to the name.
        if (!row.Folder)
            row.Size = static_cast<std::int64_t>(info.st_size);
        // The modification time is truncated from nanoseconds to milliseconds.
        row.Modified = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(info.st_mtim.tv_sec) * 1000 +
                                                      info.st_mtim.tv_nsec / 1'000'000);
    }
}

void TFolderRows::SetRows(std::vector<TFolderRow> rows) {
    // Rows handed over complete (not read here) carry their sizes and dates.
    statsRead_ = statsRead_ || folder_.isEmpty();
    rows_ = std::move(rows);
    // Numeric mode orders "Rechnung 2" before "Rechnung 10", and case is ignored; the keys let
    // byName compare without collating each time.
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    keys_.clear();
    // The folded names only once a filter asks for them.
    folded_.clear();
    plain_.clear();
    keys_.reserve(rows_.size());
    for (const TFolderRow &row : rows_)
        keys_.push_back(collator.sortKey(row.Name));
    // A null string means the type has not been looked up yet; sortAll fills it when sorting by
    // type, and ShownType computes it on demand until then.
    types_.assign(rows_.size(), QString());
    sortAll();
}

void TFolderRows::SetSort(TSortOrder order) {
    sort_ = order;
    // Sorting by any column but the name needs the stats, even if they were not wanted for
    // display.
    if (needsStats(order.Column))
        readStats();
    sortAll();
}

void TFolderRows::SetFilter(const QString &text) {
    filter_ = text;
    // Both forms are kept because each catches names the other misses. Filter "e": the plain form
    // finds it in "bauer", while the folded name "baur" has no e. Filter "mueller": only the
    // folded form "muller" matches "Müller".
    plainFilter_ = FoldForFilter(text, false);
    foldedFilter_ = FoldForFilter(plainFilter_);
    narrow();
}

void TFolderRows::SetShowHidden(bool show) {
    showHidden_ = show;
    narrow();
}

// index must lie within 0 to ShownCount() - 1; it is not checked.
QString TFolderRows::ShownType(int index) const {
    const std::size_t row = static_cast<std::size_t>(shown_[static_cast<std::size_t>(index)]);
    return types_[row].isNull() ? FileTypeName(rows_[row].Name) : types_[row];
}

// Linear scan over the shown rows, comparing the name with its trailing "/" for folders.
int TFolderRows::ShownIndexOf(const QString &name) const {
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (rows_[static_cast<std::size_t>(shown_[i])].Name == name)
            return static_cast<int>(i);
    return -1;
}

QStringList TFolderRows::AllNames() const {
    QStringList names;
    names.reserve(static_cast<qsizetype>(rows_.size()));
    for (const TFolderRow &row : rows_)
        names << row.Name;
    return names;
}

void TFolderRows::sortAll() {
    // Type names are looked up only for these two columns, which compare them.
    if (sort_.Column == TSortColumn::Type || sort_.Column == TSortColumn::Check) {
        // The MIME database once per kind of name, and only when the type decides the order.
        QHash<QString, QString> bySuffix;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (!types_[i].isNull())
                continue;
            const QString &name = rows_[i].Name;
            // The cache key is the folder marker "/" or the lower-cased text after the last dot; a
            // name with no dot uses the whole lower-cased name, since lastIndexOf gives -1 and
            // mid(0) returns everything.
            const QString suffix = rows_[i].Folder ? QStringLiteral("/") : name.mid(name.lastIndexOf(u'.') + 1).toLower();
            auto known = bySuffix.constFind(suffix);
            if (known == bySuffix.constEnd())
                known = bySuffix.insert(suffix, FileTypeName(name));
            types_[i] = *known;
        }
    }
    // The values the columns show: an e-invoice's kind before the type by name, its check by rank.
    std::vector<const QString *> typeOf(rows_.size());
    std::vector<int> checkRank(rows_.size(), kNoInvoiceRank);
    std::vector<std::optional<TRowInvoice>> invoices(rows_.size());
    const bool byInvoice = sort_.Column == TSortColumn::Type || sort_.Column == TSortColumn::Check;
    for (std::size_t i = 0; byInvoice && i < rows_.size(); ++i) {
        typeOf[i] = &types_[i];
        // Folders, and every row when no source is set, keep the no-invoice rank and their file
        // type.
        if (rows_[i].Folder || !invoices_)
            continue;
        invoices[i] = invoices_(rows_[i]);
        if (!invoices[i])
            checkRank[i] = kUnknownRank;
        else if (!invoices[i]->kind.isEmpty()) {
            typeOf[i] = &invoices[i]->kind;
            checkRank[i] = invoices[i]->checkRank;
        }
    }
    // A document's facts: dates in ISO form compare as text, amounts by their cents.
    const bool byFacts = isFactColumn(sort_.Column);
    // Empty unless a fact column sorts; lacks and byFact are then never reached.
    std::vector<std::optional<TRowFacts>> factsOf(byFacts ? rows_.size() : 0);
    for (std::size_t i = 0; byFacts && facts_ && i < rows_.size(); ++i)
        if (!rows_[i].Folder)
            factsOf[i] = facts_(rows_[i]);
    QCollator names(QLocale(QLocale::German, QLocale::Germany));
    names.setCaseSensitivity(Qt::CaseInsensitive);
    names.setNumericMode(true);
    const auto byFact = [&](std::size_t a, std::size_t b) {
        const TRowFacts &fa = *factsOf[a], &fb = *factsOf[b];
        switch (sort_.Column) {
        case TSortColumn::DocumentDate: return QString::compare(fa.date, fb.date);
        case TSortColumn::Sender: return names.compare(fa.sender, fb.sender);
        case TSortColumn::Kind: return names.compare(fa.kind, fb.kind);
        // Reached only when neither row lacks the fact, so both amounts are present.
        case TSortColumn::Amount: return *fa.cents < *fb.cents ? -1 : *fa.cents > *fb.cents ? 1 : 0;
        default: return 0;
        }
    };
    order_.resize(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i] = static_cast<int>(i);
    // Folders first either way; within them the column, then the name, then the code units.
    const auto byName = [this](int a, int b) {
        const int order = keys_[static_cast<std::size_t>(a)].compare(keys_[static_cast<std::size_t>(b)]);
        return order != 0 ? order : (rows_[static_cast<std::size_t>(a)].Name < rows_[static_cast<std::size_t>(b)].Name ? -1 : 1);
    };
    const auto byColumn = [&](int a, int b) {
        const TFolderRow &ra = rows_[static_cast<std::size_t>(a)], &rb = rows_[static_cast<std::size_t>(b)];
        const std::size_t ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        switch (sort_.Column) {
        case TSortColumn::Size: return ra.Size < rb.Size ? -1 : ra.Size > rb.Size ? 1 : 0;
        // QDateTime's operators decide where invalid times, from rows never statted, fall.
        case TSortColumn::Modified: return ra.Modified < rb.Modified ? -1 : rb.Modified < ra.Modified ? 1 : 0;
        case TSortColumn::Type: return QString::compare(*typeOf[ia], *typeOf[ib], Qt::CaseInsensitive);
        case TSortColumn::Check:
            return checkRank[ia] != checkRank[ib] ? (checkRank[ia] < checkRank[ib] ? -1 : 1)
                                                  : QString::compare(*typeOf[ia], *typeOf[ib], Qt::CaseInsensitive);
        case TSortColumn::DocumentDate:
        case TSortColumn::Sender:
        case TSortColumn::Kind:
        case TSortColumn::Amount: return byFact(ia, ib);
        // Name has no column value of its own, so the comparison falls through to byName.
        case TSortColumn::Name: return 0;
        }
        return 0;
    };
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        const TFolderRow &ra = rows_[static_cast<std::size_t>(a)], &rb = rows_[static_cast<std::size_t>(b)];
        // Checked before the Descending flip, so folders come first in both directions.
        if (ra.Folder != rb.Folder)
            return ra.Folder;
        // A file without the fact goes last, whichever way the column sorts.
        if (byFacts) {
            const bool la = lacks(factsOf[static_cast<std::size_t>(a)], sort_.Column);
            const bool lb = lacks(factsOf[static_cast<std::size_t>(b)], sort_.Column);
            // A row lacking the fact goes after one that has it, and rows that both lack it sort
            // by name ascending, whichever direction is chosen.
            if (la != lb)
                return lb;
            if (la)
                return byName(a, b) < 0;
        }
        int order = byColumn(a, b);
        if (order == 0)
            order = byName(a, b);
        // The flip also reverses the name tie-break, so equal column values list names in reverse
        // in descending order.
        return sort_.Descending ? order > 0 : order < 0;
    });
    narrow();
}

void TFolderRows::narrow() {
    // The forms are built on the first non-empty filter after the rows changed; a size mismatch
    // marks them as missing or stale.
    if (!foldedFilter_.isEmpty() && folded_.size() != rows_.size()) {
        folded_.clear();
        plain_.clear();
        folded_.reserve(rows_.size());
        plain_.reserve(rows_.size());
        for (const TFolderRow &row : rows_) {
            plain_.push_back(FoldForFilter(row.Name, false));
            folded_.push_back(FoldForFilter(plain_.back()));
        }
    }
    shown_.clear();
    shownFiles_ = 0;
    visibleFiles_ = 0;
    for (const int row : order_) {
        const TFolderRow &entry = rows_[static_cast<std::size_t>(row)];
        // Hidden names are skipped before any counting, so visibleFiles_ counts only files that
        // could show.
        if (!showHidden_ && IsHiddenName(entry.Name))
            continue;
        // Counted before the filter test, so this is the total the filter narrows from.
        if (!entry.Folder)
            ++visibleFiles_;
        // A row shows if either the folded or the plain form of the filter is found in the
        // matching form of its name; an empty filter shows every row that is not hidden.
        if (!foldedFilter_.isEmpty() && !folded_[static_cast<std::size_t>(row)].contains(foldedFilter_) &&
            !plain_[static_cast<std::size_t>(row)].contains(plainFilter_))
            continue;
        shown_.push_back(row);
        if (!entry.Folder)
            ++shownFiles_;
    }
}

}  // namespace explorer
