/*
 * Reads the facts of one folder's documents from the search index on a background worker, lays the
 * user's corrections over them and hands the result back to the object's own thread, where a
 * generation counter drops answers to folders no longer asked for. Correct and JoinSenders change
 * the corrections store through changeStore, which saves it and then calls Read again, so the
 * columns are refilled from the changed store. Correct also starts the indexer helper detached so
 * that the index learns the value. FactText formats a stored fact for a cell.
 */
#include "explorer/list/folder_facts.h"

#include "explorer/base/helper_programs.h"
#include "facts/fact_corrections.h"
#include "platform/qt/qstr.h"
#include "search/index/index_location.h"
#include "search/index/index_opener.h"

#include <QDate>
#include <QLocale>
#include <QMetaObject>
#include <QProcess>

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace explorer {

namespace {

namespace fs = std::filesystem;

// The reader waits this long for a database another program keeps busy: the worker's, never the window's.
constexpr int kBusyWaitMs = 2000;

// The folder's facts as the index holds them, by the file's name, the user's store laid over them.
// An index not there yet, or one that cannot be read, gives none: the columns stay empty.
QHash<QString, facts::TDocumentFacts> readFolder(const fs::path &indexFile, const QString &folder) {
    QHash<QString, facts::TDocumentFacts> out;
    std::error_code ec;
    // The folder is made canonical so that it matches the real paths the index is asked about; a
    // folder that cannot be resolved sets ec and gives no facts at all.
    const fs::path real = fs::canonical(platform::toStdString(folder), ec);
    if (ec)
        return out;
    std::vector<std::pair<std::string, facts::TDocumentFacts>> stored;
    try {
        // Any failure to open or query the index leaves stored empty, so only the user's
        // corrections can still supply facts.
        stored = search::OpenIndexForReading(indexFile, kBusyWaitMs)->FactsIn(real.string());
    } catch (const std::exception &) {
    }
    // A store that cannot be opened leaves corrections unset: the index's facts are shown
    // unchanged and the walk over the folder below is skipped.
    std::optional<facts::TFactCorrections> corrections;
    try {
        corrections.emplace(search::CorrectionsFileOf(indexFile));
    } catch (const std::runtime_error &) {
    }
    // Keys are bare file names, since the index answers with full paths; a file whose identity
    // cannot be taken keeps the index's facts, and an empty result is left out so that Of returns
    // nullptr for it.
    for (auto &[path, read] : stored) {
        const fs::path file(path);
        if (corrections)
            if (const std::optional<facts::TFileIdentity> id = facts::IdentityOf(file))
                read = corrections->Apply(*id, std::move(read));
        if (!read.Empty())
            out.insert(platform::toQString(file.filename().string()), std::move(read));
    }
    // A file the index has no facts of yet shows what the user said of it.
    if (corrections && !corrections->Empty())
        for (const fs::directory_entry &entry : fs::directory_iterator(real, ec)) {
            // Files the index already covered are skipped; the others get facts only when the
            // store holds an entry for their identity.
            const QString name = platform::toQString(entry.path().filename().string());
            if (out.contains(name))
                continue;
            if (const std::optional<facts::TFileIdentity> id = facts::IdentityOf(entry.path()); id && corrections->Has(*id))
                if (facts::TDocumentFacts own = corrections->Apply(*id, {}); !own.Empty())
                    out.insert(name, std::move(own));
        }
    return out;
}

}  // namespace

TFolderFacts::TFolderFacts(std::filesystem::path indexFile, QString indexProgram, QObject *parent)
    : QObject(parent), indexFile_(std::move(indexFile)), indexProgram_(std::move(indexProgram)) {}

TFolderFacts::~TFolderFacts() = default;

void TFolderFacts::Read(const QString &folder) {
    // Switching folders clears the old facts at once, so Of gives nullptr until the answer comes;
    // reading the same folder again keeps the present facts shown meanwhile.
    if (folder != folder_)
        facts_.clear();
    folder_ = folder;
    const std::uint64_t generation = ++generation_;
    worker_.Drop();
    // The index file is captured by value so that the worker thread reads no member; the result
    // goes back through a queued call, run on this object's thread.
    worker_.Run([this, folder, generation, indexFile = indexFile_] {
        QHash<QString, facts::TDocumentFacts> read = readFolder(indexFile, folder);
        QMetaObject::invokeMethod(
            this,
            [this, generation, read = std::move(read)]() mutable {
                // A later Read has raised generation_, so this answer is stale: Read("a/") takes
                // 1, Read("b/") takes 2, and when answer 1 arrives it is ignored.
                if (generation != generation_)
                    return;
                facts_ = std::move(read);
                emit factsReady();
            },
            Qt::QueuedConnection);
    });
}

const facts::TDocumentFacts *TFolderFacts::Of(const QString &name) const {
    const auto found = facts_.constFind(name);
    return found == facts_.constEnd() ? nullptr : &*found;
}

std::optional<QString> TFolderFacts::Correct(const QString &path, facts::TField field, const QString &value, const QString &currency) {
    const std::optional<facts::TFileIdentity> id = facts::IdentityOf(platform::toStdString(path));
    // The identity is taken from the file on disk, so a path that does not exist fails before the
    // store is touched.
    if (!id)
        return QStringLiteral("Datei nicht gefunden: ") + path;
    // The store is written first; when that fails its reason is returned and the indexer is not
    // started.
    if (std::optional<QString> failed = changeStore([&](facts::TFactCorrections &store) {
            store.Set(*id, field, platform::toStdString(value.trimmed()), platform::toStdString(currency));
        }))
        return failed;
    // Without the helper program the correction still counts as done; only the index is not told.
    if (const QString program = FindHelperProgram(THelperProgram::Indexer, indexProgram_); !program.isEmpty()) {
        QStringList args{QStringLiteral("facts")};
        if (!indexFile_.empty())
            args << QStringLiteral("--db") << platform::toQString(indexFile_.string());
        // The argument is "key=value", with an amount's currency after a space, e.g. "12.50" in
        // EUR gives key=12.50 EUR; an empty value clears the fact and takes no currency.
        QString set = QString::fromUtf8(facts::FieldKey(field)) + u'=' + value.trimmed();
        if (field == facts::TField::Amount && !value.trimmed().isEmpty())
            set += u' ' + currency;
        args << QStringLiteral("--set") << set << path;
        QProcess tell;
        tell.setProgram(program);
        tell.setArguments(args);
        tell.setStandardOutputFile(QProcess::nullDevice());
        // Started detached with its output discarded: it is neither waited for nor checked, so a
        // failed start goes unreported.
        tell.startDetached();
    }
    return std::nullopt;
}

std::optional<QString> TFolderFacts::JoinSenders(const QStringList &senders) {
    // Fewer than two senders leave nothing to join and count as success.
    if (senders.size() < 2)
        return std::nullopt;
    std::vector<std::string> names;
    for (const QString &sender : senders)
        names.push_back(platform::toStdString(sender));
    return changeStore([&](facts::TFactCorrections &store) { store.JoinSenders(names, names.front()); });
}

std::optional<QString> TFolderFacts::changeStore(const std::function<void(facts::TFactCorrections &)> &change) {
    const fs::path file = search::CorrectionsFileOf(indexFile_);
    try {
        // The store goes where the index's own files go: a folder of the user's that nobody else may write.
        search::PrepareIndexFolder(file);
        const search::TIndexFolder checked(file);
        facts::TFactCorrections store(file);
        change(store);
        store.Save();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    Read(folder_);
    return std::nullopt;
}

QString FactText(facts::TField field, const facts::TFact &fact) {
    const QString value = platform::toQString(fact.value);
    switch (field) {
    case facts::TField::Date:
        // An ISO value such as "2026-12-14" becomes "14.12.2026"; a value that does not parse is
        // shown as stored.
        if (const QDate date = QDate::fromString(value, Qt::ISODate); date.isValid())
            return date.toString(QStringLiteral("dd.MM.yyyy"));
        return value;
    case facts::TField::Amount: {
        bool ok = false;
        const double amount = value.toDouble(&ok);
        if (!ok)
            return value;
        const QString currency = fact.currency == "EUR" || fact.currency.empty() ? QStringLiteral("€") : platform::toQString(fact.currency);
        // EUR or no currency shows as "€"; German grouping then turns "1234.5" into "1.234,50 €".
        return QLocale(QLocale::German, QLocale::Germany).toString(amount, 'f', 2) + u' ' + currency;
    }
    default: return value;
    }
}

}  // namespace explorer
