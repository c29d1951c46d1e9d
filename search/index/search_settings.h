#pragma once

#include "search/index/document_roots.h"

#include <filesystem>
#include <optional>
#include <string>

namespace search {

// The settings of a shared index, one "key = value" a line ("#" starts a comment):
//   database = postgresql://HOST/DB?sslmode=verify-full   the shared index (else the embedded one)
//   password = ...                                         only in a file no one else can read (0600)
//   root.Rechnungen = /mnt/rechnungen                      a document root and where it is mounted here
struct TSearchSettings {
    std::string database;
    std::optional<std::string> password;
    TDocumentRoots roots;
};

// $XDG_CONFIG_HOME/orvik/search.conf (~/.config when unset).
std::filesystem::path SearchSettingsFile();

// The settings; defaults when the file is missing. Raises TIndexError when a line cannot be read,
// the database names a password, or the file holds a password and others may read it.
TSearchSettings LoadSearchSettings(const std::filesystem::path &file);

}  // namespace search
