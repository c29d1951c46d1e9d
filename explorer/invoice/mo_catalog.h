#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The translations of a GNU gettext catalog (.mo): its original strings and their translations,
// read from the file's two string tables. The catalog is data from the system, still read as
// outside bytes: every offset and length is checked against the file before it is followed.
namespace explorer {

// Original to translation; empty for bytes that are no catalog (or a truncated one). Entries with
// a context or plural forms are left out: the catalogs read here carry none for names.
QHash<QString, QString> ReadMoCatalog(const QByteArray &bytes);

}  // namespace explorer
