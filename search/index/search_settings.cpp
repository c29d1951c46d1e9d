#include "search/index/search_settings.h"

#include "search/index/pg_search_index.h"
#include "search/index/search_index.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace search {

namespace {

std::string trimmed(const std::string &s) {
    const std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

[[noreturn]] void refuse(const std::filesystem::path &file, int line, const std::string &why) {
    throw TIndexError(TIndexFault::Other, file.string() + ":" + std::to_string(line) + ": " + why);
}

}  // namespace

std::filesystem::path SearchSettingsFile() {
    std::filesystem::path base;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        base = config;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        base = ".";
    return base / "orvik" / "search.conf";
}

TSearchSettings LoadSearchSettings(const std::filesystem::path &file) {
    TSearchSettings settings;
    std::ifstream in(file);
    if (!in)
        return settings;
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        const std::string line = trimmed(raw);
        if (line.empty() || line.starts_with('#'))
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            refuse(file, number, "\"Name = Wert\" erwartet");
        const std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        if (key == "database") {
            CheckServerUri(value);
            settings.database = value;
        } else if (key == "password") {
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) != 0)
                refuse(file, number, "ein Kennwort nur in einer Datei, die niemand sonst lesen kann (chmod 600)");
            settings.password = value;
        } else if (key.starts_with("root.")) {
            try {
                settings.roots.Add(key.substr(5), value);
            } catch (const std::invalid_argument &e) {
                refuse(file, number, e.what());
            }
        } else {
            refuse(file, number, "unbekannte Einstellung " + key);
        }
    }
    return settings;
}

}  // namespace search
