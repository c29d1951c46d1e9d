#pragma once

#include "platform/serial_worker.h"
#include "facts/document_facts.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

// What the documents of the listed folder say of themselves (date, sender, kind, amount), for the
// Details view's columns: read from the index in one question per folder, on a thread of its own so
// that the list never waits for the database, with the user's corrections and joined senders laid
// over what was read. Corrections and joins are written to the user's store beside the index.
namespace facts {
class TFactCorrections;
}

namespace explorer {

class TFolderFacts : public QObject {
    Q_OBJECT

public:
    // indexFile: the embedded index to read; empty: the one the settings name (shared or the usual
    // file). indexProgram: orvik-search, which hands a correction to the index (empty: the usual one).
    TFolderFacts(std::filesystem::path indexFile, QString indexProgram, QObject *parent = nullptr);
    ~TFolderFacts() override;

    // The facts of folder (ending in "/") are read anew; those of another folder are dropped.
    void Read(const QString &folder);
    // The facts of a file of the folder read last (by its name); nullptr when it has none or they
    // are still being read.
    const facts::TDocumentFacts *Of(const QString &name) const;
    // Whether a file of that folder has facts.
    bool Any() const { return !facts_.isEmpty(); }

    // The user's value of a fact of the file (an amount as "12.50" with its currency); empty: the
    // document has none. Written to the store at once, the folder read again; the index is told by
    // orvik-search in the background, so that the search finds the value before the file changes.
    // The reason when it fails.
    std::optional<QString> Correct(const QString &path, facts::TField field, const QString &value, const QString &currency = {});
    // The senders named become one, shown as the first. The reason when it fails.
    std::optional<QString> JoinSenders(const QStringList &senders);

signals:
    // The facts of the folder read last are there.
    void factsReady();

private:
    // Reads the store, changes it, writes it back and reads the folder again; the reason when one fails.
    std::optional<QString> changeStore(const std::function<void(facts::TFactCorrections &)> &change);

    std::filesystem::path indexFile_;
    QString indexProgram_;
    QString folder_;
    std::uint64_t generation_ = 0;  // of the folder asked for last: older answers are dropped
    QHash<QString, facts::TDocumentFacts> facts_;
    platform::TSerialWorker worker_;  // last: it stops before the rest goes
};

// The cell's text of a fact: a date as "14.12.2026", an amount as "1.234,50 €", else the value.
QString FactText(facts::TField field, const facts::TFact &fact);

}  // namespace explorer
