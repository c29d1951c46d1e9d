#pragma once

#include "facts/document_facts.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The name a document is filed under, made from its facts by a template the user can change.
namespace facts {

inline constexpr std::string_view kDefaultNameTemplate = "{Belegdatum:yyyy-MM-dd} {Absender} {Art} {Nummer}";

// Bytes a name keeps free for the "[n]" of a taken one.
inline constexpr std::size_t kNumberedNameRoom = 7;

// The template with its fields filled: {Belegdatum} (with a format of yyyy, yy, MM and dd after a
// colon; ISO without one), {Absender}, {Art}, {Nummer}, {Betrag}; a field the document does not
// say is left out with the blank before it. Made safe as a file name (platform::SafeFileName)
// with extension appended; empty when nothing is left.
std::string FilingName(std::string_view nameTemplate, const TDocumentFacts &facts, std::string_view extension);

// The first field of nameTemplate that FilingName does not know, as written between its braces
// ("Datum", or "Art:lang": only {Belegdatum} takes a format), or "{" for a brace left open;
// nullopt when every field is known. FilingName leaves an unknown field out, so the template's
// editor refuses one rather than let a name lose a part.
std::optional<std::string> UnknownTemplateField(std::string_view nameTemplate);

// The fields a template may name, in the order offered.
std::string TemplateFieldList();

// name in folder, "[n]" added before its extension while the name is taken (by a file, a folder
// or a link, also a dangling one).
std::string FreeName(const std::filesystem::path &folder, const std::string &name);

}  // namespace facts
