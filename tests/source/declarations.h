#pragma once

// The names a source declares at namespace and class level, read from its text as it is
// formatted: functions (free and member), classes, structs, enums, aliases and variables at
// namespace level. Constructors, destructors, operators and overriders declare nothing new of
// their own; the names they spell are recorded as spelled in a declaration, not as used.

#include <string>
#include <vector>

namespace sourcetree {

struct TDeclaration {
    std::string name;
    int line = 0;         // 1-based
    bool named = false;   // a declaration of its own (false: a class or qualifier it spells)
};

// The declarations of one source's text, comments and preprocessor lines left out.
std::vector<TDeclaration> DeclarationsOf(const std::string &text);

// Every identifier of a text, in order, literals included (a name in a string may be a use: a
// slot called by its name); comments are to be taken out first.
std::vector<std::string> IdentifiersOf(const std::string &text);

}  // namespace sourcetree
