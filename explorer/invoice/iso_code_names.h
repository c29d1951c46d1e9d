#pragma once

#include <QHash>
#include <QString>

#include <filesystem>

// Country (ISO 3166-1 alpha-2) and currency (ISO 4217) codes as German names, from Debian's
// iso-codes: the English names in its JSON tables, their German translations in its gettext
// catalogs. A code it does not know, or a system without the package, keeps the bare code.
namespace explorer {

class TIsoCodeNames {
public:
    // share: the folder holding iso-codes/json and locale/de/LC_MESSAGES. Reads the four files
    // once; slow enough to be made off the window's thread.
    explicit TIsoCodeNames(const std::filesystem::path &share = "/usr/share");

    // "Deutschland" for "DE"; the code itself when unknown.
    QString Country(const QString &code) const;
    // "Euro" for "EUR"; the code itself when unknown.
    QString Currency(const QString &code) const;

private:
    QHash<QString, QString> countries_, currencies_;  // by code
};

}  // namespace explorer
