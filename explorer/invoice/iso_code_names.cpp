/*
 * Builds two code-to-German-name tables once, at construction. Each table takes its codes and
 * English names from an iso-codes JSON file and its English-to-German map from a gettext catalog
 * read by ReadMoCatalog. It then keys the German name by code, or the English one where no
 * translation exists. Lookups trim the code and fall back to it, so a missing file leaves an empty
 * table and every lookup returns the trimmed code.
 */
#include "explorer/invoice/iso_code_names.h"

#include "explorer/invoice/mo_catalog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace explorer {

namespace {

// The tables are a few hundred kB; anything far larger is not the package's file.
constexpr qint64 kMaxTableBytes = 8 * 1024 * 1024;

// A file that cannot be opened, or that exceeds the cap, yields empty bytes; the JSON parser and
// ReadMoCatalog both turn those into empty results, so the table just stays empty.
QByteArray readSmallFile(const std::filesystem::path &path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTableBytes)
        return {};
    // Reading at most the cap keeps the bound even if the file grows between the size check and
    // the read.
    return file.read(kMaxTableBytes);
}

// Code to German name for one table: standard "3166-1" keyed by alpha_2, "4217" by alpha_3.
QHash<QString, QString> readTable(const std::filesystem::path &share, const char *standard, const char *codeKey) {
    // For standard "4217" this gives "iso_4217", hence iso_4217.json and iso_4217.mo.
    const QString name = QStringLiteral("iso_") + QLatin1String(standard);
    const QJsonDocument json =
        QJsonDocument::fromJson(readSmallFile(share / "iso-codes" / "json" / (name + QStringLiteral(".json")).toStdString()));
    const QHash<QString, QString> german =
        ReadMoCatalog(readSmallFile(share / "locale" / "de" / "LC_MESSAGES" / (name + QStringLiteral(".mo")).toStdString()));
    QHash<QString, QString> names;
    // The entries sit under a key equal to the standard, for example "3166-1"; a missing key gives
    // an empty array and so an empty table.
    const QJsonArray entries = json.object().value(QLatin1String(standard)).toArray();
    for (const QJsonValue &entry : entries) {
        const QString code = entry[QLatin1String(codeKey)].toString();
        const QString english = entry[QLatin1String("name")].toString();
        if (code.isEmpty() || english.isEmpty())
            continue;
        // Without a translation or without a catalog the value is empty, and the English name is
        // kept.
        const QString translated = german.value(english);
        names.insert(code, translated.isEmpty() ? english : translated);
    }
    return names;
}

}  // namespace

TIsoCodeNames::TIsoCodeNames(const std::filesystem::path &share)
    : countries_(readTable(share, "3166-1", "alpha_2")), currencies_(readTable(share, "4217", "alpha_3")) {}

// Trimming before the lookup lets " DE" find its name; the fallback is the trimmed code, not the
// input as given.
QString TIsoCodeNames::Country(const QString &code) const { return countries_.value(code.trimmed(), code.trimmed()); }

QString TIsoCodeNames::Currency(const QString &code) const { return currencies_.value(code.trimmed(), code.trimmed()); }

}  // namespace explorer
