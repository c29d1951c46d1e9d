#pragma once
// Country (ISO 3166-1 alpha-2) and currency (ISO 4217) codes as German names, from Debian's
// iso-codes: the English names in its JSON tables, their German translations in its gettext
// catalogs. A code it does not know, or a system without the package, keeps the bare code.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace einvoice {

class IsoCodeNames {
public:
    // No names: every code stays as written.
    IsoCodeNames() = default;
    // share: the folder holding iso-codes/json and locale/de/LC_MESSAGES ("/usr/share"). Reads the
    // four files once; slow enough (a few milliseconds) to be made off the window's thread.
    explicit IsoCodeNames(const std::filesystem::path &share);

    // "Deutschland" for "DE"; the code itself when unknown.
    std::string Country(std::string_view code) const;
    // "Euro" for "EUR"; the code itself when unknown.
    std::string Currency(std::string_view code) const;

private:
    std::map<std::string, std::string, std::less<>> countries_, currencies_;  // by code
};

// A gettext catalog (.mo, either byte order): original to translation, without the header,
// entries with a context and plural forms; empty when the bytes are no whole catalog.
std::map<std::string, std::string, std::less<>> ReadMoCatalog(std::string_view bytes);

}  // namespace einvoice
